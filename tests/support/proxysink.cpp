/*
 * Records one line per connection and then closes it, all from Qt signals, so the sink's thread
 * must run an event loop for anything to be noted.
 */
#include "proxysink.h"

#include <QTcpSocket>

TProxySink::TProxySink()
{
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            // A line that arrives in pieces stays buffered until a later readyRead completes it.
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // One line a request: what follows the hang-up is not noted.
                if (socket->state() != QAbstractSocket::ConnectedState || !socket->canReadLine())
                    return;
                Lines.append(socket->readLine().trimmed());
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QByteArray TProxySink::ChromiumFlag() const
{
    return "--proxy-server=http://127.0.0.1:" + QByteArray::number(serverPort());
}
