#include "guitest.h"

#include <QDir>
#include <QTemporaryDir>

TBoxRecorder::TBoxRecorder()
{
    FPrevious = Dialogs::SetBoxHook(
        [this](Dialogs::TBoxKind kind, const QString& title, const QString& text) {
            Boxes.append({kind, title, text});
        });
}

TBoxRecorder::~TBoxRecorder()
{
    Dialogs::SetBoxHook(std::move(FPrevious));
}

void PrepareGuiTestEnvironment()
{
    // The key file, the picture and the browser profile go to a folder of this run only.
    static QTemporaryDir dataHome(QDir::tempPath() + QStringLiteral("/quorvex-test-XXXXXX"));
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (dataHome.path() + QStringLiteral("/cache")).toLocal8Bit());
}
