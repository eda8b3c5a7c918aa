#include "guitest.h"

#include "app/program.h"
#include "app/tabs/tab.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QWebEngineView>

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

TQuickHangs::TQuickHangs()
{
    TTab::SetHangTimes(PingPeriodMs, HangBoundMs);
}

TQuickHangs::~TQuickHangs()
{
    // The program's own times come back, not those found by the constructor, so two of these must
    // not be nested.
    TTab::SetHangTimes(TTab::PingPeriodMs, TTab::HangBoundMs);
}

TProgram& TestProgram()
{
    // A child of the application: its profiles go when the application goes, after the
    // test object and its pages.
    static QPointer<TProgram> program;
    if (!program)
        program = new TProgram(QCoreApplication::instance());
    return *program;
}

void PrepareGuiTestEnvironment()
{
    // The key file, the picture, the browser profile and the program's state go to a folder
    // of this run only.
    static QTemporaryDir dataHome(QDir::tempPath() + QStringLiteral("/quorvex-test-XXXXXX"));
    // The folder is static because it has to outlive this call; a local one would be deleted on
    // return, with the variables still naming it.
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (dataHome.path() + QStringLiteral("/cache")).toLocal8Bit());
    // Nor does a run start from what another one remembered.
    qputenv("XDG_STATE_HOME", (dataHome.path() + QStringLiteral("/state")).toLocal8Bit());
}

QMenu* OpenPageMenu(QWebEngineView* view, const QPoint& at)
{
    // The view hands its focus to an inner widget that takes the page's input, so the click goes
    // there once it exists.
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    for (int i = 0; i < 40; ++i) {
        QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, at);
        QMenu* menu = nullptr;
        // Each click gets up to 500 ms, so 40 tries give up after about 20 seconds.
        const bool open = QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu != nullptr;
            },
            500);
        if (open)
            return menu;
    }
    return nullptr;
}

void PickFile(QFileDialog* dialog, const QString& path)
{
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog->selectFile(path);
    // QFileDialog declares accept as protected, while QDialog has it public; the virtual call
    // still runs the file dialog's version.
    static_cast<QDialog*>(dialog)->accept();
}
