/*
 * Pins down how menu captions get their accelerator marks: which marks of a menu survive, which
 * character an unmarked item receives and where the mark is written. One table of menus feeds
 * three tests: the captions after one run, a second run over the first run's output, and three
 * successive openings in which no character may mark two shown items. Captions are written as
 * Unicode, encoded to code page 936 for the call and decoded again for comparing, so double-byte
 * characters reach the tested functions as bytes. A separate table checks where a mark is found in
 * a caption.
 */
#include "core/accel.h"
#include "core/cp936.h"

#include <QMap>
#include <QTest>

namespace {

// The hidden list names positions in captions: Menu({"a", "b"}, {1}) gives a shown "a" and a
// hidden "b".
QList<TMenuCaption> Menu(const QStringList& captions, const QList<int>& hidden = {})
{
    QList<TMenuCaption> items;
    for (int i = 0; i < captions.size(); ++i)
        items.append({Cp936::Encode(captions.at(i)), !hidden.contains(i)});
    return items;
}

QStringList Decoded(const QList<QByteArray>& captions)
{
    QStringList out;
    for (const QByteArray& c : captions)
        out.append(Cp936::Decode(c));
    return out;
}

} // namespace

class TestAccel : public QObject {
    Q_OBJECT
private slots:
    // An item's own letters and digits are tried first. Items with none are dealt free characters
    // from Z backwards, starting at the bottom of the menu, so three of them read X, Y, Z
    // downwards. The expected captions of a row depend on one another: adding an item can move the
    // marks of the others.
    void AutoHotkeys_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<bool>("dbcs");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("help menu")
            << QStringList{"使用说明", "用户交流", "关于软件"} << QList<int>{} << true
            << QStringList{"使用说明(&X)", "用户交流(&Y)", "关于软件(&Z)"};
        QTest::newRow("tab menu") << QStringList{"关闭", "关闭其它", "关闭所有", "-", "刷新"}
                                  << QList<int>{} << true
                                  << QStringList{"关闭(&W)", "关闭其它(&X)", "关闭所有(&Y)", "-",
                                                 "刷新(&Z)"};
        // Ten of the twelve names have no single-byte letter or digit and take Q to Z in order.
        // AB聊 and 520聊 use their own A and 5, so they take nothing from that run.
        QTest::newRow("default websites")
            << QStringList{"碧聊-怡红院", "碧聊-稻香村", "网聊",   "学聊",   "AB聊",  "情感聊",
                           "七聊",        "好聊",        "三三聊", "一九聊", "520聊", "模特聊"}
            << QList<int>{} << true
            << QStringList{"碧聊-怡红院(&Q)", "碧聊-稻香村(&R)", "网聊(&S)",  "学聊(&T)",
                           "AB聊(&A)",        "情感聊(&U)",      "七聊(&V)",  "好聊(&W)",
                           "三三聊(&X)",      "一九聊(&Y)",      "520聊(&5)", "模特聊(&Z)"};
        QTest::newRow("menu bar") << QStringList{"设置(&C)", "网站(&S)", "帮助(&H)"} << QList<int>{}
                                  << true << QStringList{"设置(&C)", "网站(&S)", "帮助(&H)"};
        QTest::newRow("tray menu")
            << QStringList{"显示窗口(&S)", "关于软件(&A)", "-", "退出(&X)"} << QList<int>{} << true
            << QStringList{"显示窗口(&S)", "关于软件(&A)", "-", "退出(&X)"};
        QTest::newRow("single-byte key")
            << QStringList{"abc"} << QList<int>{} << true << QStringList{"&abc"};
        QTest::newRow("own lower-case letter in a suffix is upper-cased")
            << QStringList{"中a"} << QList<int>{} << true << QStringList{"中a(&A)"};
        QTest::newRow("key holding a parenthesis") << QStringList{"聊(天)", "a(b)"} << QList<int>{}
                                                   << true << QStringList{"聊(天)(&Z)", "&a(b)"};
        QTest::newRow("suffix before a final ellipsis")
            << QStringList{"设置...", "Open...", "聊..x"} << QList<int>{} << true
            << QStringList{"设置(&Z)...", "&Open...", "聊..x(&X)"};
        // X and Z are held by the marks further down, which leaves Y as the last free character
        // for the unmarked item.
        QTest::newRow("own mark kept") << QStringList{"中文", "&x", "设置(&Z)"} << QList<int>{}
                                       << true << QStringList{"中文(&Y)", "&x", "设置(&Z)"};
        // The first item holds A. "&Ant聊" therefore loses its mark and gets N, its next own
        // letter, as a suffix; "&a" has no other letter and ends without a mark.
        QTest::newRow("later duplicate mark dropped")
            << QStringList{"&Abc", "&Ant聊", "&a", "&b中"} << QList<int>{} << true
            << QStringList{"&Abc", "Ant聊(&N)", "a", "&b中"};
        QTest::newRow("mark outside the 36 kept, takes nothing")
            << QStringList{"&-中", "&中文", "刷新"} << QList<int>{} << true
            << QStringList{"&-中", "&中文", "刷新(&Z)"};
        QTest::newRow("doubled ampersand is literal")
            << QStringList{"A&&B", "&&中", "&&x"} << QList<int>{} << true
            << QStringList{"&A&&B", "&&中(&Z)", "&&&x"};
        // The second byte of 丄 in code page 936 is 0x41, the code of A. A scan that went byte by
        // byte would take it for a letter and give out A.
        QTest::newRow("trail byte is no letter")
            << QStringList{"丄x", "乤", "丄"} << QList<int>{} << true
            << QStringList{"丄x(&X)", "乤(&Y)", "丄(&Z)"};
        // "***" is dealt Z, but a single-byte caption takes no suffix to show it in, so 关于 above
        // it gets Y.
        QTest::newRow("single-byte caption without a letter still uses up a character")
            << QStringList{"关于", "***"} << QList<int>{} << true << QStringList{"关于(&Y)", "***"};
        QTest::newRow("own letters all taken")
            << QStringList{"&A", "&B", "ab", "使用"} << QList<int>{} << true
            << QStringList{"&A", "&B", "ab", "使用(&Z)"};
        // Z is free for 刷新 although 菜单(&Z) carries it, because that item is hidden. Hidden
        // captions still come back unchanged and in their places.
        QTest::newRow("separator, hidden and empty take none")
            << QStringList{"菜单(&Z)", "", "-", "刷新", "&Y中"} << QList<int>{0, 4} << true
            << QStringList{"菜单(&Z)", "", "-", "刷新(&Z)", "&Y中"};
        // If "ab" took A, its first letter, "a" would be left without a mark, so "ab" gives way to
        // B.
        QTest::newRow("competing items all placed")
            << QStringList{"ab", "a"} << QList<int>{} << true << QStringList{"a&b", "&a"};
        // Three items share the two letters A and B, so one of them has to stay unmarked.
        QTest::newRow("free letter taken without disturbing others")
            << QStringList{"ab", "b", "ba"} << QList<int>{} << true
            << QStringList{"&ab", "&b", "ba"};
        // A lone "&" that is not the caption's mark is written "&&" whenever the caption
        // changes, so that the mark given is the only one and stays so at the next opening.
        QTest::newRow("final ampersand before a suffix")
            << QStringList{"b汉&", "b"} << QList<int>{} << true << QStringList{"b汉&&(&B)", "b"};
        QTest::newRow("final ampersand after an own letter")
            << QStringList{"ab&"} << QList<int>{} << true << QStringList{"&ab&&"};
        // B belongs to the first item, so the second loses its mark. Its other ampersand is then
        // doubled as literal text and C gets the mark: "b", "&&", "&c".
        QTest::newRow("dropped mark, a later ampersand is literal")
            << QStringList{"&b", "&b&c"} << QList<int>{} << true << QStringList{"&b", "b&&&c"};
        QTest::newRow("dropped mark, own letters all taken")
            << QStringList{"&C", "&B", "&b&c"} << QList<int>{} << true
            << QStringList{"&C", "&B", "b&&c"};
        QTest::newRow("dropped mark before a suffix")
            << QStringList{"&b", "&b中&"} << QList<int>{} << true << QStringList{"&b", "b中&&(&Z)"};
        QTest::newRow("ampersand before a suffix and an ellipsis")
            << QStringList{"&x", "&x中&a..."} << QList<int>{} << true
            << QStringList{"&x", "x中&&a(&A)..."};
        QTest::newRow("single-byte code page: final ampersand, dropped mark")
            << QStringList{"b&", "&c", "&c&d"} << QList<int>{} << false
            << QStringList{"&b&&", "&c", "c&&&d"};
        // With dbcs false no suffix is added, so a caption without a usable letter of its own
        // stays as it is.
        QTest::newRow("single-byte code page: no suffix")
            << QStringList{"使用说明", "ab", "a", "设置..."} << QList<int>{} << false
            << QStringList{"使用说明", "a&b", "&a", "设置..."};

        // More entries than accelerators, none with a letter or digit of its own: the
        // bottom 36 are dealt Z upwards, the topmost keep their captions.
        QStringList many;
        QStringList dealt;
        const QString keys = QStringLiteral("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        for (int i = 0; i < 38; ++i) {
            many.append(QStringLiteral("聊"));
            // Item 2 gets the first key, "1", and item 37 gets the thirty-sixth, "Z"; items 0 and
            // 1 get none.
            dealt.append(i < 2 ? QStringLiteral("聊")
                               : QStringLiteral("聊(&%1)").arg(keys.at(i - 2)));
        }
        QTest::newRow("more than 36 entries") << many << QList<int>{} << true << dealt;
    }

    void AutoHotkeys()
    {
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, hidden);
        QFETCH(bool, dbcs);
        QFETCH(QStringList, expected);
        // The leading :: is needed, since this method has the same name as the function it tests
        // and would hide it.
        QCOMPARE(Decoded(::AutoHotkeys(Menu(captions, hidden), dbcs)), expected);
    }

    // A second opening of a menu changes no caption.
    void AppliedTwice_data() { AutoHotkeys_data(); }
    void AppliedTwice()
    {
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, hidden);
        QFETCH(bool, dbcs);
        const QList<QByteArray> once = ::AutoHotkeys(Menu(captions, hidden), dbcs);
        QList<TMenuCaption> again;
        // The captions just produced become the input, with the same items hidden, as when a menu
        // is opened again.
        for (int i = 0; i < once.size(); ++i)
            again.append({once.at(i), !hidden.contains(i)});
        QCOMPARE(Decoded(::AutoHotkeys(again, dbcs)), Decoded(once));
    }

    // Each of the 36 characters marks at most one shown item, at this opening and at the
    // next ones, and every opening after the first shows the same captions.
    void EachLetterOnceEveryOpening_data() { AutoHotkeys_data(); }
    void EachLetterOnceEveryOpening()
    {
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, hidden);
        QFETCH(bool, dbcs);
        QList<TMenuCaption> menu = Menu(captions, hidden);
        QList<QByteArray> first;
        for (int opening = 1; opening <= 3; ++opening) {
            const QList<QByteArray> shown = ::AutoHotkeys(menu, dbcs);
            if (opening == 1)
                first = shown;
            else
                QCOMPARE(Decoded(shown), Decoded(first));
            // Made anew for each opening: a character may not be shared within one opening, but it
            // is expected to return at the next.
            QMap<char, int> owner;
            for (int i = 0; i < shown.size(); ++i) {
                const QByteArray& caption = shown.at(i);
                if (hidden.contains(i) || caption.isEmpty() || caption == "-")
                    continue;
                const qsizetype pos = ::HotkeyMarkPos(caption, dbcs);
                if (pos < 0)
                    continue;
                // There is a byte after the mark, because HotkeyMarkPos does not count an
                // ampersand at the very end of a caption.
                char key = caption.at(pos + 1);
                // Upper and lower case are one accelerator, so "&a" and "&A" in one menu would be
                // a clash.
                if (key >= 'a' && key <= 'z')
                    key = char(key - 'a' + 'A');
                // Marks such as the one in "&-中" lie outside the 36 characters, so they are not
                // held to the rule.
                if (!QByteArrayView("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ").contains(key))
                    continue;
                QVERIFY2(!owner.contains(key),
                         qPrintable(QStringLiteral("opening %1: items %2 and %3 on %4")
                                        .arg(opening)
                                        .arg(owner.value(key))
                                        .arg(i)
                                        .arg(QLatin1Char(key))));
                owner.insert(key, i);
            }
            // Feeds the shown captions into the next opening, so that a drift building up over
            // several openings would show.
            for (int i = 0; i < menu.size(); ++i)
                menu[i].Caption = shown.at(i);
        }
    }

    void HotkeyMarkPos_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("pos");
        QTest::newRow("none") << "使用说明" << -1;
        // Positions are bytes, not characters: 设置 takes bytes 0 to 3, the parenthesis is byte 4
        // and the mark is byte 5.
        QTest::newRow("suffix") << "设置(&C)" << 5;
        QTest::newRow("first") << "&abc" << 0;
        QTest::newRow("literal") << "a&&b" << -1;
        // The first two ampersands form a literal pair, so the third, at byte 2, is the mark.
        QTest::newRow("after literal") << "&&&b" << 2;
        QTest::newRow("final ampersand") << "ab&" << -1;
    }
    void HotkeyMarkPos()
    {
        QFETCH(QString, caption);
        QFETCH(int, pos);
        QCOMPARE(::HotkeyMarkPos(Cp936::Encode(caption)), qsizetype(pos));
    }
};

QTEST_APPLESS_MAIN(TestAccel)
#include "tst_accel.moc"
