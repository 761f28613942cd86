// The multi-line field that grows with its text between two line counts.
#include "components/GrowingTextEdit.h"

#include <QtTest>

class GrowingTextEditTest : public QObject
{
    Q_OBJECT

private slots:
    void growsBetweenItsLineCounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << "" << 2;
        QTest::newRow("one line") << "Short" << 2;
        QTest::newRow("three lines") << "a\nb\nc" << 3;
        QTest::newRow("ten lines") << "1\n2\n3\n4\n5\n6\n7\n8\n9\n10" << 4;
        QTest::newRow("one long wrapped sentence") << QString(60, u'w').replace(u'w', QStringLiteral("word ")) << 4;
    }

    void growsBetweenItsLineCounts()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        GrowingTextEdit edit(2, 4);
        edit.resize(240, edit.height());
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        const int twoLines = edit.height();
        edit.showText(text);
        QTRY_COMPARE(edit.visibleLines(), lines);
        QCOMPARE(edit.height() - twoLines, (lines - 2) * edit.fontMetrics().lineSpacing());
    }

    void showingTheSameTextKeepsTheCursor()
    {
        GrowingTextEdit edit(2, 4);
        edit.showText(QStringLiteral("Hello"));
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(2);
        edit.setTextCursor(cursor);
        edit.showText(QStringLiteral("Hello"));
        QCOMPARE(edit.textCursor().position(), 2);
    }
};

QTEST_MAIN(GrowingTextEditTest)
#include "tst_growingtextedit.moc"
