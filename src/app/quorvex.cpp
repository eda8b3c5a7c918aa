// Quorvex: logs its user into web chat rooms and keeps each room in a tab.

#include "app/application.h"
#include "app/main.h"

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TForm1 form;
    form.show();
    return app.exec();
}
