// Downloads as the user meets them: a file a room page sends as an attachment, "save link"
// and "save page" from the page's menu each ask where to put the file, starting in the
// download folder, without holding the main window; nothing comes in before the user
// agrees; the file arrives byte for byte where the user said, with progress in the status
// bar and a short word there at the end, never a box. The download list shows every
// download, cancels, retries and opens them; a lost connection ends a download once.

#include "app/program.h"
#include "app/tabs/manage.h"
#include "app/window/traywiring.h"
#include "formtest.h"
#include "platform/browser.h"
#include "platform/downloadlist.h"
#include "platform/downloads.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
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
const QByteArray EndlessPath = "/endless";
const QByteArray NamedPath = "/named";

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

// Bytes in the private folder downloads wait in.
qint64 HeldBytes()
{
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(TDownloads::HoldingDir()).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

QStringList HeldFiles()
{
    return QDir(TDownloads::HoldingDir()).entryList(QDir::Files | QDir::Hidden);
}

// The user types the file's name and presses the dialog's save button.
const QPoint OnTheLink(50, 50);
const QPoint OnNothing(400, 200);

} // namespace

class TestDownloads : public TFormTest {
    Q_OBJECT

private:
    QTemporaryDir FHome;
    // Boxes that come after a test's own recorder has gone are never shown either.
    std::unique_ptr<TBoxRecorder> FQuiet;
    QString FDownloads;                     // the user's download folder
    std::unique_ptr<QTemporaryDir> FPicked; // where the user puts the files
    int FQuestions = 0;
    // Every end of a download agreed to: its file, and whether it is complete.
    QList<QPair<QString, bool>> FEnded;
    QList<QUrl> FOpened; // what the desktop was asked to open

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

    // The page goes to path, as a link of its own would take it.
    void Follow(TEmbeddedWB* room, const QByteArray& path)
    {
        room->page()->runJavaScript(
            QStringLiteral("location.href = '%1';").arg(QString::fromLatin1(path)));
    }

    static QAction* Entry(QMenu* menu, TEmbeddedWB* browser, QWebEnginePage::WebAction action)
    {
        QAction* entry = browser->pageAction(action);
        return menu->actions().contains(entry) ? entry : nullptr;
    }

private slots:
    void initTestCase()
    {
        // The word about an ended download goes soon: the tests wait for it to go.
        TDownloads::SetNoticeMsForTesting(1500);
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
        BeginFixture();
        FPicked = std::make_unique<QTemporaryDir>();
        FFixture->Server.SetPage(RoomPath, RoomPage());
        TRoomServer::TPage file;
        file.Body = Binary();
        file.ContentType = "application/octet-stream";
        file.Headers = {{"Content-Disposition", "attachment; filename=\"data.bin\""}};
        FFixture->Server.SetPage(FilePath, file);
        FQuestions = 0;
        FEnded.clear();
        FOpened.clear();
        connect(&TestProgram().Downloads(), &TDownloads::Ended, this,
                [this](const QString& path, bool ok) {
                    FEnded.append({path, ok});
                });
        TDownloads::SetOpenerForTesting([this](const QUrl& url) { FOpened.append(url); });
        // A question nobody answers would wait for ever.
        Answer(QString());
    }

    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // A question a failed test left open is answered no, so its download ends too.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
        // Whatever the server still holds back comes, so every download ends.
        Answer(QString());
        FFixture->Server.Release(FilePath);
        FFixture->Server.Cut(EndlessPath);
        QTRY_COMPARE(TestProgram().Downloads().Running(), 0);
        EndFixture();
        TDownloads::SetQuestionHookForTesting(nullptr);
        FPicked.reset();
        disconnect(&TestProgram().Downloads(), &TDownloads::Ended, this, nullptr);
        TDownloads::SetOpenerForTesting(nullptr);
        Dialogs::SetAskHook(nullptr);
        delete TestProgram().Downloads().List();
    }

    // The newest download's entry.
    static TDownloads::TEntry Last()
    {
        const QList<TDownloads::TEntry> entries = TestProgram().Downloads().Entries();
        return entries.isEmpty() ? TDownloads::TEntry() : entries.last();
    }

    // Opens the list as the user does: a click on the status bar's download area.
    TDownloadList* OpenList()
    {
        QWidget* area = TestProgram().Downloads().Progress();
        if (!area || !area->isVisible())
            return nullptr;
        QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, area->rect().center());
        TDownloadList* list = TestProgram().Downloads().List();
        return list && QTest::qWaitForWindowExposed(list) ? list : nullptr;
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
            QWidget* progress = TestProgram().Downloads().Progress();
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
        // The close goes on while the question stays.
        QTRY_VERIFY(!other);

        // Agreed to, it runs: the status bar shows it coming. (What came before the answer is
        // taken in by the engine with the next bytes, so the held half shows only then.)
        QWidget* progress = TestProgram().Downloads().Progress();
        QTRY_VERIFY(progress && progress->isVisible());
        QCOMPARE(progress->window(), FForm);
        QCOMPARE(progress->findChild<QLabel*>()->text(), QStringLiteral("下载 收到的.bin"));
        auto* bar = progress->findChild<QProgressBar*>();
        QVERIFY(bar->isVisible());
        QCOMPARE(Last().State, TDownloads::TState::Running);
        QVERIFY(Messages().isEmpty());

        FFixture->Server.Release(FilePath);
        QTRY_COMPARE(FEnded, (QList<QPair<QString, bool>>{{target, true}}));
        QCOMPARE(ReadFile(target), Binary());
        // A short word in the status bar says so, and goes; no box.
        QCOMPARE(TestProgram().Downloads().StatusText(), QStringLiteral("已下载 收到的.bin"));
        QVERIFY(!bar->isVisible());
        QVERIFY(Messages().isEmpty());
        // The word goes; what stays is the way to the list.
        QTRY_COMPARE_WITH_TIMEOUT(TestProgram().Downloads().StatusText(),
                                  QStringLiteral("下载列表"), 3 * TDownloads::NoticeMs);
        QVERIFY(!progress->findChild<QProgressBar*>()->isVisible());
        QCOMPARE(TestProgram().Downloads().Running(), 0);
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
        QCOMPARE(TestProgram().Downloads().Running(), 0);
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
        QTRY_COMPARE(FEnded, (QList<QPair<QString, bool>>{{target, true}}));
        QCOMPARE(ReadFile(target), Binary());
        QCOMPARE(FQuestions, 1);
        QVERIFY(Messages().isEmpty());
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
        QTRY_COMPARE(FEnded, (QList<QPair<QString, bool>>{{target, true}}));
        QVERIFY(Messages().isEmpty());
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
        QTRY_VERIFY(!FEnded.isEmpty());
        QVERIFY(second);
        QCOMPARE(states, (QList<QWebEngineDownloadRequest::DownloadState>{
                             QWebEngineDownloadRequest::DownloadInProgress,
                             QWebEngineDownloadRequest::DownloadRequested}));
        QCOMPARE(FQuestions, 1);
        QCOMPARE(QDir(FPicked->path()).entryList(QDir::Files), QStringList{"first.bin"});
        QCOMPARE(ReadFile(FPicked->filePath(QStringLiteral("first.bin"))), Binary());
    }
    // A page that sends an attachment without end gets nothing written while the user is
    // asked: the download waits, paused, and what is held stays small however much the
    // server offers.
    void NothingComesBeforeTheAnswer()
    {
        TRoomServer::TPage endless;
        endless.Body = Binary();
        endless.ContentType = "application/octet-stream";
        endless.Headers = {{"Content-Disposition", "attachment; filename=\"endless.bin\""}};
        endless.Endless = true;
        FFixture->Server.SetPage(EndlessPath, endless);
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        QPointer<QWebEngineDownloadRequest> taken;
        connect(room->page()->profile(), &QWebEngineProfile::downloadRequested, this,
                [&](QWebEngineDownloadRequest* download) { taken = download; });
        QPointer<QFileDialog> asked;
        TDownloads::SetQuestionHookForTesting([&](QFileDialog* dialog) {
            ++FQuestions;
            asked = dialog;
        });
        Follow(room, EndlessPath);
        QTRY_VERIFY(asked);
        QVERIFY(taken);
        QTRY_VERIFY(taken->isPaused());
        // Unpaused, the server's loop fills some sixty megabytes a second. Paused, what
        // was on its way when the pause came lands (more of it, and later, on a busy machine,
        // as when tests run side by side), then no more.
        const qint64 Flood = 512 * 1024 * 1024;
        QElapsedTimer still;
        qint64 settled = -1;
        const bool settles = QTest::qWaitFor(
            [&] {
                const qint64 now = HeldBytes();
                if (now != settled) {
                    settled = now;
                    still.start();
                }
                return still.elapsed() >= 2000 || now > Flood;
            },
            30000);
        QVERIFY2(settles && settled <= Flood, qPrintable(QString::number(HeldBytes())));
        const bool grew =
            QTest::qWaitFor([&] { return HeldBytes() > settled + 8 * 1024 * 1024; }, 3000);
        QVERIFY2(!grew, qPrintable(QStringLiteral("%1 then %2").arg(settled).arg(HeldBytes())));
        QVERIFY(taken->isPaused());
        QVERIFY(asked->isVisible());

        asked->reject();
        QTRY_COMPARE(TestProgram().Downloads().Running(), 0);
        QTRY_COMPARE(HeldFiles(), QStringList());
        QCOMPARE(FQuestions, 1);
    }

    // The server goes away half way: the download ends as failed, once; the engine's own
    // tries again ask nothing and count nothing, and nothing of it is left.
    void InterruptedEndsOnce()
    {
        TRoomServer::TPage file;
        file.Body = Binary();
        file.ContentType = "application/octet-stream";
        file.Headers = {{"Content-Disposition", "attachment; filename=\"data.bin\""}};
        file.HeldAfter = file.Body.size() / 2;
        FFixture->Server.SetPage(FilePath, file);
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        const QString target = FPicked->filePath(QStringLiteral("data.bin"));
        const qsizetype listed = TestProgram().Downloads().Entries().size();
        Answer(target);
        room->page()->runJavaScript(QStringLiteral("document.getElementById('file').click();"));
        QTRY_COMPARE(FQuestions, 1);
        QWidget* progress = TestProgram().Downloads().Progress();
        QTRY_VERIFY(progress && progress->isVisible());
        QCOMPARE(Last().State, TDownloads::TState::Running);

        FFixture->Server.Cut(FilePath);
        QTRY_COMPARE(TestProgram().Downloads().Running(), 0);
        QVERIFY(TestProgram().Downloads().StatusText().startsWith(
            QStringLiteral("下载失败：data.bin（")));
        // The engine tries again by itself for a while; none of it comes back as a question.
        const bool again = QTest::qWaitFor([&] { return FQuestions > 1; }, 5000);
        QVERIFY(!again);
        QCOMPARE(TestProgram().Downloads().Running(), 0);
        QTRY_COMPARE(HeldFiles(), QStringList());
        QVERIFY(!QFileInfo::exists(target));
        // It ended once, as failed, with its reason, in the list and the status bar.
        QCOMPARE(FEnded, (QList<QPair<QString, bool>>{{target, false}}));
        QCOMPARE(TestProgram().Downloads().Entries().size(), listed + 1);
        QCOMPARE(Last().State, TDownloads::TState::Failed);
        QVERIFY(!Last().Reason.isEmpty());
        QVERIFY(Messages().isEmpty());
        // The word goes; what stays is the way to the list.
        QTRY_COMPARE_WITH_TIMEOUT(TestProgram().Downloads().StatusText(),
                                  QStringLiteral("下载列表"), 3 * TDownloads::NoticeMs);
        QVERIFY(!progress->findChild<QProgressBar*>()->isVisible());
    }

    // Whatever an earlier run left in the private folder (killed mid-way) goes at start.
    void LeftoversGoAtStart()
    {
        const QString holding = TDownloads::HoldingDir();
        QVERIFY(!holding.isEmpty());
        for (const QString& name :
             {QStringLiteral("0b5c1f2e-left"), QStringLiteral("x.download")}) {
            QFile left(holding + name);
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write(Binary());
        }
        QCOMPARE(HeldFiles().size(), 2);
        MakeForm();
        QCOMPARE(HeldFiles(), QStringList());
    }

    void LongName_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        const QString han(300, QChar(0x4E2D));
        const QByteArray utf8 = (han + QStringLiteral(".txt")).toUtf8();
        QTest::newRow("filename*=UTF-8''")
            << "attachment; filename*=UTF-8''" + utf8.toPercentEncoding();
        QTest::newRow("raw UTF-8 bytes") << "attachment; filename=\"" + utf8 + "\"";
    }
    // A name of 300 Chinese characters is offered cut at a whole character to fit a file
    // name, with its extension, never as replacement characters.
    void LongName()
    {
        QFETCH(QByteArray, disposition);
        TRoomServer::TPage named;
        named.Body = Binary();
        named.ContentType = "application/octet-stream";
        named.Headers = {{"Content-Disposition", disposition}};
        FFixture->Server.SetPage(NamedPath, named);
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        QString suggested;
        TDownloads::SetQuestionHookForTesting([&](QFileDialog* dialog) {
            ++FQuestions;
            suggested = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            dialog->reject();
        });
        Follow(room, NamedPath);
        QTRY_COMPARE(FQuestions, 1);
        QVERIFY2(!suggested.contains(QChar::ReplacementCharacter), qPrintable(suggested));
        QCOMPARE(suggested, QString(QString(83, QChar(0x4E2D)) + QStringLiteral(".txt")));
        QTRY_COMPARE(TestProgram().Downloads().Running(), 0);
    }
    // The list, opened from the status bar's download area, shows a finished download and
    // opens it or its folder; the click opens nothing else.
    void ListOpensTheFile()
    {
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        const QString target = FPicked->filePath(QStringLiteral("listed.bin"));
        Answer(target);
        room->page()->runJavaScript(QStringLiteral("document.getElementById('file').click();"));
        QTRY_COMPARE(FEnded, (QList<QPair<QString, bool>>{{target, true}}));
        const int launched = FFixture->Launched.size();
        TDownloadList* list = OpenList();
        QVERIFY(list);
        QCOMPARE(FFixture->Launched.size(), launched);
        QVERIFY(!list->isModal());
        const int id = Last().Id;
        QVERIFY(list->Row(id));
        QCOMPARE(list->NameLabel(id)->text(), QStringLiteral("listed.bin"));
        QVERIFY(list->StateLabel(id)->text().startsWith(QStringLiteral("已完成")));
        QVERIFY(!list->CancelButton(id)->isVisible());
        QVERIFY(!list->RetryButton(id)->isVisible());
        QVERIFY(list->OpenFileButton(id)->isVisible());
        QCOMPARE(list->OpenFileButton(id)->text(), QStringLiteral("打开文件"));
        QCOMPARE(list->OpenFolderButton(id)->text(), QStringLiteral("打开所在文件夹"));
        QTest::mouseClick(list->OpenFileButton(id), Qt::LeftButton);
        QTest::mouseClick(list->OpenFolderButton(id), Qt::LeftButton);
        QCOMPARE(FOpened,
                 (QList<QUrl>{QUrl::fromLocalFile(target), QUrl::fromLocalFile(FPicked->path())}));
        QVERIFY(Messages().isEmpty());
    }

    // Cancelled from the list while it comes in, a download stops and leaves nothing; retried,
    // it comes again to the same file without a question.
    void CancelAndRetry()
    {
        TRoomServer::TPage file;
        file.Body = Binary();
        file.ContentType = "application/octet-stream";
        file.Headers = {{"Content-Disposition", "attachment; filename=\"data.bin\""}};
        file.HeldAfter = file.Body.size() / 2;
        FFixture->Server.SetPage(FilePath, file);
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        const QString target = FPicked->filePath(QStringLiteral("again.bin"));
        const qsizetype listed = TestProgram().Downloads().Entries().size();
        Answer(target);
        room->page()->runJavaScript(QStringLiteral("document.getElementById('file').click();"));
        QTRY_COMPARE(FQuestions, 1);
        QTRY_COMPARE(Last().State, TDownloads::TState::Running);
        TDownloadList* list = OpenList();
        QVERIFY(list);
        const int id = Last().Id;
        QTRY_VERIFY(list->CancelButton(id)->isVisible());
        QVERIFY(!list->RetryButton(id)->isVisible());
        QVERIFY(!list->OpenFileButton(id)->isVisible());
        QTest::mouseClick(list->CancelButton(id), Qt::LeftButton);
        QTRY_COMPARE(TestProgram().Downloads().Running(), 0);
        QCOMPARE(Last().State, TDownloads::TState::Cancelled);
        QCOMPARE(list->StateLabel(id)->text(), QStringLiteral("已取消"));
        QCOMPARE(FEnded, (QList<QPair<QString, bool>>{{target, false}}));
        QTRY_COMPARE(HeldFiles(), QStringList());
        QVERIFY(!QFileInfo::exists(target));

        QTRY_VERIFY(list->RetryButton(id)->isVisible());
        FFixture->Server.Release(FilePath);
        QTest::mouseClick(list->RetryButton(id), Qt::LeftButton);
        QTRY_COMPARE(Last().State, TDownloads::TState::Completed);
        QCOMPARE(TestProgram().Downloads().Entries().size(), listed + 1);
        QCOMPARE(ReadFile(target), Binary());
        QCOMPARE(FQuestions, 1);
        QCOMPARE(FEnded.last(), (QPair<QString, bool>{target, true}));
        QTRY_COMPARE(HeldFiles(), QStringList());
        QVERIFY(list->OpenFileButton(id)->isVisible());
        QVERIFY(Messages().isEmpty());
    }

    // Quitting with a download coming in asks first; no keeps the window and the download,
    // yes cancels it and leaves nothing behind.
    void QuitAsksFirst()
    {
        TRoomServer::TPage file;
        file.Body = Binary();
        file.ContentType = "application/octet-stream";
        file.Headers = {{"Content-Disposition", "attachment; filename=\"data.bin\""}};
        file.HeldAfter = file.Body.size() / 2;
        FFixture->Server.SetPage(FilePath, file);
        MakeForm();
        TEmbeddedWB* room = OpenRoom(QStringLiteral("甲"));
        QVERIFY(room);
        const QString target = FPicked->filePath(QStringLiteral("q.bin"));
        Answer(target);
        room->page()->runJavaScript(QStringLiteral("document.getElementById('file').click();"));
        QTRY_COMPARE(Last().State, TDownloads::TState::Running);

        QStringList asked;
        bool yes = false;
        Dialogs::SetAskHook([&](const QString& text) {
            asked.append(text);
            return yes;
        });
        FForm->TrayWiring()->QuitAction()->trigger();
        QTRY_COMPARE(asked, QStringList{QStringLiteral(
                                "有 1 个文件正在下载，退出将取消这些下载。确定退出吗？")});
        QVERIFY(FForm->isVisible());
        QCOMPARE(TestProgram().Downloads().Running(), 1);

        yes = true;
        FForm->TrayWiring()->QuitAction()->trigger();
        QTRY_COMPARE(asked.size(), 2);
        QTRY_VERIFY(!FForm->isVisible());
        QTRY_COMPARE(TestProgram().Downloads().Running(), 0);
        QCOMPARE(Last().State, TDownloads::TState::Cancelled);
        QTRY_COMPARE(HeldFiles(), QStringList());
        QVERIFY(!QFileInfo::exists(target));
    }

    // With nothing coming in, quitting asks nothing.
    void QuitAsksNothingIdle()
    {
        MakeForm();
        QStringList asked;
        Dialogs::SetAskHook([&](const QString& text) {
            asked.append(text);
            return false;
        });
        FForm->close();
        QTRY_VERIFY(!FForm->isVisible());
        QCOMPARE(asked, QStringList());
    }
};

QUORVEX_GUI_TEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
