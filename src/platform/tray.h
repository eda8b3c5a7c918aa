#pragma once
// TCoolTrayIcon: the notification-area icon over QSystemTrayIcon, with its menu,
// double-click, minimise-to-tray and balloon hints. Where no tray host exists, a balloon
// is shown by a small in-program popup and minimise-to-tray falls back to a normal
// minimise (a hidden window with no icon could never be brought back).

#include <QByteArray>
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>

class QMenu;
class QWidget;

class TCoolTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TCoolTrayIcon(QWidget* mainForm);
    ~TCoolTrayIcon() override;

    void SetHint(const QString& hint);
    void SetIcon(const QIcon& icon);
    void SetPopupMenu(QMenu* menu);
    void SetIconVisible(bool visible);

    bool MinimizeToTray = true;
    std::function<void()> OnDblClick;
    std::function<void()> OnMinimizeToTray;

    // Title cut to 63 and text to 255 code-page-936 bytes; iconKind 0 none,
    // 1 information, 2 warning, 3 error, 4 the icon's own picture.
    void ShowBalloonHint(const QByteArray& title, const QByteArray& text, int iconKind,
                         int seconds);
    // Restore, make visible, bring to the front.
    void ShowMainForm();
    // The main window calls this when it is being minimised; true when it went to the tray.
    bool HandleMinimize();
};
