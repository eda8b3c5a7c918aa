#pragma once
// TReopen: the rooms of the last run, entered again at start. While the user's option is on,
// the room tabs open (room and user, in strip order, and which was active) go to the
// program's state as they open and close, so that a crash or a kill loses nothing; at the
// next start they are entered again, each as its own user with the password stored for that
// user. A room entered with a password typed only in the login panel, or whose room or user
// is gone from chat.ini, is not entered, and the status bar says so once.

#include "core/programstate.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QTabWidget;
class QWidget;
class TConf;
class TManage;

class TReopen : public QObject {
    Q_OBJECT
public:
    TReopen(QTabWidget* strip, TManage* manage, TConf* conf, TProgramState* state,
            QObject* parent = nullptr);

    // The option as chat.ini gives it now. Switched off, what was kept is forgotten;
    // switched on after the start, what is open now is kept.
    void SetEnabled(bool enabled);

    // Once, at start: enters the rooms of the last run when the option is on (the option
    // off, forgets them) and from then on keeps what is open. Returns the status bar's text
    // for the rooms left out; empty when none were.
    QString EnterLastRooms();

    // Whether the next room tab to open carries a password typed in the login panel only.
    void SetPanelPasswordNext(bool panelPassword) { FPanelPasswordNext = panelPassword; }

    // Quitting: the closes that follow are the program's own and change nothing kept.
    void Hold();

    // Keeps what the strip holds now, if the option is on and the start is over. Called on
    // each change of the strip.
    void Record();

private:
    QPointer<QTabWidget> FStrip;
    TManage* FManage;
    TConf* FConf;
    TProgramState* FState;
    bool FEnabled = false;
    bool FStarted = false;
    bool FHeld = false;
    bool FPanelPasswordNext = false;
    // The room tabs seen so far, and those of them entered with a password of the panel's.
    QList<QPointer<QWidget>> FSeen;
    QList<QPointer<QWidget>> FPanelPasswordTabs;
};
