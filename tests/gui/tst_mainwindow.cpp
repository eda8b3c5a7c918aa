// The main window as the user meets it at start: its make-up, its lists and options from
// chat.ini, its menus, the status bar's link, the icon's menu and the "about" balloon.

#include "formfixture.h"

#include "app/settings/listpage.h"
#include "app/settings/setting.h"
#include "app/window/loadmeter.h"
#include "app/window/statusarea.h"
#include "app/window/traywiring.h"
#include "core/conf.h"
#include "platform/browser.h"
#include "platform/elidedlabel.h"
#include "platform/tray.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

const QStringList DefaultSites = {"碧聊-怡红院", "碧聊-稻香村", "网聊",  "学聊",
                                  "AB聊",        "情感聊",      "七聊",  "好聊",
                                  "三三聊",      "一九聊",      "520聊", "模特聊"};

QStringList Items(const QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->itemText(i));
    return out;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    void FirstStartWritesDefaultFile()
    {
        TFormFixture f;
        QVERIFY(!QFile::exists(f.IniPath()));
        TMainWindow* form = f.Start();
        QVERIFY(f.Boxes.Boxes.isEmpty());
        QVERIFY(QFile::exists(f.IniPath()));
        QCOMPARE(form->LoginPanel()->RoomList()->count(), 3);
        QCOMPARE(form->LoginPanel()->RoomList()->currentIndex(), 0);
        QCOMPARE(form->LoginPanel()->RoomList()->currentText(),
                 QStringLiteral("(碧聊)想你是一种习惯"));
        QCOMPARE(Items(form->LoginPanel()->NameList()), QStringList{QStringLiteral("游客")});
        QCOMPARE(form->LoginPanel()->NameList()->currentText(), QStringLiteral("游客"));
        QCOMPARE(form->TrayWiring()->Tray()->MinimizeToTray, false);
        // The placeholders are gone; the sites stand in file order.
        QCOMPARE(Captions(form->WebsiteMenu()), DefaultSites);
    }

    void EmptyFileGivesEmptyLists()
    {
        TFormFixture f;
        QVERIFY(f.WriteIni({}));
        TMainWindow* form = f.Start();
        QVERIFY(f.Boxes.Boxes.isEmpty());
        QCOMPARE(form->LoginPanel()->RoomList()->count(), 0);
        QCOMPARE(form->LoginPanel()->RoomList()->currentText(), QString());
        QCOMPARE(form->LoginPanel()->NameList()->count(), 0);
        QCOMPARE(form->LoginPanel()->NameList()->currentText(), QString());
        QCOMPARE(form->TrayWiring()->Tray()->MinimizeToTray, false);
        QVERIFY(form->WebsiteMenu()->actions().isEmpty());
        QCOMPARE(f.IniBytes(), QByteArray());
    }

    // A chat.ini saved as UTF-8 or UTF-16 is named at start, in the plain box, with what is
    // wrong and the command that converts it, and again when the settings open, as none of
    // their changes can be saved; the file is left as it is. Code page 936 says nothing.
    void ForeignEncodingTold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding"); // empty: no message
        QTest::addColumn<QString>("command");  // up to the output's file name
        const QString text =
            QStringLiteral("[system]\r\ntray=0\r\n[username]\r\n张三=1\r\n[room]\r\n"
                           "(网聊)男人天下=http://127.0.0.1:9/\r\n");
        QStringEncoder encoder(QStringConverter::Utf16LE);
        const QByteArray utf16 = encoder(text);
        QTest::newRow("UTF-8") << text.toUtf8() << "UTF-8"
                               << "iconv -f UTF-8 -t GBK chat.ini";
        QTest::newRow("UTF-8 with mark") << "\xEF\xBB\xBF" + text.toUtf8() << "UTF-8"
                                         << "tail -c +4 chat.ini | iconv -f UTF-8 -t GBK";
        QTest::newRow("UTF-16 with mark") << "\xFF\xFE" + utf16 << "UTF-16"
                                          << "iconv -f UTF-16 -t GBK chat.ini";
        QTest::newRow("UTF-16 without mark") << utf16 << "UTF-16"
                                             << "iconv -f UTF-16LE -t GBK chat.ini";
        QTest::newRow("code page 936") << Cp936::Encode(text) << ""
                                       << "";
        QTest::newRow("ASCII with a UTF-8 mark")
            << QByteArray("\xEF\xBB\xBF[room]\r\nr=http://127.0.0.1:9/\r\n") << ""
            << "";
    }
    void ForeignEncodingTold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, command);
        TFormFixture f;
        {
            QFile file(f.IniPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QStringList shown;
        for (const TBoxRecorder::TBox& box : f.Boxes.Boxes) {
            QCOMPARE(box.Kind, Dialogs::TBoxKind::Plain);
            shown.append(box.Text);
        }
        QStringList want;
        if (!encoding.isEmpty()) {
            const QString what =
                encoding == "UTF-8"
                    ? QStringLiteral("UTF-8 编码保存的，而本程序只认 GBK（GB2312）编码，所以其中的"
                                     "中文名称会显示成乱码，登录也会失败。")
                    : QStringLiteral("UTF-16（Unicode）编码保存的，而本程序只认 GBK（GB2312）编码，"
                                     "所以读不出其中的用户、聊天室和网站。");
            want << QStringLiteral(
                        "配置文件“%1”是用 %2\n"
                        "请用文本编辑器把它另存为 GBK 编码，或者在它所在的文件夹里运行：\n"
                        "%3 > chat-gbk.ini && mv chat-gbk.ini chat.ini\n"
                        "然后重新启动本程序。在它改存为 GBK 编码之前，本程序不会改动"
                        "这个文件，设置中的更改也不会保存。    ")
                        .arg(f.IniPath(), what, command);
        }
        QCOMPARE(shown, want);
        // The settings say it again as they open.
        QTimer::singleShot(0, form, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        form->SettingsAction()->trigger();
        QCOMPARE(f.Boxes.Boxes.size(), 2 * want.size());
        if (!want.isEmpty()) {
            QCOMPARE(f.Boxes.Boxes.last().Kind, Dialogs::TBoxKind::Plain);
            QCOMPARE(f.Boxes.Boxes.last().Text, want.first());
        }
        QCOMPARE(f.IniBytes(), bytes);
    }

    // chat.ini cannot be made (a folder stands in its place): the error box names it,
    // the window opens all the same, and no command brings the program down.
    void FileThatCannotBeCreated()
    {
        TFormFixture f;
        QVERIFY(QDir(f.Path()).mkdir(QStringLiteral("chat.ini")));
        TMainWindow* form = f.Start();
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QCOMPARE(f.Boxes.Boxes.at(0).Kind, Dialogs::TBoxKind::Error);
        const QString text = f.Boxes.Boxes.at(0).Text;
        QVERIFY2(text.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(f.IniPath())),
                 qPrintable(text));
        QVERIFY(text.size() >
                QStringLiteral("Cannot create file \"%1\". ").arg(f.IniPath()).size());
        QVERIFY(!form->Conf());
        QVERIFY(!form->Manage());
        // The steps after the store did not run: the form's settings stay.
        QCOMPARE(form->TrayWiring()->Tray()->MinimizeToTray, true);
        QCOMPARE(form->WebsiteMenu()->actions().size(), 4);
        QVERIFY(!form->HomeBrowser()->OpensNewWindows());

        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        f.Boxes.Boxes.clear();

        form->LoginPanel()->NameList()->setEditText(QStringLiteral("someone"));
        QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
        QCOMPARE(f.Boxes.Boxes.size(), 1);
        QCOMPARE(f.Boxes.Boxes.at(0).Text, QStringLiteral("请选择聊天室    "));
        form->LoginPanel()->RoomList()->addItem(QStringLiteral("a room"));
        QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
        form->WebsiteMenu()->WebSiteItemOnclick(form->WebsiteMenu()->actions().first());
        form->RefreshSettings();
        form->WebsiteMenu()->LoadChatWebSite();
        form->AboutAction()->trigger();
        form->TrayWiring()->ShowWindowAction()->trigger();
        QCOMPARE(form->MainPageCtrl()->count(), 1);
        QVERIFY(form->isVisible());
    }

    void TrayOption_data()
    {
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<bool>("minimizeToTray");
        QTest::newRow("1") << QStringList{"tray=1"} << true;
        QTest::newRow("0") << QStringList{"tray=0"} << false;
        QTest::newRow("yes") << QStringList{"tray=yes"} << false;
        QTest::newRow("01") << QStringList{"tray=01"} << false;
        QTest::newRow("empty") << QStringList{"tray="} << false;
        QTest::newRow("missing") << QStringList{} << false;
    }
    void TrayOption()
    {
        QFETCH(QStringList, system);
        QFETCH(bool, minimizeToTray);
        TFormFixture f;
        QVERIFY(f.WriteIni(QStringList{"[system]"} + system +
                           QStringList{"[room]", "r=http://127.0.0.1:9/"}));
        TMainWindow* form = f.Start();
        QCOMPARE(form->TrayWiring()->Tray()->MinimizeToTray, minimizeToTray);
        // The reload after the settings dialog follows a change at once.
        f.Form->Conf()->WriteValue(TConf::SystemSection, TConf::TrayKey,
                                   minimizeToTray ? "0" : "1");
        form->RefreshSettings();
        QCOMPARE(form->TrayWiring()->Tray()->MinimizeToTray, !minimizeToTray);
    }

    // The reload always ends on the lists' first names, whatever was chosen or typed.
    void ReloadSelectsFirstNames()
    {
        TFormFixture f;
        TMainWindow* form = f.Start();
        form->LoginPanel()->RoomList()->setCurrentIndex(2);
        form->LoginPanel()->NameList()->setEditText(QStringLiteral("typed"));
        form->Conf()->WriteUser(Cp936::Encode(QStringLiteral("新用户")), "1");
        form->RefreshSettings();
        QCOMPARE(form->LoginPanel()->RoomList()->currentIndex(), 0);
        QCOMPARE(Items(form->LoginPanel()->NameList()), (QStringList{"游客", "新用户"}));
        QCOMPARE(form->LoginPanel()->NameList()->currentText(), QStringLiteral("游客"));
    }

    // The settings dialog opens modally over the window; when it closes the window
    // follows what it wrote at once, and the dialog is gone.
    void SettingsDialog_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("menu bar") << "SettingsAction";
        QTest::newRow("login panel") << "SettingBtn";
    }
    void SettingsDialog()
    {
        QFETCH(QString, from);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->LoginPanel()->RoomList()->setCurrentIndex(1);
        form->LoginPanel()->NameList()->setEditText(QStringLiteral("typed"));
        QPointer<TSettingsDialog> dialog;
        bool modal = false;
        QTimer::singleShot(0, form, [&] {
            dialog = qobject_cast<TSettingsDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            modal = dialog->isModal() && dialog->parentWidget() == form;
            dialog->TrayIcon()->click();
            dialog->SitePage()->NameBox()->setText(QStringLiteral("新站"));
            dialog->SitePage()->ValueBox()->setText(QStringLiteral("http://127.0.0.1:9/"));
            dialog->SitePage()->EnterButton()->click();
            dialog->close();
        });
        if (from == u"SettingsAction")
            form->SettingsAction()->trigger();
        else
            QTest::mouseClick(form->LoginPanel()->SettingBtn(), Qt::LeftButton);
        QVERIFY(modal);
        QVERIFY(dialog.isNull());
        QCOMPARE(form->TrayWiring()->Tray()->MinimizeToTray, true);
        QCOMPARE(form->LoginPanel()->RoomList()->currentIndex(), 0);
        QCOMPARE(form->LoginPanel()->NameList()->currentText(), QStringLiteral("游客"));
        // The website menu was rebuilt: the new site stands last, with its plain key.
        QCOMPARE(Captions(form->WebsiteMenu()), DefaultSites + QStringList{QStringLiteral("新站")});
        QVERIFY(f.Boxes.Boxes.isEmpty());
    }

    void WindowMakeUp()
    {
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quorvex"));
        QCOMPARE(form->font().family(), QStringLiteral("宋体"));
        QCOMPARE(form->font().pixelSize(), 12);
        // The client area below the menu bar: tab strip at 0,5 over the status bar.
        const QWidget* client = form->centralWidget();
        QCOMPARE(client->width(), 892);
        QCOMPARE(client->height() + form->StatusArea()->Bar()->height(), 616);
        QCOMPARE(form->MainPageCtrl()->geometry(), QRect(0, 5, 892, 588));
        QCOMPARE(form->MainPageCtrl()->tabBar()->tabRect(0).height(), 24);
        QCOMPARE(form->MainPageCtrl()->count(), 1);
        QCOMPARE(form->MainPageCtrl()->currentWidget(), form->HomeTab());
        QCOMPARE(form->MainPageCtrl()->tabText(0), QStringLiteral("首页    "));
        QVERIFY(!form->MainPageCtrl()->tabIcon(0).isNull());
        QCOMPARE(form->StatusArea()->Bar()->height(), 23);
        // The panel is the link: it alone has the hint and the hand.
        QCOMPARE(form->StatusArea()->Panel()->toolTip(), QStringLiteral("点击打开链接"));
        QCOMPARE(form->StatusArea()->Panel()->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(form->StatusArea()->Bar()->toolTip(), QString());
        QCOMPARE(form->StatusArea()->Bar()->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(form->StatusArea()->LoadMeter()->cursor().shape(), Qt::ArrowCursor);
        // One panel across the bar, within the bar's own small margins.
        QVERIFY(form->StatusArea()->Panel()->width() >= form->StatusArea()->Bar()->width() - 4);
        QCOMPARE(form->StatusArea()->Bar()->findChildren<QLabel*>().size(), 1);
        QCOMPARE(form->TrayWiring()->Tray()->Hint(), QStringLiteral("Quorvex"));
        QVERIFY(form->TrayWiring()->Tray()->IconVisible());
        QVERIFY(!form->TrayWiring()->Tray()->Icon().isNull());
        QCOMPARE(form->TrayWiring()->Tray()->PopupMenu(), form->TrayWiring()->Menu());
    }

    // Captions as each menu shows them once it has opened.
    void MenuCaptions_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("bar") << "bar" << QStringList{"设置(&C)", "网站(&S)", "帮助(&H)"};
        QTest::newRow("help") << "help"
                              << QStringList{"使用说明(&X)", "用户交流(&Y)", "关于软件(&Z)"};
        QTest::newRow("icon") << "icon"
                              << QStringList{"显示窗口(&S)", "关于软件(&A)", "免打扰(&M)", "-",
                                             "退出(&X)"};
    }
    void MenuCaptions()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, captions);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        if (menu == u"bar") {
            QStringList shown;
            for (const QAction* action : form->MainMenu()->actions())
                shown.append(action->text());
            QCOMPARE(shown, captions);
            QVERIFY(!form->SettingsAction()->menu());
            return;
        }
        QMenu* m = menu == u"help" ? form->HelpMenu() : form->TrayWiring()->Menu();
        OpenAndClose(m);
        QCOMPARE(Captions(m), captions);
        OpenAndClose(m);
        QCOMPARE(Captions(m), captions);
    }

    // Each link opens its page of the maker's site in the user's browser.
    void Links_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("path");
        QTest::newRow("instructions") << "GuideAction"
                                      << "/lab/quorvex2009/bbs.html";
        QTest::newRow("user exchange") << "ForumAction"
                                       << "/lab/quorvex2009/bbs.html";
        QTest::newRow("status panel") << "panel"
                                      << "/lab/quorvex2009/go.html";
    }
    void Links()
    {
        QFETCH(QString, source);
        QFETCH(QString, path);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        if (source == u"GuideAction")
            form->GuideAction()->trigger();
        else if (source == u"ForumAction")
            form->ForumAction()->trigger();
        else
            QTest::mouseClick(form->StatusArea()->Panel(), Qt::LeftButton, {},
                              QPoint(form->StatusArea()->Panel()->width() - 2, 5));
        QCOMPARE(f.Launched.size(), 1);
        QCOMPARE(f.Launched.at(0), QUrl(QString::fromLatin1(f.Server.Url(path.toLatin1()))));
        QTest::mouseClick(form->StatusArea()->Panel(), Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(f.Launched.size(), 1);
    }

    // Only the panel's text is the maker's link: a click on any other part of the status
    // bar (the load meter, a download's progress, the bar's own edge) opens nothing.
    void RestOfStatusBarIsNoLink_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("load meter") << "meter";
        QTest::newRow("download area") << "download";
        QTest::newRow("bar edge") << "edge";
    }
    void RestOfStatusBarIsNoLink()
    {
        QFETCH(QString, where);
        TFormFixture f;
        TRoomServer::TPage held;
        held.Body = "<html><head><title>Room</title></head><body>in</body></html>";
        held.Held = true;
        f.Server.SetPage("/held", held);
        TMainWindow* form = f.StartWithRoom("/held");
        QVERIFY(form);
        QWidget* target = form->StatusArea()->Bar();
        QPoint at(1, 1);
        if (where == u"meter") {
            // The meter shows while the room's page is on its way.
            QTest::mouseClick(form->LoginPanel()->LoginBtn(), Qt::LeftButton);
            QTRY_VERIFY(form->StatusArea()->LoadMeter()->isVisible());
            target = form->StatusArea()->LoadMeter();
            at = target->rect().center();
        } else if (where == u"download") {
            // A download's progress stands at the bar's right as the meter does.
            auto* progress = new QLabel(QStringLiteral("下载 1 个文件"), form->StatusArea()->Bar());
            form->StatusArea()->Bar()->addPermanentWidget(progress);
            QTRY_VERIFY(progress->isVisible());
            target = progress;
            at = target->rect().center();
        }
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QCOMPARE(f.Launched.size(), 0);
        QTest::mouseClick(form->StatusArea()->Panel(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(f.Launched.size(), 1);
        f.Server.Release("/held");
    }

    void AboutBalloon_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("help menu") << "AboutAction";
        QTest::newRow("icon menu") << "about";
    }
    void AboutBalloon()
    {
        QFETCH(QString, item);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        (item == u"AboutAction" ? form->AboutAction() : form->TrayWiring()->AboutAction())
            ->trigger();
        QCOMPARE(form->TrayWiring()->Tray()->BalloonTitle(), QStringLiteral("关于软件"));
        // The file in use is named last; each line ends with a break but the last.
        const QString text = QStringLiteral("名称：Quorvex                    \n版本：1.0\n"
                                            "功能：适用于Orvane系统的聊天网站，方便您登录、聊天。\n"
                                            "配置文件：") +
                             f.IniPath();
        QCOMPARE(form->TrayWiring()->Tray()->BalloonText(), text);
        QCOMPARE(form->TrayWiring()->Tray()->BalloonIcon(), TBalloonIcon::Own);
        QCOMPARE(form->TrayWiring()->Tray()->BalloonMilliseconds(), 10000);
        // Shown where no notification area exists: four lines, each on its own.
        QWidget* popup = form->TrayWiring()->Tray()->BalloonPopup();
        QVERIFY(popup);
        const auto* shown = popup->findChild<QLabel*>(QStringLiteral("BalloonText"));
        QVERIFY(shown);
        QCOMPARE(shown->text(),
                 QStringLiteral("名称：Quorvex                    \n版本：1.0\n"
                                "功能：适用于Orvane系统的聊天网站，方便您登录、聊天。\n"
                                "配置文件：") +
                     f.IniPath());
    }

    // The window comes back from the icon in its normal state.
    void ShowWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu item") << "ShowWindowAction";
        QTest::newRow("double click") << "dblclick";
    }
    void ShowWindow()
    {
        QFETCH(QString, how);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        form->hide();
        QVERIFY(!form->isVisible());
        if (how == u"ShowWindowAction")
            form->TrayWiring()->ShowWindowAction()->trigger();
        else
            form->TrayWiring()->Tray()->DblClick();
        QTRY_VERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
    }

    // "退出(&X)" ends the program from any state, the hidden one too.
    void Exit_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("shown") << false;
        QTest::newRow("hidden") << true;
    }
    void Exit()
    {
        QFETCH(bool, hidden);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        if (hidden)
            form->hide();
        // The program's own loop runs, and must end through the closing alone; the guard
        // only keeps a broken build from hanging the run.
        QTimer::singleShot(0, form, [form] { form->TrayWiring()->QuitAction()->trigger(); });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        guard.start(60000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form->isVisible());
    }
};

QUORVEX_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
