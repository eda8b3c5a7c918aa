#pragma once
// TFindBar: the bar below a tab's page that finds text on it. Typing finds as the user
// types; Enter or "下一个" goes to the next match, Shift+Enter or "上一个" to the one
// before; the count tells which match is the active one of how many ("3/12"), or
// "无结果". Esc or the close button closes the bar, takes the marks off the page and gives
// the focus back to the page. Every control has its name for screen readers and is
// reached by Tab.

#include <QFrame>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWebEngineFindTextResult;
class QWebEnginePage;
class TEmbeddedWB;

class TFindBar : public QFrame {
    Q_OBJECT
public:
    TFindBar(TEmbeddedWB* browser, QWidget* parent);

    // Shows the bar with the focus and its text selected, so that typing starts a new
    // search; the marks of the text already there come back.
    void Open();
    void Close();
    // Finds the text again, the next match (forward) or the one before.
    void Find(bool forward);

    QLineEdit* Edit() const { return FEdit; }
    QPushButton* PreviousButton() const { return FPrevious; }
    QPushButton* NextButton() const { return FNext; }
    QToolButton* CloseButton() const { return FClose; }
    // "3/12", "无结果", or nothing while there is no text to find.
    QString Count() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search(bool backward);
    void Found(const QWebEngineFindTextResult& result);
    void ShowCount(const QString& text);
    QWebEnginePage* Page() const;

    QPointer<TEmbeddedWB> FBrowser;
    QLineEdit* FEdit;
    QPushButton* FPrevious;
    QPushButton* FNext;
    QLabel* FCount;
    QToolButton* FClose;
};
