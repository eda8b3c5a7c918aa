/*
 * Runs an HTTP server on the loopback address whose answers are scripted per path and whose
 * requests are recorded. A request passes through TState::Answer on a pool worker, which logs it,
 * copies the scripted page, waits if the page is held, then sends it whole, in two parts,
 * endlessly or broken off. The test's thread and the workers meet only in TState, whose mutex
 * covers the script, the log and the flags, and whose one condition variable wakes waiting
 * answers. Those flags are set first and announced after, and shutdown depends on that order too.
 */
#include "roomserver.h"

#include "core/cp936.h"

#include <httplib.h>

#include <QMap>
#include <QSet>
#include <QTcpServer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

struct TRoomServer::TState {
    httplib::Server Server;
    std::thread Thread;
    int Port = 0;

    // Guards everything declared below it. Port needs no lock: it is set before the listening
    // thread starts and not changed afterwards.
    mutable std::mutex Mutex;
    // One condition serves all paths, so it is signalled with notify_all and each waiter checks
    // its own path again.
    std::condition_variable Released;
    QList<TRequest> Requests;
    QMap<QByteArray, TPage> Pages;
    QSet<QByteArray> ReleasedPaths;
    QSet<QByteArray> CutPaths;
    QMap<QByteArray, qint64> SentBytes;
    bool Stopping = false;

    // The first part of the body goes at once, the rest when the path is released.
    void HoldBody(httplib::Response& res, const TPage& page, const QByteArray& path)
    {
        // httplib calls the provider after Answer has returned and its local page is gone, so the
        // body is shared and the path copied into the lambda.
        const auto body = std::make_shared<std::string>(page.Body.toStdString());
        const auto split = static_cast<size_t>(page.HeldAfter);
        res.set_content_provider(
            body->size(), page.ContentType.toStdString(),
            [this, body, split, path](size_t offset, size_t length, httplib::DataSink& sink) {
                // With a 10-byte body and HeldAfter 4, the first call has offset 0 and sends 4
                // bytes; the second has offset 4, waits here, then sends the other 6. With
                // HeldAfter 0 the first call already waits, after the head.
                if (offset >= split) {
                    std::unique_lock lock(Mutex);
                    Released.wait(lock, [&] {
                        return Stopping || CutPaths.contains(path) || ReleasedPaths.contains(path);
                    });
                    // The full length was announced in the head, so giving up here leaves the
                    // client with an answer it can tell is incomplete.
                    if (Stopping || CutPaths.contains(path))
                        return false;
                }
                const size_t end = offset < split ? split : body->size();
                const size_t size = std::min(length, end - offset);
                sink.write(body->data() + offset, size);
                // Count takes the mutex itself, which is not recursive; the lock of the wait above
                // has gone out of scope by now.
                Count(path, size);
                return true;
            });
    }

    void Count(const QByteArray& path, size_t bytes)
    {
        std::lock_guard lock(Mutex);
        SentBytes[path] += qint64(bytes);
    }

    // The body again and again, for as long as the client reads it, at some 60 MB a second:
    // as fast as a real server on a fast line, but no faster than the machine's own copying
    // allows, so that what reaches the client in a moment is the same on every machine.
    void SendEndless(httplib::Response& res, const TPage& page, const QByteArray& path)
    {
        QByteArray block = page.Body.isEmpty() ? QByteArray(1, 'x') : page.Body;
        // Doubling keeps whole copies of the body: a single byte reaches 65536 after 16 rounds,
        // while a body already that long is sent as it is.
        while (block.size() < 64 * 1024)
            block += block;
        const auto body = std::make_shared<std::string>(block.toStdString());
        res.set_chunked_content_provider(page.ContentType.toStdString(),
                                         [this, body, path](size_t, httplib::DataSink& sink) {
                                             {
                                                 // The lock covers only the check, since a write to a
                                                 // slow client would otherwise block every other
                                                 // request.
                                                 std::lock_guard lock(Mutex);
                                                 if (Stopping || CutPaths.contains(path))
                                                     return false;
                                             }
                                             if (!sink.write(body->data(), body->size()))
                                                 return false;
                                             Count(path, body->size());
                                             // A 64 KiB block with at least 1 ms between blocks
                                             // gives 65.5 MB a second at most.
                                             std::this_thread::sleep_for(
                                                 std::chrono::milliseconds(1));
                                             return true;
                                         });
    }

    // The head, then the connection drops.
    static void Drop(httplib::Response& res, const TPage& page)
    {
        // At least one byte is promised, even for an empty body, so that there is something left
        // to miss when the provider refuses.
        res.set_content_provider(size_t(std::max<qsizetype>(page.Body.size(), 1)),
                                 page.ContentType.toStdString(),
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
    }

    void Answer(const httplib::Request& req, httplib::Response& res)
    {
        TRequest request;
        request.Method = QByteArray::fromStdString(req.method);
        const QByteArray target = QByteArray::fromStdString(req.target);
        // "/room?a=1" gives the path "/room" and the query "a=1"; pages, releases and cuts are
        // looked up by the path alone.
        const qsizetype mark = target.indexOf('?');
        request.Path = mark < 0 ? target : target.left(mark);
        request.Query = mark < 0 ? QByteArray() : target.mid(mark + 1);
        for (const auto& [name, value] : req.headers)
            request.Headers.append(
                {QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
        request.Body = QByteArray::fromStdString(req.body);

        TPage page;
        bool found = false;
        bool cut = false;
        {
            std::unique_lock lock(Mutex);
            // Logged before any wait and before the 404, so a test can count a request that is
            // still held or has no page.
            Requests.append(request);
            const auto it = Pages.constFind(request.Path);
            if (it != Pages.constEnd()) {
                // A copy, so a SetPage during the wait, which gives up the mutex, does not change
                // this answer.
                page = *it;
                found = true;
            }
            cut = CutPaths.contains(request.Path);
            if (found && page.Held) {
                Released.wait(lock,
                              [&] { return Stopping || ReleasedPaths.contains(request.Path); });
            }
        }
        if (!found) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        // Sleeps outside the lock, so other paths are answered meanwhile.
        if (page.DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(page.DelayMs));
        res.status = page.Status;
        // Every answer is fetched afresh, so a reload always reaches the server.
        res.set_header("Cache-Control", "no-store");
        for (const auto& [name, value] : page.Headers)
            res.set_header(name.toStdString(), value.toStdString());
        if (cut) {
            Drop(res, page);
            return;
        }
        if (page.Endless) {
            SendEndless(res, page, request.Path);
            return;
        }
        // A split at or beyond the end leaves nothing to hold back: a 10-byte body with HeldAfter
        // 10 goes out whole below.
        if (page.HeldAfter >= 0 && page.HeldAfter < page.Body.size()) {
            HoldBody(res, page, request.Path);
            return;
        }
        res.set_content(page.Body.toStdString(), page.ContentType.toStdString());
    }
};

QByteArray TRoomServer::TRequest::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

bool TRoomServer::TRequest::HasHeader(const QByteArray& name) const
{
    // Tells a header sent with an empty value from one not sent, which Header answers alike.
    for (const auto& header : Headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TRoomServer::TRoomServer(quint16 port)
    : FState(std::make_unique<TState>())
{
    TState* state = FState.get();
    // Room pages and the browser's side requests may all be open at once; a held page
    // keeps its worker busy.
    state->Server.new_task_queue = [] {
        return new httplib::ThreadPool(16);
    };
    // One request per connection: no worker idles on a kept-alive socket, so the server
    // stops at once.
    state->Server.set_keep_alive_max_count(1);
    const auto handler = [state](const httplib::Request& req, httplib::Response& res) {
        state->Answer(req, res);
    };
    state->Server.Get(".*", handler);
    state->Server.Post(".*", handler);
    if (port == 0)
        state->Port = state->Server.bind_to_any_port("127.0.0.1");
    else
        state->Port = state->Server.bind_to_port("127.0.0.1", port) ? port : -1;
    // Both ways of binding report failure as -1. Throwing before the thread exists leaves nothing
    // to join.
    if (state->Port <= 0)
        throw std::runtime_error("room server: cannot bind 127.0.0.1");
    state->Thread = std::thread([state] { state->Server.listen_after_bind(); });
    // A stop before the loop runs would go unnoticed and leave the thread listening.
    while (!state->Server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TRoomServer::~TRoomServer()
{
    {
        // Set under the mutex, so a worker cannot test the flag, miss the change and then sleep
        // through the notification.
        std::lock_guard lock(FState->Mutex);
        FState->Stopping = true;
    }
    FState->Released.notify_all();
    // Held workers have been woken by now; the join waits for them, and only then may FState,
    // which they use, be freed.
    FState->Server.stop();
    if (FState->Thread.joinable())
        FState->Thread.join();
}

quint16 TRoomServer::Port() const
{
    return static_cast<quint16>(FState->Port);
}

QByteArray TRoomServer::Url(const QByteArray& pathAndQuery) const
{
    return "http://127.0.0.1:" + QByteArray::number(FState->Port) + pathAndQuery;
}

void TRoomServer::SetPage(const QByteArray& path, const TPage& page)
{
    std::lock_guard lock(FState->Mutex);
    // Replaces an earlier page of the path but leaves its release or cut standing: once released,
    // a path answers a new held page without waiting.
    FState->Pages.insert(path, page);
}

void TRoomServer::SetPage(const QByteArray& path, const QByteArray& html)
{
    TPage page;
    page.Body = html;
    SetPage(path, page);
}

void TRoomServer::Release(const QByteArray& path)
{
    {
        std::lock_guard lock(FState->Mutex);
        FState->ReleasedPaths.insert(path);
    }
    FState->Released.notify_all();
}

void TRoomServer::Cut(const QByteArray& path)
{
    {
        std::lock_guard lock(FState->Mutex);
        FState->CutPaths.insert(path);
    }
    FState->Released.notify_all();
}

qint64 TRoomServer::Sent(const QByteArray& path) const
{
    std::lock_guard lock(FState->Mutex);
    // Sums over all held-back and endless answers of the path; 0 when there has been none.
    return FState->SentBytes.value(path);
}

QList<TRoomServer::TRequest> TRoomServer::Requests() const
{
    std::lock_guard lock(FState->Mutex);
    return FState->Requests;
}

QList<TRoomServer::TRequest> TRoomServer::RequestsTo(const QByteArray& path) const
{
    std::lock_guard lock(FState->Mutex);
    QList<TRequest> result;
    for (const TRequest& request : FState->Requests)
        if (request.Path == path)
            result.append(request);
    return result;
}

int TRoomServer::Count() const
{
    std::lock_guard lock(FState->Mutex);
    return static_cast<int>(FState->Requests.size());
}

int TRoomServer::Count(const QByteArray& path) const
{
    // Takes no lock of its own, because RequestsTo locks the same mutex.
    return static_cast<int>(RequestsTo(path).size());
}

void TRoomServer::ClearRequests()
{
    std::lock_guard lock(FState->Mutex);
    // Forgets the log only; pages, releases, cuts and byte counts stay.
    FState->Requests.clear();
}

QByteArray GbPage(const QString& title, const QString& body)
{
    // Both texts go in with one arg call, so a "%2" inside the title is not taken for the body's
    // place.
    return Cp936::Encode(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                        "content=\"text/html; charset=gb2312\"><title>%1</title>"
                                        "</head><body>%2</body></html>")
                             .arg(title, body));
}

quint16 RefusingPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    // Read before the close, after which the socket no longer knows its port.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
