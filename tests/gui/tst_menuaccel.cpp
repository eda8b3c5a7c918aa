/*
 * Opens real menus and a menu bar, and compares their captions before and after InstallAutoHotkeys
 * has had its chance to add accelerators. In most tests Fill builds the items from a list of
 * captions and Texts reads them back in the same form, so expected and actual lists compare
 * directly. For menus the new captions are looked for only once the popup is visible; for a bar
 * they are awaited without opening anything. Key presses then prove that a shown letter really
 * chooses its item. Each test builds its own menu, so no state passes from one to the next.
 */
#include "guitest.h"
#include "platform/menuaccel.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

namespace {

// Replaces whatever the menu held, so it also serves to rebuild one. A caption "-" becomes a
// separator, and the numbers in hidden are positions in captions with separators counted: {2}
// hides the third entry.
void Fill(QMenu* menu, const QStringList& captions, const QList<int>& hidden = {})
{
    menu->clear();
    for (int i = 0; i < captions.size(); ++i) {
        QAction* action =
            captions.at(i) == u"-" ? menu->addSeparator() : menu->addAction(captions.at(i));
        action->setVisible(!hidden.contains(i));
    }
}

// Hidden actions are listed too, so positions match those given to Fill.
QStringList Texts(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* action : actions)
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

} // namespace

// Qt Test runs init and cleanup around every data row. A _data slot fills the table for the slot
// of the same name, and QFETCH must repeat a column's name and type exactly.
class TestMenuAccel : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(!QApplication::activePopupWidget()); }
    void cleanup()
    {
        // Only one popup is active at a time, so nested ones are closed in turn until none is
        // left.
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // The user opens a menu, sees the accelerators and presses one; the handler reads the
    // caption with its accelerator.
    void KeyChoosesItem_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<char>("key");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("help menu")
            << QStringList{"使用说明", "用户交流", "关于软件"} << QList<int>{}
            << QStringList{"使用说明(&X)", "用户交流(&Y)", "关于软件(&Z)"} << 'y' << "用户交流(&Y)";
        // The separator takes no letter: four captions need one, so they run from W to Z.
        QTest::newRow("tab menu") << QStringList{"关闭", "关闭其它", "关闭所有", "-", "刷新"}
                                  << QList<int>{}
                                  << QStringList{"关闭(&W)", "关闭其它(&X)", "关闭所有(&Y)", "-",
                                                 "刷新(&Z)"}
                                  << 'w' << "关闭(&W)";
        // The hidden item neither gets a letter nor uses one up: "网聊" gets Z, where two visible
        // items would have got Y and Z.
        QTest::newRow("single-byte key and a hidden item")
            << QStringList{"abc", "网聊", "学聊"} << QList<int>{2}
            << QStringList{"&abc", "网聊(&Z)", "学聊"} << 'a' << "&abc";
    }
    void KeyChoosesItem()
    {
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, hidden);
        QFETCH(QStringList, shown);
        QFETCH(char, key);
        QFETCH(QString, chosen);

        QMenu menu;
        Fill(&menu, captions, hidden);
        InstallAutoHotkeys(&menu);
        QCOMPARE(Texts(menu.actions()), captions); // nothing happens before it opens

        QStringList seen;
        connect(&menu, &QMenu::triggered, &menu,
                [&seen](QAction* action) { seen.append(action->text()); });
        menu.popup(QPoint(10, 10));
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(Texts(menu.actions()), shown);

        QTest::keyClick(&menu, key);
        QTRY_VERIFY(!menu.isVisible());
        // Comparing the whole list also demands that exactly one item was triggered.
        QCOMPARE(seen, QStringList{chosen});
    }

    // Opened again and again, a menu shows the same captions, no two items answer the same
    // key, and the key shown chooses its item every time: also for names that hold an "&".
    void SameKeysEveryOpening_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<char>("key");
        QTest::addColumn<int>("chosen");
        // The last "&" has no character to mark, so it is doubled to stay visible as text, and
        // (&B) is added after it. That takes B, and the second item stays without a key.
        QTest::newRow("final ampersand")
            << QStringList{"b汉&", "b"} << QStringList{"b汉&&(&B)", "b"} << 'b' << 0;
        // B belongs to the second item, so the third loses its mark. Its later "&" is doubled, or
        // it would turn into a mark on c, which the first item holds.
        QTest::newRow("taken mark, a later ampersand")
            << QStringList{"&C", "&B", "&b&c"} << QStringList{"&C", "&B", "b&&c"} << 'c' << 0;
        QTest::newRow("taken mark before a suffix")
            << QStringList{"&b", "&b中&"} << QStringList{"&b", "b中&&(&Z)"} << 'z' << 1;
    }
    void SameKeysEveryOpening()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, shown);
        QFETCH(char, key);
        QFETCH(int, chosen);

        QMenu menu;
        Fill(&menu, captions);
        InstallAutoHotkeys(&menu);
        // Items are told apart by position, since captions change on opening.
        for (int i = 0; i < captions.size(); ++i)
            menu.actions().at(i)->setData(i);
        int seen = -1;
        connect(&menu, &QMenu::triggered, &menu,
                [&seen](QAction* action) { seen = action->data().toInt(); });
        QStringList first;
        for (int opening = 1; opening <= 3; ++opening) {
            menu.popup(QPoint(10, 10));
            QTRY_VERIFY(menu.isVisible());
            if (opening == 1)
                first = Texts(menu.actions());
            else
                QCOMPARE(Texts(menu.actions()), first);
            QMap<int, int> owner; // what the menu itself takes for each item's key
            for (int i = 0; i < menu.actions().size(); ++i) {
                // Gives Alt plus the upper-case letter, so "&b" and "&B" count as the same key. A
                // doubled "&" is no mark: "b&&c" gives an empty sequence and is skipped.
                const QKeySequence mnemonic = QKeySequence::mnemonic(menu.actions().at(i)->text());
                if (mnemonic.isEmpty())
                    continue;
                const int combined = mnemonic[0].toCombined();
                QVERIFY2(!owner.contains(combined),
                         qPrintable(QStringLiteral("opening %1: items %2 and %3 on one key")
                                        .arg(opening)
                                        .arg(owner.value(combined))
                                        .arg(i)));
                owner.insert(combined, i);
            }
            // Without this reset, a key that chose nothing in a later opening would pass on the
            // value left by the one before.
            seen = -1;
            QTest::keyClick(&menu, key);
            QTRY_VERIFY2(!menu.isVisible(), qPrintable(QStringLiteral("opening %1").arg(opening)));
            QCOMPARE(seen, chosen);
        }
        // One check is enough, as the later openings were compared with the first.
        QCOMPARE(first, shown);
    }

    // A rebuilt menu shows its plain keys until it is opened; a second opening changes no
    // caption at all.
    void RebuiltMenuOpenedTwice()
    {
        QMenu menu;
        // Installed while the menu is still empty, so the effect has to outlast the clear() in
        // both calls of Fill.
        InstallAutoHotkeys(&menu);
        Fill(&menu, {"网聊", "AB聊"});
        menu.popup(QPoint(10, 10));
        QTRY_VERIFY(menu.isVisible());
        menu.close();

        Fill(&menu, {"学聊", "AB聊", "情感聊"});
        QCOMPARE(Texts(menu.actions()), (QStringList{"学聊", "AB聊", "情感聊"}));
        menu.popup(QPoint(10, 10));
        QTRY_VERIFY(menu.isVisible());
        const QStringList first = Texts(menu.actions());
        // "AB聊" takes its own letter A, which leaves Y and Z for the other two.
        QCOMPARE(first, (QStringList{"学聊(&Y)", "AB聊(&A)", "情感聊(&Z)"}));
        menu.close();

        // Equal captions alone would not show that an accelerator was removed and added again; the
        // changed signal would. The spies come after the first opening, whose changes are
        // expected.
        QList<QSignalSpy*> spies;
        for (QAction* action : menu.actions())
            spies.append(new QSignalSpy(action, &QAction::changed));
        menu.popup(QPoint(10, 10));
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(Texts(menu.actions()), first);
        for (QSignalSpy* spy : spies)
            QCOMPARE(spy->count(), 0);
        qDeleteAll(spies);
    }

    // A sub-menu added after installation gets its accelerators when it opens.
    void SubMenu()
    {
        QMenu menu;
        InstallAutoHotkeys(&menu);
        menu.addAction(QStringLiteral("网聊"));
        QMenu* sub = menu.addMenu(QStringLiteral("更多"));
        Fill(sub, {"七聊", "好聊"});

        menu.popup(QPoint(10, 10));
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(Texts(menu.actions()), (QStringList{"网聊(&Y)", "更多(&Z)"}));
        // Opening the parent leaves the sub-menu's captions alone. Once open, it uses Y and Z
        // again, because letters need to differ only within one menu.
        QCOMPARE(Texts(sub->actions()), (QStringList{"七聊", "好聊"}));

        sub->popup(QPoint(40, 10));
        QTRY_VERIFY(sub->isVisible());
        QCOMPARE(Texts(sub->actions()), (QStringList{"七聊(&Y)", "好聊(&Z)"}));
    }

    // The bar's own entries get theirs when it is built, also entries added later; a
    // drop-down list opened from the bar gets its own.
    void MenuBar()
    {
        QMainWindow window;
        QMenuBar* bar = window.menuBar();
        bar->addAction(QStringLiteral("设置(&C)"));
        bar->addMenu(QStringLiteral("网站(&S)"));
        QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
        Fill(help, {"使用说明", "用户交流", "关于软件"});
        InstallAutoHotkeys(bar);
        QCOMPARE(Texts(bar->actions()), (QStringList{"设置(&C)", "网站(&S)", "帮助(&H)"}));

        bar->addAction(QStringLiteral("abc"));
        bar->addAction(QStringLiteral("工具"));
        // Entries added after installation may be updated later from the event loop, so this
        // polls. The three existing marks must stay as they are.
        QTRY_COMPARE(Texts(bar->actions()),
                     (QStringList{"设置(&C)", "网站(&S)", "帮助(&H)", "&abc", "工具(&Z)"}));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The entry's position is read only after the window is exposed, when the bar has been
        // laid out.
        const QPoint helpEntry = bar->actionGeometry(help->menuAction()).center();
        QTest::mouseClick(bar, Qt::LeftButton, {}, helpEntry);
        QTRY_VERIFY(help->isVisible());
        QCOMPARE(Texts(help->actions()),
                 (QStringList{"使用说明(&X)", "用户交流(&Y)", "关于软件(&Z)"}));
    }
};

QUORVEX_GUI_TEST_MAIN(TestMenuAccel)
#include "tst_menuaccel.moc"
