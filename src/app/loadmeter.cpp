/*
 * Shows the load progress of whichever tab is current. Follow runs at construction and on each tab
 * change, moving the one LoadChanged connection to the new tab's watch; Update then reads that
 * watch afresh, so the signal serves only as a prompt.
 */
#include "app/loadmeter.h"

#include "app/tabwatch.h"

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
    Follow();
}

QString TLoadMeter::Text() const
{
    return FBar->text();
}

void TLoadMeter::Follow()
{
    disconnect(FConnection);
    FWatch = FPages ? TTabWatch::Of(FPages->currentWidget()) : nullptr;
    if (FWatch)
        FConnection = connect(FWatch, &TTabWatch::LoadChanged, this, &TLoadMeter::Update);
    Update();
}

void TLoadMeter::Update()
{
    // No watch counts as not loading, which hides the meter. The value is set before the meter is
    // shown, so an old percentage does not appear first.
    const bool loading = FWatch && FWatch->IsLoading();
    if (loading)
        FBar->setValue(FWatch->Progress());
    setVisible(loading);
}
