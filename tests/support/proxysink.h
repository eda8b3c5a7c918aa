#pragma once
// TProxySink: takes the place of the browser engine's proxy, so that every request that
// would leave the machine ends here. It notes the first line of each request and hangs
// up, letting none of them through.
//
//   TProxySink sink;
//   env.insert("QTWEBENGINE_CHROMIUM_FLAGS", sink.ChromiumFlag());
//   ...
//   for (const QByteArray& line : sink.Lines) // "CONNECT host:443 HTTP/1.1"

#include <QByteArray>
#include <QByteArrayList>
#include <QTcpServer>

class TProxySink : public QTcpServer {
public:
    // Listens on 127.0.0.1 at a free port.
    TProxySink();
    // The engine's flag that sends everything to this sink.
    QByteArray ChromiumFlag() const;
    // The first line of each request, in order of arrival.
    QByteArrayList Lines;
};
