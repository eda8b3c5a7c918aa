#pragma once
// One program per user data folder. Two programs over one chat.ini and one set of browser
// profiles would spoil each other's logins, so a second start shows the window of the
// program that runs and ends.
//
// The first start holds a lock on a file in the user's runtime folder (the kernel drops it
// with its holder, so a crash leaves nothing that stops the next start) and listens on a
// local socket beside it; a later start that cannot take the lock asks over that socket for
// the window. Both are named after the data folder, so a start with another one (as tests
// make) is a program of its own.

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class TRole {
        First,  // this is the program; Activated tells of later starts
        Handed, // another program runs and was asked for its window: end now
        Alone,  // no runtime folder to meet in: run without the check
    };

    explicit TSingleInstance(QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Takes the program's place, or hands over to the program that has it.
    TRole Claim();

    // Shows the window again each time a later start asks for it.
    void ShowOnRequest(QWidget* window);

    // Brings a window back as the user left it (from the tray, from minimised, maximised or
    // not), raised and active.
    static void ShowAgain(QWidget* window);

signals:
    // A later start asked for the window.
    void Activated();

private:
    QString FBase; // runtime folder path + name, without suffix
    int FLockFd = -1;
    QLocalServer* FServer = nullptr;

    bool Listen();
    bool HandOver() const;
};
