#pragma once
// What the program remembers by itself between runs, in the user's state folder and not in
// chat.ini: the window's place, the room and user last picked in the login panel, the
// rooms open (room and user names only, never a password), kept up to date as they open and
// close so that a crash loses nothing, the zoom of pages, the tabs the user silenced and the
// program's "do not disturb". Names are chat.ini's own code-page-936 bytes.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

class TProgramState {
public:
    // Over the file in the given folder; an empty one is the user's state folder.
    explicit TProgramState(const QString& dir = QString());
    ~TProgramState();
    TProgramState(const TProgramState&) = delete;
    TProgramState& operator=(const TProgramState&) = delete;

    struct TLogin {
        QByteArray Room;
        QByteArray User;
        // Entered with a password typed in the login panel and not stored: the password
        // itself is never kept, so such a room cannot be entered again by itself.
        bool PanelPassword = false;
        bool operator==(const TLogin&) const = default;
    };

    // The window's place as QWidget::saveGeometry gives it; empty when none was kept.
    QByteArray WindowGeometry() const;
    void SetWindowGeometry(const QByteArray& geometry);

    // The room and user last picked in the login panel; empty names when none.
    TLogin PanelPick() const;
    void SetPanelPick(const TLogin& pick);

    // The rooms open, in the strip's order, and which of them was active (-1: none).
    QList<TLogin> OpenRooms() const;
    int ActiveRoom() const;
    void SetOpenRooms(const QList<TLogin>& rooms, int active);

    // The tabs silenced by the user, each by a key of the caller's making.
    QStringList MutedTabs() const;
    void SetMutedTabs(const QStringList& keys);

    // "Do not disturb" for the whole program: off, on until turned off, or on until a time.
    struct TQuiet {
        enum class TKind { Off, On, Hour, Tomorrow };
        TKind Kind = TKind::Off;
        // When a timed one ends; invalid for the others.
        QDateTime Until;
        bool operator==(const TQuiet&) const = default;
    };
    TQuiet Quiet() const;
    void SetQuiet(const TQuiet& quiet);

    // The zoom a room's page is shown at for that user, and a site's (a host's) pages; 1 when
    // none was kept or what was kept is no zoom a page may have. Setting 1 forgets it.
    double RoomZoom(const QByteArray& room, const QByteArray& user) const;
    void SetRoomZoom(const QByteArray& room, const QByteArray& user, double factor);
    double SiteZoom(const QString& host) const;
    void SetSiteZoom(const QString& host, double factor);

    // The file, for tests and for the user who looks for it.
    QString FileName() const;

private:
    std::unique_ptr<QSettings> FSettings;
    void Save();
    QList<TLogin> ReadRooms(int* active) const;
    double ReadZoom(const QString& key) const;
    void WriteZoom(const QString& key, double factor);
};
