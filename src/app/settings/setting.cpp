/*
 * Builds the settings dialog at fixed pixel positions and runs its three name-and-value lists
 * through shared steps. The constructor makes and wires the controls, then opens the store and
 * fills the lists from it. The click handlers pass their page's boxes to AddEntry, EditEntry,
 * DeleteEntry or EnterEntry, the last three with a lambda that works on FConf. FConf stays null
 * when the store cannot be opened, so StoreReady comes before the lambda runs. After an entry is
 * written or deleted, RefreshList reads everything again, so the widgets follow the store.
 */
#include "app/settings/setting.h"

#include "app/settings/entrytext.h"
#include "core/conf.h"
#include "core/cp936.h"
#include "core/errors.h"
#include "core/iniencoding.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/rowheight.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>

#include <exception>

namespace {

// The parent owns the new widget and frees it, so the form's pointers are never deleted by hand.
// The position is relative to that parent: a box at 60, 15 in Panel2 lies 60 pixels from the
// panel's own left edge.
template <class T>
T* Make(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left,
                        int top, int width, int height)
{
    auto* b = Make<QPushButton>(parent, name, left, top, width, height);
    b->setText(caption);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter typed in a line
    // edit would then click one of them. Here that could be a delete button.
    b->setAutoDefault(false);
    return b;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                  int width, int height)
{
    auto* l = Make<QLabel>(parent, name, left, top, width, height);
    // Without a fixed format the label would guess, and a caption that looks like markup would be
    // drawn as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setText(caption);
    return l;
}

// A panel with a lowered outer and a raised inner bevel: Qt's sunken box draws exactly that.
QFrame* MakePanel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* p = Make<QFrame>(parent, name, left, top, width, height);
    p->setFrameStyle(QFrame::Box | QFrame::Sunken);
    p->setLineWidth(1);
    p->setMidLineWidth(0);
    return p;
}

// The three lists share one place and size on their pages, which leaves the column from 147
// rightwards to the buttons. Single selection is what lets Picked take the first selected item as
// the whole answer.
QListWidget* MakeList(QWidget* parent, const char* name)
{
    auto* l = Make<QListWidget>(parent, name, 0, 0, 137, 241);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setUniformItemSizes(true);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // freed along with the list.
    l->setItemDelegate(new TRowHeightDelegate(12, l));
    return l;
}

// Appends to what the list already holds; RefreshList clears the list first, or the entries would
// show twice. An item made with the list as its parent adds itself at the end, so the order of the
// keys is kept.
void FillList(QListWidget* list, const QByteArrayList& keys)
{
    for (const QByteArray& key : keys) {
        // The key's own bytes go with the item, so that a name that does not survive the
        // trip through the widget's text is still deleted or read by its exact name.
        auto* item = new QListWidgetItem(Cp936::Decode(key), list);
        item->setData(Qt::UserRole, key);
    }
}

// The entry the user picked; a current row that the focus alone made is no pick.
QListWidgetItem* Picked(QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// Gives back the bytes that FillList put on the item, not its visible text. The item must not be
// null: callers test the result of Picked first.
QByteArray KeyOf(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toByteArray();
}

const QString PickUserMessage = QStringLiteral("请选择用户名    ");
const QString PickRoomMessage = QStringLiteral("请选择聊天室    ");
const QString PickFavMessage = QStringLiteral("请选择收藏项    ");
const QString EnterUserMessage = QStringLiteral("请输入用户名    ");
const QString EnterRoomMessage = QStringLiteral("请输入聊天室名称和地址    ");
const QString EnterFavMessage = QStringLiteral("请输入名称和地址    ");
const QString UserNameField = QStringLiteral("用户名");
const QString PasswordField = QStringLiteral("密码");
const QString RoomNameField = QStringLiteral("聊天室名称");
const QString FavNameField = QStringLiteral("网站名称");
const QString RoomUrlField = QStringLiteral("聊天室地址");
const QString FavUrlField = QStringLiteral("网站地址");

} // namespace

// The controls have to exist before FormCreate, which ends by filling the lists and ticking the
// boxes. Nothing in CreateControls may use FConf, as it is still null then.
TForm2::TForm2(QWidget* owner)
    : QDialog(owner)
{
    CreateControls();
    FormCreate();
}

// Defined here and not in the header, because the header only declares TConf and unique_ptr needs
// the complete type to delete it.
TForm2::~TForm2() = default;

// Makes the widgets, then names them, then sets the tab order and the connections, and last picks
// the first node. The later steps use pointers and captions set by the earlier ones, so a new
// control has to be made before the accessible names are listed.
void TForm2::CreateControls()
{
    setObjectName(QStringLiteral("Form2"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("基本设置"));
    QFont font(QStringLiteral("宋体"));
    // A size in pixels, not points, keeps the text in step with the fixed pixel geometry below
    // when the screen's resolution setting differs.
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(519, 254);
    // Half the dialog's size is taken off the screen's centre: 519 / 2 gives 259 and 254 / 2 gives
    // 127 in whole pixels. With no primary screen the position is left to the window system.
    if (QScreen* desktop = QGuiApplication::primaryScreen())
        move(desktop->geometry().center() - QPoint(width() / 2, height() / 2));

    // The pages start where the tree's panel ends, and 113 + 406 makes up the full width of 519.
    PageControl = Make<QStackedWidget>(this, "PageControl", 113, 0, 406, 254);

    // Page 0: system options.
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    GroupBox1 = Make<QGroupBox>(TabSheet2, "GroupBox1", 0, 0, 406, 254);
    GroupBox1->setTitle(QStringLiteral(" 基本设置 "));
    TrayIcon = Make<QCheckBox>(GroupBox1, "TrayIcon", 24, 24, 217, 17);
    TrayIcon->setText(QStringLiteral("最小化到右下角"));
    DBCclose = Make<QCheckBox>(GroupBox1, "DBCclose", 24, 47, 217, 17);
    DBCclose->setText(QStringLiteral("双击标签时关闭标签页面"));
    // Ticked and greyed out because this option is always on. It therefore has no click handler,
    // and RefreshList leaves it as it is.
    DBCclose->setChecked(true);
    DBCclose->setEnabled(false);
    // Below the two older boxes, which keep their places; wide enough for a larger font.
    ReopenRooms = Make<QCheckBox>(GroupBox1, "ReopenRooms", 24, 70, 360, 17);
    ReopenRooms->setText(QStringLiteral("启动时重新进入上次打开的聊天室"));

    // Page 1: users.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    NameList = MakeList(TabSheet1, "NameList");
    UserAddBtn = MakeButton(TabSheet1, "UserAddBtn", QStringLiteral("增加"), 147, 0, 52, 25);
    UserEditBtn = MakeButton(TabSheet1, "UserEditBtn", QStringLiteral("编辑"), 147, 29, 52, 25);
    UserDelBtn = MakeButton(TabSheet1, "UserDelBtn", QStringLiteral("删除"), 147, 58, 52, 25);
    Panel2 = MakePanel(TabSheet1, "Panel2", 208, 0, 188, 241);
    Label1 = MakeLabel(Panel2, "Label1", QStringLiteral("用户名："), 12, 18, 48, 12);
    Label2 = MakeLabel(Panel2, "Label2", QStringLiteral("密  码："), 12, 46, 48, 12);
    UserName = Make<QLineEdit>(Panel2, "UserName", 60, 15, 112, 20);
    UserPass = Make<QLineEdit>(Panel2, "UserPass", 60, 42, 112, 20);
    UserPass->setEchoMode(QLineEdit::Password);
    UserEnter = MakeButton(Panel2, "UserEnter", QStringLiteral("确定"), 59, 72, 49, 25);

    // Page 2: rooms.
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    RoomList = MakeList(TabSheet3, "RoomList");
    RoomAdd = MakeButton(TabSheet3, "RoomAdd", QStringLiteral("增加"), 147, 0, 52, 25);
    RoomEdit = MakeButton(TabSheet3, "RoomEdit", QStringLiteral("编辑"), 205, 0, 52, 25);
    RoomDel = MakeButton(TabSheet3, "RoomDel", QStringLiteral("删除"), 263, 0, 52, 25);
    Panel3 = MakePanel(TabSheet3, "Panel3", 147, 31, 248, 210);
    Label3 = MakeLabel(Panel3, "Label3", QStringLiteral("聊室名："), 9, 18, 48, 12);
    Label4 = MakeLabel(Panel3, "Label4", QStringLiteral("网  址："), 9, 46, 48, 12);
    RoomName = Make<QLineEdit>(Panel3, "RoomName", 57, 15, 181, 20);
    RoomUrl = Make<QLineEdit>(Panel3, "RoomUrl", 57, 42, 181, 20);
    RoomEnter = MakeButton(Panel3, "RoomEnter", QStringLiteral("确定"), 59, 72, 49, 25);
    // The run of blanks pushes the second point onto a line of its own.
    Label5 =
        MakeLabel(Panel3, "Label5",
                  QStringLiteral("注意： 1.网址是指用浏览器成功登录聊天室后地址栏中所显示"
                                 "地址,如：http://chat.quorvex.example:4243/") +
                      QString(45, u' ') +
                      QStringLiteral("2.因为碧聊的网址不是固定的,所以此处不适合添加碧聊的网址"),
                  16, 114, 217, 103);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Page 3: favourite chat sites.
    TabSheet4 = new QWidget;
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    favList = MakeList(TabSheet4, "favList");
    favAdd = MakeButton(TabSheet4, "favAdd", QStringLiteral("增加"), 147, 0, 52, 25);
    favEdit = MakeButton(TabSheet4, "favEdit", QStringLiteral("编辑"), 205, 0, 52, 25);
    favDel = MakeButton(TabSheet4, "favDel", QStringLiteral("删除"), 263, 0, 52, 25);
    Panel4 = MakePanel(TabSheet4, "Panel4", 147, 31, 248, 210);
    Label6 = MakeLabel(Panel4, "Label6", QStringLiteral("名称："), 9, 18, 36, 12);
    Label7 = MakeLabel(Panel4, "Label7", QStringLiteral("网址："), 9, 46, 36, 12);
    FavName = Make<QLineEdit>(Panel4, "FavName", 47, 15, 187, 20);
    FavUrl = Make<QLineEdit>(Panel4, "FavUrl", 47, 42, 187, 20);
    FavEnter = MakeButton(Panel4, "FavEnter", QStringLiteral("确定"), 46, 68, 49, 25);
    Label8 =
        MakeLabel(Panel4, "Label8", QStringLiteral("可以将常用的聊天网站收藏起来，方便浏览登录。"),
                  16, 114, 217, 103);
    Label8->setWordWrap(true);
    Label8->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The order of these calls gives the pages their index: TabSheet2 is 0, TabSheet1 is 1,
    // TabSheet3 is 2 and TabSheet4 is 3. The tree's nodes below must keep the same order. The
    // pages were made without a parent; the stack takes ownership of them here.
    PageControl->addWidget(TabSheet2);
    PageControl->addWidget(TabSheet1);
    PageControl->addWidget(TabSheet3);
    PageControl->addWidget(TabSheet4);

    // The navigation tree on the left; node n shows page n.
    Panel1 = Make<QFrame>(this, "Panel1", 0, 0, 113, 254);
    Panel1->setFrameStyle(QFrame::NoFrame);
    // Leaves a margin of 6 pixels on each side of the panel, hence 12 off both measures: the tree
    // is 101 wide and 242 high.
    TreeView1 = Make<QTreeWidget>(Panel1, "TreeView1", 6, 6, 113 - 12, 254 - 12);
    TreeView1->setColumnCount(1);
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The nodes have no children, so the branch marks and the expanding are switched off and the
    // tree works as a plain list.
    TreeView1->setRootIsDecorated(false);
    TreeView1->setItemsExpandable(false);
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setAllColumnsShowFocus(true);
    TreeView1->setIndentation(19);
    TreeView1->setUniformRowHeights(true);
    // The four node texts always fit; the hidden header would otherwise ask for a bar.
    TreeView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TreeView1->setItemDelegate(new TRowHeightDelegate(18, TreeView1));
    for (const QString& text : {QStringLiteral("基本设置"), QStringLiteral("用户名管理"),
                                QStringLiteral("聊天室管理"), QStringLiteral("聊天网站收藏")})
        new QTreeWidgetItem(TreeView1, QStringList{text});

    // Names for screen readers: the buttons' labels alone do not say what they act on.
    struct TName {
        // Points to a control made above; the table only lives until the end of CreateControls and
        // owns nothing.
        QWidget* Control;
        QString Name;
        QString Description;
    };
    // The check boxes reuse their visible captions, so this list can only be built after their
    // setText calls.
    const QList<TName> names = {
        {TreeView1, QStringLiteral("设置项目"), QStringLiteral("选择要显示的设置页")},
        {PageControl, QStringLiteral("设置页"), QString()},
        {TrayIcon, TrayIcon->text(), QStringLiteral("最小化时窗口只留通知区域的图标")},
        {DBCclose, DBCclose->text(), QStringLiteral("总是开启，不能更改")},
        {ReopenRooms, ReopenRooms->text(), QString()},
        {NameList, QStringLiteral("用户名列表"), QStringLiteral("已保存的用户名")},
        {UserAddBtn, QStringLiteral("增加用户名"), QString()},
        {UserEditBtn, QStringLiteral("编辑用户名"), QStringLiteral("编辑列表中选中的用户名")},
        {UserDelBtn, QStringLiteral("删除用户名"), QStringLiteral("删除列表中选中的用户名")},
        {UserName, UserNameField, QString()},
        {UserPass, PasswordField, QStringLiteral("可以不填，登录时再输入")},
        {UserEnter, QStringLiteral("保存用户名"), QStringLiteral("保存上面的用户名和密码")},
        {RoomList, QStringLiteral("聊天室列表"), QStringLiteral("已保存的聊天室")},
        {RoomAdd, QStringLiteral("增加聊天室"), QString()},
        {RoomEdit, QStringLiteral("编辑聊天室"), QStringLiteral("编辑列表中选中的聊天室")},
        {RoomDel, QStringLiteral("删除聊天室"), QStringLiteral("删除列表中选中的聊天室")},
        {RoomName, RoomNameField, QString()},
        {RoomUrl, RoomUrlField, QStringLiteral("用浏览器登录聊天室后地址栏中显示的地址")},
        {RoomEnter, QStringLiteral("保存聊天室"), QStringLiteral("保存上面的聊天室名称和地址")},
        {favList, QStringLiteral("收藏的网站列表"), QStringLiteral("已收藏的聊天网站")},
        {favAdd, QStringLiteral("增加网站"), QString()},
        {favEdit, QStringLiteral("编辑网站"), QStringLiteral("编辑列表中选中的网站")},
        {favDel, QStringLiteral("删除网站"), QStringLiteral("删除列表中选中的网站")},
        {FavName, FavNameField, QString()},
        {FavUrl, FavUrlField, QString()},
        {FavEnter, QStringLiteral("保存网站"), QStringLiteral("保存上面的网站名称和地址")},
    };
    for (const TName& name : names) {
        name.Control->setAccessibleName(name.Name);
        // An empty description means there is nothing to add to the name, and the control's
        // description is left unset.
        if (!name.Description.isEmpty())
            name.Control->setAccessibleDescription(name.Description);
    }
    // A reader names a field by the label tied to it.
    Label1->setBuddy(UserName);
    Label2->setBuddy(UserPass);
    Label3->setBuddy(RoomName);
    Label4->setBuddy(RoomUrl);
    Label6->setBuddy(FavName);
    Label7->setBuddy(FavUrl);

    // Keyboard order: the pages first, then the tree. Hidden pages drop out by themselves.
    const QList<QWidget*> order = {TrayIcon, DBCclose,  ReopenRooms, NameList,   UserName,
                                   UserPass, UserEnter, UserEditBtn, UserDelBtn, UserAddBtn,
                                   RoomList, RoomDel,   RoomEdit,    RoomAdd,    RoomName,
                                   RoomUrl,  RoomEnter, FavName,     FavUrl,     FavEnter,
                                   favList,  favAdd,    favEdit,     favDel,     TreeView1};
    // Each call puts the second widget right after the first, so the chain grows link by link and
    // the calls must run in list order. Qt links only widgets of one window, which is why this
    // comes after the pages have joined the stack.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));

    // The signal also carries the previous node; the lambda takes just the new one, which may be
    // null.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { TreeView1Change(node); });
    connect(UserAddBtn, &QPushButton::clicked, this, &TForm2::UserAddBtnClick);
    connect(UserEnter, &QPushButton::clicked, this, &TForm2::UserEnterClick);
    connect(UserEditBtn, &QPushButton::clicked, this, &TForm2::UserEditBtnClick);
    connect(UserDelBtn, &QPushButton::clicked, this, &TForm2::UserDelBtnClick);
    connect(RoomAdd, &QPushButton::clicked, this, &TForm2::RoomAddClick);
    connect(RoomEdit, &QPushButton::clicked, this, &TForm2::RoomEditClick);
    connect(RoomDel, &QPushButton::clicked, this, &TForm2::RoomDelClick);
    connect(RoomEnter, &QPushButton::clicked, this, &TForm2::RoomEnterClick);
    // clicked, not toggled: the refresh ticks the box without writing anything back.
    connect(TrayIcon, &QCheckBox::clicked, this, &TForm2::TrayIconClick);
    connect(ReopenRooms, &QCheckBox::clicked, this, &TForm2::ReopenRoomsClick);
    connect(favAdd, &QPushButton::clicked, this, &TForm2::favAddClick);
    connect(favEdit, &QPushButton::clicked, this, &TForm2::favEditClick);
    connect(favDel, &QPushButton::clicked, this, &TForm2::favDelClick);
    connect(FavEnter, &QPushButton::clicked, this, &TForm2::FavEnterClick);

    // Comes after the connect calls on purpose: the change of node runs TreeView1Change, which
    // shows page 0 and sets the window title.
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    TrayIcon->setFocus();
}

// Opens the dialog's store and shows what is in it. A failure does not stop the dialog from
// opening: the reason is kept in FStoreError, and RefreshList then leaves the lists empty.
void TForm2::FormCreate()
{
    FIniPath = Paths::IniPath();
    try {
        // When the constructor throws, nothing is assigned and FConf stays null. That null is the
        // only sign of failure that the rest of the form tests.
        FConf = std::make_unique<TConf>(FIniPath);
    } catch (const EQuorvexError& e) {
        FStoreError = e.Message();
    } catch (const std::exception& e) {
        // The text of a standard exception is taken to be in the system's local encoding, unlike
        // the QString that Message gives.
        FStoreError = QString::fromLocal8Bit(e.what());
    }
    if (!FConf)
        Dialogs::ShowError(FStoreError);
    else if (const QString warning = IniEncoding::Warning(FIniPath); !warning.isEmpty())
        // Every change would be refused with this message: say it before one is made.
        Dialogs::ShowMessage(warning);
    RefreshList();
}

// Callers must stop when this gives false, since their lambdas use FConf without a test. It is
// asked after the checks of the pick and the input, so the user hears about a missing pick before
// a missing store.
bool TForm2::StoreReady()
{
    // Without a store nothing can be written: say why, as a refused write would.
    if (!FConf)
        Dialogs::ShowError(FStoreError);
    return FConf != nullptr;
}

// Reads all three lists and both options again, whichever entry changed. The items are destroyed
// and made anew, so the selection is lost and an item pointer held from before must not be used
// afterwards.
void TForm2::RefreshList()
{
    NameList->clear();
    RoomList->clear();
    favList->clear();
    // With no store the boxes are unticked too, so no state is shown that was never read.
    if (!FConf) {
        TrayIcon->setChecked(false);
        ReopenRooms->setChecked(false);
        return;
    }
    FillList(NameList, FConf->GetUsers());
    FillList(RoomList, FConf->GetRooms());
    FillList(favList, FConf->GetKeys(TConf::WebsiteSection));
    // Only the exact text "1" ticks a box; "0", an empty value or anything else leaves it clear.
    // The click handlers write just "1" or "0".
    TrayIcon->setChecked(FConf->ReadValue(TConf::SystemSection, TConf::TrayKey) == "1");
    ReopenRooms->setChecked(FConf->ReadValue(TConf::SystemSection, TConf::ReopenKey) == "1");
}

// A node's place among the top-level nodes is also the page's index: the second node, 用户名管理, has
// index 1 and shows TabSheet1. The title takes the node's text. A null node means that nothing is
// current, and the page then stays.
void TForm2::TreeView1Change(QTreeWidgetItem* node)
{
    if (!node)
        return;
    PageControl->setCurrentIndex(TreeView1->indexOfTopLevelItem(node));
    setWindowTitle(node->text(0));
}

// The three list pages follow one pattern; the handlers name what differs.

void TForm2::AddEntry(QLineEdit* nameBox, QLineEdit* valueBox)
{
    nameBox->clear();
    valueBox->clear();
    nameBox->setFocus();
}

// Copies the picked entry into the boxes and changes nothing in the store. The form does not
// remember which entry was loaded; EnterEntry later writes under the name that is in the box at
// that time.
void TForm2::EditEntry(QListWidget* list, QLineEdit* nameBox, QLineEdit* valueBox,
                       const QString& pickMessage, const TReadEntry& read)
{
    QListWidgetItem* item = Picked(list);
    if (!item) {
        Dialogs::ShowMessage(pickMessage);
        return;
    }
    if (!StoreReady())
        return;
    QByteArray value;
    // The value is read into a local first, so a failed read leaves both boxes as they were
    // instead of half filled.
    if (!Dialogs::Guarded([&] { value = read(KeyOf(item)); }))
        return;
    nameBox->setText(item->text());
    valueBox->setText(Cp936::Decode(value));
    nameBox->setFocus();
}

void TForm2::DeleteEntry(QListWidget* list, const QString& pickMessage, const TDeleteEntry& remove)
{
    QListWidgetItem* item = Picked(list);
    if (!item) {
        Dialogs::ShowMessage(pickMessage);
        return;
    }
    if (!StoreReady())
        return;
    // A copy of the key, because the item goes away when RefreshList clears the list. The list is
    // refreshed only after a delete that worked; otherwise it keeps its items and the selection,
    // and the user can try again.
    const QByteArray name = KeyOf(item);
    if (Dialogs::Guarded([&] { remove(name); }))
        RefreshList();
}

// Runs the checks in order and stops at the first that fails, so at most one message appears and
// nothing is written. A room with a name but no address, for instance, stops at the first test
// with enterMessage, while a user without a password passes it, as valueRequired is false there.
void TForm2::EnterEntry(QLineEdit* nameBox, QLineEdit* valueBox, bool valueRequired,
                        const QString& enterMessage, const QString& nameField,
                        const QString& valueField, const QString& addressField,
                        const TWriteEntry& write)
{
    // Blanks are text: only a box with nothing in it counts as empty.
    if (nameBox->text().isEmpty() || (valueRequired && valueBox->text().isEmpty())) {
        Dialogs::ShowMessage(enterMessage);
        return;
    }
    if (!EntryText::Check(nameBox->text(), nameField))
        return;
    if (!valueField.isEmpty() && !EntryText::Check(valueBox->text(), valueField))
        return;
    // An address is given through addressField with an empty valueField. CheckAddress covers the
    // code page as well, so checking the value twice would be needless.
    if (!addressField.isEmpty() && !EntryText::CheckAddress(valueBox->text(), addressField))
        return;
    if (!StoreReady())
        return;
    // Encoding comes after the checks, which have made sure that the code page holds the name and
    // the value. Names are compared and stored as these bytes, the same form that FillList keeps
    // on the items.
    const QByteArray name = Cp936::Encode(nameBox->text());
    const QByteArray value = Cp936::Encode(valueBox->text());
    // A write that fails leaves the typed text in the boxes, so the user can try again without
    // entering it anew.
    if (!Dialogs::Guarded([&] { write(name, value); }))
        return;
    nameBox->clear();
    valueBox->clear();
    nameBox->setFocus();
    RefreshList();
}

void TForm2::UserAddBtnClick()
{
    AddEntry(UserName, UserPass);
}

void TForm2::UserEditBtnClick()
{
    // The value read for a user is the password. It goes into UserPass, whose echo mode hides the
    // characters.
    EditEntry(NameList, UserName, UserPass, PickUserMessage,
              [this](const QByteArray& name) { return FConf->ReadUser(name); });
}

void TForm2::UserDelBtnClick()
{
    DeleteEntry(NameList, PickUserMessage,
                [this](const QByteArray& name) { FConf->DeleteUser(name); });
}

void TForm2::UserEnterClick()
{
    // The password may be empty, but one that is given must still fit the code page, so it is
    // named by valueField. It is no address, hence the empty last field.
    EnterEntry(UserName, UserPass, false, EnterUserMessage, UserNameField, PasswordField, QString(),
               [this](const QByteArray& name, const QByteArray& password) {
                   FConf->WriteUser(name, password);
               });
}

void TForm2::RoomAddClick()
{
    AddEntry(RoomName, RoomUrl);
}

void TForm2::RoomEditClick()
{
    EditEntry(RoomList, RoomName, RoomUrl, PickRoomMessage,
              [this](const QByteArray& name) { return FConf->ReadRoom(name); });
}

void TForm2::RoomDelClick()
{
    DeleteEntry(RoomList, PickRoomMessage,
                [this](const QByteArray& name) { FConf->DeleteRoom(name); });
}

void TForm2::RoomEnterClick()
{
    // The address is required here and is checked as an address, so valueField stays empty and
    // addressField names the box.
    EnterEntry(
        RoomName, RoomUrl, true, EnterRoomMessage, RoomNameField, QString(), RoomUrlField,
        [this](const QByteArray& name, const QByteArray& url) { FConf->WriteRoom(name, url); });
}

void TForm2::favAddClick()
{
    AddEntry(FavName, FavUrl);
}

void TForm2::favEditClick()
{
    // Favourites are plain keys of the website section, with the site's name as the key and its
    // address as the value. They therefore go through the store's general calls, not through calls
    // of their own as users and rooms do.
    EditEntry(favList, FavName, FavUrl, PickFavMessage, [this](const QByteArray& name) {
        return FConf->ReadValue(TConf::WebsiteSection, name);
    });
}

void TForm2::favDelClick()
{
    DeleteEntry(favList, PickFavMessage,
                [this](const QByteArray& name) { FConf->DeleteKey(TConf::WebsiteSection, name); });
}

void TForm2::FavEnterClick()
{
    // The same checks as for a room; only the section call that writes the pair differs.
    EnterEntry(FavName, FavUrl, true, EnterFavMessage, FavNameField, QString(), FavUrlField,
               [this](const QByteArray& name, const QByteArray& url) {
                   FConf->WriteValue(TConf::WebsiteSection, name, url);
               });
}

// The option boxes write at once. On a failure the box keeps the state the user gave it
// and the file keeps the old value.

void TForm2::TrayIconClick()
{
    if (!StoreReady())
        return;
    // The box has already changed when clicked arrives, so isChecked gives the new state: ticking
    // it writes "1", the value RefreshList looks for.
    const QByteArray value = TrayIcon->isChecked() ? "1" : "0";
    Dialogs::Guarded([&] { FConf->WriteValue(TConf::SystemSection, TConf::TrayKey, value); });
}

// Only stores the choice, in the same form as TrayIconClick but under its own key; no room is
// opened or closed from here.
void TForm2::ReopenRoomsClick()
{
    if (!StoreReady())
        return;
    const QByteArray value = ReopenRooms->isChecked() ? "1" : "0";
    Dialogs::Guarded([&] { FConf->WriteValue(TConf::SystemSection, TConf::ReopenKey, value); });
}
