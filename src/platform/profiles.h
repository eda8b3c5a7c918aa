#pragma once
// TProfiles: the browser profiles, where pages keep their cookies, storage and cache, on disk
// under the user's data folder so that they last across restarts.
//   Shared     one profile for the home page and the web tabs the user opens.
//   ForLogin   one profile per login of a user to a site: the room address's scheme, host
//              and port, with the user name. Two accounts on one site never share a session,
//              and one account keeps its session across the rooms of its site.
// A login's folder is named by a hash of the login, so no user name reaches a path.
// A login's profile lives while a page uses it. Once its last page is gone and no download
// of its is running, it is freed from the event loop, never under a page that still refers
// to it; the next login of that user to that site opens the same folder again.
// The login the user is about to make is opened ahead of its first page (Expect), and
// kept, pages or none, while it stays the one expected.
// The program has one, which owns every profile it made: it must outlive their pages.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QUrl;
class QWebEnginePage;
class QWebEngineProfile;
class TDownloads;

class TProfiles : public QObject {
    Q_OBJECT
public:
    // The downloads of every profile made here go through downloads, which outlives them.
    explicit TProfiles(TDownloads& downloads, QObject* parent = nullptr);
    ~TProfiles() override;

    // Made on first use and kept to the end.
    QWebEngineProfile* Shared();

    // The profile of that login, made on first use. roomUrl is read as the browser reads an
    // address it is told to load.
    QWebEngineProfile* ForLogin(const QString& roomUrl, const QByteArray& userName);
    // Opens that login's profile now, ahead of its first page, and keeps it open while it
    // stays the one expected, so that the login finds it ready rather than opening it from
    // disk; an empty roomUrl expects none. A profile expected before is freed once nothing
    // uses it.
    void Expect(const QString& roomUrl, const QByteArray& userName);

    // Counts the page on its login's profile until the page is destroyed, so that the
    // profile knows when nothing uses it any more; a page of the shared profile needs no
    // count. Every browser's page passes through here.
    void Track(QWebEnginePage* page);

    // Where the downloads of these profiles go.
    TDownloads& Downloads() const { return FDownloads; }

    // The site a login's profile belongs to (scheme, host and port of its room address, as
    // an address with no path); empty for the shared profile and for nullptr.
    static QUrl Site(const QWebEngineProfile* profile);

    // The name of that login's folder (and profile): "login-" and 64 lower-case hex digits.
    static QString LoginName(const QString& roomUrl, const QByteArray& userName);
    // The folder holding the logins' folders, with its trailing separator.
    static QString LoginsDir();

private:
    QWebEngineProfile* Make(const QString& name, const QString& dir);
    void QueueSweep(QWebEngineProfile* profile);
    // Frees the login's profile when nothing uses it any more.
    void Sweep(QWebEngineProfile* profile);

    TDownloads& FDownloads;
    QWebEngineProfile* FShared = nullptr;
    // The logins' profiles by name, and how many pages each has.
    QHash<QString, QWebEngineProfile*> FLogins;
    QHash<QWebEngineProfile*, int> FPageCounts;
    QString FExpected;
};
