#include "pageinput.h"

#include "platform/browser.h"

#include <QPointer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace {

// A freshly shown page may not take input yet: give it as many tries as this, each until
// the page shows it got the input or a moment has passed.
constexpr int Tries = 40;
constexpr int TryMs = 500;

QWidget* InputWidget(QWebEngineView* view)
{
    if (!view->window()->isActiveWindow()) {
        view->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(view->window()))
            return nullptr;
    }
    view->setFocus();
    QWidget* input = view->focusProxy();
    if (!input || !QTest::qWaitFor([input] { return input->hasFocus(); }))
        return nullptr;
    return input;
}

} // namespace

namespace PageInput {

QVariant Run(QWebEngineView* view, const QString& script)
{
    QVariant result;
    bool answered = false;
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 20000))
        return QVariant();
    return result;
}

bool TypeInto(QWebEngineView* view, const QString& fieldId)
{
    QWidget* input = InputWidget(view);
    if (!input)
        return false;
    const QString field = QStringLiteral("document.getElementById('%1')").arg(fieldId);
    for (int i = 0; i < Tries; ++i) {
        Run(view, field + QStringLiteral(".focus(); true"));
        QTest::keyClick(input, Qt::Key_A);
        if (QTest::qWaitFor(
                [&] { return !Run(view, field + QStringLiteral(".value")).toString().isEmpty(); },
                TryMs))
            return true;
    }
    return false;
}

bool Click(QWebEngineView* view, const QString& script)
{
    QWidget* input = InputWidget(view);
    if (!input)
        return false;
    // The first click that reaches the page marks it and runs the script.
    const QString handler = QStringLiteral(R"JS(
window.__pageInputClicked = false;
document.addEventListener('click', function onClick() {
  document.removeEventListener('click', onClick, true);
  window.__pageInputClicked = true;
  %1
}, true);
true;
)JS")
                                .arg(script);
    if (!Run(view, handler).toBool())
        return false;
    // The page may go with the click (a window it opens may take its place), and the
    // input widget with it.
    QPointer<QWidget> target = input;
    for (int i = 0; i < Tries && target; ++i) {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        if (QTest::qWaitFor(
                [&] { return Run(view, QStringLiteral("window.__pageInputClicked")).toBool(); },
                TryMs))
            return true;
    }
    return false;
}

bool Open(TEmbeddedWB* browser, const QString& url, int timeoutMs)
{
    QPointer<TEmbeddedWB> alive = browser;
    bool ended = false;
    const QMetaObject::Connection told = QObject::connect(browser, &TEmbeddedWB::NavigationEnded,
                                                          browser, [&ended] { ended = true; });
    browser->Open(url);
    const bool done = QTest::qWaitFor([&] { return ended || !alive; }, timeoutMs);
    QObject::disconnect(told);
    return done && ended && alive;
}

} // namespace PageInput
