/*
 * Logs in through the login panel's own widgets and counts each resulting view as pending until
 * its load finishes.
 */
#include "drive.h"

#include "app/tabs/manage.h"
#include "app/window/mainwindow.h"
#include "platform/browser.h"

#include <QComboBox>
#include <QTabWidget>
#include <QWebEngineView>

namespace Bench {

void TLoadWatch::Watch(QWebEngineView* view)
{
    ++FPending;
    // A failed load emits loadFinished too, so the count still falls; single-shot, or a later load
    // would lower it again.
    connect(
        view, &QWebEngineView::loadFinished, this, [this] { --FPending; },
        Qt::SingleShotConnection);
}

void LoginAll(TMainWindow& form, TLoadWatch& watch)
{
    for (int i = 0; i < form.LoginPanel()->RoomList()->count(); ++i) {
        form.LoginPanel()->RoomList()->setCurrentIndex(i);
        // With 3 names, room 4 takes name 4 % 3 = 1; an empty list would divide by zero.
        if (form.LoginPanel()->NameList()->count() > 0)
            form.LoginPanel()->NameList()->setCurrentIndex(i %
                                                           form.LoginPanel()->NameList()->count());
        form.LoginPanel()->LoginBtnClick();
        // Relies on the click having made the room's tab current.
        TTab* tab = form.Manage()->Tab(form.MainPageCtrl()->currentWidget());
        if (tab && tab->Browser())
            watch.Watch(tab->Browser());
    }
}

} // namespace Bench
