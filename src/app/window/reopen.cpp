/*
 * Keeps the program state's list of open rooms in step with the tab strip, and opens those rooms
 * again at start. Signals of the strip lead to Record, which rebuilds the whole list from the tabs
 * instead of editing it. SetEnabled has to come before EnterLastRooms, which reads the saved list
 * once and then sets FStarted; until then Record only notes which pages it has seen.
 */
#include "app/window/reopen.h"

#include "app/tabs/manage.h"
#include "core/conf.h"
#include "core/cp936.h"
#include "core/errors.h"

#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

TReopen::TReopen(QTabWidget* strip, TManage* manage, TConf* conf, TProgramState* state,
                 QObject* parent)
    : QObject(parent)
    , FStrip(strip)
    , FManage(manage)
    , FConf(conf)
    , FState(state)
{
    connect(strip, &QTabWidget::currentChanged, this, &TReopen::Record);
    connect(strip->tabBar(), &QTabBar::tabMoved, this, &TReopen::Record);
}

void TReopen::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    // Before the start only the flag changes, so the saved list is still there for EnterLastRooms
    // to read or forget.
    if (!FStarted || FHeld)
        return;
    if (enabled)
        Record();
    else
        FState->SetOpenRooms({}, -1);
}

void TReopen::Hold()
{
    FHeld = true;
}

void TReopen::Record()
{
    if (!FStrip || FHeld)
        return;
    QList<TProgramState::TLogin> rooms;
    int active = -1;
    for (int i = 0; i < FStrip->count(); ++i) {
        const TTab* tab = FManage->Tab(i);
        // A closing tab can still be in the strip, but it no longer counts as open.
        if (!tab || !tab->Login() || tab->IsClosing())
            continue;
        // A tab is told apart from the others the first time it is seen, just opened.
        QWidget* page = FStrip->widget(i);
        if (!FSeen.contains(page)) {
            FSeen.append(page);
            if (FPanelPasswordNext)
                FPanelPasswordTabs.append(page);
            FPanelPasswordNext = false;
        }
        // The index is into the saved list, not the strip: with home, room A, a web page and room
        // B, an active B is at 3 in the strip but saved as 1. It stays -1 when no recorded room is
        // active.
        if (i == FStrip->currentIndex())
            active = int(rooms.size());
        rooms.append(
            {tab->Login()->RoomName, tab->Login()->UserName, FPanelPasswordTabs.contains(page)});
    }
    FSeen.removeAll(nullptr);
    FPanelPasswordTabs.removeAll(nullptr);
    // Rooms being entered at start can trigger this too; without FStarted a half-filled list would
    // replace the saved one.
    if (FEnabled && FStarted)
        FState->SetOpenRooms(rooms, active);
}

QString TReopen::EnterLastRooms()
{
    QStringList leftOut;
    if (FEnabled && !FStarted && FStrip) {
        const QList<TProgramState::TLogin> last = FState->OpenRooms();
        const int active = FState->ActiveRoom();
        const QByteArrayList rooms = FConf->GetRooms();
        const QByteArrayList users = FConf->GetUsers();
        QWidget* activeTab = nullptr;
        for (int i = 0; i < last.size(); ++i) {
            const TProgramState::TLogin& login = last.at(i);
            QString why;
            if (login.PanelPassword) {
                why = QStringLiteral("密码是在登录框中临时输入的，没有保存");
            } else if (!rooms.contains(login.Room)) {
                why = QStringLiteral("设置中已没有这个聊天室");
            } else if (!users.contains(login.User)) {
                why = QStringLiteral("设置中已没有这个用户名");
            } else {
                try {
                    const QByteArray password = FConf->ReadUser(login.User);
                    FManage->OpenRoom(login.Room, FConf->ReadRoom(login.Room), login.User,
                                      password);
                    // Relies on OpenRoom leaving the new tab current.
                    if (i == active)
                        activeTab = FStrip->currentWidget();
                    continue;
                } catch (const EQuorvexError& e) {
                    // A room that fails is reported and the loop goes on to the next.
                    why = e.Message();
                } catch (...) {
                    why = QStringLiteral("无法读取设置");
                }
            }
            leftOut.append(QStringLiteral("“%1”（用户 %2）：%3")
                               .arg(Cp936::Decode(login.Room), Cp936::Decode(login.User), why));
        }
        // The tab that was active last time, else the home tab.
        if (FStrip && FStrip->count() > 0)
            FStrip->setCurrentWidget(activeTab ? activeTab : FStrip->widget(0));
    }
    // From here Record rewrites the list from the strip, so a room left out is not tried again at
    // the next start.
    FStarted = true;
    if (FEnabled)
        Record();
    else
        FState->SetOpenRooms({}, -1);
    if (leftOut.isEmpty())
        return QString();
    return QStringLiteral("上次打开的聊天室未能重新进入：") + leftOut.join(QStringLiteral("；"));
}
