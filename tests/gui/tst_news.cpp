// The count of tabs with news where the user looks: drawn on the notification-area icon,
// and given to docks and task bars as the com.canonical.Unity.LauncherEntry signal, caught
// here as a dock catches it, on a private session bus (dbus-run-session) and a connection
// of the test's own.

#include "formtest.h"

#include "app/tabs/manage.h"
#include "app/window/traywiring.h"
#include "platform/badge.h"
#include "platform/launcherentry.h"
#include "platform/tray.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaType>
#include <QPair>
#include <QTabBar>
#include <QTabWidget>
#include <QVariantMap>
#include <QWebEnginePage>

namespace {

const QByteArray RoomPath = "/room";
const QString Dock = QStringLiteral("dock");
constexpr int Patience = 20000;

// What one Update said.
struct TUpdate {
    QString Path;
    QString App;
    QVariantMap Properties;

    qint64 Count() const { return Properties.value(QStringLiteral("count")).toLongLong(); }
    bool Visible() const { return Properties.value(QStringLiteral("count-visible")).toBool(); }
    bool Urgent() const { return Properties.value(QStringLiteral("urgent")).toBool(); }
    bool Says(qint64 count, bool visible, bool urgent) const
    {
        return Count() == count && Visible() == visible && Urgent() == urgent;
    }
};

bool HasBadge(const QIcon& icon, int side)
{
    const QImage image = icon.pixmap(side, side).toImage();
    const QColor badge = Badge::Color();
    for (int y = side / 2; y < side; ++y)
        for (int x = side / 2; x < side; ++x)
            if (image.pixelColor(x, y) == badge)
                return true;
    return false;
}

} // namespace

// A dock: it listens for Update from anybody, on any path.
class TDock : public QObject {
    Q_OBJECT
public:
    TDock()
        : FBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, Dock))
    {
        Listening = FBus.connect(QString(), QString(), TLauncherEntry::Interface(),
                                 QStringLiteral("Update"), this,
                                 SLOT(Update(QString, QVariantMap, QDBusMessage)));
    }
    ~TDock() override
    {
        FBus.disconnect(QString(), QString(), TLauncherEntry::Interface(), QStringLiteral("Update"),
                        this, SLOT(Update(QString, QVariantMap, QDBusMessage)));
        QDBusConnection::disconnectFromBus(Dock);
    }

    bool Listening = false;
    QList<TUpdate> Updates;

    const TUpdate& Last() const { return Updates.constLast(); }

public slots:
    void Update(const QString& app, const QVariantMap& properties, const QDBusMessage& message)
    {
        // The dock reads the types it is given: a count that is no int64 is no count.
        if (properties.value(QStringLiteral("count")).metaType() !=
                QMetaType::fromType<qlonglong>() ||
            properties.value(QStringLiteral("count-visible")).metaType() !=
                QMetaType::fromType<bool>() ||
            properties.value(QStringLiteral("urgent")).metaType() != QMetaType::fromType<bool>())
            return;
        Updates.append({message.path(), app, properties});
    }

private:
    QDBusConnection FBus;
};

using TShows = QList<QPair<int, bool>>;

class TestNews : public TFormTest {
    Q_OBJECT

private:
    std::unique_ptr<TDock> FDock;

    // A room tab whose page has loaded and told its title; it is the active tab.
    QWidget* OpenRoom(const QString& name)
    {
        FForm->Manage()->OpenRoom(Cp936::Encode(name), FFixture->Server.Url(RoomPath), "user",
                                  "pw");
        QWidget* tab = Strip()->currentWidget();
        // Told, not only known to the browser: a title told later would mark the tab.
        QString told;
        connect(FForm->Manage()->Tab(tab)->Browser(), &TEmbeddedWB::TitleChange, this,
                [&told](TEmbeddedWB*, const QString& title) { told = title; });
        const bool loaded =
            QTest::qWaitFor([&] { return told == QStringLiteral("Room"); }, Patience);
        disconnect(FForm->Manage()->Tab(tab)->Browser(), &TEmbeddedWB::TitleChange, this, nullptr);
        return loaded ? tab : nullptr;
    }

    void Say(QWidget* tab, const QString& text)
    {
        FForm->Manage()->Tab(tab)->Browser()->page()->runJavaScript(
            QStringLiteral("alert('%1');").arg(text));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // As the program names itself.
        QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quorvex.Quorvex"));
    }

    void init()
    {
        FDock = std::make_unique<TDock>();
        QVERIFY(FDock->Listening);
    }

    void cleanup()
    {
        EndFixture();
        FDock.reset();
    }

    void SignalOnlyOnChange_data()
    {
        QTest::addColumn<TShows>("shows");    // count and urgency as given, in turn
        QTest::addColumn<TShows>("expected"); // count and urgency as the dock hears them
        QTest::newRow("a count") << TShows{{3, false}} << TShows{{3, false}};
        QTest::newRow("nothing at the start") << TShows{{0, false}} << TShows{};
        QTest::newRow("the same twice") << TShows{{3, false}, {3, false}} << TShows{{3, false}};
        QTest::newRow("urgency alone")
            << TShows{{3, false}, {3, true}, {3, true}} << TShows{{3, false}, {3, true}};
        QTest::newRow("back to none")
            << TShows{{2, true}, {5, true}, {0, false}} << TShows{{2, true}, {5, true}, {0, false}};
        QTest::newRow("a count below 0 is none")
            << TShows{{4, false}, {-1, false}, {0, false}} << TShows{{4, false}, {0, false}};
    }

    // Each change goes out once, with the launcher's name, as int64 and two booleans; the
    // count shows while above 0.
    void SignalOnlyOnChange()
    {
        QFETCH(TShows, shows);
        QFETCH(TShows, expected);
        TLauncherEntry entry;
        for (const auto& [count, urgent] : shows)
            entry.Show(count, urgent);
        // One more that must come last: all before it have arrived by then.
        entry.Show(1000, false);
        QTRY_VERIFY(!FDock->Updates.isEmpty() && FDock->Last().Count() == 1000);
        FDock->Updates.removeLast();

        TShows heard;
        for (const TUpdate& update : FDock->Updates) {
            QCOMPARE(update.Path, QStringLiteral("/io/github/quorvex/Quorvex/LauncherEntry"));
            QCOMPARE(update.App, QStringLiteral("application://io.github.quorvex.Quorvex.desktop"));
            QCOMPARE(update.Visible(), update.Count() > 0);
            heard.append({int(update.Count()), update.Urgent()});
        }
        QCOMPARE(heard, expected);
    }

    // Rooms that get messages in the background are counted on the icon and at the dock,
    // which is called upon while the window is not active; showing the tabs takes them off.
    void CountFollowsTabs()
    {
        BeginFixture();
        FFixture->Server.SetPage(RoomPath,
                                 "<html><head><title>Room</title></head><body>room</body></html>");
        FForm = FFixture->StartWithRoom(RoomPath, true);
        QVERIFY(FForm);
        TCoolTrayIcon* tray = FForm->TrayWiring()->Tray();
        QWidget* a = OpenRoom(QStringLiteral("甲"));
        QWidget* b = OpenRoom(QStringLiteral("乙"));
        QVERIFY(a && b);
        Strip()->setCurrentIndex(0);
        QCOMPARE(tray->BadgeCount(), 0);
        QVERIFY(!HasBadge(tray->ShownIcon(), 22));
        QVERIFY(FDock->Updates.isEmpty());

        Say(a, QStringLiteral("hello"));
        QTRY_COMPARE_WITH_TIMEOUT(tray->BadgeCount(), 1, Patience);
        Say(b, QStringLiteral("hello"));
        QTRY_COMPARE_WITH_TIMEOUT(tray->BadgeCount(), 2, Patience);
        for (const int side : {16, 22})
            QVERIFY(HasBadge(tray->ShownIcon(), side));
        QTRY_VERIFY(!FDock->Updates.isEmpty() && FDock->Last().Count() == 2 &&
                    FDock->Last().Visible());
        QCOMPARE(FForm->windowTitle(), QStringLiteral("Quorvex (2)"));
        // With the window active, the dock shows the count but does not call. (The popup
        // that stands in for a balloon here may have taken the focus.)
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm));
        QTRY_VERIFY(FDock->Last().Says(2, true, false));

        // Another window takes the focus: news now calls for the user.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(FDock->Last().Says(2, true, true));
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm));
        QTRY_VERIFY(FDock->Last().Says(2, true, false));

        Strip()->setCurrentWidget(a);
        QTRY_VERIFY(FDock->Last().Says(1, true, false));
        QCOMPARE(tray->BadgeCount(), 1);
        Strip()->setCurrentWidget(b);
        QTRY_VERIFY(FDock->Last().Says(0, false, false));
        QCOMPARE(tray->BadgeCount(), 0);
        QVERIFY(!HasBadge(tray->ShownIcon(), 22));
        // Each update told the dock something new.
        for (qsizetype i = 1; i < FDock->Updates.size(); ++i)
            QVERIFY(FDock->Updates[i].Properties != FDock->Updates[i - 1].Properties);
    }
};

QUORVEX_GUI_TEST_MAIN(TestNews)
#include "tst_news.moc"
