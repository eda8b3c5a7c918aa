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
    setWindowIcon(QIcon(QStringLiteral(":/resources/quorvex.svg")));
}
