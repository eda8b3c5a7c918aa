// Downloads as the user meets them: a file a room page sends as an attachment, "save link"
// and "save page" from the page's menu each ask where to put the file, starting in the
// download folder, without holding the main window; the file arrives byte for byte where
// the user said, with progress in the status bar and a message at the end.

#include "app/tabs/manage.h"
#include "formfixture.h"
#include "platform/browser.h"
#include "platform/downloads.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <memory>

namespace {

const QByteArray RoomPath = "/room";
const QByteArray FilePath = "/file";

// A link over the page's top-left corner; the rest of the page is empty.
QByteArray RoomPage()
{
    return "<html><head><title>Room</title></head><body style='margin:0'>"
           "<a id='file' href='/file' style='position:absolute;left:0;top:0;width:200px;"
           "height:100px;display:block'>file</a>"
           "<p style='position:absolute;left:0;top:300px'>room text</p></body></html>";
}

// Every byte value, the zero byte and 0xFF among them, many times over.
QByteArray Binary()
{
    QByteArray bytes;
    for (int round = 0; round < 256; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.append(char((b + round) & 0xFF));
    return bytes;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user types the file's name and presses the dialog's save button.
const QPoint OnTheLink(50, 50);
const QPoint OnNothing(400, 200);

} // namespace

class TestDownloads : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FHome;
    // Boxes that come after a test's own recorder has gone are never shown either.
    std::unique_ptr<TBoxRecorder> FQuiet;
    QString FDownloads; // the user's download folder
    std::unique_ptr<TFormFixture> FFixture;
    std::unique_ptr<QTemporaryDir> FPicked; // where the user puts the files
    TMainWindow* FForm = nullptr;
    int FQuestions = 0;

    QTabWidget* Strip() const { return FForm->MainPageCtrl(); }

    void MakeForm()
    {
        FForm = FFixture->StartWithRoom(RoomPath, true);
        QVERIFY(FForm);
    }

    // A room tab whose page has loaded; it is the active tab.
    TEmbeddedWB* OpenRoom(const QString& name)
    {
        FForm->Manage()->OpenRoom(Cp936::Encode(name), FFixture->Server.Url(RoomPath), "user",
                                  "pw");
        TEmbeddedWB* browser = FForm->Manage()->Tab(Strip()->currentWidget())->Browser();
        const bool loaded =
            QTest::qWaitFor([&] { return browser->title() == QStringLiteral("Room"); }, 20000);
        return loaded ? browser : nullptr;
    }

    // The question answers with the file given (refuses with an empty one).
    void Answer(const QString& path)
    {
        TDownloads::SetQuestionHookForTesting([this, path](QFileDialog* dialog) {
            ++FQuestions;
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            PickFile(dialog, path);
        });
    }

    QStringList Messages() const
    {
        QStringList texts;
        for (const TBoxRecorder::TBox& box : FFixture->Boxes.Boxes)
            texts.append(box.Text);
        return texts;
    }

    static QAction* Entry(QMenu* menu, TEmbeddedWB* browser, QWebEnginePage::WebAction action)
    {
        QAction* entry = browser->pageAction(action);
        return menu->actions().contains(entry) ? entry : nullptr;
    }

private slots:
    void initTestCase()
    {
        // The download folder is the one the desktop's user folders name.
        QVERIFY(FHome.isValid());
        FDownloads = FHome.filePath(QStringLiteral("下载"));
        QVERIFY(QDir().mkpath(FDownloads));
        QVERIFY(QDir().mkpath(FHome.filePath(QStringLiteral("config"))));
        QFile dirs(FHome.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"" + FDownloads.toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", FHome.filePath(QStringLiteral("config")).toUtf8());
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), FDownloads);
        FQuiet = std::make_unique<TBoxRecorder>();
    }

    void init()
    {
        FFixture = std::make_unique<TFormFixture>();
        FPicked = std::make_unique<QTemporaryDir>();
        FFixture->Server.SetPage(RoomPath, RoomPage());
        TRoomServer::TPage file;
        file.Body = Binary();
        file.ContentType = "application/octet-stream";
        file.Headers = {{"Content-Disposition", "attachment; filename=\"data.bin\""}};
        FFixture->Server.SetPage(FilePath, file);
        TRoomServer::TPage script;
        script.ContentType = "application/javascript";
        FFixture->Server.SetPage("/lab/quorvex2009/login.js", script);
        FQuestions = 0;
        // A question nobody answers would wait for ever.
        Answer(QString());
    }

    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // Whatever the server still holds back comes, so every download ends.
        Answer(QString());
        FFixture->Server.Release(FilePath);
        QTRY_COMPARE(TDownloads::Instance()->Running(), 0);
        FForm = nullptr;
        FFixture.reset();
        TDownloads::SetQuestionHookForTesting(nullptr);
        FPicked.reset();
    }

    // The page sends a file as an attachment: the user is asked, in the download folder,
    // with the page's name for it, while the main window goes on working; the file comes
    // in with its progress shown, whole, to the file the user picked.
    void AttachmentArrivesWhole()
    {
        TRoomServer::TPage file;
        file.Body = Binary();
        file.ContentType = "application/octet-stream";
        file.Headers = {{"Content-Disposition", "attachment; filename=\"data.bin\""}};
        file.HeldAfter = file.Body.size() / 2;
        FFixture->Server.SetPage(FilePath, file);
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(OpenRoom(QStringLiteral("乙")));
        QVERIFY(room);
        QPointer<QWidget> other = Strip()->widget(2);
        Strip()->setCurrentIndex(1);

        const QString target = FPicked->filePath(QStringLiteral("收到的.bin"));
        QString start;
        QString suggested;
        bool modal = true;
        bool shownWhileAsked = true;
        TDownloads::SetQuestionHookForTesting([&](QFileDialog* dialog) {
            ++FQuestions;
            start = dialog->directory().absolutePath();
            suggested = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            modal = dialog->isModal() || QApplication::activeModalWidget();
            // Only what the user agreed to shows as coming.
            QWidget* progress = TDownloads::Instance()->Progress();
            shownWhileAsked = progress && progress->isVisible();
            // The window takes a click meanwhile: the other room's close button.
            QWidget* close = Strip()->tabBar()->tabButton(2, QTabBar::RightSide);
            QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
            PickFile(dialog, target);
        });

        room->page()->runJavaScript(QStringLiteral("document.getElementById('file').click();"));
        QTRY_COMPARE(FQuestions, 1);
        QCOMPARE(start, FDownloads);
        QCOMPARE(suggested, QStringLiteral("data.bin"));
        QVERIFY(!modal);
        QVERIFY(!shownWhileAsked);
        QVERIFY(!other);

        // Half the file is in: the status bar shows it coming.
        QWidget* progress = TDownloads::Instance()->Progress();
        QTRY_VERIFY(progress && progress->isVisible());
        QCOMPARE(progress->window(), FForm);
        QCOMPARE(progress->findChild<QLabel*>()->text(), QStringLiteral("下载 收到的.bin"));
        auto* bar = progress->findChild<QProgressBar*>();
        QTRY_VERIFY(bar->value() >= 400 && bar->value() <= 600);
        QVERIFY(Messages().isEmpty());

        FFixture->Server.Release(FilePath);
        QTRY_COMPARE(Messages(), QStringList{QStringLiteral("已保存：") + target + "    "});
        QCOMPARE(ReadFile(target), Binary());
        QVERIFY(!progress->isVisible());
        QCOMPARE(TDownloads::Instance()->Running(), 0);
        QCOMPARE(QDir(FDownloads).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(TDownloads::HoldingDir()).entryList(QDir::Files), QStringList());
        QCOMPARE(FQuestions, 1);
    }

    // Refused, the file goes nowhere and nothing is said.
    void RefusedGoesNowhere()
    {
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        Answer(QString());
        room->page()->runJavaScript(QStringLiteral("document.getElementById('file').click();"));
        QTRY_COMPARE(FQuestions, 1);
        QTRY_COMPARE(FFixture->Server.Count(FilePath), 1);
        QCOMPARE(TDownloads::Instance()->Running(), 0);
        QCOMPARE(QDir(FPicked->path()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(FDownloads).entryList(QDir::Files), QStringList());
        QTRY_COMPARE(QDir(TDownloads::HoldingDir()).entryList(QDir::Files), QStringList());
        QVERIFY(Messages().isEmpty());
    }

    // "Save link" from the page's menu, on a link to a file.
    void SaveLink()
    {
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        const QString target = FPicked->filePath(QStringLiteral("link.bin"));
        Answer(target);
        QMenu* menu = OpenPageMenu(room, OnTheLink);
        QVERIFY(menu);
        QAction* save = Entry(menu, room, QWebEnginePage::DownloadLinkToDisk);
        QVERIFY(save);
        menu->close();
        save->trigger();
        QTRY_COMPARE(Messages(), QStringList{QStringLiteral("已保存：") + target + "    "});
        QCOMPARE(ReadFile(target), Binary());
        QCOMPARE(FQuestions, 1);
    }

    void SavePage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("inside"); // what the saved file holds of the page
        QTest::newRow("one file") << "room.mhtml" << QByteArray("room text");
        QTest::newRow("page with its files") << "room.html" << QByteArray("room text</p>");
    }
    // "Save page" keeps the room's page as it shows, the answer to the login post, without
    // asking the room for it again.
    void SavePage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, inside);
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        const int asked = FFixture->Server.Count(RoomPath);
        const QString target = FPicked->filePath(name);
        QString title;
        QString suggested;
        TDownloads::SetQuestionHookForTesting([&](QFileDialog* dialog) {
            ++FQuestions;
            title = dialog->windowTitle();
            suggested = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            PickFile(dialog, target);
        });
        QMenu* menu = OpenPageMenu(room, OnNothing);
        QVERIFY(menu);
        QAction* save = menu->findChild<QAction*>(QStringLiteral("SavePage"));
        QVERIFY(save && menu->actions().contains(save));
        QCOMPARE(save->text(), room->pageAction(QWebEnginePage::SavePage)->text());
        menu->close();
        save->trigger();
        QTRY_COMPARE(Messages(), QStringList{QStringLiteral("已保存：") + target + "    "});
        QCOMPARE(title, QStringLiteral("保存网页"));
        QCOMPARE(suggested, QStringLiteral("Room.mhtml"));
        QVERIFY(ReadFile(target).contains(inside));
        QCOMPARE(FFixture->Server.Count(RoomPath), asked);
    }

    // While one question is open, further downloads are dropped: a page cannot stack them.
    void OneQuestionAtATime()
    {
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        // What the program made of each request, seen after it answered the engine.
        QList<QWebEngineDownloadRequest::DownloadState> states;
        connect(room->page()->profile(), &QWebEngineProfile::downloadRequested, this,
                [&](QWebEngineDownloadRequest* download) { states.append(download->state()); });
        bool second = false;
        TDownloads::SetQuestionHookForTesting([&](QFileDialog* dialog) {
            ++FQuestions;
            room->page()->download(QUrl(QString::fromLatin1(FFixture->Server.Url(FilePath))),
                                   QStringLiteral("second.bin"));
            second = QTest::qWaitFor([&] { return states.size() == 2; });
            PickFile(dialog, FPicked->filePath(QStringLiteral("first.bin")));
        });
        room->page()->runJavaScript(QStringLiteral("document.getElementById('file').click();"));
        QTRY_VERIFY(!Messages().isEmpty());
        QVERIFY(second);
        QCOMPARE(states, (QList<QWebEngineDownloadRequest::DownloadState>{
                             QWebEngineDownloadRequest::DownloadInProgress,
                             QWebEngineDownloadRequest::DownloadRequested}));
        QCOMPARE(FQuestions, 1);
        QCOMPARE(QDir(FPicked->path()).entryList(QDir::Files), QStringList{"first.bin"});
        QCOMPARE(ReadFile(FPicked->filePath(QStringLiteral("first.bin"))), Binary());
    }
};

QUORVEX_GUI_TEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
