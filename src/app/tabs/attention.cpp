#include "app/tabs/attention.h"

#include <QTime>
#include <limits>

namespace {

std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

// Names are bytes of any kind; the key keeps them apart whatever they hold.
QString Escaped(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding());
}

} // namespace

TAttention::TAttention(TProgramState* state, QObject* parent)
    : QObject(parent)
    , FState(state)
    , FMuted(state->MutedTabs())
{
    FEnd.setSingleShot(true);
    connect(&FEnd, &QTimer::timeout, this, &TAttention::CheckEnd);
    FQuiet = state->Quiet();
    CheckEnd();
}

QString TAttention::RoomKey(const QByteArray& room, const QByteArray& user)
{
    return QStringLiteral("room/") + Escaped(room) + u'/' + Escaped(user);
}

QString TAttention::SiteKey(const QByteArray& site)
{
    return QStringLiteral("site/") + Escaped(site);
}

bool TAttention::IsMuted(const QString& key) const
{
    return FMuted.contains(key);
}

void TAttention::SetMuted(const QString& key, bool muted)
{
    if (IsMuted(key) == muted)
        return;
    if (muted)
        FMuted.append(key);
    else
        FMuted.removeAll(key);
    FState->SetMutedTabs(FMuted);
    emit Changed();
}

bool TAttention::IsQuiet()
{
    if (FQuiet.Until.isValid() && Now() >= FQuiet.Until)
        CheckEnd();
    return FQuiet.Kind != TKind::Off;
}

void TAttention::SetQuiet(TKind kind)
{
    TProgramState::TQuiet quiet;
    quiet.Kind = kind;
    const QDateTime now = Now();
    if (kind == TKind::Hour)
        quiet.Until = now.addSecs(3600);
    else if (kind == TKind::Tomorrow)
        quiet.Until = QDateTime(now.date().addDays(1), QTime(0, 0), now.timeSpec());
    Apply(quiet);
}

void TAttention::Apply(const TProgramState::TQuiet& quiet)
{
    const bool changed = !(quiet == FQuiet);
    FQuiet = quiet;
    FState->SetQuiet(quiet);
    CheckEnd();
    if (changed)
        emit Changed();
}

void TAttention::CheckEnd()
{
    FEnd.stop();
    if (!FQuiet.Until.isValid())
        return;
    const qint64 left = Now().msecsTo(FQuiet.Until);
    if (left <= 0) {
        Apply(TProgramState::TQuiet());
        return;
    }
    // A time further off than a timer reaches is looked at again when the timer is up.
    FEnd.start(int(std::min<qint64>(left, std::numeric_limits<int>::max())));
}

QDateTime TAttention::Now()
{
    return Clock() ? Clock()() : QDateTime::currentDateTime();
}

void TAttention::SetClockForTesting(std::function<QDateTime()> now)
{
    Clock() = std::move(now);
}
