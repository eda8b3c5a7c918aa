// What the program remembers by itself: kept across instances (runs), in the state folder,
// at once (a kill loses nothing), and never a password.

#include "core/paths.h"
#include "core/programstate.h"
#include "core/zoom.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>

using TLogin = TProgramState::TLogin;

class TestProgramState : public QObject {
    Q_OBJECT
private slots:
    void KeptAcrossRuns()
    {
        QTemporaryDir dir;
        const QList<TLogin> rooms = {{"\xB2\xE8\xB9\xDD", "\xD3\xCE\xBF\xCD"}, // 茶馆, 游客
                                     {"room=2", "Alice"},
                                     {"room=2", "Bob", true}};
        {
            TProgramState state(dir.path());
            QCOMPARE(state.OpenRooms(), QList<TLogin>());
            QCOMPARE(state.ActiveRoom(), -1);
            QVERIFY(state.WindowGeometry().isEmpty());
            state.SetWindowGeometry(QByteArray("\x01\x00\xFFgeometry", 11));
            state.SetPanelPick({"\xB2\xE8\xB9\xDD", "Alice"});
            state.SetOpenRooms(rooms, 1);
        }
        TProgramState state(dir.path());
        QCOMPARE(state.WindowGeometry(), QByteArray("\x01\x00\xFFgeometry", 11));
        QCOMPARE(state.PanelPick(), (TLogin{"\xB2\xE8\xB9\xDD", "Alice"}));
        QCOMPARE(state.OpenRooms(), rooms);
        QCOMPARE(state.ActiveRoom(), 1);
        state.SetOpenRooms({rooms.at(2)}, 0);
        QCOMPARE(TProgramState(dir.path()).OpenRooms(), QList<TLogin>{rooms.at(2)});
        // A login's mark goes with it: the one in its place now has none.
        state.SetOpenRooms({rooms.at(2), rooms.at(1)}, 0);
        state.SetOpenRooms({rooms.at(1)}, 0);
        QCOMPARE(TProgramState(dir.path()).OpenRooms(), QList<TLogin>{rooms.at(1)});
        state.SetOpenRooms({}, -1);
        QCOMPARE(TProgramState(dir.path()).OpenRooms(), QList<TLogin>());
    }

    // Zoom is kept per room and user and per site, each apart from the others, and one
    // back at the page's own size leaves nothing behind.
    void ZoomKeptApart()
    {
        QTemporaryDir dir;
        {
            TProgramState state(dir.path());
            QCOMPARE(state.RoomZoom("\xB2\xE8\xB9\xDD", "Alice"), 1.0);
            QCOMPARE(state.SiteZoom("example.org"), 1.0);
            state.SetRoomZoom("\xB2\xE8\xB9\xDD", "Alice", 1.5);
            state.SetRoomZoom("\xB2\xE8\xB9\xDD", "Bob", 0.75);
            state.SetRoomZoom("room-2", "Alice", 2.0);
            // Names that would be a separator or a key of their own must stay names.
            state.SetRoomZoom("a/b", "c", 3.0);
            state.SetRoomZoom("a", "b/c", 4.0);
            state.SetSiteZoom("example.org", 1.25);
            state.SetSiteZoom("127.0.0.1", 0.5);
        }
        TProgramState state(dir.path());
        QCOMPARE(state.RoomZoom("\xB2\xE8\xB9\xDD", "Alice"), 1.5);
        QCOMPARE(state.RoomZoom("\xB2\xE8\xB9\xDD", "Bob"), 0.75);
        QCOMPARE(state.RoomZoom("room-2", "Alice"), 2.0);
        QCOMPARE(state.RoomZoom("room-2", "Bob"), 1.0);
        QCOMPARE(state.RoomZoom("a/b", "c"), 3.0);
        QCOMPARE(state.RoomZoom("a", "b/c"), 4.0);
        QCOMPARE(state.SiteZoom("example.org"), 1.25);
        QCOMPARE(state.SiteZoom("127.0.0.1"), 0.5);
        QCOMPARE(state.SiteZoom("www.example.org"), 1.0);

        state.SetRoomZoom("\xB2\xE8\xB9\xDD", "Alice", 1.0);
        state.SetSiteZoom("example.org", 1.0);
        QCOMPARE(TProgramState(dir.path()).RoomZoom("\xB2\xE8\xB9\xDD", "Alice"), 1.0);
        QCOMPARE(TProgramState(dir.path()).SiteZoom("example.org"), 1.0);
        const QByteArray bytes = FileBytes(state.FileName());
        QCOMPARE(bytes.count("site-"), 1);
        QCOMPARE(bytes.count("room-"), 4);
        QVERIFY(!bytes.contains("=1.5"));
    }

    // A hand-edited zoom no page may have is no zoom at all.
    void ZoomOutOfRangeIgnored_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("too small") << QByteArray("0.1");
        // Not one character like the "2" it replaces: a file of the same size and time is
        // taken for the one already read.
        QTest::newRow("too large") << QByteArray("12");
        QTest::newRow("not a number") << QByteArray("big");
        QTest::newRow("negative") << QByteArray("-2");
    }
    void ZoomOutOfRangeIgnored()
    {
        QFETCH(QByteArray, stored);
        QTemporaryDir dir;
        QString file;
        {
            TProgramState state(dir.path());
            state.SetSiteZoom("example.org", 2.0);
            file = state.FileName();
        }
        QByteArray bytes = FileBytes(file);
        QVERIFY(bytes.contains("=2\n"));
        bytes.replace("=2\n", "=" + stored + "\n");
        QVERIFY(WriteFileBytes(file, bytes));
        QCOMPARE(TProgramState(dir.path()).SiteZoom("example.org"), 1.0);
    }

    void ZoomSteps_data()
    {
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("next");
        QTest::newRow("in from the page's size") << 1.0 << 1 << 1.1;
        QTest::newRow("out from the page's size") << 1.0 << -1 << 0.9;
        QTest::newRow("in from a third") << 0.33 << 1 << 0.5;
        QTest::newRow("out to a quarter") << 0.33 << -1 << 0.25;
        QTest::newRow("in to five") << 4.0 << 1 << 5.0;
        QTest::newRow("in stays at five") << 5.0 << 1 << 5.0;
        QTest::newRow("out stays at a quarter") << 0.25 << -1 << 0.25;
        QTest::newRow("engine's rounding, in") << 1.2499999 << 1 << 1.5;
        QTest::newRow("engine's rounding, out") << 1.2500001 << -1 << 1.1;
        QTest::newRow("between steps, in") << 1.2 << 1 << 1.25;
        QTest::newRow("between steps, out") << 1.2 << -1 << 1.1;
    }
    void ZoomSteps()
    {
        QFETCH(double, factor);
        QFETCH(int, direction);
        QFETCH(double, next);
        QCOMPARE(Zoom::Next(factor, direction), next);
    }

    // Every step in then every step out goes through the whole scale and back.
    void ZoomWholeScale()
    {
        QList<double> up{Zoom::Steps().first()};
        while (Zoom::Next(up.last(), 1) != up.last())
            up.append(Zoom::Next(up.last(), 1));
        QCOMPARE(up, Zoom::Steps());
        QCOMPARE(up.first(), 0.25);
        QCOMPARE(up.last(), 5.0);
        QVERIFY(up.contains(1.0));
        QList<double> down{up.last()};
        while (Zoom::Next(down.last(), -1) != down.last())
            down.append(Zoom::Next(down.last(), -1));
        std::reverse(down.begin(), down.end());
        QCOMPARE(down, up);
    }

    // A row without a room or a user, as a hand-edited file may hold, is passed over, and
    // the active room is still the one that was active.
    void IncompleteRowsPassedOver_data()
    {
        QTest::addColumn<int>("blankRow"); // 1 to 4 as in the file; 0: none
        QTest::addColumn<QByteArray>("blankKey");
        QTest::addColumn<int>("expectedActive");
        QTest::newRow("no room before the active one") << 1 << QByteArray("room") << 1;
        QTest::newRow("no user before the active one") << 1 << QByteArray("user") << 1;
        QTest::newRow("no room after the active one") << 4 << QByteArray("room") << 2;
        QTest::newRow("the active one has no room") << 3 << QByteArray("room") << -1;
        QTest::newRow("complete") << 0 << QByteArray() << 2;
    }
    void IncompleteRowsPassedOver()
    {
        QFETCH(int, blankRow);
        QFETCH(QByteArray, blankKey);
        QFETCH(int, expectedActive);
        QTemporaryDir dir;
        // Four rows as the program writes them (numbered from 1), the third one active.
        QByteArray file = "[active]\nroom=2\n[rooms]\n";
        for (int i = 1; i <= 4; ++i) {
            for (const QByteArray key : {"room", "user"}) {
                const QByteArray value = i == blankRow && key == blankKey
                                             ? QByteArray()
                                             : key.left(1) + QByteArray::number(i);
                file += QByteArray::number(i) + "\\" + key + "=" + value + "\n";
            }
        }
        file += "size=4\n";
        QVERIFY(WriteFileBytes(dir.filePath(QStringLiteral("state.ini")), file));
        TProgramState state(dir.path());
        QCOMPARE(state.OpenRooms().size(), blankRow == 0 ? 4 : 3);
        QCOMPARE(state.ActiveRoom(), expectedActive);
        if (expectedActive >= 0)
            QCOMPARE(state.OpenRooms().at(expectedActive), (TLogin{"r3", "u3"}));
    }

    // Each change is on disk when it returns: a writer killed right after it loses nothing.
    void KillLosesNothing()
    {
        QTemporaryDir dir;
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"--write", dir.path()});
        QVERIFY(child.waitForReadyRead(60000));
        QCOMPARE(child.readLine(), QByteArray("written\n"));
        child.kill();
        QVERIFY(child.waitForFinished());
        TProgramState state(dir.path());
        QCOMPARE(state.OpenRooms(), (QList<TLogin>{{"a", "u"}, {"b", "v"}}));
        QCOMPARE(state.ActiveRoom(), 1);
    }

    void StateFolderIsTheUsers()
    {
        QTemporaryDir home;
        qputenv("XDG_STATE_HOME", home.path().toLocal8Bit());
        QCOMPARE(Paths::UserStateDir(), home.filePath(QStringLiteral("quorvex")) + u'/');
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile(home.filePath(QStringLiteral("quorvex"))).permissions() & others,
                 QFileDevice::Permissions());
        QCOMPARE(TProgramState().FileName(), home.filePath(QStringLiteral("quorvex/state.ini")));
        qunsetenv("XDG_STATE_HOME");
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--write") {
        TProgramState state(QString::fromLocal8Bit(argv[2]));
        state.SetOpenRooms({{"a", "u"}, {"b", "v"}}, 1);
        std::printf("written\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    }
    TestProgramState test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programstate.moc"
