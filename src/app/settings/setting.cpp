#include "app/settings/setting.h"

#include "app/settings/listpage.h"
#include "app/settings/make.h"
#include "core/conf.h"
#include "core/errors.h"
#include "core/iniencoding.h"
#include "core/paths.h"
#include "platform/dialogs.h"
#include "platform/rowheight.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>

#include <exception>

using Settings::Make;
using TPart = TListPageSpec::TPart;
using TValue = TListPageSpec::TValue;

namespace {

const TListPageSpec UserPageSpec = {
    .ObjectName = "UserPage",
    .Section = TConf::UserSection,
    .Value = TValue::Password,
    .Noun = QStringLiteral("用户名"),
    .ListName = QStringLiteral("用户名列表"),
    .ListDescription = QStringLiteral("已保存的用户名"),
    .NameField = QStringLiteral("用户名"),
    .ValueField = QStringLiteral("密码"),
    .ValueDescription = QStringLiteral("可以不填，登录时再输入"),
    .EnterDescription = QStringLiteral("保存上面的用户名和密码"),
    .NameCaption = QStringLiteral("用户名："),
    .ValueCaption = QStringLiteral("密  码："),
    .Note = QString(),
    .PickMessage = QStringLiteral("请选择用户名    "),
    .EnterMessage = QStringLiteral("请输入用户名    "),
    .ButtonStep = {0, 29},
    .Panel = {208, 0, 188, 241},
    .LabelLeft = 12,
    .LabelWidth = 48,
    .BoxLeft = 60,
    .BoxWidth = 112,
    .Enter = {59, 72},
    .TabOrder = {TPart::List, TPart::NameBox, TPart::ValueBox, TPart::Enter, TPart::Edit,
                 TPart::Delete, TPart::Add},
};

const TListPageSpec RoomPageSpec = {
    .ObjectName = "RoomPage",
    .Section = TConf::RoomSection,
    .Value = TValue::Address,
    .Noun = QStringLiteral("聊天室"),
    .ListName = QStringLiteral("聊天室列表"),
    .ListDescription = QStringLiteral("已保存的聊天室"),
    .NameField = QStringLiteral("聊天室名称"),
    .ValueField = QStringLiteral("聊天室地址"),
    .ValueDescription = QStringLiteral("用浏览器登录聊天室后地址栏中显示的地址"),
    .EnterDescription = QStringLiteral("保存上面的聊天室名称和地址"),
    .NameCaption = QStringLiteral("聊室名："),
    .ValueCaption = QStringLiteral("网  址："),
    // The run of blanks pushes the second point onto a line of its own.
    .Note = QStringLiteral("注意： 1.网址是指用浏览器成功登录聊天室后地址栏中所显示"
                           "地址,如：http://chat.quorvex.example:4243/") +
            QString(45, u' ') +
            QStringLiteral("2.因为碧聊的网址不是固定的,所以此处不适合添加碧聊的网址"),
    .PickMessage = QStringLiteral("请选择聊天室    "),
    .EnterMessage = QStringLiteral("请输入聊天室名称和地址    "),
    .ButtonStep = {58, 0},
    .Panel = {147, 31, 248, 210},
    .LabelLeft = 9,
    .LabelWidth = 48,
    .BoxLeft = 57,
    .BoxWidth = 181,
    .Enter = {59, 72},
    .TabOrder = {TPart::List, TPart::Delete, TPart::Edit, TPart::Add, TPart::NameBox,
                 TPart::ValueBox, TPart::Enter},
};

const TListPageSpec SitePageSpec = {
    .ObjectName = "SitePage",
    .Section = TConf::WebsiteSection,
    .Value = TValue::Address,
    .Noun = QStringLiteral("网站"),
    .ListName = QStringLiteral("收藏的网站列表"),
    .ListDescription = QStringLiteral("已收藏的聊天网站"),
    .NameField = QStringLiteral("网站名称"),
    .ValueField = QStringLiteral("网站地址"),
    .ValueDescription = QString(),
    .EnterDescription = QStringLiteral("保存上面的网站名称和地址"),
    .NameCaption = QStringLiteral("名称："),
    .ValueCaption = QStringLiteral("网址："),
    .Note = QStringLiteral("可以将常用的聊天网站收藏起来，方便浏览登录。"),
    .PickMessage = QStringLiteral("请选择收藏项    "),
    .EnterMessage = QStringLiteral("请输入名称和地址    "),
    .ButtonStep = {58, 0},
    .Panel = {147, 31, 248, 210},
    .LabelLeft = 9,
    .LabelWidth = 36,
    .BoxLeft = 47,
    .BoxWidth = 187,
    .Enter = {46, 68},
    .TabOrder = {TPart::NameBox, TPart::ValueBox, TPart::Enter, TPart::List, TPart::Add,
                 TPart::Edit, TPart::Delete},
};

} // namespace

TSettingsDialog::TSettingsDialog(QWidget* owner)
    : QDialog(owner)
{
    CreateControls();
    FormCreate();
}

TSettingsDialog::~TSettingsDialog() = default;

void TSettingsDialog::CreateControls()
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("基本设置"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);
    setFixedSize(519, 254);
    if (QScreen* desktop = QGuiApplication::primaryScreen())
        move(desktop->geometry().center() - QPoint(width() / 2, height() / 2));

    FPageControl = Make<QStackedWidget>(this, "PageControl", 113, 0, 406, 254);

    // Page 0: system options.
    FOptionsPage = new QWidget;
    FOptionsPage->setObjectName(QStringLiteral("OptionsPage"));
    FOptionsBox = Make<QGroupBox>(FOptionsPage, "OptionsBox", 0, 0, 406, 254);
    FOptionsBox->setTitle(QStringLiteral(" 基本设置 "));
    FTrayIcon = Make<QCheckBox>(FOptionsBox, "TrayIcon", 24, 24, 217, 17);
    FTrayIcon->setText(QStringLiteral("最小化到右下角"));
    FDBCclose = Make<QCheckBox>(FOptionsBox, "DBCclose", 24, 47, 217, 17);
    FDBCclose->setText(QStringLiteral("双击标签时关闭标签页面"));
    FDBCclose->setChecked(true);
    FDBCclose->setEnabled(false);
    // Below the two older boxes, which keep their places; wide enough for a larger font.
    FReopenRooms = Make<QCheckBox>(FOptionsBox, "ReopenRooms", 24, 70, 360, 17);
    FReopenRooms->setText(QStringLiteral("启动时重新进入上次打开的聊天室"));

    // Pages 1 to 3: users, rooms, favourite chat sites.
    FUserPage = new TListPage(UserPageSpec);
    FRoomPage = new TListPage(RoomPageSpec);
    FSitePage = new TListPage(SitePageSpec);

    FPageControl->addWidget(FOptionsPage);
    for (TListPage* page : {FUserPage, FRoomPage, FSitePage}) {
        FPageControl->addWidget(page);
        connect(page, &TListPage::Changed, this, &TSettingsDialog::RefreshList);
    }

    // The navigation tree on the left; node n shows page n.
    FTreePanel = Make<QFrame>(this, "TreePanel", 0, 0, 113, 254);
    FTreePanel->setFrameStyle(QFrame::NoFrame);
    FPageTree = Make<QTreeWidget>(FTreePanel, "PageTree", 6, 6, 113 - 12, 254 - 12);
    FPageTree->setColumnCount(1);
    FPageTree->setHeaderHidden(true);
    FPageTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FPageTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    FPageTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FPageTree->setRootIsDecorated(false);
    FPageTree->setItemsExpandable(false);
    FPageTree->setExpandsOnDoubleClick(false);
    FPageTree->setAllColumnsShowFocus(true);
    FPageTree->setIndentation(19);
    FPageTree->setUniformRowHeights(true);
    // The four node texts always fit; the hidden header would otherwise ask for a bar.
    FPageTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FPageTree->setItemDelegate(new TRowHeightDelegate(18, FPageTree));
    for (const QString& text : {QStringLiteral("基本设置"), QStringLiteral("用户名管理"),
                                QStringLiteral("聊天室管理"), QStringLiteral("聊天网站收藏")})
        new QTreeWidgetItem(FPageTree, QStringList{text});

    // Names for screen readers; the list pages name their own controls.
    FPageTree->setAccessibleName(QStringLiteral("设置项目"));
    FPageTree->setAccessibleDescription(QStringLiteral("选择要显示的设置页"));
    FPageControl->setAccessibleName(QStringLiteral("设置页"));
    FTrayIcon->setAccessibleName(FTrayIcon->text());
    FTrayIcon->setAccessibleDescription(QStringLiteral("最小化时窗口只留通知区域的图标"));
    FDBCclose->setAccessibleName(FDBCclose->text());
    FDBCclose->setAccessibleDescription(QStringLiteral("总是开启，不能更改"));
    FReopenRooms->setAccessibleName(FReopenRooms->text());

    // Keyboard order: the pages first, then the tree. Hidden pages drop out by themselves.
    QList<QWidget*> order = {FTrayIcon, FDBCclose, FReopenRooms};
    for (const TListPage* page : {FUserPage, FRoomPage, FSitePage})
        order += page->TabOrder();
    order.append(FPageTree);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));

    connect(FPageTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { PageTreeChange(node); });
    // clicked, not toggled: the refresh ticks the box without writing anything back.
    connect(FTrayIcon, &QCheckBox::clicked, this, &TSettingsDialog::TrayIconClick);
    connect(FReopenRooms, &QCheckBox::clicked, this, &TSettingsDialog::ReopenRoomsClick);

    FPageTree->setCurrentItem(FPageTree->topLevelItem(0));
    FTrayIcon->setFocus();
}

void TSettingsDialog::FormCreate()
{
    FIniPath = Paths::IniPath();
    try {
        FConf = std::make_unique<TConf>(FIniPath);
    } catch (const EQuorvexError& e) {
        FStoreError = e.Message();
    } catch (const std::exception& e) {
        FStoreError = QString::fromLocal8Bit(e.what());
    }
    if (!FConf)
        Dialogs::ShowError(FStoreError);
    else if (const QString warning = IniEncoding::Warning(FIniPath); !warning.isEmpty())
        // Every change would be refused with this message: say it before one is made.
        Dialogs::ShowMessage(warning);
    for (TListPage* page : {FUserPage, FRoomPage, FSitePage})
        page->SetStore(FConf.get(), FStoreError);
    RefreshList();
}

void TSettingsDialog::RefreshList()
{
    for (TListPage* page : {FUserPage, FRoomPage, FSitePage})
        page->Refresh();
    if (!FConf) {
        FTrayIcon->setChecked(false);
        FReopenRooms->setChecked(false);
        return;
    }
    FTrayIcon->setChecked(FConf->ReadValue(TConf::SystemSection, TConf::TrayKey) == "1");
    FReopenRooms->setChecked(FConf->ReadValue(TConf::SystemSection, TConf::ReopenKey) == "1");
}

void TSettingsDialog::PageTreeChange(QTreeWidgetItem* node)
{
    if (!node)
        return;
    FPageControl->setCurrentIndex(FPageTree->indexOfTopLevelItem(node));
    setWindowTitle(node->text(0));
}

// The option boxes write at once. On a failure the box keeps the state the user gave it
// and the file keeps the old value.

void TSettingsDialog::TrayIconClick()
{
    if (!StoreReady(FConf.get(), FStoreError))
        return;
    const QByteArray value = FTrayIcon->isChecked() ? "1" : "0";
    Dialogs::Guarded([&] { FConf->WriteValue(TConf::SystemSection, TConf::TrayKey, value); });
}

void TSettingsDialog::ReopenRoomsClick()
{
    if (!StoreReady(FConf.get(), FStoreError))
        return;
    const QByteArray value = FReopenRooms->isChecked() ? "1" : "0";
    Dialogs::Guarded([&] { FConf->WriteValue(TConf::SystemSection, TConf::ReopenKey, value); });
}
