/*
 * Reads the program's images through Qt resource paths and judges them by their pixels. Icons are
 * drawn at 16 by 16 and must fill enough of that square; the background is compared with expected
 * colours at chosen points, and its title is then found by brightness. Both background tests hold
 * the strip's coordinates, so moving it in the picture means changing both.
 */
#include "guitest.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSvgRenderer>

class TestResources : public QObject {
    Q_OBJECT
private slots:
    // The icons are built into the program and still show something at tab size.
    void Icon_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("main and tray icon") << ":/resources/quorvex.svg";
        QTest::newRow("home tab") << ":/resources/tab_home.svg";
        QTest::newRow("room tab") << ":/resources/tab_room.svg";
        QTest::newRow("web tab") << ":/resources/tab_web.svg";
        QTest::newRow("tab loading") << ":/resources/tab_busy.svg";
    }
    void Icon()
    {
        QFETCH(QString, path);
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBox(), QRect(0, 0, 16, 16));

        // The size is checked before the loops, which read 256 pixels by fixed bounds.
        const QImage image = QIcon(path).pixmap(16, 16).toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 128;
        // At least 40 of 256 pixels, about a sixth, must be more than half opaque.
        QVERIFY2(opaque >= 40, qPrintable(QString::number(opaque)));
    }

    // The home page's background: the login box and its title strip where the login
    // panel expects them, on the page's colour.
    void Background_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("colour");
        // Lower case, as QColor::name() writes it, since the colours are compared as text.
        const QString teal = "#02627e", white = "#ffffff", grey = "#474747";
        QTest::newRow("top left") << QPoint(0, 0) << teal;
        QTest::newRow("bottom right") << QPoint(899, 582) << teal;
        // White at x 282 and teal at 281 pin the left edge to the pixel; with the right edge at
        // 619 the box is 338 wide.
        QTest::newRow("box left edge") << QPoint(282, 250) << white;
        QTest::newRow("left of box") << QPoint(281, 250) << teal;
        QTest::newRow("box right edge") << QPoint(619, 250) << white;
        QTest::newRow("right of box") << QPoint(620, 250) << teal;
        QTest::newRow("box bottom edge") << QPoint(450, 323) << white;
        QTest::newRow("below box") << QPoint(450, 324) << teal;
        QTest::newRow("above box") << QPoint(300, 132) << teal;
        // Taken at x 300 because the corner at 282 is rounded and the strip covers the top edge
        // from 341 on.
        QTest::newRow("box top edge") << QPoint(300, 133) << white;
        QTest::newRow("box corner rounded") << QPoint(282, 133) << teal;
        QTest::newRow("strip top left") << QPoint(341, 133) << grey;
        QTest::newRow("left of strip") << QPoint(340, 140) << white;
        QTest::newRow("strip bottom right") << QPoint(559, 163) << grey;
        QTest::newRow("right of strip") << QPoint(560, 140) << white;
        QTest::newRow("below strip") << QPoint(450, 164) << white;
    }
    void Background()
    {
        QFETCH(QPoint, at);
        QFETCH(QString, colour);
        QFile file(":/resources/background.gif");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Peeking leaves the file at its start, where the image reader has to begin.
        QCOMPARE(file.peek(6), QByteArray("GIF89a"));
        QImageReader reader(&file);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(900, 583));
        QCOMPARE(QColor(image.pixel(at)).name(), colour);
    }
    void BackgroundTitle()
    {
        // The words stand in white on the strip, within it.
        const QImage image(":/resources/background.gif");
        // An image that fails to load is 0 by 0 and stops here, before its pixels are read.
        QCOMPARE(image.size(), QSize(900, 583));
        int white = 0;
        // The strip is 219 by 31 pixels. Its grey #474747 has lightness 71, far below 200, so
        // plain strip adds nothing to the count.
        for (int y = 133; y < 164; ++y)
            for (int x = 341; x < 560; ++x)
                white += QColor(image.pixel(x, y)).lightness() > 200;
        QVERIFY2(white > 100, qPrintable(QString::number(white)));
    }
};

QUORVEX_GUI_TEST_MAIN(TestResources)
#include "tst_resources.moc"
