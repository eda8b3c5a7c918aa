#include "formtest.h"

#include "app/tabs/manage.h"
#include "app/tabs/tab.h"
#include "platform/browser.h"

#include <QTabBar>
#include <QTabWidget>

void TFormTest::BeginFixture()
{
    FForm = nullptr;
    FFixture = std::make_unique<TFormFixture>();
    FFixture->ServeLoginScript();
}

void TFormTest::BeginFixture(const QByteArray& roomPath, const QByteArray& roomPage)
{
    BeginFixture();
    FFixture->Server.SetPage(roomPath, roomPage);
}

void TFormTest::EndFixture()
{
    FForm = nullptr;
    FFixture.reset();
}

QTabWidget* TFormTest::Strip() const
{
    return FFixture->Strip();
}

QTabBar* TFormTest::Bar() const
{
    return FFixture->Bar();
}

TTab* TFormTest::TabOf(QWidget* page) const
{
    return FFixture->Form->Manage()->Tab(page);
}

TEmbeddedWB* TFormTest::BrowserOf(QWidget* page) const
{
    const TTab* tab = TabOf(page);
    return tab ? tab->Browser() : nullptr;
}

QList<QWidget*> TFormTest::BesideCaption(QWidget* page) const
{
    QList<QWidget*> widgets;
    const int index = Strip()->indexOf(page);
    for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
        if (QWidget* button = Bar()->tabButton(index, side))
            widgets.append(button);
    return widgets;
}

TTab* TFormTest::OpenLoadedRoom(const QByteArray& room, const QByteArray& path,
                                const QByteArray& user, const QByteArray& password,
                                const QString& title)
{
    FFixture->Form->Manage()->OpenRoom(room, FFixture->Server.Url(path), user, password);
    TTab* tab = TabOf(Strip()->currentWidget());
    if (!tab || !tab->Browser())
        return nullptr;
    if (!QTest::qWaitFor(
            [tab, &title] { return tab->Browser()->title() == title && !tab->IsLoading(); }, 20000))
        return nullptr;
    return tab;
}
