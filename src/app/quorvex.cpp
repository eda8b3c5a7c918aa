// Quorvex: logs its user into web chat rooms and keeps each room in a tab.

#include "app/application.h"
#include "app/instance.h"
#include "app/program.h"
#include "app/window/mainwindow.h"
#include "platform/keyring.h"
#include "platform/translations.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TSingleInstance instance;
    if (instance.Claim() == TSingleInstance::TRole::Handed)
        return 0;
    // Before the first browser: the engine takes its language when it starts.
    Translations::Install();
    // The password key comes from the desktop's keyring when one answers; until it has, no
    // password is stored or opened with a key file that may be moving there.
    TKeyring keyring;
    keyring.Start();

    // Before the window, and gone after it: its pages live in the program's profiles.
    TProgram program;
    TMainWindow form(program);
    form.show();
    instance.ShowOnRequest(&form);
    return app.exec();
}
