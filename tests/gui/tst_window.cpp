// The window as the user sizes and reads it: never so small that the login panel is cut
// off, list rows that hold their glyphs apart, and no white flash before the home page.

#include "formfixture.h"

#include "app/settings/listpage.h"
#include "app/settings/setting.h"
#include "app/window/homepage.h"
#include "platform/browser.h"
#include "platform/rowheight.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <functional>
#include <memory>

namespace {

const QColor PageColour(0x02, 0x62, 0x7e);

// Names with tall Han glyphs and Latin descenders, so neighbouring rows are put to the test.
QStringList ListIni()
{
    return {QStringLiteral("[system]"),
            QStringLiteral("tray=0"),
            QStringLiteral("[username]"),
            QStringLiteral("聊天室gjpq="),
            QStringLiteral("鬱鬱葱葱gy="),
            QStringLiteral("Alice yjq="),
            QStringLiteral("[room]"),
            QStringLiteral("(网聊)男人天下gy=http://127.0.0.1:9/a"),
            QStringLiteral("(学聊)一见钟情jq=http://127.0.0.1:9/b"),
            QStringLiteral("Lounge gjpq=http://127.0.0.1:9/c"),
            QStringLiteral("[website]"),
            QStringLiteral("网聊gy=http://127.0.0.1:9/"),
            QStringLiteral("學聊鬱jq=http://127.0.0.1:9/"),
            QStringLiteral("Chat gjpq=http://127.0.0.1:9/")};
}

// The window and, once a case opens it, its settings dialog (which goes first).
struct TWindowFixture {
    TFormFixture Form;
    std::unique_ptr<TSettingsDialog> Settings;
};

// Opens one list as the user would see it and returns its view.
using TOpenList = std::function<QAbstractItemView*(TWindowFixture&)>;

QAbstractItemView* OpenCombo(QComboBox* combo)
{
    combo->showPopup();
    if (!QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 5000))
        return nullptr;
    return combo->view();
}

// The list of the page that the accessor gives, shown as a pick in the tree shows it, or
// without one the dialog's tree.
QAbstractItemView* OpenSettingsList(TWindowFixture& f,
                                    TListPage* (TSettingsDialog::*pageOf)() const = nullptr)
{
    f.Settings = std::make_unique<TSettingsDialog>(f.Form.Form.get());
    f.Settings->show();
    if (!QTest::qWaitForWindowExposed(f.Settings.get()))
        return nullptr;
    QAbstractItemView* view = f.Settings->PageTree();
    if (pageOf) {
        TListPage* page = (f.Settings.get()->*pageOf)();
        f.Settings->PageControl()->setCurrentWidget(page);
        view = page->List();
    }
    return QTest::qWaitFor([&] { return view->isVisible(); }, 5000) ? view : nullptr;
}

// The pixel lines of a view's rows that hold ink: any colour but the list's base colour.
QList<bool> InkedLines(const QImage& image, const QColor& base, int width)
{
    QList<bool> inked;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < width && !ink; ++x)
            ink = image.pixelColor(x, y) != base;
        inked.append(ink);
    }
    return inked;
}

} // namespace

Q_DECLARE_METATYPE(TOpenList)

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QFile::remove(HomePage::PicturePath());
    }

    // However small the user drags the window, the home tab keeps the whole login panel,
    // standing in the white box of the page's picture.
    void minimumSizeKeepsLoginPanelWhole_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::newRow("tiny") << QSize(1, 1);
        QTest::newRow("narrow") << QSize(120, 900);
        QTest::newRow("low") << QSize(1100, 90);
    }
    void minimumSizeKeepsLoginPanelWhole()
    {
        QFETCH(QSize, asked);
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        const QSize start = form->size();
        QVERIFY(form->minimumSize().width() < start.width());
        QVERIFY(form->minimumSize().height() < start.height());

        form->resize(asked);
        QTRY_COMPARE(form->size(), asked.expandedTo(form->minimumSize()));
        QTRY_COMPARE(form->HomeTab()->size(), form->MainPageCtrl()->currentWidget()->size());
        const QSize tab = form->HomeTab()->size();
        QVERIFY(tab.width() >= HomePage::MinimumViewSize().width());
        QVERIFY(tab.height() >= HomePage::MinimumViewSize().height());

        const QRect panel = form->LoginPanel()->geometry();
        QVERIFY2(form->HomeTab()->rect().contains(panel),
                 qPrintable(QStringLiteral("panel %1,%2 %3x%4 in a tab of %5x%6")
                                .arg(panel.x())
                                .arg(panel.y())
                                .arg(panel.width())
                                .arg(panel.height())
                                .arg(tab.width())
                                .arg(tab.height())));
        QCOMPARE(form->LoginPanel()->visibleRegion(), QRegion(form->LoginPanel()->rect()));
        for (QWidget* control :
             form->LoginPanel()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            QCOMPARE(control->visibleRegion(), QRegion(control->rect()));

        // The picture's white box lies round the panel, its dark caption strip above it.
        const QRect round = panel.adjusted(-3, -3, 3, 3);
        const QPoint strip(panel.left() + 30, panel.top() - 40);
        QImage shot;
        QVERIFY(QTest::qWaitFor(
            [&] {
                shot = form->HomeBrowser()->grab().toImage();
                return shot.size() == tab && shot.pixelColor(strip) == QColor(0x47, 0x47, 0x47);
            },
            20000));
        for (const QPoint corner :
             {round.topLeft(), round.topRight(), round.bottomLeft(), round.bottomRight()})
            QCOMPARE(shot.pixelColor(corner), QColor(Qt::white));
    }

    void rowsAreAsTallAsTheirFontNeeds_data()
    {
        QTest::addColumn<TOpenList>("open");
        QTest::addColumn<int>("floor");
        QTest::newRow("login room list") << TOpenList([](TWindowFixture& f) {
            return OpenCombo(f.Form.Form->LoginPanel()->RoomList());
        }) << 12;
        QTest::newRow("login name list") << TOpenList([](TWindowFixture& f) {
            return OpenCombo(f.Form.Form->LoginPanel()->NameList());
        }) << 12;
        QTest::newRow("settings users") << TOpenList([](TWindowFixture& f) {
            return OpenSettingsList(f, &TSettingsDialog::UserPage);
        }) << 12;
        QTest::newRow("settings rooms") << TOpenList([](TWindowFixture& f) {
            return OpenSettingsList(f, &TSettingsDialog::RoomPage);
        }) << 12;
        QTest::newRow("settings sites") << TOpenList([](TWindowFixture& f) {
            return OpenSettingsList(f, &TSettingsDialog::SitePage);
        }) << 12;
        QTest::newRow("settings tree")
            << TOpenList([](TWindowFixture& f) { return OpenSettingsList(f); }) << 18;
    }
    void rowsAreAsTallAsTheirFontNeeds()
    {
        QFETCH(TOpenList, open);
        QFETCH(int, floor);
        TWindowFixture f;
        QVERIFY(f.Form.WriteIni(ListIni()));
        QVERIFY(f.Form.StartShown());
        QAbstractItemView* view = open(f);
        QVERIFY(view);
        const QAbstractItemModel* model = view->model();
        QVERIFY(model->rowCount() >= 3);

        const QFontMetrics metrics(view->font());
        const int needed = std::max({floor, metrics.height(), metrics.lineSpacing(),
                                     TRowHeightDelegate::LineHeight(view->font())});
        QList<QRect> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QRect rect = view->visualRect(model->index(row, 0));
            QVERIFY2(
                rect.height() >= needed,
                qPrintable(
                    QStringLiteral("row %1: %2 < %3").arg(row).arg(rect.height()).arg(needed)));
            if (!rows.isEmpty())
                QVERIFY(rect.top() > rows.last().bottom());
            rows.append(rect);
        }

        // What the user sees: between the ink of one row and the next, a blank line.
        view->selectionModel()->clearSelection();
        view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        view->viewport()->update();
        const QImage shot = view->viewport()->grab().toImage();
        QVERIFY(rows.at(1).bottom() < shot.height());
        const QList<bool> inked = InkedLines(shot, view->palette().color(QPalette::Base),
                                             std::min(rows.first().width(), shot.width()));
        for (int i = 0; i + 1 < rows.size() && rows.at(i + 1).bottom() < shot.height(); ++i) {
            int lastInk = -1;
            int nextInk = -1;
            for (int y = rows.at(i).top(); y <= rows.at(i).bottom(); ++y)
                lastInk = inked.at(y) ? y : lastInk;
            for (int y = rows.at(i + 1).bottom(); y >= rows.at(i + 1).top(); --y)
                nextInk = inked.at(y) ? y : nextInk;
            QVERIFY2(lastInk >= 0 && nextInk >= 0, qPrintable(QString::number(i)));
            QVERIFY2(nextInk - lastInk >= 2,
                     qPrintable(QStringLiteral("rows %1 and %2 touch at line %3")
                                    .arg(i)
                                    .arg(i + 1)
                                    .arg(lastInk)));
        }
    }

    // Until the home page paints, and wherever it paints nothing, the view shows the page's
    // own colour, not white.
    void homeViewWaitsInThePagesColour()
    {
        TFormFixture f;
        TMainWindow* form = f.StartShown();
        QVERIFY(form);
        QCOMPARE(form->HomeBrowser()->page()->backgroundColor(), PageColour);

        // A document that paints nothing of its own shows what the view shows before the
        // home page's first frame.
        form->HomeBrowser()->page()->setHtml(QStringLiteral("<html><body></body></html>"));
        QImage shot;
        QVERIFY(QTest::qWaitFor(
            [&] {
                shot = form->HomeBrowser()->grab().toImage();
                return !shot.isNull() && shot.pixelColor(shot.rect().center()) == PageColour;
            },
            20000));
        for (const QPoint at : {QPoint(2, 2), QPoint(shot.width() - 3, shot.height() - 3)})
            QCOMPARE(shot.pixelColor(at), PageColour);
    }
};

QUORVEX_GUI_TEST_MAIN(TestWindow)
#include "tst_window.moc"
