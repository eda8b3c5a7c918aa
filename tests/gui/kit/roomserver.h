#pragma once
// TRoomServer: a local HTTP server for tests, standing in for a chat room's web site.
// It listens on 127.0.0.1 at a free port from the moment it is made, answers in a thread
// of its own, records every request as it arrives, and serves the pages a test scripts
// per path. Unscripted paths (the browser's favicon request, say) get 404.
//
//   TRoomServer server;
//   server.SetPage("/room", "<title>Room</title>");
//   manage.OpenRoom("r", server.Url("/room"), "abc 1", "");
//   QTRY_COMPARE(server.Count("/room"), 1);
//   const TRoomServer::TRequest post = server.RequestsTo("/room").first();
//   QCOMPARE(post.Body, QByteArray("USER=abc+%31&PASS="));
//
// A held page answers only when the test calls Release(path): a slow page whose end the
// test decides, with no clock involved. Every held answer is let go when the server dies.
// Cut(path) stands for a server gone mid-way: the connection drops.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

// A room's page as the rooms' sites send it: the title and the body, in code page 936.
QByteArray GbPage(const QString& title, const QString& body = QStringLiteral("page"));

// A port of this machine that nobody listens on (until the test makes a server there):
// taken from the system and let go again; 0 when none could be taken.
quint16 RefusingPort();

class TRoomServer {
public:
    struct TRequest {
        QByteArray Method; // "GET", "POST"
        QByteArray Path;   // as sent, still percent-encoded, without the query
        QByteArray Query;  // as sent, without the "?"; empty when none
        QList<QPair<QByteArray, QByteArray>> Headers;
        QByteArray Body;
        // The first header of that name (case-insensitive), or empty.
        QByteArray Header(const QByteArray& name) const;
        bool HasHeader(const QByteArray& name) const;
    };

    struct TPage {
        QByteArray Body;
        QByteArray ContentType = "text/html; charset=gb2312";
        int Status = 200;
        int DelayMs = 0;   // wait this long before answering
        bool Held = false; // answer only after Release(path)
        // Send the head and this many bytes of the body at once, the rest only after
        // Release(path): a download caught half way. Negative: the whole body at once.
        int HeldAfter = -1;
        // Send Body over and over without end (chunked), until the client stops reading
        // and goes, or the server dies: an attachment that never ends.
        bool Endless = false;
        // Further headers of the answer ("Content-Disposition", "Set-Cookie", say),
        // sent as they are and in order; a name may repeat.
        QList<QPair<QByteArray, QByteArray>> Headers;
    };

    // Listens on port, or on a free one when port is 0.
    explicit TRoomServer(quint16 port = 0);
    ~TRoomServer();
    TRoomServer(const TRoomServer&) = delete;
    TRoomServer& operator=(const TRoomServer&) = delete;

    quint16 Port() const;
    // "http://127.0.0.1:<port>" followed by pathAndQuery (which starts with "/").
    QByteArray Url(const QByteArray& pathAndQuery) const;

    // Scripts the answer for a path (no query); GET and POST get the same answer.
    void SetPage(const QByteArray& path, const TPage& page);
    void SetPage(const QByteArray& path, const QByteArray& html);
    // Lets the held answers of path go, those waiting now and those still to come.
    void Release(const QByteArray& path);

    // The server goes away for path: held answers end now with their connection dropped,
    // and later requests of path get the head and then a dropped connection.
    void Cut(const QByteArray& path);
    // Bytes of body sent so far for path's answers.
    qint64 Sent(const QByteArray& path) const;

    // Copies of what has arrived so far, in order of arrival.
    QList<TRequest> Requests() const;
    QList<TRequest> RequestsTo(const QByteArray& path) const;
    int Count() const;
    int Count(const QByteArray& path) const;
    void ClearRequests();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};
