#pragma once
// TApplication: the application object as the program's entry makes it, for the entry and
// for whatever else runs the main window as the program does.

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    // The browser engine shares its GL contexts with the widgets, which must be asked for
    // before the application object exists: the constructor does so first.
    TApplication(int& argc, char** argv);
};
