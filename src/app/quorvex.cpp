// Quorvex: logs its user into web chat rooms and keeps each room in a tab.

#include "app/main.h"
#include "platform/translations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    // The browser engine shares its GL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvex"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/quorvex.svg")));
    // Before the first browser: the engine takes its language when it starts.
    Translations::Install();

    TForm1 form;
    form.show();
    return app.exec();
}
