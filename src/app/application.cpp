#include "app/application.h"

#include <QIcon>

namespace {

int& BeforeApplication(int& argc)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return argc;
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(BeforeApplication(argc), argv)
{
    setApplicationName(QStringLiteral("quorvex"));
    // The menu entry's id: desktops match the window and its notifications to it.
    setDesktopFileName(QStringLiteral("io.github.quorvex.Quorvex"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/quorvex.svg")));
}
