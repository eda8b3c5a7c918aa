#include "app/tabsheet.h"

#include "core/cp936.h"
#include "platform/browser.h"

#include <QFile>
#include <QListWidget>
#include <QVBoxLayout>

TTabSheet::TTabSheet(TTabKind kind, QWidget* parent)
    : QWidget(parent)
    , FKind(kind)
{
}

TTabSheet* TTabSheet::Of(QWidget* page)
{
    return qobject_cast<TTabSheet*>(page);
}

QIcon TTabSheet::Picture() const
{
    // One icon of each kind for every tab, so that a tab given its picture again is seen to
    // have it already.
    const auto load = [](const QString& path) {
        return QFile::exists(path) ? QIcon(path) : QIcon();
    };
    static const QIcon room = load(QStringLiteral(":/resources/tab_room.svg"));
    static const QIcon web = load(QStringLiteral(":/resources/tab_web.svg"));
    return FKind == TTabKind::Room ? room : web;
}

void TTabSheet::SetLogin(const TLogin& login)
{
    auto* record = new QListWidget(this);
    record->setObjectName(QStringLiteral("LoginRecord"));
    record->setVisible(false);
    for (const QByteArray& line : {login.RoomName, login.RoomUrl, login.UserName, login.Password}) {
        auto* item = new QListWidgetItem(Cp936::Decode(line), record);
        item->setData(Qt::UserRole, line);
    }
    FLoginRecord = record;
}

std::optional<TLogin> TTabSheet::Login() const
{
    if (!FLoginRecord || FLoginRecord->count() < 4)
        return std::nullopt;
    const auto line = [this](int i) {
        return FLoginRecord->item(i)->data(Qt::UserRole).toByteArray();
    };
    return TLogin{line(0), line(1), line(2), line(3)};
}

QListWidget* TTabSheet::LoginRecord() const
{
    return FLoginRecord;
}

void TTabSheet::SetBrowser(TEmbeddedWB* browser)
{
    // The browser fills its tab; the login record stays out of the layout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    FBrowser = browser;
}

TEmbeddedWB* TTabSheet::Browser() const
{
    return FBrowser;
}
