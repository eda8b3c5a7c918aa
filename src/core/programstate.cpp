#include "core/programstate.h"

#include "core/paths.h"

#include <QDir>
#include <QSettings>

namespace {

const QString WindowGeometryKey = QStringLiteral("window/geometry");
const QString PanelRoomKey = QStringLiteral("panel/room");
const QString PanelUserKey = QStringLiteral("panel/user");
const QString OpenRoomsArray = QStringLiteral("rooms");
const QString ActiveRoomKey = QStringLiteral("active/room");
const QString RoomKey = QStringLiteral("room");
const QString UserKey = QStringLiteral("user");
const QString PanelPasswordKey = QStringLiteral("panelpassword");

} // namespace

TProgramState::TProgramState(const QString& dir)
{
    const QString folder = dir.isEmpty() ? Paths::UserStateDir() : dir;
    FSettings = std::make_unique<QSettings>(QDir(folder).filePath(QStringLiteral("state.ini")),
                                            QSettings::IniFormat);
}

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
    QList<TLogin> rooms;
    const int size = FSettings->beginReadArray(OpenRoomsArray);
    for (int i = 0; i < size; ++i) {
        FSettings->setArrayIndex(i);
        const TLogin login{FSettings->value(RoomKey).toByteArray(),
                           FSettings->value(UserKey).toByteArray(),
                           FSettings->value(PanelPasswordKey, false).toBool()};
        if (!login.Room.isEmpty())
            rooms.append(login);
    }
    FSettings->endArray();
    return rooms;
}

int TProgramState::ActiveRoom() const
{
    bool ok = false;
    const int active = FSettings->value(ActiveRoomKey, -1).toInt(&ok);
    return ok && active >= 0 && active < OpenRooms().size() ? active : -1;
}

void TProgramState::SetOpenRooms(const QList<TLogin>& rooms, int active)
{
    if (OpenRooms() == rooms && ActiveRoom() == active)
        return;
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
    FSettings->setValue(ActiveRoomKey, active);
    Save();
}
