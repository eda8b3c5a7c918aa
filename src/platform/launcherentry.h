#pragma once
// TLauncherEntry: the program's count of news and its urgency for docks and task bars,
// as the com.canonical.Unity.LauncherEntry signal "Update" on the session bus, which
// KDE Plasma's task manager and the common GNOME docks show on the program's launcher.
// The signal goes out only when what it says changes; with no session bus nothing does.

#include <QObject>
#include <QString>

class TLauncherEntry : public QObject {
    Q_OBJECT
public:
    explicit TLauncherEntry(QObject* parent = nullptr);

    // count: how many tabs have news; urgent: whether the launcher should call the user.
    // The count shows while it is above 0.
    void Show(int count, bool urgent);

    int Count() const { return FCount; }
    bool Urgent() const { return FUrgent; }

    // The launcher the signal is about: "application://<desktop file id>".
    static QString AppUri();
    static QString ObjectPath();
    static QString Interface();

private:
    int FCount = 0;
    bool FUrgent = false;
};
