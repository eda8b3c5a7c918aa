#pragma once
// TTabNotice: a panel laid over the whole of a tab, in front of its browser, that tells
// what went wrong with the tab's page and offers what can be done about it. It has a
// title, a text and one or two buttons; it follows the tab's size and stays out of the
// tab's layout, so the browser underneath keeps its place and its page.

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

class TTabNotice : public QFrame {
    Q_OBJECT
public:
    explicit TTabNotice(QWidget* tab);

    // Lays the notice over the tab with these texts; an empty second text leaves that
    // button out. While shown, the notice itself takes the focus the covered page had or
    // would get, so that a screen reader reads it and Tab goes on to its buttons; a key
    // meant for the page never presses one of them.
    void ShowNotice(const QString& title, const QString& text, const QString& action,
                    const QString& other = QString());

    QString Title() const;
    QString Text() const;
    QPushButton* ActionButton() const { return FAction; }
    QPushButton* OtherButton() const { return FOther; }

signals:
    void Action();
    void Other();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Keeps the focus off the covered page.
    void FocusChanged(QWidget* now);

    QLabel* FTitle;
    QLabel* FText;
    QPushButton* FAction;
    QPushButton* FOther;
};
