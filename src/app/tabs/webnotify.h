#pragma once
// Web notifications: what a page shows through the Notification API. A room's page may show
// them from its room's own origin (scheme, host and port of the room address); every other
// origin is refused, and so is every page outside a room's profile (the web tabs of the
// menu and of the home page). What is shown goes to whoever the profile's presenter names,
// as a message of the page; a page that shows notifications without end is cut to
// MaxBurst within BurstMs, like the new windows of a page.

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QWebEngineNotification;
class QWebEngineProfile;
class TEmbeddedWB;

namespace WebNotify {

constexpr int MaxBurst = 5;
constexpr int BurstMs = 10000;

// True when both addresses have one origin; a default port counts as written.
bool SameOrigin(const QUrl& a, const QUrl& b);

// Answers the notification questions of the browser's page: yes for the origin of roomUrl,
// no for every other; an empty roomUrl says no to all.
void AnswerPermissions(TEmbeddedWB* browser, const QUrl& roomUrl);

// The notifications shown lately, per profile and origin: what a burst is counted on. The
// program has one for all its profiles, and it outlives them.
class TLimits {
public:
    // Whether one more may show now from that origin of that profile; if so, it is counted.
    bool Allow(QWebEngineProfile* profile, const QUrl& origin);

private:
    QHash<QString, QList<qint64>> FShown;
};

// Takes the notifications of the profile's pages, within limits; show gets each one's
// origin, its text (title and body on lines of their own) and the notification itself,
// through which the page hears of a click on it (click()) and of its end (close()). A later
// call takes the place of an earlier.
using TShow = std::function<void(const QUrl& origin, const QString& text,
                                 std::unique_ptr<QWebEngineNotification> notification)>;
void Present(TLimits& limits, QWebEngineProfile* profile, TShow show);

} // namespace WebNotify
