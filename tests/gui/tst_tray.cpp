// The notification-area icon where no tray host exists (as offscreen): balloons in the
// program's own popup, minimise falling back to a normal minimise, the main window shown
// again, the double-click.

#include "core/cp936.h"
#include "guitest.h"
#include "platform/badge.h"
#include "platform/tray.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <memory>

namespace {

// The balloon and hint limits count CP936 bytes, not characters, so test data goes through the
// same encoding. A Han character takes two bytes: 200 of them become 400.
QByteArray Gbk(const QString& text)
{
    return Cp936::Encode(text);
}

// One solid colour, so a single pixel from the middle is enough to tell that this icon is the one
// shown.
QIcon RedIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// The program's own colour, far from the badge's red and its white.
const QColor Teal(0x0a, 0x86, 0xa8);

// Solid as well: a pixel that is not Teal was drawn over the icon. At 64 pixels it is as large as
// the biggest size the badge tests ask for.
QIcon TealIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Teal);
    return QIcon(pixmap);
}

// Allows 8 steps per channel either way for rounding while drawing, but demands full opacity.
// Smoothed edge pixels, blended with the icon or half transparent, mostly fall outside, so counts
// made with this are on the low side.
bool IsBadge(const QColor& colour)
{
    const QColor badge = Badge::Color();
    return colour.alpha() == 255 && qAbs(colour.red() - badge.red()) <= 8 &&
           qAbs(colour.green() - badge.green()) <= 8 && qAbs(colour.blue() - badge.blue()) <= 8;
}

// The pixels of image within area for which test holds.
template <typename T> int Count(const QImage& image, const QRect& area, T test)
{
    int count = 0;
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence <=. For
    // QRect(8, 8, 8, 8) both loops run from 8 to 15. The area must lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// The icon at side pixels, as a pixmap asked for or as painted into a notification area.
QImage Render(const QIcon& icon, int side, bool painted)
{
    if (!painted)
        return icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage image(side, side, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory and the icon is blended onto it, so without this
    // fill leftover pixels could be counted as badge or white.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    return image;
}

// Looks the label up by object name. A missing label yields a text that no row expects, so the
// comparison fails with a readable message instead of a crash on null. The popup itself must not
// be null.
QString LabelText(QWidget* popup, const char* name)
{
    auto* label = popup->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label>");
}

// topLevelWidgets() lists hidden windows too, so a popup that was closed but not destroyed still
// counts.
int PopupCount()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("BalloonPopup"))
            ++count;
    return count;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so every row has a new form and a new
// tray icon, and no balloon, badge or hint carries over. A slot ending in _data fills the table
// for the slot of the same name, which reads its row with QFETCH.
class TestTray : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> FForm;
    // Made with FForm and never deleted by the tests. After cleanup() the pointer must not be used
    // until init() sets it again.
    TCoolTrayIcon* FTray = nullptr;

private slots:
    // The premise of the tests below: with a tray host present, minimising and balloons need not
    // behave as expected here. If this check fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); }

    void init()
    {
        FForm = std::make_unique<QWidget>();
        FForm->resize(300, 200);
        FTray = new TCoolTrayIcon(FForm.get());
        FTray->SetIcon(RedIcon());
        FTray->SetIconVisible(true);
    }

    void cleanup() { FForm.reset(); }

    // The limits are 63 bytes for the title and 255 for the text. The second row sits exactly on
    // both and must come through whole; the third goes past both, its title being 67 bytes long.
    void BalloonIsCut_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("shownTitle");
        QTest::addColumn<QByteArray>("shownText");
        QTest::addColumn<QString>("label"); // the text as the popup shows it
        QTest::newRow("short") << QByteArray("t") << QByteArray("abc\r") << QByteArray("t")
                               << QByteArray("abc\r") << QStringLiteral("abc");
        QTest::newRow("63 and 255 bytes kept")
            << QByteArray(63, 'T') << QByteArray(255, 'x') << QByteArray(63, 'T')
            << QByteArray(255, 'x') << QString(255, u'x');
        QTest::newRow("longer ones cut")
            << QByteArray(64, 'T') + "end" << QByteArray(300, 'x') << QByteArray(63, 'T')
            << QByteArray(255, 'x') << QString(255, u'x');
        // Both limits are odd, so two-byte characters cannot fill them. The title stops at 62
        // bytes, 31 characters, and the text at 254 bytes, 127 characters.
        const QByteArray wide = Gbk(QString(200, QChar(0x804A))); // 400 bytes
        // A character that would not fit whole is left out, never shown as half of one.
        QTest::newRow("double-byte, cut before a character")
            << wide.left(80) << wide << wide.left(62) << wide.left(254)
            << QString(127, QChar(0x804A));
    }

    void BalloonIsCut()
    {
        QFETCH(QByteArray, title);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shownTitle);
        QFETCH(QByteArray, shownText);
        QFETCH(QString, label);

        FTray->ShowBalloonHint(Cp936::Decode(title), Cp936::Decode(text), TBalloonIcon::Own, 10);

        QCOMPARE(FTray->BalloonTitle(), Cp936::Decode(shownTitle));
        // Both sides have their line breaks unified, so this checks only where the text was cut.
        // The literal in the label column checks the breaks themselves.
        QCOMPARE(FTray->BalloonText(), Balloon::Lines(Cp936::Decode(shownText)));
        // The duration is passed in seconds and kept in milliseconds: 10 becomes 10000.
        QCOMPARE(FTray->BalloonMilliseconds(), 10000);
        QWidget* popup = FTray->BalloonPopup();
        QVERIFY(popup);
        QVERIFY(popup->isVisible());
        QCOMPARE(LabelText(popup, "BalloonTitle"), Cp936::Decode(shownTitle));
        QCOMPARE(LabelText(popup, "BalloonText"), label);
    }

    // CR, LF and CR LF each break the line, in the program's own texts (lines ended by CR
    // alone) and in pages' messages alike; the break that ends the last line adds none.
    void BalloonShowsLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("label");
        // The label column holds a QString, and a plain literal fits because QTestData turns a
        // const char* into one. The text column holds a QByteArray and needs the type spelled out.
        QTest::newRow("lines ended by CR") << QByteArray("one\rtwo\rthree\r") << "one\ntwo\nthree";
        QTest::newRow("LF") << QByteArray("one\ntwo") << "one\ntwo";
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << "one\ntwo";
        QTest::newRow("mixed") << QByteArray("a\rb\nc\r\nd") << "a\nb\nc\nd";
        // Only CR followed by LF is one break. Code that merged any two neighbouring break
        // characters would lose the empty line in this row and the next.
        QTest::newRow("empty line between") << QByteArray("a\r\rb") << "a\n\nb";
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << "a\n\nb";
        QTest::newRow("Chinese") << Gbk(QStringLiteral("名称：Quorvex\r版本：1.0\r"))
                                 << QStringLiteral("名称：Quorvex\n版本：1.0");
    }

    void BalloonShowsLineBreaks()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, label);
        FTray->ShowBalloonHint(QStringLiteral("title"), Cp936::Decode(text), TBalloonIcon::Own, 10);
        QCOMPARE(FTray->BalloonText(), label);
        auto* shown = FTray->BalloonPopup()->findChild<QLabel*>(QStringLiteral("BalloonText"));
        QVERIFY(shown);
        QCOMPARE(shown->text(), label);
        // Each line stands on a line of its own: the label is as high as its lines.
        const int lines = int(label.count(u'\n')) + 1;
        // An empty line counts too: "a\n\nb" has two breaks, so the label must be at least three
        // line spacings high. A label that held the right text but drew it on one row would fail
        // here.
        QVERIFY(shown->height() >= lines * shown->fontMetrics().lineSpacing());
    }

    void BalloonIconKind_data()
    {
        // The kind travels as a number and is cast to TBalloonIcon, so the rows depend on the
        // enumerators keeping the values 0 to 4. Reordering them would change what each row tests.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("showsIcon");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("information") << 1 << true;
        QTest::newRow("warning") << 2 << true;
        QTest::newRow("error") << 3 << true;
        QTest::newRow("the icon's own") << 4 << true;
    }

    void BalloonIconKind()
    {
        QFETCH(int, kind);
        QFETCH(bool, showsIcon);
        FTray->ShowBalloonHint(QStringLiteral("title"), QStringLiteral("text"), TBalloonIcon(kind),
                               10);
        QCOMPARE(FTray->BalloonIcon(), TBalloonIcon(kind));
        auto* icon = FTray->BalloonPopup()->findChild<QLabel*>(QStringLiteral("BalloonIcon"));
        QVERIFY(icon);
        // The label exists for kind 0 as well and is merely hidden, which is why it is looked up
        // before its visibility is compared.
        QCOMPARE(icon->isVisible(), showsIcon);
        // Only this kind takes its picture from SetIcon(), where init() put the red icon. For the
        // others just the visibility is checked.
        if (kind == 4) {
            const QImage shown = icon->pixmap().toImage();
            QVERIFY(!shown.isNull());
            QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
        }
    }

    void NewBalloonReplacesShowingOne()
    {
        FTray->ShowBalloonHint(QStringLiteral("first"), QStringLiteral("one"), TBalloonIcon::Own, 10);
        QWidget* popup = FTray->BalloonPopup();
        FTray->ShowBalloonHint(QStringLiteral("second"), QStringLiteral("two"), TBalloonIcon::Own, 10);

        // The second balloon must reuse the same widget. Comparing the pointers first also makes
        // sure popup is still the current one before it is used again.
        QCOMPARE(FTray->BalloonPopup(), popup);
        QCOMPARE(PopupCount(), 1);
        QVERIFY(popup->isVisible());
        QCOMPARE(LabelText(popup, "BalloonTitle"), QStringLiteral("second"));
        QCOMPARE(LabelText(popup, "BalloonText"), QStringLiteral("two"));
    }

    void BalloonClosesWhenItsTimeIsUp()
    {
        FTray->ShowBalloonHint(QStringLiteral("title"), QStringLiteral("text"), TBalloonIcon::Own, 1);
        QWidget* popup = FTray->BalloonPopup();
        QVERIFY(popup->isVisible());
        // The popup must lie wholly inside the screen's available area, with its centre in the
        // lower right quarter.
        const QRect area = popup->screen()->availableGeometry();
        QVERIFY(area.contains(popup->geometry()));
        QVERIFY(popup->geometry().center().x() > area.center().x());
        QVERIFY(popup->geometry().center().y() > area.center().y());
        // The balloon was given one second; the ten allowed here leave room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!popup->isVisible(), 10000);
        // Closing the popup does not clear the text, which can still be asked for.
        QCOMPARE(FTray->BalloonText(), QStringLiteral("text"));
    }

    // A balloon whose source has been destroyed still reports its click, but with a null source.
    // One shown without a source reports nothing.
    void PopupClickReportsSource_data()
    {
        QTest::addColumn<bool>("withSource");
        QTest::addColumn<bool>("sourceGone");
        QTest::addColumn<bool>("reported");
        QTest::newRow("with a source") << true << false << true;
        QTest::newRow("source gone since") << true << true << true;
        QTest::newRow("without a source") << false << false << false;
    }

    void PopupClickReportsSource()
    {
        QFETCH(bool, withSource);
        QFETCH(bool, sourceGone);
        QFETCH(bool, reported);
        auto source = std::make_unique<QObject>();
        // Keeps every emission with its argument, so a click reported with null, a list of one
        // null, stays distinct from no report at all, an empty list.
        QList<QObject*> clicks;
        connect(FTray, &TCoolTrayIcon::BalloonClicked, FTray,
                [&clicks](QObject* clicked) { clicks.append(clicked); });
        FTray->ShowBalloonHint(QStringLiteral("title"), QStringLiteral("text"), TBalloonIcon::Own, 10,
                               withSource ? source.get() : nullptr);
        QWidget* popup = FTray->BalloonPopup();
        QVERIFY(popup && popup->isVisible());
        // The source dies while the popup is showing, so the tray icon has to notice this by
        // itself and must not pass on the old pointer.
        if (sourceGone)
            source.reset();

        QTest::mouseClick(popup, Qt::LeftButton);

        QVERIFY(!popup->isVisible());
        const QList<QObject*> expected =
            reported ? QList<QObject*>{sourceGone ? nullptr : source.get()} : QList<QObject*>();
        QCOMPARE(clicks, expected);
    }

    // The limit is 127 bytes, odd again: of 70 two-byte characters 63 are kept, 126 bytes, as a
    // 64th would need 128.
    void HintKeeps127Bytes_data()
    {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("kept");
        QTest::newRow("short") << QStringLiteral("Quorvex") << QStringLiteral("Quorvex");
        QTest::newRow("long") << QString(130, u'h') << QString(127, u'h');
        QTest::newRow("double-byte, cut before a character")
            << QString(70, QChar(0x804A)) << QString(63, QChar(0x804A));
    }

    void HintKeeps127Bytes()
    {
        QFETCH(QString, hint);
        QFETCH(QString, kept);
        FTray->SetHint(hint);
        QCOMPARE(FTray->Hint(), kept);
    }

    void MinimizeWithoutTrayHostStaysMinimised_data()
    {
        QTest::addColumn<bool>("minimizeToTray");
        QTest::newRow("option on") << true;
        QTest::newRow("option off") << false;
    }

    void MinimizeWithoutTrayHostStaysMinimised()
    {
        QFETCH(bool, minimizeToTray);
        int handlerCalls = 0;
        // Both settings must end the same way: without a tray host the option makes no difference.
        FTray->MinimizeToTray = minimizeToTray;
        connect(FTray, &TCoolTrayIcon::MinimizingToTray, this, [&] { ++handlerCalls; });
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        FForm->showMinimized();

        // False means the window was not taken to the tray, so the ordinary minimise stands.
        QVERIFY(!FTray->HandleMinimize());
        // Lets anything queued by the call, such as a delayed hide, take effect before the
        // window's state is checked.
        QCoreApplication::processEvents();
        // A minimised window still counts as visible in Qt; only hiding it changes that. The two
        // checks together tell a normal minimise from a window sent to the tray.
        QVERIFY(FForm->isVisible());
        QVERIFY(FForm->isMinimized());
        QCOMPARE(handlerCalls, 0);
    }

    void ShowMainFormRestores_data()
    {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("minimised") << true << false;
        QTest::newRow("hidden") << false << true;
        // Hiding a window keeps its minimised state, so showing it again is not enough for this
        // row: the minimised state has to be cleared as well.
        QTest::newRow("minimised and hidden") << true << true;
    }

    void ShowMainFormRestores()
    {
        QFETCH(bool, minimized);
        QFETCH(bool, hidden);
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        if (minimized)
            FForm->showMinimized();
        if (hidden)
            FForm->hide();

        FTray->ShowMainForm();

        QVERIFY(FForm->isVisible());
        QVERIFY(!FForm->isMinimized());
    }

    void BadgeShowsCount_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("painted");
        QTest::addColumn<int>("count");
        // Two sizes, two ways of drawing and three counts make twelve rows, with names such as "16
        // px, painted, 120".
        for (const int side : {16, 22})
            for (const bool painted : {false, true})
                for (const int count : {0, 3, 120})
                    QTest::addRow("%d px, %s, %d", side, painted ? "painted" : "pixmap", count)
                        << side << painted << count;
    }

    // The count sits in the lower right of the icon, a red badge with a white number; the
    // rest of the icon still shows; no badge at all without news.
    void BadgeShowsCount()
    {
        QFETCH(int, side);
        QFETCH(bool, painted);
        QFETCH(int, count);
        FTray->SetIcon(TealIcon());
        FTray->SetBadgeCount(count);
        QCOMPARE(FTray->BadgeCount(), count);
        const QImage image = Render(FTray->ShownIcon(), side, painted);
        QCOMPARE(image.size(), QSize(side, side));

        const int half = side / 2;
        const QRect lowerRight(half, half, side - half, side - half);
        // Counted over the whole image, not just the lower right, so that a count of 0 proves
        // there is no badge pixel anywhere.
        const int badge = Count(image, image.rect(), IsBadge);
        const int white = Count(image, lowerRight, [](const QColor& c) {
            return c.red() > 200 && c.green() > 200 && c.blue() > 200;
        });
        QCOMPARE(image.pixelColor(1, 1), Teal);
        if (count == 0) {
            QCOMPARE(badge, 0);
            QCOMPARE(white, 0);
            return;
        }
        // A badge large enough to read: most of the lower right quarter.
        QVERIFY2(Count(image, lowerRight, IsBadge) * 3 > lowerRight.width() * lowerRight.height(),
                 qPrintable(QString::number(badge)));
        // The badge may reach out of its quarter but not into the upper left third: 5 by 5 pixels
        // at side 16, 7 by 7 at side 22.
        const int third = side / 3;
        QCOMPARE(Count(image, QRect(0, 0, third, third), IsBadge), 0);
        QVERIFY(white > 0);
        // The icon as given stays as it was.
        QCOMPARE(Render(FTray->Icon(), side, painted).pixelColor(side - 2, side - 2), Teal);
    }

    void BadgeNumbersDiffer_data()
    {
        QTest::addColumn<int>("one");
        QTest::addColumn<int>("other");
        QTest::addColumn<bool>("same");
        QTest::newRow("3 and 120") << 3 << 120 << false;
        QTest::newRow("3 and 8") << 3 << 8 << false;
        QTest::newRow("99 and 100") << 99 << 100 << false;
        // 100 and 120 share one text, so their pictures must match pixel for pixel. The row before
        // it holds the other side of that border, where 99 still shows as itself.
        QTest::newRow("above 99 all say 99+") << 100 << 120 << true;
        QTest::newRow("no count below 0") << 0 << -4 << true;
    }

    void BadgeNumbersDiffer()
    {
        QFETCH(int, one);
        QFETCH(int, other);
        QFETCH(bool, same);
        FTray->SetIcon(TealIcon());
        for (const int side : {16, 22}) {
            FTray->SetBadgeCount(one);
            const QImage first = Render(FTray->ShownIcon(), side, false);
            FTray->SetBadgeCount(other);
            // The first image is a copy of its own, so changing the count afterwards leaves it as
            // it was.
            const QImage second = Render(FTray->ShownIcon(), side, false);
            QCOMPARE(first == second, same);
        }
    }

    // Tests the text alone, without drawing, on both sides of each border: 0 and 1, 99 and 100.
    // QString compares null and empty as equal, so the first two rows accept either.
    void BadgeText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("below 0") << -1 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
        QTest::newRow("120") << 120 << QStringLiteral("99+");
    }

    void BadgeText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(Badge::Text(count), text);
    }

    // Each size a notification area or dock asks for is drawn for itself, at that size,
    // with its badge.
    void BadgeDrawnPerSize()
    {
        FTray->SetIcon(TealIcon());
        FTray->SetBadgeCount(3);
        const QIcon icon = FTray->ShownIcon();
        for (const int side : {16, 22, 24, 32, 48, 64}) {
            // The exact size has to be among those the icon offers. Otherwise QIcon could scale
            // down a larger picture, badge and number included, and small sizes would become hard
            // to read.
            QVERIFY(icon.availableSizes().contains(QSize(side, side)));
            const QImage image = Render(icon, side, false);
            QCOMPARE(image.size(), QSize(side, side));
            const int half = side / 2;
            // More than a third of the quarter has to be badge colour; the number and the smoothed
            // edges use up part of the rest. At side 16 the quarter has 64 pixels, so at least 22
            // must match.
            QVERIFY(Count(image, QRect(half, half, half, half), IsBadge) * 3 > half * half);
        }
    }

    // A balloon shows the program's icon as given, not the count of the moment.
    void BalloonIconHasNoBadge()
    {
        FTray->SetIcon(TealIcon());
        FTray->SetBadgeCount(120);
        FTray->ShowBalloonHint(QStringLiteral("title"), QStringLiteral("text"), TBalloonIcon::Own,
                               10);
        auto* icon = FTray->BalloonPopup()->findChild<QLabel*>(QStringLiteral("BalloonIcon"));
        QVERIFY(icon);
        const QImage shown = icon->pixmap().toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(Count(shown, shown.rect(), IsBadge), 0);
        // Two pixels in from the lower right corner, where a badge would sit.
        QCOMPARE(shown.pixelColor(shown.width() - 2, shown.height() - 2), Teal);
    }

    void DoubleClickRaisesEvent_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("calls");
        QTest::newRow("double-click") << int(QSystemTrayIcon::DoubleClick) << 1;
        QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << 0;
        QTest::newRow("menu") << int(QSystemTrayIcon::Context) << 0;
    }

    void DoubleClickRaisesEvent()
    {
        QFETCH(int, reason);
        QFETCH(int, calls);
        // Both handlers write to one list, which checks the order as well as the calls:
        // DoubleClicked comes first, then the menu's default item is triggered.
        QStringList order;
        connect(FTray, &TCoolTrayIcon::DoubleClicked, this,
                [&] { order << QStringLiteral("event"); });
        QMenu menu;
        QAction* item = menu.addAction(QStringLiteral("default"));
        menu.setDefaultAction(item);
        connect(item, &QAction::triggered, [&] { order << QStringLiteral("default item"); });
        FTray->SetPopupMenu(&menu);

        // No host can deliver a click here, so the test finds the QSystemTrayIcon inside the tray
        // icon and emits its signal by hand.
        auto* icon = FTray->findChild<QSystemTrayIcon*>();
        QVERIFY(icon);
        emit icon->activated(QSystemTrayIcon::ActivationReason(reason));

        const QStringList expected =
            calls ? QStringList{QStringLiteral("event"), QStringLiteral("default item")}
                  : QStringList();
        QCOMPARE(order, expected);
        // The menu is a local and ends with this function, while FTray lives on until cleanup(),
        // so it is detached first.
        FTray->SetPopupMenu(nullptr);
    }
};

QUORVEX_GUI_TEST_MAIN(TestTray)
#include "tst_tray.moc"
