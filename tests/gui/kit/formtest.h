#pragma once
// TFormTest: the base of the tests that drive a main window through test functions of
// their own, each with a fresh fixture: init() calls BeginFixture, cleanup() EndFixture.
// FFixture is the fixture (room server, chat.ini, boxes, launches), FForm its window once
// a test has started it there; the helpers below work on the fixture's window.

#include "formfixture.h"

#include <QObject>
#include <memory>

class QTabBar;
class QTabWidget;
class TEmbeddedWB;
class TTab;

class TFormTest : public QObject {
    Q_OBJECT

protected:
    // A fresh fixture whose server answers the login panel's script.
    void BeginFixture();
    // The same, and its server answers roomPath with roomPage.
    void BeginFixture(const QByteArray& roomPath, const QByteArray& roomPage);
    void EndFixture();

    // The window's tab strip and its row of tabs.
    QTabWidget* Strip() const;
    QTabBar* Bar() const;
    QString Label(int index) const { return TabLabel(FFixture->Form.get(), index); }
    QStringList Labels() const { return TabLabels(FFixture->Form.get()); }
    // The tab of a page of the strip, or nullptr.
    TTab* TabOf(QWidget* page) const;
    // The browser of a page of the strip, or nullptr.
    TEmbeddedWB* BrowserOf(QWidget* page) const;
    // The widgets the row shows beside the caption of a page's tab, left side first.
    QList<QWidget*> BesideCaption(QWidget* page) const;

    // Opens a room tab at path of the server and waits until its page has loaded whole
    // (the title comes with the page's head, the end of the load after its parts); the
    // tab, now the active one, or nullptr on time-out.
    TTab* OpenLoadedRoom(const QByteArray& room, const QByteArray& path, const QByteArray& user,
                         const QByteArray& password, const QString& title = QStringLiteral("Room"));

    std::unique_ptr<TFormFixture> FFixture;
    TMainWindow* FForm = nullptr;
};
