#pragma once
// Shared set-up of the GUI tests: the browser engine needs shared GL contexts before the
// application exists; boxes are recorded, never shown.

#include "platform/dialogs.h"

#include <QApplication>
#include <QList>
#include <QTest>

// Records every plain and error box while it lives.
class TBoxRecorder {
public:
    struct TBox {
        Dialogs::TBoxKind Kind;
        QString Title;
        QString Text;
    };
    TBoxRecorder();
    ~TBoxRecorder();
    QList<TBox> Boxes;

private:
    Dialogs::TBoxHook FPrevious;
};

// Points the per-user data, cache and state folders at a fresh temporary folder for the
// whole run; a TProgramFolder gives each test a state folder of its own besides.
void PrepareGuiTestEnvironment();

class TProgram;
// What the windows, tab managers and browsers of a test share, as the program's do: one for
// the whole run, made on first use and gone with the application.
TProgram& TestProgram();

// While it lives, tabs made find a hung page in a fraction of the program's time, so that a
// test of the hang does not wait the program's bound out.
class TQuickHangs {
public:
    static constexpr int PingPeriodMs = 250;
    static constexpr int HangBoundMs = 2000;
    TQuickHangs();
    ~TQuickHangs();
    TQuickHangs(const TQuickHangs&) = delete;
    TQuickHangs& operator=(const TQuickHangs&) = delete;
};

class QMenu;
class QWebEngineView;
// Right-clicks the page at a point of the view, as the user does, until its menu opens (a
// page just shown may not take input yet); the open menu, or nullptr.
QMenu* OpenPageMenu(QWebEngineView* view, const QPoint& at);

class QFileDialog;
// Answers a save question with path, as the user types it in the name field and agrees.
void PickFile(QFileDialog* dialog, const QString& path);

#define QUORVEX_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        PrepareGuiTestEnvironment();                                                               \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                \
        QApplication app(argc, argv);                                                              \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
