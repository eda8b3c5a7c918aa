#pragma once
// Where the main window's parts stand, seen from outside on the X display: its frame gives
// the menu bar's height, and the fixed parts of its layout give the rest.

#include "desktop.h"

#include <QPoint>
#include <QRect>
#include <QString>

struct TMainLayout {
    // The main window's client area below the menu bar, and the fixed parts of its layout.
    static constexpr int ClientHeight = 616;
    static constexpr int TabTopMargin = 5;
    static constexpr int TabHeight = 24;
    static constexpr int StatusBarHeight = 23;
    static constexpr int PageFrame =
        2; // the tab strip's frame around a page; clicks aim at middles

    explicit TMainLayout(const QRect& frame)
        : MenuHeight(frame.height() - ClientHeight)
        , StripY(MenuHeight + TabTopMargin + TabHeight / 2)
    {
        const int pageTop = MenuHeight + TabTopMargin + TabHeight + 1;
        const QRect page(PageFrame, pageTop, frame.width() - 2 * PageFrame,
                         frame.height() - StatusBarHeight - pageTop - PageFrame);
        Panel = QPoint(page.left() + page.width() / 2 - 265 / 2,
                       page.top() + page.height() / 2 - (121 + 100) / 2);
    }

    // Enters a room from the login panel as the user does: a click into the name list's
    // text, nameKey there, back to the room list, which comes before it in the keyboard
    // order, roomKey there, and a click on "登 录".
    void EnterFromPanel(TDesktop::TWindow window, const QString& nameKey,
                        const QString& roomKey) const
    {
        TDesktop::Click(window, Panel + QPoint(67 + 60, 35 + 10)); // NameList's text
        TDesktop::Key(nameKey);
        TDesktop::Key(QStringLiteral("shift+Tab"));
        TDesktop::Key(roomKey);
        TDesktop::Click(window, Panel + QPoint(67 + 31, 88 + 13)); // "登 录"
    }

    int MenuHeight; // not above 0 when the window is lower than its client area
    int StripY;     // the middle of the row of tabs
    // The login panel, centred on the home tab's page 50 pixels above the middle.
    QPoint Panel;
};
