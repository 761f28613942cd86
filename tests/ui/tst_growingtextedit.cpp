// The multi-line field that grows with its text between two line counts.
#include "components/widgets/GrowingTextEdit.h"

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

    // The document reads CRLF, lone CR, U+00A0 and U+2028/U+2029 back as other
    // characters; the field gives back exactly what it was shown and what was typed.
    void keepsTheExactText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("newline");
        QTest::newRow("crlf") << QStringLiteral("one\r\ntwo\r\n") << QStringLiteral("\r\n");
        QTest::newRow("mixed line endings") << QStringLiteral("a\r\nb\nc\rd") << QStringLiteral("\n");
        QTest::newRow("special spaces and separators")
            << QStringLiteral("no\u00a0break\u2028line\u2029para") << QStringLiteral("\n");
        QTest::newRow("surrogate pairs") << QStringLiteral("👋🏽\r\nGrüße") << QStringLiteral("\r\n");
    }

    void keepsTheExactText()
    {
        QFETCH(QString, text);
        QFETCH(QString, newline);
        GrowingTextEdit edit(2, 4);
        edit.show();
        edit.showText(text);
        QCOMPARE(edit.text(), text);
        // Showing it again keeps the cursor: the text is already there.
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(1);
        edit.setTextCursor(cursor);
        edit.showText(text);
        QCOMPARE(edit.textCursor().position(), 1);

        // Whoever listens to the change signals reads the typed text already.
        QStringList seen;
        connect(&edit, &QPlainTextEdit::textChanged, &edit, [&] { seen << edit.text(); });
        edit.moveCursor(QTextCursor::Start);
        QTest::keyClick(&edit, 'Z');
        QCOMPARE(edit.text(), QStringLiteral("Z") + text);
        QCOMPARE(seen.last(), edit.text());
        edit.moveCursor(QTextCursor::End);
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, 'Y');
        QCOMPARE(edit.text(), QStringLiteral("Z") + text + newline + QStringLiteral("Y"));
        // Deleting the first character leaves the rest as it was.
        edit.moveCursor(QTextCursor::Start);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), text + newline + QStringLiteral("Y"));
    }
};

QTEST_MAIN(GrowingTextEditTest)
#include "tst_growingtextedit.moc"
