// What a screen reader finds in the window and the settings dialog: every control named in
// Chinese, fields tied to their labels, each tab named with its room or site, its user and
// its state as the state changes, and a tab's notice reached by Tab.

#include "app/settings/setting.h"
#include "app/tabs/manage.h"
#include "app/tabs/tab.h"
#include "formtest.h"
#include "platform/browser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace {

constexpr int Patience = 30000;
// The hang bound plus a tick and room for a busy machine.
constexpr int HangPatience = 20000;

QString AccessibleText(QObject* object, QAccessible::Text what)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(what) : QString();
}

// The name a reader gives a tab of the strip.
QString TabName(QTabWidget* strip, int index)
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(strip->tabBar());
    QAccessibleInterface* tab = bar ? bar->child(index) : nullptr;
    return tab ? tab->text(QAccessible::Name) : QString();
}

bool HasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

// Whether w lies inside a part the widget above it draws and names itself: a browser's
// page, a list's scrolling parts, a combo box's drop-down.
bool InsideSomethingNamed(const QWidget* w, const QWidget* top)
{
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
        if (qobject_cast<const QWebEngineView*>(p) || qobject_cast<const QAbstractItemView*>(p))
            return true;
        if (const auto* box = qobject_cast<const QComboBox*>(p))
            return w != box->lineEdit();
    }
    return false;
}

// The controls of a window a user can reach or act on.
QList<QWidget*> Controls(QWidget* top)
{
    QList<QWidget*> out;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (InsideSomethingNamed(w, top) || qobject_cast<QScrollBar*>(w))
            continue;
        const bool control = w->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(w) ||
                             qobject_cast<QMenuBar*>(w) || qobject_cast<QProgressBar*>(w) ||
                             qobject_cast<QTabWidget*>(w);
        if (control)
            out.append(w);
    }
    return out;
}

QString Describe(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

} // namespace

class TestA11y : public TFormTest {
    Q_OBJECT

private:
    // A room tab whose page has loaded, as the active tab.
    TTab* OpenRoom(const QString& name, const QByteArray& user, const QByteArray& path)
    {
        TMainWindow* form = FFixture->Form.get();
        form->Manage()->OpenRoom(Cp936::Encode(name), FFixture->Server.Url(path), user, "pw");
        TTab* tab = form->Manage()->Tab(Strip()->currentWidget());
        if (!tab)
            return nullptr;
        const bool loaded = QTest::qWaitFor([tab] { return !tab->IsLoading(); }, Patience);
        return loaded ? tab : nullptr;
    }

private slots:
    void init()
    {
        BeginFixture();
        FFixture->Server.SetPage("/room", "<html><head><title>Room</title></head>room</html>");
    }
    void cleanup() { EndFixture(); }

    void EveryControlNamed_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::newRow("main window") << false;
        QTest::newRow("settings dialog") << true;
    }
    // Every control a user reaches has a Chinese name; a label that names a field is tied
    // to it.
    void EveryControlNamed()
    {
        QFETCH(bool, settings);
        TMainWindow* form = FFixture->StartWithRoom("/room");
        QVERIFY(form);
        // A room tab brings its close button.
        QVERIFY(OpenRoom(QStringLiteral("甲"), "alice", "/room"));
        std::unique_ptr<TSettingsDialog> dialog;
        QWidget* top = form;
        if (settings) {
            dialog = std::make_unique<TSettingsDialog>(form);
            top = dialog.get();
        }
        const QList<QWidget*> controls = Controls(top);
        QVERIFY(controls.size() >= (settings ? 25 : 10));
        for (QWidget* w : controls) {
            // A list on this platform is named by what it shows; its label tells the rest.
            QString name = AccessibleText(w, QAccessible::Name);
            for (const auto& [label, relation] :
                 QAccessible::queryAccessibleInterface(w)->relations(QAccessible::Label))
                name += label->text(QAccessible::Name);
            QVERIFY2(HasChinese(name), qPrintable(Describe(w) + QStringLiteral(": ") + name));
        }
        for (QLabel* label : top->findChildren<QLabel*>()) {
            if (label->text().trimmed().endsWith(u'：'))
                QVERIFY2(label->buddy(), qPrintable(label->text()));
        }
    }

    void Described_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("login") << "LoginBtn" << QStringLiteral("登 录");
        QTest::newRow("settings") << "SettingBtn" << QStringLiteral("设 置");
        QTest::newRow("password") << "Pass" << QStringLiteral("密码");
    }
    // The login panel's buttons and fields say what they do beyond their labels.
    void Described()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        TMainWindow* form = FFixture->StartWithRoom("/room");
        QVERIFY(form);
        const QHash<QString, QWidget*> controls = {
            {QStringLiteral("LoginBtn"), form->LoginPanel()->LoginBtn()},
            {QStringLiteral("SettingBtn"), form->LoginPanel()->SettingBtn()},
            {QStringLiteral("Pass"), form->LoginPanel()->Pass()}};
        QWidget* w = controls.value(control);
        QVERIFY(w);
        QCOMPARE(AccessibleText(w, QAccessible::Name), name);
        QVERIFY(HasChinese(AccessibleText(w, QAccessible::Description)));
    }

    void FieldsLabelled_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::newRow("room") << "RoomList" << QStringLiteral("聊天室：");
        QTest::newRow("name") << "NameList" << QStringLiteral("用户名：");
        QTest::newRow("password") << "Pass" << QStringLiteral("密  码：");
    }
    // A list's name is what it shows; what it is for a reader learns from the label the
    // field is tied to.
    void FieldsLabelled()
    {
        QFETCH(QString, field);
        QFETCH(QString, label);
        TMainWindow* form = FFixture->StartWithRoom("/room");
        QVERIFY(form);
        const QHash<QString, QWidget*> fields = {
            {QStringLiteral("RoomList"), form->LoginPanel()->RoomList()},
            {QStringLiteral("NameList"), form->LoginPanel()->NameList()},
            {QStringLiteral("Pass"), form->LoginPanel()->Pass()}};
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(fields.value(field));
        QVERIFY(face);
        QStringList labels;
        for (const auto& [other, relation] : face->relations(QAccessible::Label))
            labels.append(other->text(QAccessible::Name));
        QCOMPARE(labels, QStringList{label});
    }

    // A tab's name tells its room and user, and its news and trouble as they come and go.
    void TabNameFollowsState()
    {
        FFixture->Server.SetPage(
            "/hang", "<html><head><title>Hang</title></head><script>onload = function () {"
                     " setTimeout(function () { for (;;) {} }, 3000); };</script></html>");
        TMainWindow* form = FFixture->StartWithRoom("/room");
        QVERIFY(form);
        QCOMPARE(TabName(Strip(), 0), QStringLiteral("首页"));
        TTab* a = OpenRoom(QStringLiteral("甲"), "alice", "/room");
        QVERIFY(a);
        const QString plain = QStringLiteral("聊天室 甲，用户 alice");
        QTRY_COMPARE(TabName(Strip(), 1), plain);
        QCOMPARE(a->accessibleName(), plain);

        TTab* b = OpenRoom(QStringLiteral("乙"), "bob", "/hang");
        QVERIFY(b);
        QCOMPARE(TabName(Strip(), 2), QStringLiteral("聊天室 乙，用户 bob"));

        // News in the background.
        a->Browser()->page()->runJavaScript(QStringLiteral("document.title = 'news';"));
        QTRY_COMPARE_WITH_TIMEOUT(TabName(Strip(), 1), plain + QStringLiteral("，有新消息"),
                                  Patience);
        QCOMPARE(a->accessibleName(), TabName(Strip(), 1));

        // Loading again: the load shows until the server has answered.
        TRoomServer::TPage held;
        held.Body = "<html><head><title>Room</title></head>room</html>";
        held.Held = true;
        FFixture->Server.SetPage("/room", held);
        const int asked = FFixture->Server.Count("/room");
        a->Refresh();
        QTRY_COMPARE_WITH_TIMEOUT(FFixture->Server.Count("/room"), asked + 1, Patience);
        QVERIFY(a->IsLoading());
        QVERIFY(TabName(Strip(), 1).endsWith(QStringLiteral("，正在载入")));
        FFixture->Server.Release("/room");
        QTRY_VERIFY_WITH_TIMEOUT(!a->IsLoading(), Patience);
        QVERIFY(!TabName(Strip(), 1).contains(QStringLiteral("正在载入")));

        // Seen: the news goes from the name.
        Strip()->setCurrentIndex(1);
        QTRY_COMPARE(TabName(Strip(), 1), plain);

        // The other room's page stops answering.
        QTRY_COMPARE_WITH_TIMEOUT(b->Trouble(), TTab::TTrouble::Hung, HangPatience);
        QTRY_VERIFY(
            TabName(Strip(), 2).startsWith(QStringLiteral("聊天室 乙，用户 bob，页面没有响应")));
        // Its close button names the tab it closes.
        QAbstractButton* close = nullptr;
        for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (auto* button =
                    qobject_cast<QAbstractButton*>(Strip()->tabBar()->tabButton(2, side)))
                close = button;
        QVERIFY(close);
        QCOMPARE(AccessibleText(close, QAccessible::Name), QStringLiteral("关闭 聊天室 乙"));
    }

    // A notice over the active tab holds the focus the page would have had, is read with
    // its title and text, and Tab goes on to its buttons.
    void NoticeReachedByTab()
    {
        TMainWindow* form = FFixture->StartWithRoom("/room", true);
        QVERIFY(form);
        form->Manage()->OpenRoom(Cp936::Encode(QStringLiteral("坏")), "abc def", "alice", "pw");
        TTab* tab = form->Manage()->Tab(Strip()->currentWidget());
        QVERIFY(tab);
        QTRY_VERIFY(tab->Notice() && tab->Notice()->isVisible());
        TTabNotice* notice = tab->Notice();
        QCOMPARE(AccessibleText(notice, QAccessible::Name), notice->Title());
        QCOMPARE(AccessibleText(notice, QAccessible::Description), notice->Text());
        QCOMPARE(TabName(Strip(), 1), QStringLiteral("聊天室 坏，用户 alice，") + notice->Title());

        // The page under the notice does not keep the focus.
        tab->Browser()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), notice);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), notice->ActionButton());
        // A key typed on meanwhile presses nothing: the notice had the focus, not a button.
        QCOMPARE(tab->Trouble(), TTab::TTrouble::BadAddress);
    }
};

QUORVEX_GUI_TEST_MAIN(TestA11y)
#include "tst_a11y.moc"
