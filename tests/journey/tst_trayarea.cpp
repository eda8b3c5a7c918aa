// The notification-area icon in a real notification area on an X display, in this
// process: its double click and its menu while the settings dialog is open, and
// "退出(&X)" from there, which loses nothing that the dialog wrote.

#include "formfixture.h"
#include "trayhost.h"

#include "app/settings/listpage.h"
#include "app/settings/setting.h"
#include "app/window/traywiring.h"
#include "core/conf.h"
#include "platform/badge.h"
#include "platform/tray.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

namespace {

// The window that Qt docks in the notification area for the icon.
QWindow* IconWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("QSystemTrayIconSys") && widget->windowHandle())
            return widget->windowHandle();
    return nullptr;
}

// The pixels of the badge's colour in the lower right quarter of the icon as the X server
// shows it.
int BadgePixels(QWindow* icon)
{
    const QImage image = icon->screen()->grabWindow(icon->winId()).toImage();
    const QColor badge = Badge::Color();
    int count = 0;
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = image.width() / 2; x < image.width(); ++x)
            count += image.pixelColor(x, y) == badge ? 1 : 0;
    return count;
}

} // namespace

class TestTrayArea : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TTrayHost> FHost;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        FHost = std::make_unique<TTrayHost>();
        QVERIFY(FHost->IsOpen());
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    }

    void cleanupTestCase() { FHost.reset(); }

    void IconWorksWhileSettingsAreOpen()
    {
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QWindow* icon = nullptr;
        QTRY_VERIFY((icon = IconWindow()) != nullptr);
        QTRY_COMPARE(FHost->Icons().size(), 1);
        const QPoint middle(icon->width() / 2, icon->height() / 2);

        bool opened = false;
        bool written = false;
        bool restored = false;
        bool menuShown = false;
        const auto inside = [&] {
            auto* dialog = qobject_cast<TSettingsDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QCoreApplication::exit(3);
                return;
            }
            opened = QTest::qWaitForWindowExposed(dialog);
            // A change the dialog writes at its click.
            dialog->PageTree()->setCurrentItem(dialog->PageTree()->topLevelItem(1));
            dialog->UserPage()->NameBox()->setText(QStringLiteral("新用户"));
            dialog->UserPage()->ValueBox()->setText(QStringLiteral("pw 1"));
            QTest::mouseClick(dialog->UserPage()->EnterButton(), Qt::LeftButton);
            written = dialog->UserPage()->NameBox()->text().isEmpty();

            // The icon's double click brings the window back.
            form->showMinimized();
            QTest::mouseDClick(icon, Qt::LeftButton, Qt::NoModifier, middle);
            restored = QTest::qWaitFor([&] { return !form->isMinimized(); });

            // Its menu opens at a right click, and "退出(&X)" in it ends the program.
            QTest::mouseClick(icon, Qt::RightButton, Qt::NoModifier, middle);
            menuShown = QTest::qWaitFor([&] { return form->TrayWiring()->Menu()->isVisible(); });
            if (!menuShown) {
                dialog->reject();
                QCoreApplication::exit(4);
                return;
            }
            QMenu* menu = form->TrayWiring()->Menu();
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(form->TrayWiring()->QuitAction()).center());
        };
        QTimer::singleShot(0, form, [&] {
            QTimer::singleShot(0, form, inside);
            form->SettingsAction()->trigger();
        });
        // The program's own loop runs and must end through "退出(&X)" alone; the guard
        // only keeps a broken build from hanging the run.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        guard.start(60000);
        const int code = QApplication::exec();

        QVERIFY(opened);
        QVERIFY(written);
        QVERIFY(restored);
        QVERIFY(menuShown);
        QCOMPARE(code, 0);
        QVERIFY(!form->isVisible());
        QVERIFY(form->findChildren<TSettingsDialog*>().isEmpty());
        TConf conf(f.IniPath());
        QVERIFY(conf.GetUsers().contains(Cp936::Encode(QStringLiteral("新用户"))));
        QCOMPARE(conf.ReadUser(Cp936::Encode(QStringLiteral("新用户"))), QByteArray("pw 1"));
    }

    // The count drawn on the icon reaches the notification area, and goes again.
    void AreaShowsBadge()
    {
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QWindow* icon = nullptr;
        QTRY_VERIFY((icon = IconWindow()) != nullptr);
        QTRY_VERIFY(FHost->Icons().contains(icon->winId()));
        QTRY_VERIFY(icon->isExposed());
        QCOMPARE(BadgePixels(icon), 0);
        form->TrayWiring()->Tray()->SetBadgeCount(3);
        QTRY_VERIFY(BadgePixels(icon) * 16 > icon->width() * icon->height());
        form->TrayWiring()->Tray()->SetBadgeCount(0);
        QTRY_COMPARE(BadgePixels(icon), 0);
    }
};

QUORVEX_GUI_TEST_MAIN(TestTrayArea)
#include "tst_trayarea.moc"
