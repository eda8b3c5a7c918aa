#pragma once
// TAttention: how much the program may draw the user's eye. The user silences single tabs
// (a room as one user, or a site) and the whole program ("do not disturb": until turned
// off, for an hour, or until the next day). Silenced, a message shows no balloon and no
// desktop notification; its tab is still marked and counted. Both are kept in the user's
// state folder. A timed "do not disturb" ends by itself at its time, by a timer.

#include "core/programstate.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class TAttention : public QObject {
    Q_OBJECT
public:
    using TKind = TProgramState::TQuiet::TKind;

    // Reads and keeps what state holds; state outlives this.
    explicit TAttention(TProgramState* state, QObject* parent = nullptr);

    // The keys a tab is silenced by: a room as one user, a site as a web tab shows it.
    static QString RoomKey(const QByteArray& room, const QByteArray& user);
    static QString SiteKey(const QByteArray& site);
    bool IsMuted(const QString& key) const;
    void SetMuted(const QString& key, bool muted);

    // "Do not disturb": Hour and Tomorrow end an hour from now and at the next midnight.
    void SetQuiet(TKind kind);
    TKind QuietKind() const { return FQuiet.Kind; }
    // True while on; a timed one whose time has passed (the machine slept through it, say)
    // ends here at the latest.
    bool IsQuiet();

    // The clock the timed ones are measured by; tests move it, nullptr puts the real one back.
    static void SetClockForTesting(std::function<QDateTime()> now);

signals:
    // A tab was silenced or heard again, or "do not disturb" began or ended.
    void Changed();

private:
    static QDateTime Now();
    void Apply(const TProgramState::TQuiet& quiet);
    // Ends a timed "do not disturb" whose time is past, else waits for its time.
    void CheckEnd();

    TProgramState* FState;
    QStringList FMuted;
    TProgramState::TQuiet FQuiet;
    QTimer FEnd;
};
