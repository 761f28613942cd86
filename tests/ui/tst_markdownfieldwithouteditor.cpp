// The Markdown field when the rich editor's library cannot be loaded: the text
// is edited as source, the field says why, and no edit is lost. A process of
// its own, since the library is looked for once per process.
#include "components/editor/MarkdownEditorField.h"
#include "components/editor/RichTextEditorLibrary.h"
#include "support/TestMain.h"
#include "support/DarkPalette.h"
#include "support/ScreenPictures.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

using Tab = MarkdownEditorField::EditorTab;

// Runs a real field widget against library candidates that cannot load, so the tests see the
// fallback a user would get. Qt Test calls initTestCase before the other slots, and the candidates
// it sets stay in force for the whole run. Each test then builds its own field through makeField
// and reaches the inner widgets by object name, so renaming those objects breaks the lookups. The
// temporary directory is a member so that the fake library exists until the last test is over.
class TestMarkdownFieldWithoutEditor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The caller owns the field. It is shown here because a child widget's isVisible() is true
    // only once its window is shown.
    static std::unique_ptr<MarkdownEditorField> makeField(const QString &text)
    {
        auto field = std::make_unique<MarkdownEditorField>(QStringLiteral("Body"), true);
        field->resize(640, 400);
        field->setText(text);
        field->show();
        return field;
    }

    // Gives null when no child has that name; the editor stays owned by the field.
    static QTextEdit *sourceEditor(MarkdownEditorField *field)
    {
        return field->findChild<QTextEdit *>(QStringLiteral("markdownSourceEditor"));
    }

private slots:
    void initTestCase()
    {
        // One file that is not there and one that is no library.
        QVERIFY(m_dir.isValid());
        const QString notALibrary = m_dir.filePath(QStringLiteral("liblarkspindle_editorpage.so"));
        QFile file(notALibrary);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a library");
        file.close();
        // Has to come before the first field is made, since a lookup already done is not repeated.
        RichTextEditorLibrary::setCandidates({m_dir.filePath(QStringLiteral("missing.so")), notALibrary});
    }

    void showsTheTextAsSourceAndSaysWhy()
    {
        const QString text = QStringLiteral("# Spring\n\nFresh *greens*.");
        auto field = makeField(text);
        QVERIFY(!RichTextEditorLibrary::plugin());
        QVERIFY(!RichTextEditorLibrary::errorString().isEmpty());

        QCOMPARE(field->selectedTab(), Tab::Source);
        QVERIFY(!field->webView());
        QTextEdit *source = sourceEditor(field.get());
        // The null check comes first, and a failed QVERIFY leaves the test, so the next line can
        // use the pointer.
        QVERIFY(source && source->isVisible());
        QCOMPARE(source->toPlainText(), text);

        auto *picker = field->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        // Tab 0 is the rich editor and tab 1 the source.
        QCOMPARE(picker->currentIndex(), 1);
        QVERIFY(!picker->isTabEnabled(0));
        auto *notice = field->findChild<QLabel *>(QStringLiteral("markdownEditorUnavailableNotice"));
        QVERIFY(notice && notice->isVisible());
        QVERIFY(notice->text().contains(QStringLiteral("rich editor could not be loaded")));
        QCOMPARE(notice->toolTip(), RichTextEditorLibrary::errorString());
    }

    // Edits in either direction go through; asking for the rich editor keeps the source
    // editor, and toolbar commands with no editor do nothing.
    void editsStillReachTheForm()
    {
        auto field = makeField(QStringLiteral("Start"));
        QTextEdit *source = sourceEditor(field.get());
        QSignalSpy changes(field.get(), &MarkdownEditorField::textChanged);
        source->setFocus();
        // Keys land at the cursor: typed at the start they would give " **bold**Start".
        source->moveCursor(QTextCursor::End);
        QTest::keyClicks(source, QStringLiteral(" **bold**"));
        QCOMPARE(field->text(), QStringLiteral("Start **bold**"));
        // keyClicks sends one key per character, so only the last signal is compared with the full
        // text.
        QCOMPARE(changes.last().first().toString(), QStringLiteral("Start **bold**"));

        field->setSelectedTab(Tab::Edit);
        QCOMPARE(field->selectedTab(), Tab::Source);
        // The same pointer shows that the editor was kept, not rebuilt.
        QCOMPARE(sourceEditor(field.get()), source);
        QVERIFY(source->isVisible());
        // These two calls pass by returning without a crash.
        field->editorController().runCommand(QStringLiteral("editorBridge.toggleBold()"));
        field->editorController().setLink(QStringLiteral("https://example.com"));

        field->setText(QStringLiteral("Loaded again"));
        QCOMPARE(source->toPlainText(), QStringLiteral("Loaded again"));
        QCOMPARE(field->text(), QStringLiteral("Loaded again"));
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    void pictures()
    {
        QFETCH(bool, dark);
        // Declared outside the loop, so the palette outlasts each field painted with it.
        const PaletteScope palette(dark);
        for (const QSize size : {QSize(360, 320), QSize(900, 420)}) {
            auto field = makeField(QStringLiteral("# Spring\n\nFresh *greens* and **rye**."));
            field->resize(size);
            QVERIFY(QTest::qWaitForWindowExposed(field.get()));
            // Width and palette keep the names apart, as in
            // markdown-field-without-editor-360-dark.png.
            QVERIFY(ScreenPictures::save(*field, QStringLiteral("markdown-field-without-editor-%1-%2.png")
                                                      .arg(size.width())
                                                      .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
};

int main(int argc, char **argv)
{
    // Widgets need the application object first; being declared before the test, it is also
    // destroyed after it.
    QApplication app(argc, argv);
    TestMarkdownFieldWithoutEditor test;
    return TestMain::run(test, argc, argv);
}

#include "tst_markdownfieldwithouteditor.moc"
