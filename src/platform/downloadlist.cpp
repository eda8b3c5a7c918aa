#include "platform/downloadlist.h"

#include "platform/downloads.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Units step by 1024 with one decimal, so 1536 bytes reads as 1.5 of the next unit, written the
// way the system locale writes numbers.
QString Size(qint64 bytes)
{
    return QLocale::system().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString StateText(const TDownloads::TEntry& entry)
{
    using S = TDownloads::TState;
    switch (entry.State) {
    case S::Asked:
        return QStringLiteral("等待选择保存位置");
    case S::Running:
        // The total is shown only when known; zero or less means no size was given, and the
        // received amount stands alone.
        return entry.Total > 0
                   ? QStringLiteral("%1 / %2").arg(Size(entry.Received), Size(entry.Total))
                   : Size(entry.Received);
    case S::Completed:
        return QStringLiteral("已完成（%1）").arg(Size(entry.Received));
    case S::Failed:
        return entry.Reason.isEmpty() ? QStringLiteral("失败")
                                      : QStringLiteral("失败：%1").arg(entry.Reason);
    case S::Cancelled:
        return QStringLiteral("已取消");
    }
    return QString();
}

} // namespace

void TDownloadArea::mousePressEvent(QMouseEvent* event)
{
    // QWidget ignores a press by default and passes it to the parent; accepting it here makes this
    // widget the one that gets the release.
    event->accept();
}

void TDownloadArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Taken here, the click goes no further: the status bar behind opens nothing.
    event->accept();
    // The release arrives here even when the pointer was dragged off after the press, and then it
    // doesn't count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}

TDownloadList::TDownloadList(TDownloads& downloads, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , FDownloads(&downloads)
{
    setObjectName(QStringLiteral("DownloadList"));
    setWindowTitle(QStringLiteral("下载"));
    resize(460, 300);
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inside = new QWidget(scroll);
    FRowsLayout = new QVBoxLayout(inside);
    FEmpty = new QLabel(QStringLiteral("没有下载"), inside);
    FRowsLayout->addWidget(FEmpty);
    FRowsLayout->addStretch(1);
    scroll->setWidget(inside);
    outer->addWidget(scroll);
    connect(&downloads, &TDownloads::Changed, this, &TDownloadList::Refresh);
    Refresh();
}

TDownloadList::TRow TDownloadList::MakeRow(int id)
{
    TRow row;
    row.Row = new QWidget(this);
    row.Row->setObjectName(QStringLiteral("DownloadRow"));
    row.Row->setProperty("downloadId", id);
    auto* layout = new QVBoxLayout(row.Row);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    row.Name = new QLabel(row.Row);
    row.Name->setTextFormat(Qt::PlainText);
    row.State = new QLabel(row.Row);
    row.State->setTextFormat(Qt::PlainText);
    top->addWidget(row.Name, 1);
    top->addWidget(row.State);
    layout->addLayout(top);
    row.Bar = new QProgressBar(row.Row);
    row.Bar->setTextVisible(false);
    row.Bar->setFixedHeight(10);
    layout->addWidget(row.Bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const auto button = [&](const QString& text, void (TDownloads::*command)(int)) {
        auto* b = new QPushButton(text, row.Row);
        connect(b, &QPushButton::clicked, this, [this, id, command] {
            if (FDownloads)
                (FDownloads->*command)(id);
        });
        buttons->addWidget(b);
        return b;
    };
    row.Cancel = button(QStringLiteral("取消"), &TDownloads::Cancel);
    row.Retry = button(QStringLiteral("重试"), &TDownloads::Retry);
    row.OpenFile = button(QStringLiteral("打开文件"), &TDownloads::OpenFile);
    row.OpenFolder = button(QStringLiteral("打开所在文件夹"), &TDownloads::OpenFolder);
    layout->addLayout(buttons);
    // The newest on top.
    FRowsLayout->insertWidget(0, row.Row);
    return row;
}

void TDownloadList::Refresh()
{
    using S = TDownloads::TState;
    const QList<TDownloads::TEntry> entries =
        FDownloads ? FDownloads->Entries() : QList<TDownloads::TEntry>();
    QList<int> present;
    for (const TDownloads::TEntry& entry : entries) {
        present.append(entry.Id);
        if (!FRows.contains(entry.Id))
            FRows.insert(entry.Id, MakeRow(entry.Id));
        const TRow& row = FRows[entry.Id];
        row.Name->setText(entry.Name);
        row.Name->setToolTip(entry.Target);
        row.State->setText(StateText(entry));
        const bool running = entry.State == S::Running || entry.State == S::Asked;
        row.Bar->setVisible(entry.State == S::Running);
        if (entry.Total > 0) {
            row.Bar->setRange(0, 1000);
            row.Bar->setValue(
                int(std::clamp<qint64>(entry.Received * 1000 / entry.Total, 0, 1000)));
        } else {
            row.Bar->setRange(0, 0);
        }
        row.Cancel->setVisible(running);
        row.Retry->setVisible((entry.State == S::Failed || entry.State == S::Cancelled) &&
                              !entry.Page && !entry.Target.isEmpty());
        row.OpenFile->setVisible(entry.State == S::Completed);
        row.OpenFolder->setVisible(entry.State == S::Completed);
    }
    // A download refused at its question leaves the list.
    for (auto it = FRows.begin(); it != FRows.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        delete it->Row;
        it = FRows.erase(it);
    }
    FEmpty->setVisible(FRows.isEmpty());
}
