// Quorvex: logs its user into FHomeBrowser chat rooms and keeps each room in a tab.

#include "app/application.h"
#include "app/window/mainwindow.h"
#include "platform/translations.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    // Before the first browser: the engine takes its language when it starts.
    Translations::Install();

    TMainWindow form;
    form.show();
    return app.exec();
}
