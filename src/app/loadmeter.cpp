#include "app/loadmeter.h"

#include "app/tabwatch.h"

#include <QTabWidget>

TLoadMeter::TLoadMeter(QTabWidget* pages, QWidget* parent)
    : QProgressBar(parent)
    , FPages(pages)
{
    setObjectName(QStringLiteral("LoadMeter"));
    setRange(0, 100);
    setFormat(QStringLiteral("载入 %p%"));
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setFixedSize(120, 16);
    setVisible(false);
    connect(pages, &QTabWidget::currentChanged, this, &TLoadMeter::Follow);
    Follow();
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
    const bool loading = FWatch && FWatch->IsLoading();
    if (loading)
        setValue(FWatch->Progress());
    setVisible(loading);
}
