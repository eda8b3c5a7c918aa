#include "core/conf.h"

#include "core/cp936.h"
#include "core/errors.h"
#include "core/filewrite.h"
#include "core/inifile.h"
#include "core/protect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file a first start finds: the guest account, three rooms and twelve chat sites.
QByteArray DefaultFile()
{
    static const QStringList lines = {
        QStringLiteral("[system]"),
        QStringLiteral("tray=0"),
        QStringLiteral("[username]"),
        QStringLiteral("游客=258"),
        QStringLiteral("[room]"),
        QStringLiteral("(碧聊)想你是一种习惯=http://chat.biliao.example/"
                       "loginchat.php?USER=F&PASS=&FIRSTLOGIN=1&roomid=1418588"),
        QStringLiteral("(网聊)男人天下=http://chat.wangliao.example:2898/"),
        QStringLiteral("(学聊)一见钟情=http://chat.xueliao.example:7240/"),
        QStringLiteral("[website]"),
        QStringLiteral("碧聊-怡红院=http://www.biliao.example:2002/gen/list1.html"),
        QStringLiteral("碧聊-稻香村=http://www.biliao.example:2002/gen/list7.html"),
        QStringLiteral("网聊=http://www.wangliao.example/Room.aspx"),
        QStringLiteral("学聊=http://www.xueliao.example/"),
        QStringLiteral("AB聊=http://www.abliao.example/roomss.do"),
        QStringLiteral("情感聊=http://www.qingganliao.example/"),
        QStringLiteral("七聊=http://www.qiliao.example/"),
        QStringLiteral("好聊=http://www.haoliao.example/"),
        QStringLiteral("三三聊=http://www.sansanliao.example/"),
        QStringLiteral("一九聊=http://www.yijiuliao.example/"),
        QStringLiteral("520聊=http://www.520liao.example/"),
        QStringLiteral("模特聊=http://www.moteliao.example/"),
    };
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += Cp936::Encode(line) + "\r\n";
    return bytes;
}

[[noreturn]] void CannotCreate(const QString& path, int error)
{
    throw EFCreateError(QFileInfo(path).isAbsolute() ? path : QFileInfo(path).absoluteFilePath(),
                        qt_error_string(error));
}

// Writes the default file when nothing is at the path. The file appears whole or not at
// all: it is written under a temporary name and linked into place, which also leaves alone a
// file that another process made in the meantime.
void WriteDefaultFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            CannotCreate(path, EISDIR);
        return;
    }
    if (errno != ENOENT)
        CannotCreate(path, errno);

    const QByteArray temp =
        native + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 16) + ".new";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        CannotCreate(path, errno);
    const bool written = FileWrite::WriteAndSync(fd, DefaultFile());
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.constData());
        CannotCreate(path, writeError);
    }
    const int linked = ::link(temp.constData(), native.constData());
    const int linkError = errno;
    ::unlink(temp.constData());
    if (linked == 0 || linkError == EEXIST)
        return;

    // A file system without hard links: create the file exclusively and write it in place.
    const int direct = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (direct < 0) {
        if (errno == EEXIST)
            return;
        CannotCreate(path, errno);
    }
    const bool done = FileWrite::WriteAll(direct, DefaultFile());
    const int directError = errno;
    ::close(direct);
    if (!done) {
        ::unlink(native.constData());
        CannotCreate(path, directError);
    }
}

} // namespace

const qsizetype TConf::MaxPasswordSize = Protection::MaxPlainSize(TIniText::ValueBufferSize - 1);

TConf::TConf(const QString& path)
{
    WriteDefaultFile(path);
    FIni = std::make_unique<TIniFile>(path);
    FUserSection = UserSection;
    FRoomSection = RoomSection;
    FSettingSection = SettingSection;
}

TConf::~TConf() = default;

void TConf::WriteUser(const QByteArray& userName, const QByteArray& password)
{
    // Input mistakes are told before anything is written, the key file included.
    if (const TIniFault fault = TIniText::Check(FUserSection, userName, QByteArray());
        fault != TIniFault::None)
        throw EIniNameError(FaultMessage(fault));
    // A protected value longer than a read takes could never be opened again.
    if (password.size() > MaxPasswordSize)
        throw EInputError(
            QStringLiteral("密码太长：最多 %1 个字节（一个汉字占两个字节），请改短后再试    ")
                .arg(MaxPasswordSize));
    // Without a usable key the password is not written at all, rather than in the clear; the
    // error names the key file and what is wrong with it.
    FIni->WriteString(FUserSection, userName, Protection::Protect(password));
}

void TConf::DeleteUser(const QByteArray& userName)
{
    FIni->DeleteKey(FUserSection, userName);
}

QByteArrayList TConf::GetUsers() const
{
    return FIni->ReadSection(FUserSection);
}

void TConf::DeleteKey(const QByteArray& section, const QByteArray& key)
{
    FIni->DeleteKey(section, key);
}

void TConf::DeleteRoom(const QByteArray& roomName)
{
    FIni->DeleteKey(FRoomSection, roomName);
}

QByteArray TConf::ReadUser(const QByteArray& userName) const
{
    const QByteArray value = FIni->ReadString(FUserSection, userName);
    Protection::TOpened opened = Protection::OpenStored(value);
    switch (opened.Kind) {
    case Protection::TOpened::TKind::Opened:
        return std::move(opened.Plain);
    case Protection::TOpened::TKind::Plain:
        // Not in protected form: a password written by hand, used as it stands.
        break;
    case Protection::TOpened::TKind::Unopenable:
        // Its Base64 text is no password: never hand it on to be posted.
        throw EPasswordUnreadable(
            QStringLiteral("用户“%1”保存的密码无法解开（%2）。请在“设置”的“用户名管理”中"
                           "重新输入这个用户的密码    ")
                .arg(Cp936::Decode(userName), opened.Why));
    }
    return value;
}

QByteArray TConf::ReadRoom(const QByteArray& roomName) const
{
    return FIni->ReadString(FRoomSection, roomName);
}

QByteArrayList TConf::GetRooms() const
{
    return FIni->ReadSection(FRoomSection);
}

void TConf::WriteRoom(const QByteArray& roomName, const QByteArray& url)
{
    FIni->WriteString(FRoomSection, roomName, url);
}

QByteArray TConf::ReadValue(const QByteArray& section, const QByteArray& key) const
{
    return FIni->ReadString(section, key);
}

QByteArrayList TConf::GetKeys(const QByteArray& section) const
{
    return FIni->ReadSection(section);
}

void TConf::WriteValue(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    FIni->WriteString(section, key, value);
}
