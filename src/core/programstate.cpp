/*
 * Keeps small pieces of state in one INI file through a single QSettings object. Getters read it
 * on demand and turn missing or unusable values into defaults. Apart from the window geometry, a
 * setter first compares the new value with what its getter reads back, returns if they agree, and
 * otherwise stores it and calls Save. Room lists go through ReadRooms, and both sorts of zoom
 * through ReadZoom and WriteZoom.
 */
#include "core/programstate.h"

#include "core/paths.h"
#include "core/zoom.h"

#include <QDir>
#include <QSettings>
#include <iterator>

namespace {

// These names are the file's format: after a rename, values already stored are no longer found.
// RoomKey, UserKey and PanelPasswordKey are relative to a row of the rooms array.
const QString WindowGeometryKey = QStringLiteral("window/geometry");
const QString PanelRoomKey = QStringLiteral("panel/room");
const QString PanelUserKey = QStringLiteral("panel/user");
const QString OpenRoomsArray = QStringLiteral("rooms");
const QString ActiveRoomKey = QStringLiteral("active/room");
const QString RoomKey = QStringLiteral("room");
const QString UserKey = QStringLiteral("user");
const QString PanelPasswordKey = QStringLiteral("panelpassword");
const QString MutedKey = QStringLiteral("attention/muted");
const QString QuietKey = QStringLiteral("attention/quiet");
const QString QuietUntilKey = QStringLiteral("attention/quietuntil");

// How the kinds of "do not disturb" are written; off is written as nothing.
const QString QuietNames[] = {QString(), QStringLiteral("on"), QStringLiteral("hour"),
                              QStringLiteral("tomorrow")};

// A room's names are bytes of any kind: in hex they make a key of their own.
QString RoomZoomKey(const QByteArray& room, const QByteArray& user)
{
    // Hex holds no "-", so the two names cannot run together: "a" with "bc" gives "61-6263", "ab"
    // with "c" gives "6162-63".
    return QStringLiteral("zoom/room-%1-%2")
        .arg(QString::fromLatin1(room.toHex()), QString::fromLatin1(user.toHex()));
}

// The host is taken as spelled, without case folding, so callers must pass the same form to find a
// zoom again.
QString SiteZoomKey(const QString& host)
{
    return QStringLiteral("zoom/site-") + QString::fromLatin1(host.toUtf8().toHex());
}

} // namespace

TProgramState::TProgramState(const QString& dir)
{
    const QString folder = dir.isEmpty() ? Paths::UserStateDir() : dir;
    FSettings = std::make_unique<QSettings>(QDir(folder).filePath(QStringLiteral("state.ini")),
                                            QSettings::IniFormat);
}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
TProgramState::~TProgramState() = default;

QString TProgramState::FileName() const
{
    return FSettings->fileName();
}

// Each change goes to disk at once: a crash or a kill must not lose what was open.
void TProgramState::Save()
{
    FSettings->sync();
}

QByteArray TProgramState::WindowGeometry() const
{
    return FSettings->value(WindowGeometryKey).toByteArray();
}

void TProgramState::SetWindowGeometry(const QByteArray& geometry)
{
    FSettings->setValue(WindowGeometryKey, geometry);
    Save();
}

TProgramState::TLogin TProgramState::PanelPick() const
{
    return {FSettings->value(PanelRoomKey).toByteArray(),
            FSettings->value(PanelUserKey).toByteArray()};
}

void TProgramState::SetPanelPick(const TLogin& pick)
{
    if (PanelPick() == pick)
        return;
    FSettings->setValue(PanelRoomKey, pick.Room);
    FSettings->setValue(PanelUserKey, pick.User);
    Save();
}

QList<TProgramState::TLogin> TProgramState::OpenRooms() const
{
    return ReadRooms(nullptr);
}

int TProgramState::ActiveRoom() const
{
    int active = -1;
    ReadRooms(&active);
    return active;
}

// A row without a room or a user (a file edited by hand) is passed over, and the active one
// is counted among the rows that are left.
QList<TProgramState::TLogin> TProgramState::ReadRooms(int* active) const
{
    bool ok = false;
    // Read before the array is entered: inside it the key would be looked up under the current
    // row. Text that is no number clears ok, and then no row is active.
    const int stored = FSettings->value(ActiveRoomKey, -1).toInt(&ok);
    if (active)
        *active = -1;
    QList<TLogin> rooms;
    const int size = FSettings->beginReadArray(OpenRoomsArray);
    for (int i = 0; i < size; ++i) {
        FSettings->setArrayIndex(i);
        const TLogin login{FSettings->value(RoomKey).toByteArray(),
                           FSettings->value(UserKey).toByteArray(),
                           FSettings->value(PanelPasswordKey, false).toBool()};
        if (login.Room.isEmpty() || login.User.isEmpty())
            continue;
        // The size before the append is the index this row will get. With rows 0 to 2, row 1
        // lacking a user and 2 stored, row 2 becomes active as 1.
        if (active && ok && i == stored)
            *active = int(rooms.size());
        rooms.append(login);
    }
    FSettings->endArray();
    return rooms;
}

void TProgramState::SetOpenRooms(const QList<TLogin>& rooms, int active)
{
    if (OpenRooms() == rooms && ActiveRoom() == active)
        return;
    // Old rows go first: a shorter list would otherwise leave stale ones behind, and a row's old
    // panel password flag would survive, as it is written only when true.
    FSettings->remove(OpenRoomsArray);
    FSettings->beginWriteArray(OpenRoomsArray, int(rooms.size()));
    for (int i = 0; i < rooms.size(); ++i) {
        FSettings->setArrayIndex(i);
        FSettings->setValue(RoomKey, rooms.at(i).Room);
        FSettings->setValue(UserKey, rooms.at(i).User);
        if (rooms.at(i).PanelPassword)
            FSettings->setValue(PanelPasswordKey, true);
    }
    FSettings->endArray();
    // Must follow endArray, or the key would land inside the last row instead of where ReadRooms
    // looks.
    FSettings->setValue(ActiveRoomKey, active);
    Save();
}

QStringList TProgramState::MutedTabs() const
{
    return FSettings->value(MutedKey).toStringList();
}

void TProgramState::SetMutedTabs(const QStringList& keys)
{
    // The order counts: the same keys in another order are written again.
    if (MutedTabs() == keys)
        return;
    if (keys.isEmpty())
        FSettings->remove(MutedKey);
    else
        FSettings->setValue(MutedKey, keys);
    Save();
}

// A kind the file does not know, or a timed one without a readable end, is off.
TProgramState::TQuiet TProgramState::Quiet() const
{
    TQuiet quiet;
    const QString name = FSettings->value(QuietKey).toString();
    // The index is the TKind number, so QuietNames must keep the enum's order: "hour" is 2, Hour.
    // Entry 0 is skipped, since a missing name already leaves the default, Off.
    for (int i = 1; i < int(std::size(QuietNames)); ++i)
        if (name == QuietNames[i])
            quiet.Kind = TQuiet::TKind(i);
    // Only timed kinds read an end, so a stray one beside "on" is ignored. An end already past is
    // returned as it stands; comparing it with the clock is left to the caller.
    if (quiet.Kind == TQuiet::TKind::Hour || quiet.Kind == TQuiet::TKind::Tomorrow) {
        quiet.Until =
            QDateTime::fromString(FSettings->value(QuietUntilKey).toString(), Qt::ISODateWithMs);
        if (!quiet.Until.isValid())
            return TQuiet();
    }
    return quiet;
}

void TProgramState::SetQuiet(const TQuiet& quiet)
{
    if (Quiet() == quiet)
        return;
    // Clearing both keys first keeps a change from Hour to On from leaving the old end behind, and
    // makes Off the absence of both.
    FSettings->remove(QuietKey);
    FSettings->remove(QuietUntilKey);
    if (quiet.Kind != TQuiet::TKind::Off)
        FSettings->setValue(QuietKey, QuietNames[int(quiet.Kind)]);
    // UTC keeps the moment fixed if the time zone changes: 10:00 at +08:00 is stored as
    // 02:00:00.000Z. The milliseconds let the comparison above recognise an unchanged end.
    if (quiet.Until.isValid())
        FSettings->setValue(QuietUntilKey, quiet.Until.toUTC().toString(Qt::ISODateWithMs));
    Save();
}

double TProgramState::RoomZoom(const QByteArray& room, const QByteArray& user) const
{
    return ReadZoom(RoomZoomKey(room, user));
}

void TProgramState::SetRoomZoom(const QByteArray& room, const QByteArray& user, double factor)
{
    WriteZoom(RoomZoomKey(room, user), factor);
}

double TProgramState::SiteZoom(const QString& host) const
{
    return ReadZoom(SiteZoomKey(host));
}

void TProgramState::SetSiteZoom(const QString& host, double factor)
{
    WriteZoom(SiteZoomKey(host), factor);
}

double TProgramState::ReadZoom(const QString& key) const
{
    // A missing key fails the conversion too, so it takes the same path to 1.0 as a damaged value.
    bool ok = false;
    const double factor = FSettings->value(key).toDouble(&ok);
    return ok && Zoom::IsValid(factor) ? factor : 1.0;
}

void TProgramState::WriteZoom(const QString& key, double factor)
{
    // Compares with the effective zoom, so setting 1.0 where nothing is stored writes nothing,
    // while setting it over a stored 1.25 goes on to remove the key.
    if (qFuzzyCompare(ReadZoom(key), factor))
        return;
    if (qFuzzyCompare(factor, 1.0) || !Zoom::IsValid(factor))
        FSettings->remove(key);
    else
        FSettings->setValue(key, factor);
    Save();
}
