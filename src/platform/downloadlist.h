#pragma once
// The download list: every download of the run with its name, its progress or how it
// ended, and what can be done with it (cancel while it runs, retry once it failed, open
// the file or its folder once it is done). A plain window of its own that holds nothing
// else; it follows TDownloads as downloads come and change. TDownloadArea is the status
// bar's download area, whose click opens the list (and nothing behind it).

#include <QMap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class TDownloads;

class TDownloadArea : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TDownloadList : public QWidget {
    Q_OBJECT
public:
    // The list of what goes through downloads.
    explicit TDownloadList(TDownloads& downloads, QWidget* parent = nullptr);

    // A download's row: its name and state, its progress and its commands, found by id.
    QWidget* Row(int id) const { return FRows.value(id).Row; }
    QLabel* NameLabel(int id) const { return FRows.value(id).Name; }
    QLabel* StateLabel(int id) const { return FRows.value(id).State; }
    QProgressBar* Bar(int id) const { return FRows.value(id).Bar; }
    QPushButton* CancelButton(int id) const { return FRows.value(id).Cancel; }
    QPushButton* RetryButton(int id) const { return FRows.value(id).Retry; }
    QPushButton* OpenFileButton(int id) const { return FRows.value(id).OpenFile; }
    QPushButton* OpenFolderButton(int id) const { return FRows.value(id).OpenFolder; }

private:
    struct TRow {
        QWidget* Row = nullptr;
        QLabel* Name = nullptr;
        QLabel* State = nullptr;
        QProgressBar* Bar = nullptr;
        QPushButton* Cancel = nullptr;
        QPushButton* Retry = nullptr;
        QPushButton* OpenFile = nullptr;
        QPushButton* OpenFolder = nullptr;
    };
    TRow MakeRow(int id);
    void Refresh();

    QPointer<TDownloads> FDownloads;
    QVBoxLayout* FRowsLayout;
    QLabel* FEmpty;
    QMap<int, TRow> FRows;
};
