#pragma once
// TConf: the configuration store over chat.ini. It keeps no copy of the file: every
// read goes to the file and every write has changed the file when it returns, so two
// instances over one file see each other's writes at once. All texts are code page 936.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <memory>

class TIniFile;

class TConf {
public:
    // The sections and keys of chat.ini that the program names.
    static constexpr char SystemSection[] = "system";
    static constexpr char TrayKey[] = "tray";         // "1": minimise to the tray
    static constexpr char DBCcloseKey[] = "dbcclose"; // the dialog's close-on-double-click box
    static constexpr char ReopenKey[] = "reopen";     // "1": enter the last run's rooms at start
    static constexpr char UserSection[] = "username";
    static constexpr char RoomSection[] = "room";
    static constexpr char WebsiteSection[] = "website";
    static constexpr char SettingSection[] = "setting";

    // Writes the default file when there is none at the path (EFCreateError on failure).
    explicit TConf(const QString& path);
    ~TConf();
    TConf(const TConf&) = delete;
    TConf& operator=(const TConf&) = delete;

    // The longest password that chat.ini can hold in protected form, in bytes.
    static const qsizetype MaxPasswordSize;

    // Stores the password protected; EKeyFileError when the password key cannot be used,
    // EInputError for a password longer than MaxPasswordSize, EIniNameError for a name the
    // file cannot hold.
    void WriteUser(const QByteArray& userName, const QByteArray& password);
    void DeleteUser(const QByteArray& userName);
    QByteArrayList GetUsers() const;
    void DeleteKey(const QByteArray& section, const QByteArray& key);
    void DeleteRoom(const QByteArray& roomName);
    // The plain password, or empty. A password written by hand is given as it stands; one in
    // protected form that this user's key cannot open throws EPasswordUnreadable.
    QByteArray ReadUser(const QByteArray& userName) const;
    QByteArray ReadRoom(const QByteArray& roomName) const;
    QByteArrayList GetRooms() const;
    void WriteRoom(const QByteArray& roomName, const QByteArray& url);
    QByteArray ReadValue(const QByteArray& section, const QByteArray& key) const;
    QByteArrayList GetKeys(const QByteArray& section) const;
    void WriteValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);

private:
    std::unique_ptr<TIniFile> FIni;
    QByteArray FUserSection;
    QByteArray FRoomSection;
    QByteArray FSettingSection;
};
