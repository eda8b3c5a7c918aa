#include "app/window/loginpanel.h"

#include "app/settings/entrytext.h"
#include "core/conf.h"
#include "core/cp936.h"
#include "core/programstate.h"
#include "platform/dialogs.h"
#include "platform/profiles.h"
#include "platform/rowheight.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

constexpr int ListItemHeight = 12;
// How long the login panel stays as it is before its login is opened ahead of the press;
// at start, long enough for the window and its home page to come up first.
constexpr int ExpectDelayMs = 300;
constexpr int StartExpectDelayMs = 2000;

// Return or Enter (of the keypad too), without other modifiers, on the widgets it watches
// runs its handler and goes no further; a held key runs it once, not once per repeat.
class TEnterHook : public QObject {
public:
    TEnterHook(QObject* parent, std::function<void()> handler)
        : QObject(parent)
        , FHandler(std::move(handler))
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        if (!key->isAutoRepeat())
            FHandler();
        return true;
    }

private:
    std::function<void()> FHandler;
};

// A button that shows its focus however the user gave it and whatever the style: some
// styles draw focus only after a Tab, and the login panel is meant for the keyboard too.
class TFocusButton : public QPushButton {
public:
    TFocusButton(const QString& text, QWidget* parent)
        : QPushButton(text, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(3, 3, -4, -4));
    }
};

} // namespace

TLoginPanel::TLoginPanel(TProfiles& profiles, QWidget* parent)
    : QFrame(parent)
    , FProfiles(profiles)
{
    setFrameShape(QFrame::NoFrame);
    resize(265, 121);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto label = [this](const QString& text, int top) {
        auto* l = new QLabel(text, this);
        l->setGeometry(18, top, 48, 12);
        return l;
    };
    FRoomLabel = label(QStringLiteral("聊天室："), 13);
    FNameLabel = label(QStringLiteral("用户名："), 40);
    FPassLabel = label(QStringLiteral("密  码："), 66);

    FRoomList = new QComboBox(this);
    FRoomList->setEditable(false);
    FRoomList->setGeometry(67, 8, 180, 20);
    FRoomList->setItemDelegate(new TRowHeightDelegate(ListItemHeight, FRoomList));

    FNameList = new QComboBox(this);
    FNameList->setEditable(true);
    FNameList->setInsertPolicy(QComboBox::NoInsert);
    FNameList->setGeometry(67, 35, 180, 20);
    FNameList->setItemDelegate(new TRowHeightDelegate(ListItemHeight, FNameList));

    FPass = new QLineEdit(this);
    FPass->setEchoMode(QLineEdit::Password);
    FPass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    FPass->setGeometry(67, 62, 180, 20);
    // A typed password belongs to the name it was typed for: once another name is picked
    // or typed, it must not go to that name's room.
    connect(FNameList, &QComboBox::currentTextChanged, FPass, &QLineEdit::clear);
    // The login shown is opened ahead of the press, once the user has stopped picking.
    FExpectTimer = new QTimer(this);
    FExpectTimer->setSingleShot(true);
    connect(FExpectTimer, &QTimer::timeout, this, &TLoginPanel::ExpectLogin);
    for (QComboBox* list : {FRoomList, FNameList}) {
        connect(list, &QComboBox::currentTextChanged, FExpectTimer,
                [this] { FExpectTimer->start(ExpectDelayMs); });
        // Only the user's own picks are kept, not what a reload of the lists shows.
        connect(list, &QComboBox::activated, this, &TLoginPanel::SavePanelPick);
    }

    FLoginBtn = new TFocusButton(QStringLiteral("登 录"), this);
    FLoginBtn->setGeometry(67, 88, 62, 27);
    FSettingBtn = new TFocusButton(QStringLiteral("设 置"), this);
    FSettingBtn->setGeometry(135, 88, 62, 27);
    for (QPushButton* button : {FLoginBtn, FSettingBtn}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(FLoginBtn, &QPushButton::clicked, this, &TLoginPanel::LoginBtnClick);
    connect(FSettingBtn, &QPushButton::clicked, this, &TLoginPanel::SettingsAsked);

    // Enter logs in from the name, the password and "登 录" itself.
    auto* enter = new TEnterHook(this, [this] { LoginBtnClick(); });
    for (QObject* source :
         std::initializer_list<QObject*>{FNameList, FNameList->lineEdit(), FPass, FLoginBtn})
        source->installEventFilter(enter);

    // Top to bottom, as the panel reads.
    setTabOrder(FRoomList, FNameList);
    setTabOrder(FNameList, FPass);
    setTabOrder(FPass, FLoginBtn);
    setTabOrder(FLoginBtn, FSettingBtn);

    NameControls();
}

void TLoginPanel::NameControls()
{
    struct TName {
        QWidget* Control;
        QString Name;
        QString Description;
    };
    const QList<TName> names = {
        {this, QStringLiteral("登录"), QStringLiteral("选择聊天室和用户名后登录")},
        {FRoomList, QStringLiteral("聊天室"), QStringLiteral("要进入的聊天室")},
        {FNameList, QStringLiteral("用户名"),
         QStringLiteral("进入聊天室所用的用户名，可以选择或输入")},
        {FPass, QStringLiteral("密码"), QStringLiteral("所选用户名已保存密码时可以不填")},
        {FLoginBtn, FLoginBtn->text(), QStringLiteral("以所选用户名进入所选聊天室")},
        {FSettingBtn, FSettingBtn->text(), QStringLiteral("管理用户名、聊天室和收藏的网站")},
    };
    for (const TName& name : names) {
        name.Control->setAccessibleName(name.Name);
        if (!name.Description.isEmpty())
            name.Control->setAccessibleDescription(name.Description);
    }
    if (QLineEdit* typed = FNameList->lineEdit())
        typed->setAccessibleName(FNameList->accessibleName());
    // A reader names a field by the label tied to it.
    FRoomLabel->setBuddy(FRoomList);
    FNameLabel->setBuddy(FNameList);
    FPassLabel->setBuddy(FPass);
}

void TLoginPanel::SetConf(TConf* conf)
{
    FConf = conf;
    if (conf)
        return;
    FExpectTimer->stop();
    FProfiles.Expect(QString(), QByteArray());
}

void TLoginPanel::SetProgramState(TProgramState* state)
{
    FState = state;
}

void TLoginPanel::ReadLists()
{
    if (!FConf)
        return;
    FRoomList->clear();
    FNameList->clear();
    FNameList->clearEditText();
    for (const QByteArray& room : FConf->GetRooms())
        FRoomList->addItem(Cp936::Decode(room));
    for (const QByteArray& user : FConf->GetUsers())
        FNameList->addItem(Cp936::Decode(user));
    if (FRoomList->count() > 0)
        FRoomList->setCurrentIndex(0);
    if (FNameList->count() > 0)
        FNameList->setCurrentIndex(0);
}

void TLoginPanel::ExpectLoginLater()
{
    FExpectTimer->start(StartExpectDelayMs);
}

void TLoginPanel::LoginBtnClick()
{
    if (FRoomList->currentText().isEmpty()) {
        Dialogs::ShowMessage(QStringLiteral("请选择聊天室    "));
        return;
    }
    if (FNameList->currentText().isEmpty()) {
        Dialogs::ShowMessage(QStringLiteral("请选择/填写用户名    "));
        return;
    }
    // A typed name or password that would reach the room as "?" is refused here.
    if (!EntryText::Check(FNameList->currentText(), QStringLiteral("用户名")) ||
        !EntryText::Check(FPass->text(), QStringLiteral("密码")))
        return;
    emit LoginAsked(FRoomList->currentText(), FNameList->currentText(), FPass->text());
}

void TLoginPanel::RestorePanelPick()
{
    if (!FState)
        return;
    const TProgramState::TLogin pick = FState->PanelPick();
    const int room =
        FRoomList->findText(Cp936::Decode(pick.Room), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!pick.Room.isEmpty() && room >= 0)
        FRoomList->setCurrentIndex(room);
    const int user =
        FNameList->findText(Cp936::Decode(pick.User), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!pick.User.isEmpty() && user >= 0)
        FNameList->setCurrentIndex(user);
}

void TLoginPanel::SavePanelPick()
{
    if (!FState)
        return;
    FState->SetPanelPick(
        {Cp936::Encode(FRoomList->currentText()), Cp936::Encode(FNameList->currentText())});
}

void TLoginPanel::ExpectLogin()
{
    QString address;
    const QString user = FNameList->currentText();
    // A name being typed is opened by its press: no folder for every prefix of a name.
    const bool stored = !user.isEmpty() &&
                        FNameList->findText(user, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
    if (FConf && stored && !FRoomList->currentText().isEmpty()) {
        try {
            address = Cp936::Decode(FConf->ReadRoom(Cp936::Encode(FRoomList->currentText())));
        } catch (...) {
            // An unreadable file is told when the user presses; nothing is opened ahead.
        }
    }
    FProfiles.Expect(address, Cp936::Encode(user));
}
