#include "app/instance.h"

#include "core/paths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray ShowRequest = QByteArrayLiteral("show\n");
const QByteArray ShowAnswer = QByteArrayLiteral("shown\n");

// How long a later start waits for the running program to take its request.
constexpr int HandOverWaitMs = 10000;

// The runtime folder's path for this data folder's program, without a suffix.
QString BaseName()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !QDir(runtime).exists())
        return QString();
    // The canonical path gives one key for a folder reached through different symlinks. It is
    // empty for a folder that does not exist, so the folder must be there before Claim, or
    // different folders would share a key.
    const QByteArray data = QFile::encodeName(QDir(Paths::UserDataDir()).canonicalPath());
    const QByteArray key =
        QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(16);
    return runtime + QStringLiteral("/quorvex-") + QString::fromLatin1(key);
}

} // namespace

TSingleInstance::TSingleInstance(QObject* parent)
    : QObject(parent)
{
}

TSingleInstance::~TSingleInstance()
{
    // The server closes while the lock is still held: closing removes the socket file, which after
    // the unlock could already be the next program's.
    if (FServer)
        FServer->close();
    if (FLockFd >= 0)
        ::close(FLockFd);
}

TSingleInstance::TRole TSingleInstance::Claim()
{
    FBase = BaseName();
    if (FBase.isEmpty())
        return TRole::Alone;
    const QByteArray lockPath = QFile::encodeName(FBase + QStringLiteral(".lock"));
    // The lock belongs to the open file, so O_CLOEXEC keeps programs started from here from
    // inheriting it and holding it after this one ends.
    FLockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FLockFd < 0)
        return TRole::Alone;
    int taken = -1;
    do {
        taken = ::flock(FLockFd, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken == 0)
        return Listen() ? TRole::First : TRole::Alone;
    ::close(FLockFd);
    FLockFd = -1;
    if (errno != EWOULDBLOCK)
        return TRole::Alone;
    (void)HandOver();
    return TRole::Handed;
}

bool TSingleInstance::Listen()
{
    const QString name = FBase + QStringLiteral(".socket");
    // Whatever socket is there was left by a program that ended: it held the lock.
    QLocalServer::removeServer(name);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(name))
        return false;
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // readyRead may come with only part of a line; the handler then returns and the bytes
            // stay buffered until the newline arrives.
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == ShowRequest) {
                    emit Activated();
                    socket->write(ShowAnswer);
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

// Asks the running program for its window and waits a moment for its answer. Runs before
// this start has a window of its own, so waiting here blocks nothing the user sees.
bool TSingleInstance::HandOver() const
{
    const QDeadlineTimer deadline(HandOverWaitMs);
    const QString name = FBase + QStringLiteral(".socket");
    // The running program may be between taking the lock and listening.
    QLocalSocket socket;
    for (int pause = 5;; pause = qMin(pause * 2, 200)) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 1))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(pause));
    }
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(int(qMax<qint64>(deadline.remainingTime(), 1))))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))))
            return false;
    }
    return socket.readLine(64) == ShowAnswer;
}

void TSingleInstance::ShowOnRequest(QWidget* window)
{
    // With the window as context, the connection ends when the window is destroyed, so the
    // captured pointer is not used after that.
    connect(this, &TSingleInstance::Activated, window, [window] { ShowAgain(window); });
}

void TSingleInstance::ShowAgain(QWidget* window)
{
    if (window->isHidden())
        window->show();
    // Only the minimised bit is cleared: a window both minimised and maximised comes back
    // maximised.
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}
