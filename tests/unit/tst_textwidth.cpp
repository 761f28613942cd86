// Row measurement without shaping must take the same line-count decision as
// the shaped width would, for any text and width, near the limit included.
#include "components/list/TextWidth.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

class TestTextWidth : public QObject
{
    Q_OBJECT
private slots:
    void decidesLikeTheShapedWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("weight");
        // The weight travels through the data table as an int and is turned back into a
        // QFont::Weight in the test.
        QTest::newRow("empty") << QString() << int(QFont::Normal);
        QTest::newRow("short") << QStringLiteral("Short one.") << int(QFont::Normal);
        QTest::newRow("long prose") << QStringLiteral("A longer excerpt that certainly does not fit on one line of "
                                                      "the list column, whatever its width.")
                                    << int(QFont::Normal);
        // Kerning and ligatures can make the shaped width differ from the sum of single letter
        // widths, which is what an unshaped measurement would add up.
        QTest::newRow("kerned pairs") << QStringLiteral("AVAVAVAV To To To Wa Wa Wa LT LT LT ffi ffl fi fl")
                                      << int(QFont::Normal);
        QTest::newRow("bold") << QStringLiteral("Sourdough, rye and spelt: a weekend of baking") << int(QFont::Bold);
        QTest::newRow("accents and punctuation")
            << QStringLiteral("Crème brûlée — “the classic” … with Ünïcödé letters") << int(QFont::Normal);
        // An "e" followed by U+0301 is two code points drawn as one accented letter.
        QTest::newRow("combining marks are shaped") << QStringLiteral("e\u0301e\u0301e\u0301 cafe\u0301 menu")
                                                    << int(QFont::Normal);
        QTest::newRow("other scripts are shaped") << QStringLiteral("مرحبا بالعالم και καλημέρα 日本語のテキスト")
                                                  << int(QFont::Normal);
        QTest::newRow("a tab") << QStringLiteral("Tab\tseparated\tcolumns of text") << int(QFont::Normal);
    }

    void decidesLikeTheShapedWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, weight);
        const QFont font = Theme::font(Theme::TextStyle::Subheadline, QFont::Weight(weight));
        // The reference value, measured with full shaping; the decisions below have to agree with
        // it.
        const int shaped = QFontMetrics(font).horizontalAdvance(text);
        // Every width a row's text may get, and the shaped width itself and its neighbours.
        QList<int> widths{1, shaped - 1, shaped, shaped + 1};
        for (int width = 40; width <= Theme::listColumnMaximumWidth; width += 7)
            widths.append(width);
        // Calculated once for the whole range of column widths, then compared with each width in
        // place of a new measurement.
        const int kept = TextWidth::oneLine(font, text, 0, Theme::listColumnMaximumWidth);
        for (int width : std::as_const(widths)) {
            QCOMPARE(TextWidth::exceeds(font, text, width), shaped > width);
            // The width kept for a row of any column width.
            if (width <= Theme::listColumnMaximumWidth)
                QCOMPARE(kept > width, shaped > width);
        }
    }
};

// Fonts and their metrics need a GUI application object, so the guiless main of the other tests
// would not do.
QTEST_MAIN(TestTextWidth)
#include "tst_textwidth.moc"
