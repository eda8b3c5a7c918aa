/*
 * A tab switch moves the meter's one load connection to the new page; that switch and each later
 * load signal both end in Update, which reads the tab's state afresh.
 */
#include "app/window/loadmeter.h"

#include "app/tabs/tab.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QTabWidget>

TLoadMeter::TLoadMeter(QTabWidget* pages, QWidget* parent)
    : QWidget(parent)
    , FBar(new QProgressBar(this))
    , FPages(pages)
{
    setObjectName(QStringLiteral("LoadMeter"));
    FBar->setRange(0, 100);
    FBar->setFormat(QStringLiteral("载入 %p%"));
    FBar->setTextVisible(true);
    FBar->setAlignment(Qt::AlignCenter);
    FBar->setFixedSize(120, 16);
    // The bar keeps clear of the window's edge.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addWidget(FBar);
    setVisible(false);
    connect(pages, &QTabWidget::currentChanged, this, &TLoadMeter::Follow);
    // The page already current sends no currentChanged, so it is picked up here.
    Follow();
}

QString TLoadMeter::Text() const
{
    return FBar->text();
}

void TLoadMeter::Follow()
{
    // Otherwise the tab left behind would go on calling Update, and each return to it would add
    // another connection.
    disconnect(FConnection);
    // The page of a room or web tab is the tab.
    FTab = FPages ? qobject_cast<TTab*>(FPages->currentWidget()) : nullptr;
    if (FTab)
        FConnection = connect(FTab, &TTab::LoadChanged, this, &TLoadMeter::Update);
    Update();
}

void TLoadMeter::Update()
{
    const bool loading = FTab && FTab->IsLoading();
    if (loading)
        FBar->setValue(FTab->Progress());
    setVisible(loading);
}
