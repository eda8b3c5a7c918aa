// Quorvex: logs its user into web chat rooms and keeps each room in a tab.

#include "app/main.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    // The browser engine shares its GL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvex"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/quorvex.svg")));

    TForm1 form;
    form.show();
    return app.exec();
}
