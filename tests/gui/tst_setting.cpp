// The settings dialog, driven through its real widgets, with chat.ini checked on disk
// after each click.

#include "app/settings/listpage.h"
#include "app/settings/setting.h"
#include "core/conf.h"
#include "core/cp936.h"
#include "core/iniencoding.h"
#include "core/paths.h"
#include "guitest.h"
#include "platform/rowheight.h"
#include "testfiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStringEncoder>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// A file as a user might have it: names out of sorted order, plain passwords as files
// written without protection hold them.
const QStringList BaseIni = {
    QStringLiteral("[system]"),
    QStringLiteral("tray=0"),
    QStringLiteral("[username]"),
    QStringLiteral("小明=123"),
    QStringLiteral("Alice=pa55word"),
    QStringLiteral("[room]"),
    QStringLiteral("(网聊)男人天下=http://wl.quorvex.example:2898/"),
    QStringLiteral("(学聊)一见钟情=http://xl.quorvex.example:7240/"),
    QStringLiteral("[website]"),
    QStringLiteral("网聊=http://www.wl.quorvex.example/Room.aspx"),
    QStringLiteral("学聊=http://www.xl.quorvex.example/"),
};

// The stand-in for a protected value in an expected line: "name=*".
const QString Protected = QStringLiteral("*");

// Nothing is cached, so each call gives the path that Paths reports at that moment. init() makes a
// new program folder before each test row, and a path kept from an earlier row could point into a
// folder already gone.
QString IniPath()
{
    return Paths::IniPath();
}

// Lines of the user section show no values, so a failure never prints a password.
QString Shown(const QStringList& lines)
{
    QStringList out;
    // Carried from line to line: a header sets it, and the entries below go by it until the next
    // header. After "[username]" the line "Alice=pa55word" becomes "Alice=…", while "tray=0" under
    // "[system]" stays as it is.
    bool users = false;
    for (const QString& line : lines) {
        if (line.startsWith(u'['))
            users = line == QStringLiteral("[username]");
        // The cut is at the first "=", so a password that has "=" in it is hidden whole and not
        // from its second part on.
        out << (users && line.contains(u'=') ? line.section(u'=', 0, 0) + QStringLiteral("=…")
                                             : line);
    }
    return out.join(u'|');
}

// Empty when chat.ini holds exactly the expected lines, in code page 936 with CR LF after
// each; "name=*" matches a protected value (one line of Base64). Otherwise what differs.
QString IniMismatch(const QStringList& expected)
{
    const QByteArray bytes = FileBytes(IniPath());
    // This must come first: it guarantees that the split below ends in one empty item, which
    // removeLast() may then drop. An empty file fails here too.
    if (!bytes.endsWith("\r\n"))
        return QStringLiteral("the file does not end with CR LF");
    // Equal counts mean that no LF lacks its CR and no CR lacks its LF. For example "a\r\n\n" has
    // two LF but one CR LF, and is refused.
    if (bytes.count('\n') != bytes.count("\r\n") || bytes.count('\r') != bytes.count("\r\n"))
        return QStringLiteral("a line break other than CR LF");
    // A round trip: bytes that are no valid code page 936 text do not come back the same after
    // decoding and encoding. Without this test the damage could pass unseen, since the comparison
    // below works on decoded text.
    if (Cp936::Encode(Cp936::Decode(bytes)) != bytes)
        return QStringLiteral("the file is not code page 936");
    // "a\r\nb\r\n" splits into "a", "b" and an empty string; the last is no line of the file and
    // would make the sizes differ by one.
    QStringList lines = Cp936::Decode(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    // At least sixteen characters are asked for, so that a password left in plain form does not
    // pass as protected: "123" and "pa55word" in BaseIni have 3 and 8. The object is static, so
    // the pattern is compiled once for the whole run.
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]{16,}={0,2}$"));
    // The sizes are compared before the loop, which keeps expected.at(i) in range. The loop ends
    // at the first line that differs, because "same" is part of its condition.
    bool same = lines.size() == expected.size();
    for (qsizetype i = 0; same && i < lines.size(); ++i) {
        const QString& want = expected.at(i);
        // The star is a pattern only right after "=" at the end of a line. For "王五=*" the prefix
        // is "王五=", and what follows it in the file must be Base64 to the end of the line. An
        // expected value that is literally "*" can therefore not be written in these lists.
        if (want.endsWith(u'=' + Protected)) {
            const QString prefix = want.chopped(Protected.size());
            same = lines.at(i).startsWith(prefix) &&
                   base64.match(lines.at(i).mid(prefix.size())).hasMatch();
        } else {
            same = lines.at(i) == want;
        }
    }
    // Both lists go through Shown(), so the message holds no password. It also means that two
    // lists which differ just in a user's value look alike in the printed text.
    return same ? QString() : QStringLiteral("got %1\nwant %2").arg(Shown(lines), Shown(expected));
}

// A macro and not a function, because QVERIFY2 leaves the function it stands in and reports that
// place: here the test itself stops, at its own line. The do-while makes the whole a single
// statement. An argument with a comma outside round brackets, such as a braced list, needs
// brackets of its own.
#define COMPARE_INI(expected)                                                                      \
    do {                                                                                           \
        const QString why = IniMismatch(expected);                                                 \
        QVERIFY2(why.isEmpty(), qPrintable(why));                                                  \
    } while (false)

// The list is taken by value, so the shared constant BaseIni stays as it is and calls can be
// nested. "at" is the index the new line will have: Inserted(BaseIni, 2, x) puts x after "tray=0",
// the last line of [system]. An index equal to the size appends.
QStringList Inserted(QStringList lines, qsizetype at, const QString& line)
{
    lines.insert(at, line);
    return lines;
}

// The index must be that of an existing line, counted with the headers: 1 is "tray=0" and 4 is
// Alice's entry in BaseIni.
QStringList Replaced(QStringList lines, qsizetype at, const QString& line)
{
    lines[at] = line;
    return lines;
}

// Removed(BaseIni, 6, 2) takes both rooms out and leaves "[room]" directly above "[website]",
// which is how a section without entries is expected to look.
QStringList Removed(QStringList lines, qsizetype at, qsizetype count = 1)
{
    lines.remove(at, count);
    return lines;
}

// Texts in row order, without sorting, so that comparing them with KeysOf() also proves that the
// list keeps the order of the file.
QStringList Items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Keys of an INI section of the expected lines, in order.
QStringList KeysOf(const QStringList& lines, qsizetype firstEntry)
{
    QStringList out;
    // Starts below the header and stops at the next one or at the end of the list. KeysOf(BaseIni,
    // 3) gives 小明 and Alice; from 9 it runs to the last line, as [website] has no section after
    // it.
    for (qsizetype i = firstEntry; i < lines.size() && !lines.at(i).startsWith(u'['); ++i)
        out << lines.at(i).section(u'=', 0, 0);
    return out;
}

// The text travels in the key event itself and the key code stays unknown, so Chinese characters
// and emoji can be typed although no Qt key code stands for them. The events go straight to the
// given box, wherever the focus is. Going by UTF-16 units instead would send U+1F600 as two
// halves. An empty text sends nothing.
void Type(QWidget* box, const QString& text)
{
    // One key per character; a character beyond the basic plane is one key too.
    for (const char32_t c : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                            Qt::NoModifier);
}

// Clears the box with keys and not with setText(), so the box goes through the same edits as under
// a user's hands. Type() alone would add to what the box already holds.
void Retype(QLineEdit* box, const QString& text)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    Type(box, text);
}

// Without a position the click lands in the middle of the widget, which suits push buttons. Check
// boxes need Tick() and list rows need Pick().
void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// A check box takes clicks on its box and caption, not on the blank right of them.
void Tick(QCheckBox* box)
{
    // Six pixels from the left edge is on the box itself. The middle would not do for a wide
    // control: ReopenRooms is 360 pixels wide, so its centre at x = 180 depends on how far the
    // caption reaches.
    QTest::mouseClick(box, Qt::LeftButton, {}, {6, box->height() / 2});
}

// The click goes to the viewport, since that is the widget which receives the mouse in an item
// view and whose coordinates visualItemRect() uses. The row must exist and be scrolled into view.
void Pick(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// The kind of box and its text, for comparing what the user was shown.
QStringList Shown(const TBoxRecorder& boxes)
{
    QStringList out;
    // One string for each recorded box, in the order they came, so a single comparison covers the
    // number, the kind, the text and the order of the boxes. An empty list means that no box was
    // shown. A kind other than Plain is written as an error.
    for (const auto& box : boxes.Boxes)
        out << (box.Kind == Dialogs::TBoxKind::Plain ? QStringLiteral("plain: ")
                                                     : QStringLiteral("error: ")) +
                   box.Text;
    return out;
}

// Plain() and Error() build the expected side for Shown(boxes). Their prefixes must stay letter
// for letter the same as the ones there, or the comparisons of box texts fail.
QString Plain(const QString& text)
{
    return QStringLiteral("plain: ") + text;
}
QString Error(const QString& text)
{
    return QStringLiteral("error: ") + text;
}

// A control as the keyboard order names it: its name, after its page's for a list page's.
QString Named(const QWidget* w)
{
    // The walk begins at the parent and stops at the nearest list page. The three list pages use
    // the same names for their controls, so "List" alone would be ambiguous and becomes
    // "UserPage/List". TrayIcon has no list page above it and keeps its bare name. The widget must
    // not be null.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const TListPage*>(p))
            return p->objectName() + u'/' + w->objectName();
    }
    return w->objectName();
}

} // namespace

// Qt Test runs the private slots: init(), the test and cleanup() once for each data row, with the
// rows coming from the slot of the same name plus "_data". A test usually writes chat.ini, creates
// a TBoxRecorder, opens the dialog with Open(), works its widgets with mouse and keys, and then
// compares the file, the boxes and the controls. The order matters, because the dialog reads the
// file as it opens and may show a box at that moment.
class TSettingTest : public QObject {
    Q_OBJECT

private:
    // The three members are declared in the order they depend on each other: folder, owner window,
    // dialog. They are destroyed in reverse, so the dialog goes first. If the owner went first, it
    // would delete the dialog as its child and FForm would delete it again.
    std::unique_ptr<TProgramFolder> FDir;
    std::unique_ptr<QWidget> FOwner;
    std::unique_ptr<TSettingsDialog> FForm;

    // Shows the dialog with show() and not exec(), so control comes back to the test. Returns null
    // when the window does not appear in time; callers must check that. The dialog belongs to
    // FForm, and the returned pointer is valid until cleanup() or the next Open().
    TSettingsDialog* Open(QWidget* owner = nullptr)
    {
        FForm = std::make_unique<TSettingsDialog>(owner);
        FForm->show();
        if (!QTest::qWaitForWindowExposed(FForm.get()))
            return nullptr;
        return FForm.get();
    }

    // The control at a path of object names from the dialog, each a child of the one before.
    QWidget* Find(const QString& path) const
    {
        // Takes "PageControl/UserPage/List" one name at a time among direct children, so a control
        // with the right name under the wrong parent is not found. After a missing step w stays
        // null through the remaining names, and the result is null.
        QWidget* w = FForm.get();
        for (const QString& name : path.split(u'/')) {
            if (w)
                w = w->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        }
        return w;
    }

    // Node 0 is the options page, and 1 to 3 are users, rooms and favourites. The page changes by
    // a real click on the tree's viewport, so the dialog has to be open and visible.
    void ShowPage(int node)
    {
        QTreeWidget* tree = FForm->PageTree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(tree->topLevelItem(node)).center());
    }

    // The list page that a node of the tree shows.
    TListPage* PageAt(int node) const
    {
        // The index is the number of the tree node. Node 0 gives null, because the options page is
        // no list page; a number outside 0 to 3 makes at() throw instead of reading beyond the
        // array.
        const std::array<TListPage*, 4> pages = {nullptr, FForm->UserPage(), FForm->RoomPage(),
                                                 FForm->SitePage()};
        return pages.at(node);
    }

    // Shows the list page of a node, as a click on the tree does.
    TListPage* Page(int node)
    {
        ShowPage(node);
        return PageAt(node);
    }

    // Opens the dialog on the page of the current _data() row.
    TListPage* OpenListPage()
    {
        // QFETCH reads the row of the test that is running, so this helper works for tests whose
        // data has an int column "node". A failure is passed on as null, because QVERIFY holds a
        // plain return and cannot be used in a function that returns a value.
        QFETCH(int, node);
        if (!Open())
            return nullptr;
        return Page(node);
    }

    // The columns shared by the tests that run on the three list pages. Their order and types must
    // match what ListPageRows() streams. A test fetches just the columns it needs.
    static void ListPageColumns()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<int>("firstEntry"); // line of the section's first entry in BaseIni
        QTest::addColumn<bool>("protectedValue");
        QTest::addColumn<QString>("pickMessage");
        QTest::addColumn<QString>("enterMessage");
    }

    // The numbers 3, 6 and 9 are indexes into BaseIni, each one below a section header. The tests
    // also count on two entries in each of these sections, so that firstEntry + 2 is the place of
    // a new one. A change to BaseIni has to be followed here. The four blanks at the end of the
    // messages are part of the compared text.
    static void ListPageRows()
    {
        QTest::newRow("users") << 1 << 3 << true << QStringLiteral("请选择用户名    ")
                               << QStringLiteral("请输入用户名    ");
        QTest::newRow("rooms") << 2 << 6 << false << QStringLiteral("请选择聊天室    ")
                               << QStringLiteral("请输入聊天室名称和地址    ");
        QTest::newRow("favourites") << 3 << 9 << false << QStringLiteral("请选择收藏项    ")
                                    << QStringLiteral("请输入名称和地址    ");
    }

    // The value as it stands in the file: users' passwords only in protected form.
    static QString Stored(const QString& value, bool protectedValue)
    {
        // For users the expected line becomes "name=*", which IniMismatch() takes as a pattern. It
        // proves that the value has the protected shape and not that it is the right one;
        // ReadBack() covers that.
        return protectedValue ? Protected : value;
    }

    // The value as the dialog reads it back through a store of its own.
    static QByteArray ReadBack(int node, const QString& name)
    {
        // A new TConf is built from the path, so the answer comes from what is on disk and not
        // from something the open dialog still remembers. Names go in and values come out as code
        // page 936 bytes, which is why callers encode their expected text. Node 3 falls under the
        // default.
        TConf conf(IniPath());
        const QByteArray key = Cp936::Encode(name);
        switch (node) {
        case 1:
            return conf.ReadUser(key);
        case 2:
            return conf.ReadRoom(key);
        default:
            return conf.ReadValue(TConf::WebsiteSection, key);
        }
    }

private slots:
    void init()
    {
        // A new folder for each data row, so a file changed by one row cannot influence the next.
        FDir = std::make_unique<TProgramFolder>();
        QVERIFY(FDir->IsValid());
    }

    void cleanup()
    {
        // The dialog goes before its owner, for the reason given at the members. The write
        // permission comes back before the folder is released, because some tests leave chat.ini
        // read-only and such a file cannot be deleted on Windows. The result is not checked, as a
        // test may leave no ordinary file there.
        FForm.reset();
        FOwner.reset();
        if (FDir)
            QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
        FDir.reset();
    }

    void opensOnFirstPageCentredWithFixedSize()
    {
        QVERIFY(FDir->WriteIni(BaseIni));
        // The recorder is made before the dialog, here and in the other tests, so that a box shown
        // while the dialog opens is caught as well.
        TBoxRecorder boxes;
        // An owner in a corner: the dialog still goes to the middle of the desktop.
        FOwner = std::make_unique<QWidget>();
        FOwner->setGeometry(0, 0, 200, 120);
        FOwner->show();
        QVERIFY(QTest::qWaitForWindowExposed(FOwner.get()));
        TSettingsDialog* form = Open(FOwner.get());
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("基本设置"));
        QCOMPARE(form->PageControl()->currentWidget(), form->OptionsPage());
        // The same numbers for size, minimum and maximum are what makes the size fixed; the size
        // alone would still let the user stretch the window.
        QCOMPARE(form->size(), QSize(519, 254));
        QCOMPARE(form->minimumSize(), QSize(519, 254));
        QCOMPARE(form->maximumSize(), QSize(519, 254));
        QVERIFY(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
        // family() gives the family that was asked for, not the one the system puts in its place,
        // so this holds on a machine without the font as well. pixelSize() would be -1 if the size
        // had been set in points.
        QCOMPARE(form->font().family(), QStringLiteral("宋体"));
        QCOMPARE(form->font().pixelSize(), 12);
        // The frame is not known before the window is shown, so allow for its width.
        const QPoint off = form->frameGeometry().center() - form->screen()->geometry().center();
        // The distance allowed is the whole frame in that direction plus one pixel for the
        // rounding of the two centres. With a frame of 8 pixels left and right, up to 17 pixels
        // off the middle are accepted.
        const QMargins frame = form->windowHandle()->frameMargins();
        QVERIFY2(qAbs(off.x()) <= frame.left() + frame.right() + 1 &&
                     qAbs(off.y()) <= frame.top() + frame.bottom() + 1,
                 qPrintable(QStringLiteral("off centre by %1,%2").arg(off.x()).arg(off.y())));
        QCOMPARE(Shown(boxes), QStringList());
        COMPARE_INI(BaseIni);
    }

    // Each row names a control by its path of object names from the dialog, which also says
    // whose child it is.
    void controlsStandWhereTheyBelong_data()
    {
        // Places are relative to the parent, as QWidget::geometry() gives them, so they mean
        // something only together with the parentage in the path.
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        // The path serves as the tag of the row. The test gets it back with currentDataTag(), so
        // it needs no column, and a failure names the control.
        auto row = [](const char* path, QRect place, const QString& caption) {
            QTest::newRow(path) << place << caption;
        };
        // The two halves fill the dialog exactly: the panel is 113 wide and the pages start at x =
        // 113 with 406, together the 519 of the fixed size, both 254 high.
        row("PageControl", {113, 0, 406, 254}, {});
        row("TreePanel", {0, 0, 113, 254}, {});
        row("TreePanel/PageTree", {6, 6, 101, 242}, {});
        row("PageControl/OptionsPage/OptionsBox", {0, 0, 406, 254}, QStringLiteral(" 基本设置 "));
        row("PageControl/OptionsPage/OptionsBox/TrayIcon", {24, 24, 217, 17},
            QStringLiteral("最小化到右下角"));
        row("PageControl/OptionsPage/OptionsBox/DBCclose", {24, 47, 217, 17},
            QStringLiteral("双击标签时关闭标签页面"));
        row("PageControl/OptionsPage/OptionsBox/ReopenRooms", {24, 70, 360, 17},
            QStringLiteral("启动时重新进入上次打开的聊天室"));
        // The user page stacks its buttons 29 pixels apart and has the entry panel to their right,
        // at x = 208. The room and site pages put the buttons in a row, 58 pixels apart (147, 205,
        // 263), with the panel below from y = 31. The numbers of one layout can therefore not be
        // copied to the other.
        row("PageControl/UserPage/List", {0, 0, 137, 241}, {});
        row("PageControl/UserPage/AddButton", {147, 0, 52, 25}, QStringLiteral("增加"));
        row("PageControl/UserPage/EditButton", {147, 29, 52, 25}, QStringLiteral("编辑"));
        row("PageControl/UserPage/DeleteButton", {147, 58, 52, 25}, QStringLiteral("删除"));
        row("PageControl/UserPage/EntryPanel", {208, 0, 188, 241}, {});
        row("PageControl/UserPage/EntryPanel/NameLabel", {12, 18, 48, 12},
            QStringLiteral("用户名："));
        row("PageControl/UserPage/EntryPanel/ValueLabel", {12, 46, 48, 12},
            QStringLiteral("密  码："));
        row("PageControl/UserPage/EntryPanel/NameBox", {60, 15, 112, 20}, {});
        row("PageControl/UserPage/EntryPanel/ValueBox", {60, 42, 112, 20}, {});
        row("PageControl/UserPage/EntryPanel/EnterButton", {59, 72, 49, 25},
            QStringLiteral("确定"));
        row("PageControl/RoomPage/List", {0, 0, 137, 241}, {});
        row("PageControl/RoomPage/AddButton", {147, 0, 52, 25}, QStringLiteral("增加"));
        row("PageControl/RoomPage/EditButton", {205, 0, 52, 25}, QStringLiteral("编辑"));
        row("PageControl/RoomPage/DeleteButton", {263, 0, 52, 25}, QStringLiteral("删除"));
        row("PageControl/RoomPage/EntryPanel", {147, 31, 248, 210}, {});
        row("PageControl/RoomPage/EntryPanel/NameLabel", {9, 18, 48, 12},
            QStringLiteral("聊室名："));
        row("PageControl/RoomPage/EntryPanel/ValueLabel", {9, 46, 48, 12},
            QStringLiteral("网  址："));
        row("PageControl/RoomPage/EntryPanel/NameBox", {57, 15, 181, 20}, {});
        row("PageControl/RoomPage/EntryPanel/ValueBox", {57, 42, 181, 20}, {});
        row("PageControl/RoomPage/EntryPanel/EnterButton", {59, 72, 49, 25},
            QStringLiteral("确定"));
        // Both points are a single text without a line break; 45 blanks separate them. The
        // comparison is exact, so the number of blanks counts.
        row("PageControl/RoomPage/EntryPanel/Note", {16, 114, 217, 103},
            QStringLiteral("注意： 1.网址是指用浏览器成功登录聊天室后地址栏中所显示地址,如："
                           "http://chat.quorvex.example:4243/") +
                QString(45, u' ') +
                QStringLiteral("2.因为碧聊的网址不是固定的,所以此处不适合添加碧聊的网址"));
        row("PageControl/SitePage/List", {0, 0, 137, 241}, {});
        row("PageControl/SitePage/AddButton", {147, 0, 52, 25}, QStringLiteral("增加"));
        row("PageControl/SitePage/EditButton", {205, 0, 52, 25}, QStringLiteral("编辑"));
        row("PageControl/SitePage/DeleteButton", {263, 0, 52, 25}, QStringLiteral("删除"));
        row("PageControl/SitePage/EntryPanel", {147, 31, 248, 210}, {});
        row("PageControl/SitePage/EntryPanel/NameLabel", {9, 18, 36, 12}, QStringLiteral("名称："));
        row("PageControl/SitePage/EntryPanel/ValueLabel", {9, 46, 36, 12},
            QStringLiteral("网址："));
        row("PageControl/SitePage/EntryPanel/NameBox", {47, 15, 187, 20}, {});
        row("PageControl/SitePage/EntryPanel/ValueBox", {47, 42, 187, 20}, {});
        row("PageControl/SitePage/EntryPanel/EnterButton", {46, 68, 49, 25},
            QStringLiteral("确定"));
        row("PageControl/SitePage/EntryPanel/Note", {16, 114, 217, 103},
            QStringLiteral("可以将常用的聊天网站收藏起来，方便浏览登录。"));
    }

    void controlsStandWhereTheyBelong()
    {
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QVERIFY(FDir->WriteIni(BaseIni));
        QVERIFY(Open());
        QWidget* w = Find(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(w);
        QCOMPARE(w->geometry(), place);
        // Stays empty for a control that is no button, label or group box, such as a list or an
        // edit box. This equals the {} in their rows, because QString compares null and empty as
        // the same.
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        QCOMPARE(text, caption);
        // A label higher than one 12-pixel line holds a longer text and must wrap; without that
        // the 217-pixel notes would run out of their box in one line.
        if (auto* l = qobject_cast<QLabel*>(w); l && l->height() > 12)
            QVERIFY(l->wordWrap());
    }

    // What a screen reader says of each control, and the label that names a box.
    void controlsAreNamedForReaders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("label"); // path of the label tied to the control, if any
        // The label path defaults to an empty string, so rows of controls without a label leave it
        // out and the test then skips the buddy check.
        auto row = [](const char* path, const QString& name, const QString& description,
                      const char* label = "") {
            QTest::newRow(path) << name << description << QString::fromLatin1(label);
        };
        row("TreePanel/PageTree", QStringLiteral("设置项目"), QStringLiteral("选择要显示的设置页"));
        row("PageControl", QStringLiteral("设置页"), {});
        row("PageControl/OptionsPage/OptionsBox/TrayIcon", QStringLiteral("最小化到右下角"),
            QStringLiteral("最小化时窗口只留通知区域的图标"));
        row("PageControl/OptionsPage/OptionsBox/DBCclose", QStringLiteral("双击标签时关闭标签页面"),
            QStringLiteral("总是开启，不能更改"));
        row("PageControl/OptionsPage/OptionsBox/ReopenRooms",
            QStringLiteral("启动时重新进入上次打开的聊天室"), {});

        row("PageControl/UserPage/List", QStringLiteral("用户名列表"),
            QStringLiteral("已保存的用户名"));
        row("PageControl/UserPage/AddButton", QStringLiteral("增加用户名"), {});
        row("PageControl/UserPage/EditButton", QStringLiteral("编辑用户名"),
            QStringLiteral("编辑列表中选中的用户名"));
        row("PageControl/UserPage/DeleteButton", QStringLiteral("删除用户名"),
            QStringLiteral("删除列表中选中的用户名"));
        row("PageControl/UserPage/EntryPanel/NameBox", QStringLiteral("用户名"), {},
            "PageControl/UserPage/EntryPanel/NameLabel");
        row("PageControl/UserPage/EntryPanel/ValueBox", QStringLiteral("密码"),
            QStringLiteral("可以不填，登录时再输入"), "PageControl/UserPage/EntryPanel/ValueLabel");
        row("PageControl/UserPage/EntryPanel/EnterButton", QStringLiteral("保存用户名"),
            QStringLiteral("保存上面的用户名和密码"));

        row("PageControl/RoomPage/List", QStringLiteral("聊天室列表"),
            QStringLiteral("已保存的聊天室"));
        row("PageControl/RoomPage/AddButton", QStringLiteral("增加聊天室"), {});
        row("PageControl/RoomPage/EditButton", QStringLiteral("编辑聊天室"),
            QStringLiteral("编辑列表中选中的聊天室"));
        row("PageControl/RoomPage/DeleteButton", QStringLiteral("删除聊天室"),
            QStringLiteral("删除列表中选中的聊天室"));
        row("PageControl/RoomPage/EntryPanel/NameBox", QStringLiteral("聊天室名称"), {},
            "PageControl/RoomPage/EntryPanel/NameLabel");
        row("PageControl/RoomPage/EntryPanel/ValueBox", QStringLiteral("聊天室地址"),
            QStringLiteral("用浏览器登录聊天室后地址栏中显示的地址"),
            "PageControl/RoomPage/EntryPanel/ValueLabel");
        row("PageControl/RoomPage/EntryPanel/EnterButton", QStringLiteral("保存聊天室"),
            QStringLiteral("保存上面的聊天室名称和地址"));

        row("PageControl/SitePage/List", QStringLiteral("收藏的网站列表"),
            QStringLiteral("已收藏的聊天网站"));
        row("PageControl/SitePage/AddButton", QStringLiteral("增加网站"), {});
        row("PageControl/SitePage/EditButton", QStringLiteral("编辑网站"),
            QStringLiteral("编辑列表中选中的网站"));
        row("PageControl/SitePage/DeleteButton", QStringLiteral("删除网站"),
            QStringLiteral("删除列表中选中的网站"));
        row("PageControl/SitePage/EntryPanel/NameBox", QStringLiteral("网站名称"), {},
            "PageControl/SitePage/EntryPanel/NameLabel");
        row("PageControl/SitePage/EntryPanel/ValueBox", QStringLiteral("网站地址"), {},
            "PageControl/SitePage/EntryPanel/ValueLabel");
        row("PageControl/SitePage/EntryPanel/EnterButton", QStringLiteral("保存网站"),
            QStringLiteral("保存上面的网站名称和地址"));
    }

    void controlsAreNamedForReaders()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, label);
        QVERIFY(FDir->WriteIni(BaseIni));
        QVERIFY(Open());
        QWidget* w = Find(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(w);
        QCOMPARE(w->accessibleName(), name);
        QCOMPARE(w->accessibleDescription(), description);
        if (!label.isEmpty()) {
            // qobject_cast gives null for null, so the next check catches a wrong path as well as
            // a control that is no label. The buddy is what ties a label to its box: Qt hands it
            // to screen readers as the label of the control.
            auto* tied = qobject_cast<QLabel*>(Find(label));
            QVERIFY(tied);
            QCOMPARE(tied->buddy(), w);
        }
    }

    void rowsHaveTheirFixedHeights()
    {
        QVERIFY(FDir->WriteIni(BaseIni));
        QVERIFY(Open());
        QTreeWidget* tree = FForm->PageTree();
        // Checked before the loop, which takes four items by index and would get null for a
        // missing one.
        QCOMPARE(tree->topLevelItemCount(), 4);
        // The row is at least 18 pixels high, and higher when the font needs it: with a line
        // height of 15 the bound is 18, with 20 it is 20. Text is thus not cut off with a larger
        // font.
        for (int i = 0; i < 4; ++i)
            QVERIFY(tree->visualItemRect(tree->topLevelItem(i)).height() >=
                    std::max(18, TRowHeightDelegate::LineHeight(tree->font())));
        // Row 1 exists on each page because BaseIni has two entries in each of these sections.
        // Sorting has to be off, otherwise the list would lose the order of the file.
        for (int node = 1; node <= 3; ++node) {
            QListWidget* list = Page(node)->List();
            QVERIFY(!list->isSortingEnabled());
            QVERIFY(list->visualItemRect(list->item(1)).height() >=
                    std::max(12, TRowHeightDelegate::LineHeight(list->font())));
        }
    }

    void nodeShowsItsPage_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("caption");
        QTest::newRow("users") << 1 << "UserPage" << QStringLiteral("用户名管理");
        QTest::newRow("rooms") << 2 << "RoomPage" << QStringLiteral("聊天室管理");
        QTest::newRow("favourites") << 3 << "SitePage" << QStringLiteral("聊天网站收藏");
        QTest::newRow("back to options") << 0 << "OptionsPage" << QStringLiteral("基本设置");
    }

    void nodeShowsItsPage()
    {
        QFETCH(int, node);
        QFETCH(QString, page);
        QFETCH(QString, caption);
        QVERIFY(FDir->WriteIni(BaseIni));
        QVERIFY(Open());
        // Another page is shown first, so the second click is a real change. The dialog opens on
        // node 0, and a test that clicked it at once would pass even if the tree did nothing;
        // hence the detour over node 3.
        ShowPage(node == 0 ? 3 : 0);
        ShowPage(node);
        QStackedWidget* pages = FForm->PageControl();
        QCOMPARE(pages->currentWidget()->objectName(), page);
        QVERIFY(pages->currentWidget()->isVisible());
        QCOMPARE(FForm->windowTitle(), caption);
    }

    void keyboardOrderPerPage_data()
    {
        // The last name repeats the first, which proves that the Tab order closes into a ring.
        // DBCclose is missing from the options row because the box is disabled and Tab passes over
        // it. The order differs from page to page and does not always follow the layout: the user
        // page goes from Edit to Delete and then to Add.
        QTest::addColumn<int>("node");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("options") << 0
                                 << QStringList{"TrayIcon", "ReopenRooms", "PageTree", "TrayIcon"};
        QTest::newRow("users") << 1 << QStringList{"UserPage/List",       "UserPage/NameBox",
                                                   "UserPage/ValueBox",   "UserPage/EnterButton",
                                                   "UserPage/EditButton", "UserPage/DeleteButton",
                                                   "UserPage/AddButton",  "PageTree",
                                                   "UserPage/List"};
        QTest::newRow("rooms") << 2 << QStringList{"RoomPage/List",        "RoomPage/DeleteButton",
                                                   "RoomPage/EditButton",  "RoomPage/AddButton",
                                                   "RoomPage/NameBox",     "RoomPage/ValueBox",
                                                   "RoomPage/EnterButton", "PageTree",
                                                   "RoomPage/List"};
        QTest::newRow("favourites")
            << 3
            << QStringList{"SitePage/NameBox",      "SitePage/ValueBox",  "SitePage/EnterButton",
                           "SitePage/List",         "SitePage/AddButton", "SitePage/EditButton",
                           "SitePage/DeleteButton", "PageTree",           "SitePage/NameBox"};
    }

    void keyboardOrderPerPage()
    {
        QFETCH(int, node);
        QFETCH(QStringList, order);
        QVERIFY(FDir->WriteIni(BaseIni));
        QVERIFY(Open());
        // QApplication::focusWidget() is null while no window of the program is active, and
        // Named() must not get null, so the test waits for the activation first.
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
        ShowPage(node);
        const QList<QWidget*> all = FForm->findChildren<QWidget*>();
        // Searched by the name that Named() builds, since a search for the object name "List"
        // could stop at another page's list. The first entry of the order is thus the starting
        // point, whatever had the focus after the click on the tree.
        const auto first = std::find_if(
            all.begin(), all.end(), [&](const QWidget* w) { return Named(w) == order.first(); });
        QVERIFY(first != all.end());
        (*first)->setFocus(Qt::TabFocusReason);
        QStringList seen{Named(QApplication::focusWidget())};
        // Starts at 1, since the first name is already there. Each Tab goes to the widget that has
        // the focus at that moment; an order of four names takes three presses.
        for (qsizetype i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << Named(QApplication::focusWidget());
        }
        QCOMPARE(seen, order);
    }

    void enterAddsNewEntryAtTheEnd_data()
    {
        ListPageColumns();
        ListPageRows();
    }

    void enterAddsNewEntryAtTheEnd()
    {
        QFETCH(int, firstEntry);
        QFETCH(bool, protectedValue);
        QFETCH(int, node);
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        TListPage* p = OpenListPage();
        QVERIFY(p);
        // A row is picked first, so that Add is tried with a pick in place: it must still leave
        // both boxes empty, put the focus in the name box and write nothing.
        Pick(p->List(), 0);
        Click(p->AddButton());
        QVERIFY(p->NameBox()->text().isEmpty() && p->ValueBox()->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), p->NameBox());
        COMPARE_INI(BaseIni);

        Type(p->NameBox(), QStringLiteral("新条目 one"));
        Type(p->ValueBox(), QStringLiteral("http://new.quorvex.example/登录"));
        Click(p->EnterButton());

        // The new line goes behind the two entries of its own section: index 5 for users, just
        // before "[room]", and 11 for favourites, which is the end of the file.
        const QStringList want =
            Inserted(BaseIni, firstEntry + 2,
                     QStringLiteral("新条目 one=") +
                         Stored(QStringLiteral("http://new.quorvex.example/登录"), protectedValue));
        COMPARE_INI(want);
        // QVERIFY prints the expression and not the values. QCOMPARE would print both sides when
        // they differ, and for users that is a password.
        QVERIFY(ReadBack(node, QStringLiteral("新条目 one")) ==
                Cp936::Encode(QStringLiteral("http://new.quorvex.example/登录")));
        // After saving, the page is ready for the next entry: the list shows the new name last,
        // nothing is picked, both boxes are empty and the focus is back in the name box.
        QCOMPARE(Items(p->List()), KeysOf(want, firstEntry));
        QVERIFY(p->List()->selectedItems().isEmpty());
        QVERIFY(p->NameBox()->text().isEmpty() && p->ValueBox()->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), p->NameBox());
        QCOMPARE(Shown(boxes), QStringList());
    }

    void enterWithExistingNameReplacesInPlace_data()
    {
        ListPageColumns();
        ListPageRows();
    }

    void enterWithExistingNameReplacesInPlace()
    {
        QFETCH(int, firstEntry);
        QFETCH(bool, protectedValue);
        QFETCH(int, node);
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        TListPage* p = OpenListPage();
        QVERIFY(p);
        // The name is typed and not brought in by Edit, which shows that the name alone decides
        // between replacing and adding.
        const QString first = p->List()->item(0)->text();
        Type(p->NameBox(), first);
        Type(p->ValueBox(), QStringLiteral("http://changed.quorvex.example/"));
        Click(p->EnterButton());

        const QStringList want =
            Replaced(BaseIni, firstEntry,
                     first + u'=' +
                         Stored(QStringLiteral("http://changed.quorvex.example/"), protectedValue));
        COMPARE_INI(want);
        QVERIFY(ReadBack(node, first) == "http://changed.quorvex.example/");
        // Compared with the keys of the old file: the entry keeps its place and the list gets no
        // second row of the same name.
        QCOMPARE(Items(p->List()), KeysOf(BaseIni, firstEntry));
        QCOMPARE(Shown(boxes), QStringList());
    }

    void editThenNewNameAddsSecondEntry_data()
    {
        ListPageColumns();
        ListPageRows();
    }

    void editThenNewNameAddsSecondEntry()
    {
        QFETCH(int, firstEntry);
        QFETCH(bool, protectedValue);
        QFETCH(int, node);
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        TListPage* p = OpenListPage();
        QVERIFY(p);
        Pick(p->List(), 1);
        Click(p->EditButton());
        const QString name = BaseIni.at(firstEntry + 1).section(u'=', 0, 0);
        // Everything after the first "=", so a value may hold "=" itself.
        const QString value = BaseIni.at(firstEntry + 1).section(u'=', 1);
        QCOMPARE(p->NameBox()->text(), name);
        // The message is written out by hand, so a failure shows neither the stored value nor the
        // one in the box.
        QVERIFY2(p->ValueBox()->text() == value, "the value box does not hold the stored value");
        QCOMPARE(QApplication::focusWidget(), p->NameBox());
        COMPARE_INI(BaseIni);

        // Edit just fills the boxes and does not tie them to the picked row. Saving under another
        // name therefore leaves the old entry and adds a second. On the user page the expected
        // file has "Alice=pa55word" as before, still plain, and below it "Alice二=*", because
        // saving protects the entry it writes and no other.
        Retype(p->NameBox(), name + QStringLiteral("二"));
        Click(p->EnterButton());
        const QStringList want = Inserted(
            BaseIni, firstEntry + 2, name + QStringLiteral("二=") + Stored(value, protectedValue));
        COMPARE_INI(want);
        QVERIFY(ReadBack(node, name + QStringLiteral("二")) == Cp936::Encode(value));
        QCOMPARE(Items(p->List()), KeysOf(want, firstEntry));
        QCOMPARE(Shown(boxes), QStringList());
    }

    void deleteEveryEntryKeepsTheSection_data()
    {
        ListPageColumns();
        ListPageRows();
    }

    void deleteEveryEntryKeepsTheSection()
    {
        QFETCH(int, firstEntry);
        QFETCH(QString, pickMessage);
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        TListPage* p = OpenListPage();
        QVERIFY(p);
        Pick(p->List(), 1);
        Click(p->DeleteButton());
        // Row 1 of the list is line firstEntry + 1 of the file. The neighbour above and the
        // sections around it must come through unchanged.
        COMPARE_INI(Removed(BaseIni, firstEntry + 1));
        QCOMPARE(Items(p->List()), QStringList{BaseIni.at(firstEntry).section(u'=', 0, 0)});
        QVERIFY(p->List()->selectedItems().isEmpty());

        // The refresh left nothing picked, so a second press asks for a pick.
        Click(p->DeleteButton());
        QCOMPARE(Shown(boxes), QStringList{Plain(pickMessage)});
        COMPARE_INI(Removed(BaseIni, firstEntry + 1));

        Pick(p->List(), 0);
        Click(p->DeleteButton());
        COMPARE_INI(Removed(BaseIni, firstEntry, 2));
        QCOMPARE(p->List()->count(), 0);
    }

    void nothingPickedShowsThePageMessage_data()
    {
        ListPageColumns();
        ListPageRows();
    }

    void nothingPickedShowsThePageMessage()
    {
        QFETCH(QString, pickMessage);
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        TListPage* p = OpenListPage();
        QVERIFY(p);
        // Text in the boxes shows that Edit without a pick does not clear or overwrite what the
        // user has typed.
        Type(p->NameBox(), QStringLiteral("typed"));
        Type(p->ValueBox(), QStringLiteral("kept"));
        // The focus alone makes a row current; that is no pick.
        p->List()->setFocus();
        Click(p->EditButton());
        Click(p->DeleteButton());
        // The two boxes come from Edit and Delete, which share one message. The extra round
        // brackets keep the comma of the braced list from splitting the macro's arguments.
        QCOMPARE(Shown(boxes), (QStringList{Plain(pickMessage), Plain(pickMessage)}));
        QCOMPARE(p->NameBox()->text(), QStringLiteral("typed"));
        QVERIFY(p->ValueBox()->text() == QStringLiteral("kept"));
        QCOMPARE(p->List()->count(), 2);
        COMPARE_INI(BaseIni);
    }

    void enterChecksItsBoxes_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // empty: the entry is written
        QTest::addColumn<QStringList>("want");
        const QString user = QStringLiteral("请输入用户名    ");
        const QString room = QStringLiteral("请输入聊天室名称和地址    ");
        const QString fav = QStringLiteral("请输入名称和地址    ");
        QTest::newRow("user without name") << 1 << ""
                                           << "pw" << user << BaseIni;
        // A user may be saved without a password. The value is still protected, so the line has
        // Base64 after "=" and is not just "王五=".
        QTest::newRow("user with empty password")
            << 1 << "王五"
            << ""
            << "" << Inserted(BaseIni, 5, QStringLiteral("王五=*"));
        QTest::newRow("room without name") << 2 << ""
                                           << "http://r.example/" << room << BaseIni;
        QTest::newRow("room without address") << 2 << "房间"
                                              << "" << room << BaseIni;
        QTest::newRow("room with neither") << 2 << ""
                                           << "" << room << BaseIni;
        const QString roomNotWeb =
            QStringLiteral("聊天室地址不是有效的网址，应以 http:// 或 https:// 开头    ");
        const QString favNotWeb =
            QStringLiteral("网站地址不是有效的网址，应以 http:// 或 https:// 开头    ");
        // A single blank counts as filled in, so it gets past the check for missing input and is
        // stopped by the check for a web address. That is why the message differs from the row
        // above it.
        QTest::newRow("room with a blank address") << 2 << "房间"
                                                   << " " << roomNotWeb << BaseIni;
        QTest::newRow("site without name") << 3 << ""
                                           << "http://s.example/" << fav << BaseIni;
        QTest::newRow("site without address") << 3 << "网站"
                                              << "" << fav << BaseIni;
        QTest::newRow("site with neither") << 3 << ""
                                           << "" << fav << BaseIni;
        QTest::newRow("site with a blank address") << 3 << "网站"
                                                   << " " << favNotWeb << BaseIni;

        // An address must be one that chat.ini holds whole and the browser can go to: none
        // is stored with "?" in it, cut short, or blamed on the server later.
        const QString cannotHold =
            QStringLiteral("中含有无法保存的字符（如 ß、ö），请修改后再试    ");
        QTest::newRow("room address with a sharp s")
            << 2 << "房间" << QStringLiteral("http://straße.example/")
            << QStringLiteral("聊天室地址") + cannotHold << BaseIni;
        QTest::newRow("site address ending in an umlaut")
            << 3 << "网站" << QStringLiteral("http://s.example/ö")
            << QStringLiteral("网站地址") + cannotHold << BaseIni;
        QTest::newRow("room address of words") << 2 << "房间"
                                               << "abc def" << roomNotWeb << BaseIni;
        QTest::newRow("site address of a script") << 3 << "网站"
                                                  << "javascript:alert(1)" << favNotWeb << BaseIni;
        const QString longest = QStringLiteral("http://s.example/") + QString(2030, u'a');
        QTest::newRow("site address of 2,048 bytes")
            << 3 << "网站" << longest + "a"
            << QStringLiteral(
                   "网站地址太长：最多 2047 个字节（一个汉字占两个字节），请改短后再试    ")
            << BaseIni;
        // Appending to BaseIni is enough here because [website] is its last section. A new room
        // needs Inserted() at 8 instead, before the "[website]" header.
        QTest::newRow("site address of 2,047 bytes")
            << 3 << "网站" << longest << "" << (BaseIni + QStringList{"网站=" + longest});
        QTest::newRow("room address of Chinese text")
            << 2 << "房间" << QStringLiteral("http://r.example/聊天") << ""
            << Inserted(BaseIni, 8, QStringLiteral("房间=http://r.example/聊天"));

        // Text that code page 936 cannot hold would be stored as "?": refused, naming the
        // box, and nothing is written or replaced.
        const QString tail = QStringLiteral("中含有无法保存的字符（如表情符号），请修改后再试    ");
        QTest::newRow("user name with an emoji") << 1 << QStringLiteral("\U0001F600") << "pw"
                                                 << QStringLiteral("用户名") + tail << BaseIni;
        QTest::newRow("user name with a rare character")
            << 1 << QStringLiteral("\U00020BB7野家") << "pw" << QStringLiteral("用户名") + tail
            << BaseIni;
        QTest::newRow("password with an emoji") << 1 << "王五" << QStringLiteral("pw\U0001F601")
                                                << QStringLiteral("密码") + tail << BaseIni;
        // The name exists already, so a refusal that came too late would have overwritten Alice's
        // entry. The file must be the same as before.
        QTest::newRow("existing user, password with an emoji")
            << 1 << "Alice" << QStringLiteral("\U0001F601") << QStringLiteral("密码") + tail
            << BaseIni;
        QTest::newRow("room name with an emoji")
            << 2 << QStringLiteral("房\U0001F600") << "http://r.example/"
            << QStringLiteral("聊天室名称") + tail << BaseIni;
        QTest::newRow("site name with an emoji")
            << 3 << QStringLiteral("站\U0001F600") << "http://s.example/"
            << QStringLiteral("网站名称") + tail << BaseIni;

        // A name of blanks would be stored as no name at all.
        const QString blank = QStringLiteral("名称不能为空，也不能只有空格    ");
        QTest::newRow("user name of blanks") << 1 << "   "
                                             << "pw" << blank << BaseIni;
        QTest::newRow("room name of a blank") << 2 << " "
                                              << "http://r.example/" << blank << BaseIni;
        QTest::newRow("site name of blanks") << 3 << "  "
                                             << "http://s.example/" << blank << BaseIni;

        // A password whose protected form the file cannot hold is said to be too long.
        const QString tooLong = QStringLiteral("密码太长：最多 1493 个字节（一个汉字占两个字节），"
                                               "请改短后再试    ");
        // The limit counts bytes in code page 936 and not characters: 750 characters of two bytes
        // each make 1500, over 1493, although 750 on its own looks short enough.
        QTest::newRow("password of 1,500 bytes")
            << 1 << "王五" << QString(750, u'密') << tooLong << BaseIni;
        QTest::newRow("password one byte too long")
            << 1 << "王五" << QString(1494, u'p') << tooLong << BaseIni;
        // Exactly at the limit, which together with the 1494 bytes of the row above fixes the
        // bound from both sides.
        QTest::newRow("longest password") << 1 << "王五" << QString(1493, u'p') << ""
                                          << Inserted(BaseIni, 5, QStringLiteral("王五=*"));
    }

    void enterChecksItsBoxes()
    {
        QFETCH(int, node);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QStringList, want);
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        QVERIFY(Open());
        TListPage* page = Page(node);
        QLineEdit* nameBox = page->NameBox();
        QLineEdit* valueBox = page->ValueBox();
        Type(nameBox, name);
        Type(valueBox, value);
        Click(page->EnterButton());
        // The file is compared first, for refused input too: then "want" is BaseIni, and a message
        // shown after a write would not save the test.
        COMPARE_INI(want);
        if (message.isEmpty()) {
            QCOMPARE(Shown(boxes), QStringList());
            QVERIFY(nameBox->text().isEmpty() && valueBox->text().isEmpty());
        } else {
            // Exactly one box, so an input with several faults must not be answered with several
            // messages. The boxes keep the text, and the user can correct it without typing it
            // again.
            QCOMPARE(Shown(boxes), QStringList{Plain(message)});
            QCOMPARE(nameBox->text(), name);
            QVERIFY(valueBox->text() == value);
        }
    }

    void refusedWriteKeepsBoxesAndList_data()
    {
        ListPageColumns();
        ListPageRows();
    }

    void refusedWriteKeepsBoxesAndList()
    {
        QFETCH(int, firstEntry);
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        TListPage* p = OpenListPage();
        QVERIFY(p);
        // The file becomes read-only after the dialog has opened, so opening succeeds and the
        // write is what fails.
        QVERIFY(QFile::setPermissions(IniPath(),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // The pick serves as a witness: a refresh of the list would clear it, as it does after a
        // successful save, so its presence below shows that the list was left alone.
        Pick(p->List(), 0);
        Type(p->NameBox(), QStringLiteral("只读"));
        Type(p->ValueBox(), QStringLiteral("http://ro.quorvex.example/"));
        Click(p->EnterButton());
        QCOMPARE(Shown(boxes),
                 QStringList{Error(QStringLiteral("Unable to write to ") + IniPath())});
        QCOMPARE(p->NameBox()->text(), QStringLiteral("只读"));
        QVERIFY(p->ValueBox()->text() == QStringLiteral("http://ro.quorvex.example/"));
        // Not refreshed: the pick is still there.
        QCOMPARE(p->List()->selectedItems().size(), 1);
        QCOMPARE(Items(p->List()), KeysOf(BaseIni, firstEntry));
        COMPARE_INI(BaseIni);
    }

    // A chat.ini saved as UTF-8 or UTF-16 is named when the dialog opens, and every change is
    // refused with the same words, in the plain box; the file keeps every byte.
    void anotherEncodingIsSaidAndNeverWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = BaseIni.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // "mark" decides whether the text starts with a byte order mark. The call of a
        // QStringEncoder gives a temporary object that refers to the encoder, so it is turned into
        // a QByteArray before the local encoder ends.
        const auto encoded = [&](QStringConverter::Encoding encoding, bool mark) {
            QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom
                                                  : QStringConverter::Flag::Default);
            return QByteArray(encoder(text));
        };
        // Two of the three rows have no mark at the start, so the encoding has to be recognised
        // from the contents.
        QTest::newRow("UTF-8") << encoded(QStringConverter::Utf8, false);
        QTest::newRow("UTF-16 LE with a mark") << encoded(QStringConverter::Utf16LE, true);
        QTest::newRow("UTF-16 BE without a mark") << encoded(QStringConverter::Utf16BE, false);
    }
    void anotherEncodingIsSaidAndNeverWritten()
    {
        QFETCH(QByteArray, bytes);
        // Written as raw bytes, since the encoding of the file is the very thing under test.
        QVERIFY(WriteFileBytes(IniPath(), bytes));
        const QString warning = IniEncoding::Warning(IniPath());
        QVERIFY(warning.startsWith(QStringLiteral("配置文件“%1”是用 UTF-").arg(IniPath())));
        TBoxRecorder boxes;
        QVERIFY(Open());
        QCOMPARE(Shown(boxes), QStringList{Plain(warning)});
        // Cleared after each step, so that the next comparison sees just the boxes of the next
        // action.
        boxes.Boxes.clear();

        auto* tray = FForm->TrayIcon();
        Tick(tray);
        QCOMPARE(Shown(boxes), QStringList{Plain(warning)});
        boxes.Boxes.clear();

        for (int node = 1; node <= 3; ++node) {
            const TListPage* p = Page(node);
            // What the lists show depends on how the foreign bytes read as code page 936, so a
            // list may be empty or garbled. The names are kept here as they are, to see that a
            // refused deletion changes none of them.
            const QStringList items = Items(p->List());
            Type(p->NameBox(), QStringLiteral("新名"));
            Type(p->ValueBox(), QStringLiteral("http://new.quorvex.example/"));
            Click(p->EnterButton());
            QCOMPARE(Shown(boxes), QStringList{Plain(warning)});
            boxes.Boxes.clear();
            QCOMPARE(p->NameBox()->text(), QStringLiteral("新名"));
            // What the file's own names read as, garbled, cannot be deleted either.
            if (!items.isEmpty()) {
                Pick(p->List(), 0);
                Click(p->DeleteButton());
                QCOMPARE(Shown(boxes), QStringList{Plain(warning)});
                boxes.Boxes.clear();
                QCOMPARE(Items(p->List()), items);
            }
        }
        // Compared as bytes at the very end, after the tick and the attempts on three pages.
        // COMPARE_INI cannot be used, as it asks for code page 936.
        QVERIFY(FileBytes(IniPath()) == bytes);
    }

    void trayBoxOpensTickedOnlyForOne_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("1") << Replaced(BaseIni, 1, QStringLiteral("tray=1")) << true;
        QTest::newRow("0") << BaseIni << false;
        QTest::newRow("yes") << Replaced(BaseIni, 1, QStringLiteral("tray=yes")) << false;
        // "11" starts with the right digit, so the row shows that the whole value is compared and
        // not its first character.
        QTest::newRow("11") << Replaced(BaseIni, 1, QStringLiteral("tray=11")) << false;
        QTest::newRow("empty") << Replaced(BaseIni, 1, QStringLiteral("tray=")) << false;
        QTest::newRow("missing") << Removed(BaseIni, 1) << false;
    }

    void trayBoxOpensTickedOnlyForOne()
    {
        QFETCH(QStringList, ini);
        QFETCH(bool, ticked);
        QVERIFY(FDir->WriteIni(ini));
        TBoxRecorder boxes;
        QVERIFY(Open());
        QCOMPARE(FForm->TrayIcon()->isChecked(), ticked);
        // Opening reads only.
        COMPARE_INI(ini);
        QCOMPARE(Shown(boxes), QStringList());
    }

    void trayBoxWritesAtOnce()
    {
        // Starts without a "tray" line, so the first click has to create the key in [system] and
        // the second has to change it.
        QVERIFY(FDir->WriteIni(Removed(BaseIni, 1)));
        TBoxRecorder boxes;
        QVERIFY(Open());
        auto* tray = FForm->TrayIcon();
        Tick(tray);
        QVERIFY(tray->isChecked());
        COMPARE_INI(Inserted(Removed(BaseIni, 1), 1, QStringLiteral("tray=1")));
        Tick(tray);
        QVERIFY(!tray->isChecked());
        // Taking the tick away writes "tray=0" in the same place; the key is not removed.
        COMPARE_INI(Inserted(Removed(BaseIni, 1), 1, QStringLiteral("tray=0")));
        QCOMPARE(Shown(boxes), QStringList());
    }

    // The reopen box stands beside the tray option: ticked only for "1", written at once
    // after "tray", and a file without it is not touched by opening.
    void reopenBoxOpensTickedOnlyForOne_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<bool>("ticked");
        // Index 2 is right behind "tray=0" and still inside [system], where the dialog writes this
        // key itself.
        QTest::newRow("1") << Inserted(BaseIni, 2, QStringLiteral("reopen=1")) << true;
        QTest::newRow("0") << Inserted(BaseIni, 2, QStringLiteral("reopen=0")) << false;
        QTest::newRow("yes") << Inserted(BaseIni, 2, QStringLiteral("reopen=yes")) << false;
        QTest::newRow("empty") << Inserted(BaseIni, 2, QStringLiteral("reopen=")) << false;
        QTest::newRow("missing") << BaseIni << false;
    }
    void reopenBoxOpensTickedOnlyForOne()
    {
        QFETCH(QStringList, ini);
        QFETCH(bool, ticked);
        QVERIFY(FDir->WriteIni(ini));
        TBoxRecorder boxes;
        QVERIFY(Open());
        QCOMPARE(FForm->ReopenRooms()->isChecked(), ticked);
        COMPARE_INI(ini);
        QCOMPARE(Shown(boxes), QStringList());
    }

    void reopenBoxWritesAtOnce()
    {
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        QVERIFY(Open());
        auto* reopen = FForm->ReopenRooms();
        Tick(reopen);
        QVERIFY(reopen->isChecked());
        COMPARE_INI(Inserted(BaseIni, 2, QStringLiteral("reopen=1")));
        Tick(reopen);
        QVERIFY(!reopen->isChecked());
        // One "reopen" line after two clicks: the second write replaces the value and does not add
        // another line.
        COMPARE_INI(Inserted(BaseIni, 2, QStringLiteral("reopen=0")));
        QCOMPARE(Shown(boxes), QStringList());
    }

    void trayBoxOnReadOnlyFileKeepsItsNewState()
    {
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        QVERIFY(Open());
        // The dialog is already open, so the tick is the first attempt to write to the protected
        // file.
        QVERIFY(QFile::setPermissions(IniPath(), QFile::ReadOwner));
        auto* tray = FForm->TrayIcon();
        Tick(tray);
        QCOMPARE(Shown(boxes),
                 QStringList{Error(QStringLiteral("Unable to write to ") + IniPath())});
        // The box is not set back after the error. From here on it shows a tick while the file
        // still says "tray=0".
        QVERIFY(tray->isChecked());
        COMPARE_INI(BaseIni);
    }

    void doubleClickBoxStaysTickedAndWritesNothing()
    {
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        QVERIFY(Open());
        auto* box = FForm->DBCclose();
        QVERIFY(box->isChecked());
        // Being disabled is what keeps the box ticked: the click that follows reaches a control
        // that does not react, so nothing is toggled or written.
        QVERIFY(!box->isEnabled());
        Tick(box);
        QVERIFY(box->isChecked());
        COMPARE_INI(BaseIni);
        QCOMPARE(Shown(boxes), QStringList());
    }

    void passwordIsStoredProtectedAndShownMasked()
    {
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        QVERIFY(Open());
        const TListPage* p = Page(1);
        QCOMPARE(p->ValueBox()->echoMode(), QLineEdit::Password);

        // A plain password from an old file comes back masked and goes back protected.
        Pick(p->List(), 1);
        Click(p->EditButton());
        QVERIFY(p->ValueBox()->text() == QStringLiteral("pa55word"));
        Click(p->EnterButton());
        COMPARE_INI(Replaced(BaseIni, 4, QStringLiteral("Alice=*")));
        QVERIFY(!FileBytes(IniPath()).contains("pa55word"));
        QVERIFY(TConf(IniPath()).ReadUser("Alice") == "pa55word");

        // Chosen to be awkward: two-byte characters, a blank and "=", the sign that separates
        // names from values in the file. All of it must come back unchanged.
        const QString secret = QStringLiteral("秘密 pass=1");
        Type(p->NameBox(), QStringLiteral("小红"));
        Type(p->ValueBox(), secret);
        QVERIFY(p->ValueBox()->displayText() != secret);
        Click(p->EnterButton());
        COMPARE_INI(
            Inserted(Replaced(BaseIni, 4, QStringLiteral("Alice=*")), 5, QStringLiteral("小红=*")));
        // Searched for in its code page 936 form, which is how the plain text would look in the
        // file; a search for the UTF-8 bytes would prove nothing.
        QVERIFY(!FileBytes(IniPath()).contains(Cp936::Encode(secret)));
        QVERIFY(TConf(IniPath()).ReadUser(Cp936::Encode(QStringLiteral("小红"))) ==
                Cp936::Encode(secret));

        // Row 2 is the new user, after 小明 and Alice. Its password goes from the protected form
        // back into the box, where text() has it in full and displayText() has just the mask.
        Pick(p->List(), 2);
        Click(p->EditButton());
        QVERIFY(p->ValueBox()->text() == secret);
        QVERIFY(p->ValueBox()->displayText() != secret);
        QCOMPARE(Shown(boxes), QStringList());
    }

    void withoutStoreEveryButtonIsHarmless()
    {
        // A folder where chat.ini should be: the store cannot be made.
        QVERIFY(QDir(FDir->Path()).mkdir(QStringLiteral("chat.ini")));
        TBoxRecorder boxes;
        QVERIFY(Open());
        QCOMPARE(boxes.Boxes.size(), 1);
        // After the file name comes a reason that differs between systems, so just the beginning
        // is checked. The whole text is kept, because later attempts must report exactly the same
        // error.
        const QString why = boxes.Boxes.first().Text;
        QVERIFY2(boxes.Boxes.first().Kind == Dialogs::TBoxKind::Error &&
                     why.startsWith(QStringLiteral("Cannot create file \"") + IniPath() +
                                    QStringLiteral("\". ")),
                 qPrintable(why));
        boxes.Boxes.clear();

        auto* tray = FForm->TrayIcon();
        QVERIFY(!tray->isChecked());
        Tick(tray);
        QCOMPARE(Shown(boxes), QStringList{Error(why)});
        boxes.Boxes.clear();

        const QString picks[] = {QStringLiteral("请选择用户名    "),
                                 QStringLiteral("请选择聊天室    "),
                                 QStringLiteral("请选择收藏项    ")};
        // picks[i] belongs to node i + 1, as node 0 is the options page.
        for (int i = 0; i < 3; ++i) {
            const TListPage* p = Page(i + 1);
            QCOMPARE(p->List()->count(), 0);
            Click(p->AddButton());
            Click(p->EditButton());
            Click(p->DeleteButton());
            Type(p->NameBox(), QStringLiteral("名"));
            // A password, or an address that passes its own check, so that the store is asked.
            Type(p->ValueBox(),
                 i == 0 ? QStringLiteral("值") : QStringLiteral("http://v.example/"));
            Click(p->EnterButton());
            // Three boxes from four clicks: Add stays silent, Edit and Delete each ask for a pick
            // because the list is empty, and Enter passes the checks of the input and then reports
            // that there is no store.
            QCOMPARE(Shown(boxes), (QStringList{Plain(picks[i]), Plain(picks[i]), Error(why)}));
            boxes.Boxes.clear();
            QCOMPARE(p->NameBox()->text(), QStringLiteral("名"));
            // Add also empties boxes that were kept after a failed save, and needs no store for
            // it.
            Click(p->AddButton());
            QVERIFY(p->NameBox()->text().isEmpty() && p->ValueBox()->text().isEmpty());
        }
        QVERIFY(QFileInfo(IniPath()).isDir());
    }

    void modalRunEndsAtTheCloseBoxWritingNothing()
    {
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        // A local dialog and not Open(), since exec() shows the window itself and does not return
        // until it is closed.
        TSettingsDialog form(nullptr);
        bool modal = false;
        QString caption;
        // A timer of zero fires as soon as exec() runs its event loop, so the function works
        // inside the modal run. It stores what it sees and leaves the checks for later, because
        // QVERIFY in it would leave the lambda and not the test, and close() would not be reached.
        QTimer::singleShot(0, &form, [&] {
            modal = QApplication::activeModalWidget() == &form && form.isVisible();
            caption = form.windowTitle();
            form.close();
        });
        QCOMPARE(form.exec(), int(QDialog::Rejected));
        QVERIFY(modal);
        QCOMPARE(caption, QStringLiteral("基本设置"));
        COMPARE_INI(BaseIni);
        QCOMPARE(Shown(boxes), QStringList());
    }

    // A name the file cannot hold is refused in the plain box with what is wrong with the
    // name, not with the file's error; nothing is written and the boxes keep what was typed.
    void nameTheFileCannotHoldIsExplained_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString equals = QStringLiteral("名称中不能有“=”    ");
        const QString brackets = QStringLiteral("名称不能写成“[…]”的样子    ");
        QTest::newRow("user with =") << 1 << QStringLiteral("a=b") << equals;
        QTest::newRow("room with =") << 2 << QStringLiteral("房=间") << equals;
        QTest::newRow("site with =") << 3 << QStringLiteral("网站=") << equals;
        QTest::newRow("user in brackets") << 1 << QStringLiteral("[room]") << brackets;
        QTest::newRow("room in brackets") << 2 << QStringLiteral("[聊天室]") << brackets;
        // Blanks around the brackets do not help: the name is judged without them.
        QTest::newRow("site in brackets") << 3 << QStringLiteral(" [x] ") << brackets;
    }
    void nameTheFileCannotHoldIsExplained()
    {
        QFETCH(int, node);
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Valid as a password and as an address, so on all three pages the name is the one thing
        // that can be refused.
        const QString value = QStringLiteral("http://x.quorvex.example/");
        QVERIFY(FDir->WriteIni(BaseIni));
        TBoxRecorder boxes;
        QVERIFY(Open());
        TListPage* page = Page(node);
        QLineEdit* nameBox = page->NameBox();
        QLineEdit* valueBox = page->ValueBox();
        Type(nameBox, name);
        Type(valueBox, value);
        Click(page->EnterButton());
        QCOMPARE(Shown(boxes), QStringList{Plain(message)});
        QCOMPARE(nameBox->text(), name);
        QVERIFY(valueBox->text() == value);
        COMPARE_INI(BaseIni);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the code that moc makes for it has to be
// included below, after the full declaration; without it the link fails.
QUORVEX_GUI_TEST_MAIN(TSettingTest)
#include "tst_setting.moc"
