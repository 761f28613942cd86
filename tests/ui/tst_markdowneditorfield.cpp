#include "components/form/FieldLabel.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapEditorPage.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "components/editor/webengine/TipTapWebViewCoordinator.h"
#include "support/AwaitTask.h"
#include "support/EditorPageTest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <memory>

#include <csignal>

#include <unistd.h>

using EditorPageTest::drawsAtScale;
using EditorPageTest::evaluate;
using EditorPageTest::passInAProcessOfItsOwn;
using EditorPageTest::shortParagraphs;
using EditorPageTest::startTimeoutMs;
using EditorPageTest::timeoutMs;
using EditorPageTest::webView;
using Tab = MarkdownEditorField::EditorTab;

namespace {

// A body of about `size` characters in paragraphs of a post's usual shape.
QString postBody(qsizetype size)
{
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += QStringLiteral("Paragraph %1 has *some* text, `code` and [a link](https://example.com/%1).\n\n").arg(i);
    return text + QStringLiteral("End");
}

// A form that scrolls, as the application shows one: the field, and more of
// the form below it.
struct ScrollingForm
{
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    MarkdownEditorField *field = new MarkdownEditorField(QStringLiteral("Body"));
};

std::unique_ptr<ScrollingForm> makeScrollingForm(const QString &text)
{
    auto form = std::make_unique<ScrollingForm>();
    form->area->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(form->field);
    auto *below = new QWidget;
    below->setFixedHeight(2000);
    layout->addWidget(below);
    form->area->setWidget(content);
    form->area->resize(640, 500);
    form->field->setText(text);
    form->area->show();
    return form;
}

// Turns the wheel by a notch (down for a negative `delta`) over the middle of
// the page's first screen, where the view's page takes it; whether the wheel
// was taken there.
bool turnWheelOver(TipTapWebView *view, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *input = view->focusProxy();
    const QPoint inside(view->width() / 2, std::min(view->height(), 400) / 2);
    QWheelEvent wheel(inside, input->mapToGlobal(inside), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(input, &wheel);
    return wheel.isAccepted();
}

// `text` as a string of the page's script.
QString jsString(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The screen scales the wheel is tried at: whole and fractional.
void addScaleRows(const char *name)
{
    for (const double scale : {1.0, 1.25, 1.5, 2.0})
        QTest::addRow("%s at scale %g", name, scale) << scale;
}

} // namespace

class TestMarkdownEditorField : public QObject
{
    Q_OBJECT

    static std::unique_ptr<MarkdownEditorField> makeField(const QString &text = {},
                                                          const std::optional<QString> &description = {})
    {
        auto field = std::make_unique<MarkdownEditorField>(QStringLiteral("Body"), true, description);
        field->resize(640, 400);
        field->setText(text);
        field->show();
        return field;
    }

    // Waits until the rich editor shows the field's text.
    static bool waitForEditor(MarkdownEditorField *field)
    {
        using EditorPageTest::waitUntil;
        return waitUntil([field] { return webView(*field) && webView(*field)->isReady(); }, startTimeoutMs)
               && waitUntil([field] { return pageMarkdown(field) == field->text(); }, timeoutMs);
    }

    static QString pageMarkdown(MarkdownEditorField *field)
    {
        if (!webView(*field))
            return {};
        return evaluate(webView(*field)->page(), QStringLiteral("editorBridge.getMarkdown()")).toString();
    }

    // Waits until the field's view has handled every report its page made so
    // far. The page's reports come in the order it made them, so once a mark
    // it posts after them (a height half a pixel off the one shown) has come
    // in, so have they.
    // With `afterAFrame`, the mark is posted once the page has drawn a frame
    // more, so a scroll made before has been reported as well.
    static bool pageReportsHandled(MarkdownEditorField *field, bool afterAFrame = false)
    {
        TipTapWebView *view = webView(*field);
        if (!view)
            return false;
        const double mark = view->contentHeight() + 0.5;
        QSignalSpy heights(view, &TipTapWebView::contentHeightChanged);
        const QString post = QStringLiteral("editorHost.postMessage('heightChanged', %1)").arg(mark);
        view->page()->runJavaScript(
            afterAFrame ? QStringLiteral("requestAnimationFrame(() => requestAnimationFrame(() => %1))").arg(post) : post);
        return EditorPageTest::waitUntil(
            [&heights, mark] {
                return std::any_of(heights.cbegin(), heights.cend(),
                                   [mark](const QList<QVariant> &height) { return height.first().toDouble() == mark; });
            },
            timeoutMs);
    }

    // Whether `view` holds input back the whole time, checked as the event
    // loop runs, for as long as `ms` (twice the wait for the page's editor
    // to take the focus, which gives held input at its end).
    static bool holdsInputThroughout(TipTapWebView *view, int ms = 1000)
    {
        return !EditorPageTest::waitUntil([view] { return !view->holdsInput(); }, ms);
    }

    static void clickTab(MarkdownEditorField *field, int index)
    {
        auto *picker = field->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->tabRect(index).center());
    }

    static QTextEdit *sourceEditor(MarkdownEditorField *field)
    {
        return field->findChild<QTextEdit *>(QStringLiteral("markdownSourceEditor"));
    }

    // Selects the text of the first paragraph, as a user's drag would.
    static void selectFirstParagraph(MarkdownEditorField *field)
    {
        QWidget *input = EditorPageTest::focusEditor(webView(*field));
        QVERIFY(input && input->hasFocus());
        evaluate(webView(*field)->page(), QStringLiteral(
            "(() => { const range = document.createRange();"
            " range.selectNodeContents(document.querySelector('.ProseMirror p'));"
            " const selection = getSelection(); selection.removeAllRanges(); selection.addRange(range); })()"));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(webView(*field)->page(), QStringLiteral("getSelection().toString()")).toString(),
                                  QStringLiteral("Hello"), timeoutMs);
    }

    // A form around rich fields: a line edit before them and one after.
    struct Form
    {
        std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
        QLineEdit *before = new QLineEdit(window.get());
        QList<MarkdownEditorField *> fields;
        QLineEdit *after = nullptr;
    };

    static std::unique_ptr<Form> makeForm(const QStringList &texts)
    {
        auto form = std::make_unique<Form>();
        auto *layout = new QVBoxLayout(form->window.get());
        form->before->setObjectName(QStringLiteral("before"));
        layout->addWidget(form->before);
        for (const QString &text : texts) {
            auto *field = new MarkdownEditorField(QStringLiteral("Body"));
            field->setText(text);
            layout->addWidget(field);
            form->fields.append(field);
        }
        form->after = new QLineEdit(form->window.get());
        form->after->setObjectName(QStringLiteral("after"));
        layout->addWidget(form->after);
        form->window->resize(640, 400 * int(texts.size()));
        form->window->show();
        return form;
    }

    // Presses `key` on whatever has the focus, as a user would, until the
    // field's editor has it; false when it never gets there.
    static bool tabInto(MarkdownEditorField *field, Qt::Key key)
    {
        for (int press = 0; press < 6; ++press) {
            QWidget *input = webView(*field) ? webView(*field)->focusProxy() : nullptr;
            if (input && input->hasFocus())
                return true;
            QWidget *focused = QApplication::focusWidget();
            if (!focused)
                return false;
            QTest::keyClick(focused, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            // Out of a page the focus moves on once the page has seen the key.
            EditorPageTest::waitUntil([focused] { return QApplication::focusWidget() != focused; }, timeoutMs);
        }
        QWidget *input = webView(*field) ? webView(*field)->focusProxy() : nullptr;
        return input && input->hasFocus();
    }

    // "xyz" typed into `field` while its page, focused with the caret at the
    // end of its text, loads again and is stalled there, so the letters are
    // held for it. Returns the widget typed into, or null when a step failed.
    static QWidget *typeIntoAStalledReload(MarkdownEditorField &field, std::optional<EditorPageTest::StalledPage> &stalled)
    {
        QWidget *input = EditorPageTest::focusAtEnd(field, field.text());
        TipTapWebView *view = webView(field);
        if (!input || !view)
            return nullptr;
        view->page()->triggerAction(QWebEnginePage::Reload);
        if (!EditorPageTest::waitUntil([view] { return !view->isReady(); }, timeoutMs))
            return nullptr;
        stalled.emplace(field);
        if (!stalled->isStalled())
            return nullptr;
        QTest::keyClicks(input, QStringLiteral("xyz"));
        return input;
    }

private slots:
    void showsLabelModesAndOptionalCaption()
    {
        auto plain = makeField();
        auto *picker = plain->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        QCOMPARE(picker->count(), 2);
        QCOMPARE(picker->tabText(0), QStringLiteral("Edit"));
        QCOMPARE(picker->tabText(1), QStringLiteral("Source"));
        QCOMPARE(plain->selectedTab(), Tab::Edit);
        auto *label = plain->findChild<FieldLabel *>(QStringLiteral("markdownFieldLabel"));
        QCOMPARE(label->text(), QStringLiteral("Body"));
        QVERIFY(label->isRequired());
        QVERIFY(!plain->findChild<QLabel *>(QStringLiteral("markdownFieldDescription")));

        auto described = makeField({}, QStringLiteral("Shown on the post page"));
        auto *caption = described->findChild<QLabel *>(QStringLiteral("markdownFieldDescription"));
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("Shown on the post page"));
    }

    void typingInRichEditorReachesTheForm()
    {
        auto field = makeField(QStringLiteral("Hello"));
        QVERIFY(waitForEditor(field.get()));
        QSignalSpy changes(field.get(), &MarkdownEditorField::textChanged);
        QWidget *input = EditorPageTest::focusEditor(webView(*field));
        QVERIFY(input);
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(input, QStringLiteral(" world"));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("Hello world"), timeoutMs);
        QVERIFY(!changes.isEmpty());
        QCOMPARE(changes.last().first().toString(), QStringLiteral("Hello world"));

        // The rich editor's text shows in the source editor.
        clickTab(field.get(), 1);
        QCOMPARE(field->selectedTab(), Tab::Source);
        QTRY_VERIFY_WITH_TIMEOUT(!webView(*field), timeoutMs);
        QCOMPARE(sourceEditor(field.get())->toPlainText(), QStringLiteral("Hello world"));
    }

    // A key typed a moment ago may still wait in the web engine's queue when
    // the page is asked for its text (a save or a way out pressed right after
    // it): taking the text waits until the page has handled the key.
    void takeRightAfterAKeyHoldsThatKey()
    {
        auto field = makeField(QStringLiteral("Hello"));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        EditorPageTest::HeldPageEdits held(view);
        QString expected = QStringLiteral("Hello");
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(input, Qt::Key_A);
            expected += u'a';
            awaitTask(field->takePageText());
            QCOMPARE(field->text(), expected);
            // The page named the take's marker back: nothing is left on its way.
            QVERIFY(!field->hasTextOnItsWay());
        }
    }

    // An input method's text committed a moment ago may still wait in the web
    // engine's queue when the page is asked for its text: taking the text
    // waits for it as it waits for keys.
    void takeRightAfterAnInputMethodCommitHoldsIt()
    {
        auto field = makeField(QStringLiteral("Hello"));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        EditorPageTest::HeldPageEdits held(view);
        QString expected = QStringLiteral("Hello");
        for (int i = 0; i < 30; ++i) {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("\u00e9"));
            QCoreApplication::sendEvent(input, &commit);
            expected += u'\u00e9';
            awaitTask(field->takePageText());
            QCOMPARE(field->text(), expected);
            QVERIFY(!field->hasTextOnItsWay());
        }
    }

    // A page that does not answer in time (its process is stalled, or it
    // answers without a text) holds up no take: the take ends within its
    // bound with the text the field holds, but the input it could not collect
    // stays on its way until a later take sees the page handle it. A page
    // that answers at once is taken at once.
    void takeFromALatePageKeepsItsInputOnItsWay_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("process stalled") << QStringLiteral("stalled");
        QTest::newRow("answers without a text") << QStringLiteral("textless");
        QTest::newRow("answers at once") << QStringLiteral("answers");
    }

    void takeFromALatePageKeepsItsInputOnItsWay()
    {
        QFETCH(QString, page);
        auto field = makeField(QStringLiteral("Hello"));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        EditorPageTest::HeldPageEdits held(view);
        QTest::keyClicks(input, QStringLiteral("Z"));
        QVERIFY(EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()) == "HelloZ"; }, timeoutMs));
        QVERIFY(field->hasTextOnItsWay());

        const qint64 renderer = view->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        const bool stalled = page == u"stalled";
        if (stalled)
            QCOMPARE(::kill(pid_t(renderer), SIGSTOP), 0);
        else if (page == u"textless")
            evaluate(view->page(), QStringLiteral("window.answer = editorBridge.getMarkdownAfterInputs;"
                                                  " editorBridge.getMarkdownAfterInputs = () => null"));
        auto resume = qScopeGuard([stalled, renderer] {
            if (stalled)
                ::kill(pid_t(renderer), SIGCONT);
        });

        const auto taken = std::make_shared<bool>(false);
        const auto take = [](MarkdownEditorField *f, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await f->takePageText();
            *done = true;
        };
        take(field.get(), taken);
        QVERIFY(EditorPageTest::waitUntil([taken] { return *taken; }, timeoutMs));
        if (page == u"answers") {
            QCOMPARE(field->text(), QStringLiteral("HelloZ"));
            QVERIFY(!field->hasTextOnItsWay());
            return;
        }
        QCOMPARE(field->text(), QStringLiteral("Hello"));
        QVERIFY(field->hasTextOnItsWay());

        // The page answers again: the next take collects the edit, and nothing is on its way any more.
        resume.dismiss();
        if (stalled)
            QCOMPARE(::kill(pid_t(renderer), SIGCONT), 0);
        else
            evaluate(view->page(), QStringLiteral("editorBridge.getMarkdownAfterInputs = window.answer"));
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("HelloZ"));
        QVERIFY(!field->hasTextOnItsWay());
    }

    // The page reported an edit of a document the field has since replaced
    // (the form loaded another text): the report names the text it was made
    // from and is dropped, never applied over the new text.
    void aReportAboutAReplacedTextIsDropped()
    {
        auto field = makeField(QStringLiteral("Hello"));
        QVERIFY(waitForEditor(field.get()));
        QSignalSpy changes(field.get(), &MarkdownEditorField::textChanged);
        // The page edits its document and reports it; the form sets another text before the report arrives.
        webView(*field)->page()->runJavaScript(QStringLiteral(
            "editorBridge.setLink('https://example.com/stale'); window.stale = editorBridge.getMarkdown()"));
        field->setText(QStringLiteral("Loaded by the form"));
        QVERIFY(EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()) == "Loaded by the form"; },
                                          timeoutMs));
        QVERIFY(pageReportsHandled(field.get()));
        QCOMPARE(field->text(), QStringLiteral("Loaded by the form"));
        QCOMPARE(changes.size(), 1);

        // Nor is it taken for the page's text: the form setting that very text sends it.
        const QString stale = evaluate(webView(*field)->page(), QStringLiteral("window.stale")).toString();
        QVERIFY(stale.contains(QStringLiteral("https://example.com/stale")));
        field->setText(stale);
        QVERIFY(EditorPageTest::waitUntil([&field, &stale] { return pageMarkdown(field.get()) == stale; }, timeoutMs));
        field->setText(QStringLiteral("Loaded by the form"));
        QVERIFY(EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()) == "Loaded by the form"; },
                                          timeoutMs));

        // The form sets its text after a report arrived, before it was handed on: dropped all the same.
        struct SetTextFirst : QObject
        {
            MarkdownEditorField *field;
            bool done = false;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::MetaCall && !done) {
                    done = true;
                    field->setText(QStringLiteral("Loaded again"));
                }
                return false;
            }
        } setTextFirst;
        setTextFirst.field = field.get();
        auto *coordinator = webView(*field)->page()->findChild<TipTapWebViewCoordinator *>();
        QVERIFY(coordinator);
        coordinator->installEventFilter(&setTextFirst);
        webView(*field)->page()->runJavaScript(QStringLiteral("editorBridge.setLink('https://example.com/late')"));
        QVERIFY(EditorPageTest::waitUntil([&] { return setTextFirst.done; }, timeoutMs));
        QVERIFY(EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()) == "Loaded again"; }, timeoutMs));
        coordinator->removeEventFilter(&setTextFirst);
        QVERIFY(pageReportsHandled(field.get()));
        QCOMPARE(field->text(), QStringLiteral("Loaded again"));

        // A report made after the text arrived is an edit as ever.
        webView(*field)->page()->runJavaScript(QStringLiteral("editorBridge.setLink('https://example.com/new')"));
        QTRY_VERIFY_WITH_TIMEOUT(field->text().contains(QStringLiteral("https://example.com/new")), timeoutMs);
        QVERIFY(field->text().contains(QStringLiteral("Loaded again")));
        QVERIFY(!field->text().contains(QStringLiteral("stale")));
        QVERIFY(!field->text().contains(QStringLiteral("late")));
    }

    // A switch to source whose page was late would leave behind what the page
    // still sends: it asks first. "Cancel" stays in the rich editor, where the
    // late edit arrives; "Discard" switches. A page that answers at once
    // switches with no question.
    void switchToSourceWithALatePageAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancel") << QStringLiteral("cancelButton");
        QTest::newRow("discard") << QStringLiteral("discardButton");
        QTest::newRow("page answers at once") << QString();
    }

    void switchToSourceWithALatePageAsks()
    {
        QFETCH(QString, answer);
        auto field = makeField(QStringLiteral("Hello"));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        const qint64 renderer = view->page()->renderProcessPid();
        QVERIFY(renderer > 0);
        const bool stalled = !answer.isEmpty();
        if (stalled)
            QCOMPARE(::kill(pid_t(renderer), SIGSTOP), 0);
        auto resume = qScopeGuard([stalled, renderer] {
            if (stalled)
                ::kill(pid_t(renderer), SIGCONT);
        });
        QTest::keyClicks(input, QStringLiteral("Z"));
        clickTab(field.get(), 1);
        if (!stalled) {
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field.get()) && sourceEditor(field.get())->isVisible(), timeoutMs);
            QCOMPARE(field->text(), QStringLiteral("HelloZ"));
            QVERIFY(!field->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog")));
            return;
        }
        QMessageBox *question = nullptr;
        QVERIFY(EditorPageTest::waitUntil([&] {
            question = field->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
            return question && question->isVisible();
        }, timeoutMs));
        QCOMPARE(question->text(), QStringLiteral("You have unsaved changes. Are you sure you want to discard them?"));
        QVERIFY(webView(*field));
        QCOMPARE(field->text(), QStringLiteral("Hello"));
        question->findChild<QPushButton *>(answer)->click();
        resume.dismiss();
        QCOMPARE(::kill(pid_t(renderer), SIGCONT), 0);
        if (answer == u"discardButton") {
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field.get()) && sourceEditor(field.get())->isVisible(), timeoutMs);
            QCOMPARE(field->selectedTab(), Tab::Source);
            QVERIFY(!webView(*field));
            return;
        }
        QCOMPARE(field->selectedTab(), Tab::Edit);
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("HelloZ"), timeoutMs);
        QVERIFY(webView(*field) && webView(*field)->isEnabled());
        QTest::keyClicks(input, QStringLiteral("Y"));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("HelloZY"), timeoutMs);
    }

    // What is clicked and typed into a page that does not take input yet is
    // kept and given to it in order once it holds the field's text, as if it
    // had been ready all along: the click puts the caret where it would have
    // (after the first letter) and the letters land there; Tab, which moves
    // the focus on, is not held. The page is given nothing before;
    // meanwhile the letters are on their way, so a way out asks about them.
    // The page loads under the user's hands for the second field built in one
    // turn (the first takes the spare page), for an editor opened again after
    // its page stopped, and for a page loaded again whose old document's
    // greeting comes in late.
    void inputToAPageStillLoadingIsGivenOnceReady_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("second field built in one turn") << QStringLiteral("second");
        QTest::newRow("page restarted") << QStringLiteral("restarted");
        QTest::newRow("reloaded, old document greets late") << QStringLiteral("reloaded");
        QTest::newRow("page ready") << QStringLiteral("ready");
    }

    void inputToAPageStillLoadingIsGivenOnceReady()
    {
        QFETCH(QString, page);
        // A spare page is ready for the first field.
        auto warm = makeField(QStringLiteral("Warm"));
        QVERIFY(waitForEditor(warm.get()));
        QTest::qWait(0);

        auto first = makeField(QStringLiteral("First"));
        auto field = makeField(QStringLiteral("Hello"));
        if (page == u"restarted") {
            QVERIFY(waitForEditor(field.get()));
            QCOMPARE(::kill(pid_t(webView(*field)->page()->renderProcessPid()), SIGKILL), 0);
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field.get()) && sourceEditor(field.get())->isVisible(), timeoutMs);
            clickTab(field.get(), 0);
        } else if (page == u"ready") {
            QVERIFY(waitForEditor(field.get()));
        } else if (page == u"reloaded") {
            QVERIFY(waitForEditor(field.get()));
            QWebEnginePage *loaded = webView(*field)->page();
            const QString oldDocument = evaluate(loaded, QStringLiteral("editorBridge.pageId")).toString();
            QVERIFY(!oldDocument.isEmpty());
            // The new document cannot greet by itself: its greeting is given
            // below, once the old one's came in after the load finished.
            loaded->setWebChannel(nullptr);
            QSignalSpy finished(loaded, &QWebEnginePage::loadFinished);
            loaded->triggerAction(QWebEnginePage::Reload);
            QVERIFY(EditorPageTest::waitUntil([&finished] { return !finished.isEmpty(); }, timeoutMs));
            QVERIFY(!webView(*field)->isReady());
            auto *coordinator = loaded->findChild<TipTapWebViewCoordinator *>();
            QVERIFY(coordinator);
            coordinator->ready(oldDocument);
            // The page answers in order: the check of the document it shows is over.
            evaluate(loaded, QStringLiteral("true"));
        }
        TipTapWebView *view = webView(*field);
        QVERIFY(view);
        QVERIFY(EditorPageTest::waitUntil([view] { return view->focusProxy() != nullptr; }, startTimeoutMs));
        QWidget *input = view->focusProxy();
        const bool loading = page != u"ready";
        QCOMPARE(view->isReady(), !loading);
        field->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(field->window()));
        input->setFocus();
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::keyClicks(input, QStringLiteral("xyz"));
        QTest::keyClick(input, Qt::Key_Tab);
        if (loading) {
            QVERIFY(!view->isReady());
            QCOMPARE(view->inputsGiven(), 0u);
            QVERIFY(field->hasTextOnItsWay());
            QCOMPARE(field->text(), QStringLiteral("Hello"));
        }
        if (page == u"reloaded") {
            // The new document's greeting, late.
            auto *coordinator = view->page()->findChild<TipTapWebViewCoordinator *>();
            coordinator->ready(evaluate(view->page(), QStringLiteral("editorBridge.pageId")).toString());
        }

        // The click put the caret after the first letter, as in a page that was ready.
        EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()) == u"Hxyzello"; }, startTimeoutMs);
        QCOMPARE(pageMarkdown(field.get()), QStringLiteral("Hxyzello"));
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hxyzello"));
        QVERIFY(!field->hasTextOnItsWay());

        // Typing goes on as ever, and each take collects it.
        QVERIFY(EditorPageTest::focusAtEnd(*field, QStringLiteral("Hxyzello")) == input);
        QTest::keyClicks(input, QStringLiteral(" world"));
        QVERIFY(field->hasTextOnItsWay());
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hxyzello world"));
        QVERIFY(!field->hasTextOnItsWay());
    }

    // Letters typed into an editor that got the focus by Tab or Shift+Tab
    // alone, no click, right after the key, land at the editor's caret, where
    // its selection stands: at the start of the text, whether the page was
    // still loading when the focus came, had long been ready or was stalled
    // (then once it goes on). Tab goes on from one editor to the next after
    // the letters.
    void keysAfterTabLandAtTheEditorsCaret_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("page loading, Tab") << QStringLiteral("loading") << Qt::Key_Tab;
        QTest::newRow("page ready, Tab") << QStringLiteral("ready") << Qt::Key_Tab;
        // Not pinned: the engine moves the page's focus in from the end on a
        // channel of its own, which may reach the page before the keys or
        // after them, so this row passes without the focus request whenever
        // the engine's own move comes first. It still pins where the keys land.
        QTest::newRow("page ready, Shift+Tab") << QStringLiteral("ready") << Qt::Key_Backtab;
        QTest::newRow("two fields, Tab") << QStringLiteral("two") << Qt::Key_Tab;
        QTest::newRow("two fields, Shift+Tab") << QStringLiteral("two") << Qt::Key_Backtab;
        QTest::newRow("spare page after another form, Tab") << QStringLiteral("spare") << Qt::Key_Tab;
        QTest::newRow("spare page after another form, Shift+Tab") << QStringLiteral("spare") << Qt::Key_Backtab;
        QTest::newRow("page stalled, Tab") << QStringLiteral("stalled") << Qt::Key_Tab;
    }

    void keysAfterTabLandAtTheEditorsCaret()
    {
        QFETCH(QString, state);
        QFETCH(Qt::Key, key);
        auto warm = makeField(QStringLiteral("Warm"));
        QVERIFY(waitForEditor(warm.get()));
        QTest::qWait(0);
        std::unique_ptr<MarkdownEditorField> first;
        if (state == u"loading") {
            // It takes the spare: the form's field waits for a page of its own.
            first = makeField(QStringLiteral("First"));
        } else if (state == u"spare") {
            // A form came and went; the next one gets the spare page it left loaded.
            auto gone = makeForm({QStringLiteral("Gone")});
            QVERIFY(waitForEditor(gone->fields.first()));
            QWidget *typing = EditorPageTest::focusAtEnd(*gone->fields.first(), QStringLiteral("Gone"));
            QVERIFY(typing);
            QTest::keyClicks(typing, QStringLiteral("!"));
            awaitTask(gone->fields.first()->takePageText());
            gone.reset();
            QTest::qWait(0);
        }
        const QStringList texts = state == u"two" ? QStringList{QStringLiteral("First"), QStringLiteral("Hello")}
                                                  : QStringList{QStringLiteral("Hello")};
        auto form = makeForm(texts);
        for (MarkdownEditorField *field : form->fields) {
            TipTapWebView *view = webView(*field);
            QVERIFY(view);
            QVERIFY(EditorPageTest::waitUntil([view] { return view->focusProxy() != nullptr; }, startTimeoutMs));
            if (state == u"loading")
                QVERIFY(!view->isReady());
            else
                QVERIFY(waitForEditor(field));
        }
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        (key == Qt::Key_Tab ? form->before : form->after)->setFocus(Qt::MouseFocusReason);
        std::optional<EditorPageTest::StalledPage> stall;
        if (state == u"stalled") {
            stall.emplace(*form->fields.first());
            QVERIFY(stall->isStalled());
        }

        // Each editor in the order the key visits them, with the letters typed into it.
        QList<std::pair<MarkdownEditorField *, QString>> typed;
        for (MarkdownEditorField *field : form->fields)
            typed.append({field, QString()});
        if (key == Qt::Key_Backtab)
            std::reverse(typed.begin(), typed.end());
        const QStringList letters{QStringLiteral("xyz"), QStringLiteral("uvw")};
        for (qsizetype i = 0; i < typed.size(); ++i) {
            QVERIFY(tabInto(typed[i].first, key));
            QTest::keyClicks(QApplication::focusWidget(), letters[i]);
            typed[i].second = letters[i];
        }
        if (stall) {
            // Late, not lost: on its way for what reads the field meanwhile,
            // whose take gives up on the page in its while.
            MarkdownEditorField *field = form->fields.first();
            awaitTask(field->takePageText());
            QCOMPARE(field->text(), QStringLiteral("Hello"));
            QVERIFY(field->hasTextOnItsWay());
            QVERIFY(stall->resume());
        }

        for (const auto &[field, letters] : typed) {
            const QString expected = letters + texts[form->fields.indexOf(field)];
            QVERIFY(EditorPageTest::waitUntil([field, expected] { return pageMarkdown(field) == expected; },
                                              startTimeoutMs));
            awaitTask(field->takePageText());
            QCOMPARE(field->text(), expected);
            QVERIFY(!field->hasTextOnItsWay());
        }
    }

    // Letters typed after a Tab into a page still loading, and then the user
    // moves on before the page is ready: clicks into the next field of the
    // form, or into another window, and types there. The letters land at the
    // editor's caret once the page is ready (back in the form's window), the
    // focus stays where the user put it, and what was typed there stays there.
    void lettersHeldAfterTabLandOnceTheUserMovedOn_data()
    {
        QTest::addColumn<bool>("otherWindow");
        QTest::newRow("next field of the form") << false;
        QTest::newRow("another window") << true;
    }

    void lettersHeldAfterTabLandOnceTheUserMovedOn()
    {
        QFETCH(bool, otherWindow);
        auto form = makeForm({QStringLiteral("Hello")});
        MarkdownEditorField *field = form->fields.first();
        QVERIFY(waitForEditor(field));
        TipTapWebView *view = webView(*field);
        // A page loading again, and slow at it.
        view->page()->triggerAction(QWebEnginePage::Reload);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isReady(), timeoutMs);
        EditorPageTest::StalledPage stalled(*field);
        QVERIFY(stalled.isStalled());
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        form->before->setFocus(Qt::MouseFocusReason);
        QVERIFY(tabInto(field, Qt::Key_Tab));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
        QVERIFY(!view->isReady());
        QVERIFY(view->holdsInput());

        QLineEdit elsewhere;
        QLineEdit *typedInto = form->after;
        if (otherWindow) {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            typedInto = &elsewhere;
        } else {
            QTest::mouseClick(form->after, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), form->after);
        }
        QTest::keyClicks(typedInto, QStringLiteral("abc"));
        QVERIFY(stalled.resume());
        QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady(); }, timeoutMs));
        if (otherWindow) {
            // Held while the form's window is not the active one.
            QVERIFY(holdsInputThroughout(view));
            form->window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        }
        QVERIFY(EditorPageTest::waitUntil([view] { return !view->holdsInput(); }, timeoutMs));
        EditorPageTest::waitUntil([field] { return pageMarkdown(field) == u"xyzHello"; }, timeoutMs);
        QCOMPARE(pageMarkdown(field), QStringLiteral("xyzHello"));
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("xyzHello"));
        QVERIFY(!field->hasTextOnItsWay());
        QCOMPARE(typedInto->text(), QStringLiteral("abc"));
        if (!otherWindow)
            QCOMPARE(QApplication::focusWidget(), form->after);
    }

    // Letters typed into a page loading again, then a switch to source before
    // the page is back. A page back within the switch's wait is given the
    // letters and the source shows them. A later page makes the switch ask:
    // "Cancel" keeps the rich editor, and the letters land in it once the
    // page is back, also when it came back while the question was open (the
    // question had the keys then).
    void lettersHeldForALatePageOutliveASwitchToSource_data()
    {
        QTest::addColumn<bool>("backWhileSwitching");
        QTest::addColumn<bool>("backWhileAsking");
        QTest::newRow("page back within the switch's wait") << true << false;
        QTest::newRow("page back while the question is open") << false << true;
        QTest::newRow("page back after cancel") << false << false;
    }

    void lettersHeldForALatePageOutliveASwitchToSource()
    {
        QFETCH(bool, backWhileSwitching);
        QFETCH(bool, backWhileAsking);
        auto field = makeField(QStringLiteral("Hello"));
        std::optional<EditorPageTest::StalledPage> stalled;
        QWidget *input = nullptr;
        if (backWhileSwitching) {
            // A page loaded again that says it is ready only when the test
            // gives its greeting: it is back the moment the switch begins.
            input = EditorPageTest::focusAtEnd(*field, field->text());
            QVERIFY(input);
            QWebEnginePage *page = webView(*field)->page();
            page->setWebChannel(nullptr);
            QSignalSpy finished(page, &QWebEnginePage::loadFinished);
            page->triggerAction(QWebEnginePage::Reload);
            QVERIFY(EditorPageTest::waitUntil([&finished] { return !finished.isEmpty(); }, timeoutMs));
            QTest::keyClicks(input, QStringLiteral("xyz"));
        } else {
            input = typeIntoAStalledReload(*field, stalled);
        }
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        QVERIFY(!view->isReady());
        QVERIFY(view->holdsInput());
        clickTab(field.get(), 1);

        QMessageBox *question = nullptr;
        const auto asking = [&] {
            question = field->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
            return question && question->isVisible();
        };
        if (backWhileSwitching) {
            auto *coordinator = view->page()->findChild<TipTapWebViewCoordinator *>();
            coordinator->ready(evaluate(view->page(), QStringLiteral("editorBridge.pageId")).toString());
            QVERIFY(EditorPageTest::waitUntil([&] {
                return asking() || (sourceEditor(field.get()) && sourceEditor(field.get())->isVisible());
            }, timeoutMs));
            QVERIFY2(!question, "the page came back within the switch's wait, yet the switch asked");
            QVERIFY2(field->text().contains(u"xyz"), qPrintable(field->text()));
            QCOMPARE(sourceEditor(field.get())->toPlainText(), field->text());
            return;
        }
        QVERIFY(EditorPageTest::waitUntil(asking, timeoutMs));
        if (backWhileAsking) {
            QVERIFY(stalled->resume());
            QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady(); }, timeoutMs));
            QVERIFY(holdsInputThroughout(view));
        }
        question->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QCOMPARE(field->selectedTab(), Tab::Edit);
        QCOMPARE(webView(*field), view);
        // The focus comes back to the editor as the question closes (the
        // offscreen platform gives it back to no one).
        field->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(field->window()));
        input->setFocus();
        stalled->resume();
        QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady() && !view->holdsInput(); }, timeoutMs));
        QVERIFY(EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()).contains(u"xyz"); }, timeoutMs));
        awaitTask(field->takePageText());
        QVERIFY2(field->text().contains(u"xyz"), qPrintable(field->text()));
        QVERIFY(view->isEnabled());
    }

    // Letters typed into a page loading again, and then the field turns read
    // only (another editor took the lock) before the page is back: they stay
    // on their way while it is, so every way out asks about them, and land
    // once the field takes typing again.
    void lettersHeldWhenTheFieldTurnsReadOnlyAreKept()
    {
        auto field = makeField(QStringLiteral("Hello"));
        std::optional<EditorPageTest::StalledPage> stalled;
        QWidget *input = typeIntoAStalledReload(*field, stalled);
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        QVERIFY(field->hasTextOnItsWay());
        field->setReadOnly(true);
        QVERIFY(stalled->resume());
        QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady(); }, timeoutMs));
        QVERIFY(pageReportsHandled(field.get()));
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hello"));
        QVERIFY(field->hasTextOnItsWay());

        // The page loaded again: the letters land at its editor's caret.
        field->setReadOnly(false);
        QVERIFY(EditorPageTest::waitUntil([view] { return !view->holdsInput(); }, timeoutMs));
        QVERIFY(EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()).contains(u"xyz"); }, timeoutMs));
        awaitTask(field->takePageText());
        QVERIFY2(field->text().contains(u"xyz"), qPrintable(field->text()));
        QVERIFY(!field->hasTextOnItsWay());
    }

    // Letters typed into a page loading again were typed against the text it
    // showed: a text the form sets meanwhile (a "Discard", the stored version
    // loaded) is newer, and the letters do not land on it once the page is back.
    void aTextSetWhileInputIsHeldDropsIt()
    {
        auto field = makeField(QStringLiteral("Hello"));
        std::optional<EditorPageTest::StalledPage> stalled;
        QWidget *input = typeIntoAStalledReload(*field, stalled);
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        QVERIFY(field->hasTextOnItsWay());
        field->setText(QStringLiteral("Stored"));
        QVERIFY(!field->hasTextOnItsWay());
        QVERIFY(stalled->resume());
        QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady(); }, timeoutMs));
        QVERIFY(EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()) == u"Stored"; }, timeoutMs));
        // Anything given to the page after it became ready has had its while.
        QVERIFY(pageReportsHandled(field.get()));
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Stored"));
        QCOMPARE(pageMarkdown(field.get()), QStringLiteral("Stored"));
    }

    // Gives `field`'s rich editor the steps of a user, into whatever takes
    // them: "keys:" letters, a key combination ("Ctrl+V", "Left"), "ime:" an
    // input method's text, "click" a click into the text, "button:" a
    // formatting button, "link:" an address through the Insert Link alert.
    // A ready page runs a command at once, on a way of its own beside the
    // keys: given `paced`, the page has handled the keys before a command
    // when it is given and has run the command before the next step, as
    // with a user's hands.
    static void giveSteps(MarkdownEditorField *field, QWidget *input, const QStringList &steps, bool paced)
    {
        for (const QString &step : steps) {
            const bool command = step.startsWith(u"button:") || step.startsWith(u"link:");
            if (paced && command)
                awaitTask(field->takePageText());
            if (step.startsWith(u"keys:")) {
                QTest::keyClicks(input, step.mid(5));
            } else if (step.startsWith(u"ime:")) {
                QInputMethodEvent commit;
                commit.setCommitString(step.mid(4));
                QCoreApplication::sendEvent(input, &commit);
            } else if (step == u"click") {
                QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 20));
            } else if (step.startsWith(u"button:")) {
                field->findChild<QToolButton *>(step.mid(7))->click();
            } else if (step.startsWith(u"link:")) {
                field->findChild<QToolButton *>(QStringLiteral("linkButton"))->click();
                auto *dialog = field->findChild<QDialog *>(QStringLiteral("insertLinkDialog"));
                QTRY_VERIFY(dialog && dialog->isVisible());
                dialog->findChild<QLineEdit *>(QStringLiteral("linkURLField"))->setText(step.mid(5));
                dialog->findChild<QPushButton *>(QStringLiteral("insertLinkButton"))->click();
                // The window gets the focus back as the alert closes (the
                // offscreen platform gives it back to no one).
                field->window()->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(field->window()));
                input->setFocus();
            } else {
                const QKeyCombination combination = QKeySequence::fromString(step)[0];
                QVERIFY2(combination.key() != Qt::Key_unknown, qPrintable(step));
                QTest::keyClick(input, combination.key(), combination.keyboardModifiers());
            }
            if (paced && command)
                evaluate(webView(*field)->page(), QStringLiteral("true"));
        }
    }

    // How the user came into the rich editor of the form's only field:
    // "focused" it had the focus already (with its page loading again, since
    // before the reload), "click" a click into it, "tab" Tab from the line
    // edit before it. Returns the widget that takes its keys.
    static QWidget *enterEditor(Form &form, const QString &way)
    {
        TipTapWebView *view = webView(*form.fields.first());
        QWidget *input = view ? view->focusProxy() : nullptr;
        if (!input)
            return nullptr;
        if (way == u"click") {
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 20));
        } else if (way == u"tab") {
            form.before->setFocus();
            if (!tabInto(form.fields.first(), Qt::Key_Tab))
                return nullptr;
        } else if (!input->hasFocus()) {
            input = EditorPageTest::focusEditor(view);
        }
        return input && input->hasFocus() ? input : nullptr;
    }

    // Input held for a page loading again is given to it once it is back
    // exactly as it was typed: each key with the shortcut step that comes
    // before its press (the web engine takes an editing shortcut, a paste or
    // a caret move, from that step for the press after it), and the
    // formatting buttons and the link alert in their places among the keys.
    // Each row gives first a ready page and then one loading again the same
    // steps, and both must come to the text the row names.
    void heldInputIsGivenAsItWasTyped_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        const QStringList paste{QStringLiteral("keys:ab"), QStringLiteral("Ctrl+V"), QStringLiteral("keys:cd")};
        const QStringList bold{QStringLiteral("keys:ab"), QStringLiteral("button:boldButton"), QStringLiteral("keys:cd")};
        QTest::newRow("letters, Enter, Backspace")
            << QStringLiteral("focused")
            << QStringList{QStringLiteral("keys:ab"), QStringLiteral("Return"), QStringLiteral("keys:c"),
                           QStringLiteral("Backspace"), QStringLiteral("Backspace"), QStringLiteral("keys:d")}
            << QStringLiteral("abd");
        QTest::newRow("arrows") << QStringLiteral("focused")
                                << QStringList{QStringLiteral("keys:abc"), QStringLiteral("Left"), QStringLiteral("Left"),
                                               QStringLiteral("Backspace"), QStringLiteral("keys:X")}
                                << QStringLiteral("Xbc");
        // The caret move's shortcut step, were it not held, would turn the
        // first key given later into the move.
        QTest::newRow("an arrow, then letters") << QStringLiteral("focused")
                                                << QStringList{QStringLiteral("keys:abc"), QStringLiteral("Left"),
                                                               QStringLiteral("keys:X")}
                                                << QStringLiteral("abXc");
        QTest::newRow("Home") << QStringLiteral("focused")
                              << QStringList{QStringLiteral("keys:abc"), QStringLiteral("Home"), QStringLiteral("keys:X")}
                              << QStringLiteral("Xabc");
        QTest::newRow("Ctrl+V") << QStringLiteral("focused") << paste << QStringLiteral("abPASTEcd");
        QTest::newRow("Ctrl+V after a click") << QStringLiteral("click") << paste << QStringLiteral("abPASTEcd");
        QTest::newRow("Ctrl+V after Tab") << QStringLiteral("tab") << paste << QStringLiteral("abPASTEcd");
        QTest::newRow("Ctrl+B") << QStringLiteral("focused")
                                << QStringList{QStringLiteral("keys:ab"), QStringLiteral("Ctrl+B"), QStringLiteral("keys:cd"),
                                               QStringLiteral("Ctrl+B"), QStringLiteral("keys:ef")}
                                << QStringLiteral("ab**cd**ef");
        QTest::newRow("Ctrl+Z") << QStringLiteral("focused")
                                << QStringList{QStringLiteral("keys:ab"), QStringLiteral("Ctrl+Z"), QStringLiteral("keys:c")}
                                << QStringLiteral("c");
        QTest::newRow("input method") << QStringLiteral("focused")
                                      << QStringList{QStringLiteral("keys:a"), QStringLiteral("ime:\u00e9"),
                                                     QStringLiteral("keys:b")}
                                      << QStringLiteral("a\u00e9b");
        QTest::newRow("click") << QStringLiteral("focused")
                               << QStringList{QStringLiteral("click"), QStringLiteral("keys:ab")} << QStringLiteral("ab");
        QTest::newRow("Bold button") << QStringLiteral("focused") << bold << QStringLiteral("ab**cd**");
        QTest::newRow("Bold button after Tab") << QStringLiteral("tab") << bold << QStringLiteral("ab**cd**");
        QTest::newRow("link") << QStringLiteral("focused")
                              << QStringList{QStringLiteral("keys:ab"), QStringLiteral("link:https://x.test/\u00e9"),
                                             QStringLiteral("Ctrl+B"), QStringLiteral("keys:cd")}
                              << QStringLiteral("ab<https://x.test/\u00e9>**cd**");
        // A command acts on the selection the keys before it made.
        const QStringList selected{QStringLiteral("keys:abc"), QStringLiteral("Shift+Left"), QStringLiteral("Shift+Left")};
        QTest::newRow("Bold button over a selection")
            << QStringLiteral("focused") << (selected + QStringList{QStringLiteral("button:boldButton")})
            << QStringLiteral("a**bc**");
        QTest::newRow("link over a selection")
            << QStringLiteral("focused") << (selected + QStringList{QStringLiteral("link:https://x.test/")})
            << QStringLiteral("a[bc](https://x.test/)");
        // The keys after a command land though the focus moved on before the page took them.
        QTest::newRow("Bold button, then Tab away")
            << QStringLiteral("focused")
            << QStringList{QStringLiteral("button:boldButton"), QStringLiteral("keys:ab"), QStringLiteral("Tab")}
            << QStringLiteral("**ab**");
    }

    void heldInputIsGivenAsItWasTyped()
    {
        QFETCH(QString, way);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        QGuiApplication::clipboard()->setText(QStringLiteral("PASTE"));
        auto form = makeForm({QString()});
        MarkdownEditorField *field = form->fields.first();
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));

        // A ready page.
        QVERIFY(waitForEditor(field));
        QWidget *input = enterEditor(*form, way);
        QVERIFY(input);
        giveSteps(field, input, steps, true);
        EditorPageTest::waitUntil([field, &expected] { return pageMarkdown(field) == expected; }, timeoutMs);
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), expected);

        // The same steps for a page loading again, stalled while they are given.
        field->setText(QString());
        QVERIFY(EditorPageTest::waitUntil([field] { return pageMarkdown(field).isEmpty(); }, timeoutMs));
        TipTapWebView *view = webView(*field);
        if (way == u"focused")
            QVERIFY(EditorPageTest::focusAtEnd(*field, QString()));
        else
            form->after->setFocus();
        view->page()->triggerAction(QWebEnginePage::Reload);
        QVERIFY(EditorPageTest::waitUntil([view] { return !view->isReady(); }, timeoutMs));
        std::optional<EditorPageTest::StalledPage> stalled;
        stalled.emplace(*field);
        QVERIFY(stalled->isStalled());
        input = enterEditor(*form, way);
        QVERIFY(input);
        giveSteps(field, input, steps, false);
        QVERIFY(view->holdsInput());
        QCOMPARE(field->text(), QString());
        QVERIFY(stalled->resume());
        QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady() && !view->holdsInput(); }, timeoutMs));
        EditorPageTest::waitUntil([field, &expected] { return pageMarkdown(field) == expected; }, timeoutMs);
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), expected);
    }

    // A page that is ready but busy (its renderer held up) gets the keys
    // typed into it and a formatting button clicked between them in the
    // order they were given: the button acts where the keys before it left
    // the caret, not ahead of them.
    void aButtonOnABusyPageKeepsItsPlaceAmongTheKeys()
    {
        auto field = makeField(QString());
        QWidget *input = EditorPageTest::focusAtEnd(*field, QString());
        QVERIFY(input);
        EditorPageTest::StalledPage stalled(*field);
        QVERIFY(stalled.isStalled());
        QTest::keyClicks(input, QStringLiteral("ab"));
        field->findChild<QToolButton *>(QStringLiteral("boldButton"))->click();
        QTest::keyClicks(input, QStringLiteral("cd"));
        QVERIFY(stalled.resume());
        EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()) == u"ab**cd**"; }, timeoutMs);
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("ab**cd**"));
    }

    // A key that moves the caret to the text's very start right after the
    // page's editor took the focus (a click or Tab into it, typed on at once,
    // or a busy machine that hands the page the focus and the keys together)
    // moves it there: the editor's guard against a browser that resets the
    // caret on focus must not take the user's move for that reset.
    void aMoveToTheStartRightAfterTheFocusStays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Home") << QStringLiteral("abc") << QKeyCombination(Qt::Key_Home) << QStringLiteral("Xabc");
        QTest::newRow("Ctrl+Home") << QStringLiteral("abc\n\ndef") << QKeyCombination(Qt::ControlModifier, Qt::Key_Home)
                                   << QStringLiteral("Xabc\n\ndef");
        QTest::newRow("Up") << QStringLiteral("abc") << QKeyCombination(Qt::Key_Up) << QStringLiteral("Xabc");
    }

    void aMoveToTheStartRightAfterTheFocusStays()
    {
        QFETCH(QString, text);
        QFETCH(QKeyCombination, key);
        QFETCH(QString, expected);
        auto field = makeField(text);
        QWidget *input = EditorPageTest::focusAtEnd(*field, text);
        QVERIFY(input);
        QWebEnginePage *page = webView(*field)->page();
        // The editor leaves the focus and takes it again, the keys given at once.
        QVERIFY(evaluate(page, QStringLiteral("document.activeElement.blur(),"
                                              " document.querySelector('.ProseMirror').focus(), true"))
                    .toBool());
        QTest::keyClick(input, key.key(), key.keyboardModifiers());
        QTest::keyClicks(input, QStringLiteral("X"));
        EditorPageTest::waitUntil([&field, &expected] { return pageMarkdown(field.get()) == expected; }, timeoutMs);
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), expected);
    }

    // F13 to F24 carry the application's markers to the page. The user's own
    // (a macro key, a push-to-talk key, keys our keyboards lack) change
    // nothing, and a formatting button, a take or Tab right after them does
    // what it does without them. The page holds "Hello", all of it selected.
    //
    // On a page loading again they are not held for it: nothing is on its
    // way, and leaving the field asks nothing. A shortcut of the window's
    // on one of them works from the editor, ready or not.
    void theUsersOwnFunctionKeysChangeNothing_data()
    {
        QTest::addColumn<bool>("loadingAgain");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QStringList everyKey;
        for (int key = 13; key <= 24; ++key)
            everyKey << QStringLiteral("F%1").arg(key);
        const QStringList bold{QStringLiteral("button:boldButton")};
        QTest::newRow("F24, then Bold") << false << QStringList{QStringLiteral("F24"), bold.first()} << QStringLiteral("**Hello**");
        QTest::newRow("F13 to F24, then Bold") << false << everyKey + bold << QStringLiteral("**Hello**");
        QTest::newRow("the keys that make italic")
            << false << QStringList{QStringLiteral("F24"), QStringLiteral("F24"), QStringLiteral("F13"), QStringLiteral("F14"),
                           QStringLiteral("F23")}
            << QStringLiteral("Hello");
        QTest::newRow("the keys that make a rule")
            << false << QStringList{QStringLiteral("F24"), QStringLiteral("F24"), QStringLiteral("F14"), QStringLiteral("F14"),
                           QStringLiteral("F23")}
            << QStringLiteral("Hello");
        // A marker the page took for one of the application's would count
        // every later take as collected while its keys are still on their way.
        QTest::newRow("a marker numbered far ahead, then typing")
            << false << QStringList{QStringLiteral("F24"), QStringLiteral("F22"), QStringLiteral("F22"), QStringLiteral("F22"),
                           QStringLiteral("F22"), QStringLiteral("F22"), QStringLiteral("F22"), QStringLiteral("F23"),
                           QStringLiteral("no marker 999999"), QStringLiteral("Right"), QStringLiteral("keys:!")}
            << QStringLiteral("Hello!");
        QTest::newRow("F24, then a take")
            << false << QStringList{QStringLiteral("Right"), QStringLiteral("keys:!"), QStringLiteral("F24")}
            << QStringLiteral("Hello!");
        QTest::newRow("F24, then a click out, back by Tab and typing")
            << false << QStringList{QStringLiteral("F24"), QStringLiteral("click out, tab back")} << QStringLiteral("ab");
        const QStringList nothingHeld{QStringLiteral("nothing held")};
        QTest::newRow("F24 on a page loading again") << true << QStringList{QStringLiteral("F24")} + nothingHeld
                                                     << QStringLiteral("Hello");
        QTest::newRow("F13 to F24 on a page loading again") << true << everyKey + nothingHeld << QStringLiteral("Hello");
        QTest::newRow("the window's F24") << false << QStringList{QStringLiteral("the window's F24")}
                                          << QStringLiteral("Hello");
        QTest::newRow("the window's F24 on a page loading again")
            << true << QStringList{QStringLiteral("the window's F24")} + nothingHeld << QStringLiteral("Hello");
    }

    void theUsersOwnFunctionKeysChangeNothing()
    {
        QFETCH(bool, loadingAgain);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        auto form = makeForm({QStringLiteral("Hello")});
        MarkdownEditorField *field = form->fields.first();
        QVERIFY(waitForEditor(field));
        selectFirstParagraph(field);
        TipTapWebView *view = webView(*field);
        QWidget *input = view->focusProxy();
        // Nothing is on its way: only what the steps give counts.
        awaitTask(field->takePageText());
        // The application's markers are key releases alone: a press of F13
        // to F24 the page sees is the user's.
        evaluate(view->page(), QStringLiteral(
            "window.usersFunctionKeys = 0; window.addEventListener('keydown', (event) => {"
            " if (/^F(1[3-9]|2[0-4])$/.test(event.key)) ++window.usersFunctionKeys; }, true)"));
        std::optional<EditorPageTest::StalledPage> stalled;
        if (loadingAgain) {
            view->page()->triggerAction(QWebEnginePage::Reload);
            QVERIFY(EditorPageTest::waitUntil([view] { return !view->isReady(); }, timeoutMs));
            stalled.emplace(*field);
            QVERIFY(stalled->isStalled());
            QVERIFY(input->hasFocus());
        }
        for (const QString &step : steps) {
            if (step == u"nothing held") {
                QVERIFY(!view->holdsInput());
                QVERIFY(!field->hasTextOnItsWay());
            } else if (step == u"the window's F24") {
                auto *action = new QAction(form->window.get());
                action->setShortcut(Qt::Key_F24);
                form->window->addAction(action);
                QSignalSpy triggered(action, &QAction::triggered);
                QTest::keyClick(input, Qt::Key_F24);
                QCOMPARE(triggered.count(), 1);
            } else if (step == u"no marker 999999") {
                QVERIFY(!EditorPageTest::waitUntil([field] {
                    return evaluate(webView(*field)->page(), QStringLiteral("editorBridge.getMarkdownAfterInputs().marker"))
                               .toInt() == 999999;
                }, 1000));
            } else if (step == u"click out, tab back") {
                // The page's editor is asked to take the focus as the Tab
                // brings it in: the request reaches the page.
                QTest::mouseClick(form->before, Qt::LeftButton);
                QVERIFY(EditorPageTest::waitUntil([input] { return !input->hasFocus(); }, timeoutMs));
                evaluate(webView(*field)->page(), QStringLiteral(
                    "(() => { const take = editorBridge.takeFocus; window.focusRequests = 0;"
                    " editorBridge.takeFocus = () => { ++window.focusRequests; return take(); }; })()"));
                QVERIFY(tabInto(field, Qt::Key_Tab));
                QTest::keyClicks(input, QStringLiteral("ab"));
                QVERIFY(EditorPageTest::waitUntil(
                    [field] { return evaluate(webView(*field)->page(), QStringLiteral("focusRequests")).toInt() == 1; },
                    timeoutMs));
            } else {
                giveSteps(field, input, {step}, false);
            }
        }
        if (stalled) {
            QVERIFY(stalled->resume());
            QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady(); }, timeoutMs));
            QVERIFY(pageReportsHandled(field));
        } else {
            QCOMPARE(evaluate(view->page(), QStringLiteral("usersFunctionKeys")).toInt(), 0);
        }
        // A take finds everything in: no marker was cut short or taken over.
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), expected);
        QVERIFY(!field->hasTextOnItsWay());
        QCOMPARE(pageMarkdown(field), expected);
    }

    // A drag over text on a page that takes no input yet selects what the
    // user dragged over once the page is back, as on a ready page: the moves
    // of a held press go with it. Then Bold, or a letter typed over it.
    void aDragOnAPageNotReadySelectsWhatItCrossed_data()
    {
        QTest::addColumn<QStringList>("then");
        QTest::addColumn<QString>("expected");
        QTest::newRow("then Bold") << QStringList{QStringLiteral("button:boldButton")}
                                   << QStringLiteral("Hello **world**");
        QTest::newRow("then a letter") << QStringList{QStringLiteral("keys:x")} << QStringLiteral("Hello x");
    }

    void aDragOnAPageNotReadySelectsWhatItCrossed()
    {
        QFETCH(QStringList, then);
        QFETCH(QString, expected);
        const QString text = QStringLiteral("Hello world");
        for (const bool ready : {true, false}) {
            auto field = makeField(text);
            QWidget *input = EditorPageTest::focusAtEnd(*field, text);
            QVERIFY(input);
            TipTapWebView *view = webView(*field);
            // Where "world" starts and ends on the page, in the view's points.
            const QVariantList bounds = evaluate(view->page(), QStringLiteral(
                "(() => { const text = document.querySelector('.ProseMirror p').firstChild;"
                " const range = document.createRange(); range.setStart(text, 6); range.setEnd(text, 11);"
                " const r = range.getBoundingClientRect(); return [r.left, r.right, (r.top + r.bottom) / 2]; })()"))
                                            .toList();
            QCOMPARE(bounds.size(), 3);
            const QPoint from(qFloor(bounds.at(0).toDouble()) + 1, qRound(bounds.at(2).toDouble()));
            const QPoint to(qCeil(bounds.at(1).toDouble()) + 2, from.y());
            std::optional<EditorPageTest::StalledPage> stalled;
            if (!ready) {
                view->page()->triggerAction(QWebEnginePage::Reload);
                QVERIFY(EditorPageTest::waitUntil([view] { return !view->isReady(); }, timeoutMs));
                stalled.emplace(*field);
                QVERIFY(stalled->isStalled());
                input = view->focusProxy();
            }
            QTest::mousePress(input, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(input, from + (to - from) * step / 4);
            QTest::mouseRelease(input, Qt::LeftButton, {}, to);
            if (ready) {
                QTRY_COMPARE_WITH_TIMEOUT(evaluate(view->page(), QStringLiteral("getSelection().toString()")).toString(),
                                          QStringLiteral("world"), timeoutMs);
            } else {
                QVERIFY(view->holdsInput());
            }
            giveSteps(field.get(), input, then, false);
            if (stalled)
                QVERIFY(stalled->resume());
            QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady() && !view->holdsInput(); }, timeoutMs));
            EditorPageTest::waitUntil([&field, &expected] { return pageMarkdown(field.get()) == expected; }, timeoutMs);
            awaitTask(field->takePageText());
            QVERIFY2(field->text() == expected, qPrintable(QStringLiteral("%1 page: %2")
                                                               .arg(ready ? u"ready" : u"loading again", field->text())));
        }
    }

    // A link's address travels to the page in one piece, the keys among the
    // user's only naming it: a long one (a pasted data: address) costs the
    // handful of keys a short one does, on a ready page and on one loading
    // again. On a ready page a take right after "Insert" and the keys after
    // it finds them all; a link of 32,000 characters makes the editor some
    // thousands of points tall, which the page takes a while to draw, so
    // that one is looked for once the page shows it.
    //
    // A busy page (its renderer held up, past the time the address was once
    // sent again after) is handed the address once, and the keys that name
    // it go only once it answered: sent beside the address, they may reach
    // the page first and name an address it does not have.
    void aLongLinkTravelsInOnePiece_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("length");
        QTest::newRow("ready page, 2,000 characters") << true << false << 2000;
        QTest::newRow("ready page, 32,000 characters") << true << false << 32000;
        QTest::newRow("busy page, 32,000 characters") << true << true << 32000;
        QTest::newRow("page loading again, 32,000 characters") << false << false << 32000;
    }

    void aLongLinkTravelsInOnePiece()
    {
        QFETCH(bool, ready);
        QFETCH(bool, busy);
        QFETCH(int, length);
        const QString address = QStringLiteral("data:text/plain,") + QString(length, u'a');
        auto form = makeForm({QString()});
        MarkdownEditorField *field = form->fields.first();
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QString());
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        std::optional<EditorPageTest::StalledPage> stalled;
        if (busy) {
            countLinkStagings(view);
            stalled.emplace(*field);
            QVERIFY(stalled->isStalled());
        }
        if (!ready) {
            view->page()->triggerAction(QWebEnginePage::Reload);
            QVERIFY(EditorPageTest::waitUntil([view] { return !view->isReady(); }, timeoutMs));
            stalled.emplace(*field);
            QVERIFY(stalled->isStalled());
            input = view->focusProxy();
        }
        // The keys the application gives the page for its markers.
        struct MarkerKeys : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::KeyRelease) {
                    const int key = static_cast<QKeyEvent *>(event)->key();
                    count += key >= Qt::Key_F13 && key <= Qt::Key_F24;
                }
                return false;
            }
        } markerKeys;
        input->installEventFilter(&markerKeys);
        giveSteps(field, input, {QStringLiteral("keys:ab"), QStringLiteral("link:") + address, QStringLiteral("keys:cd")},
                  false);
        const QString expected = QStringLiteral("ab<%1>cd").arg(address);
        // A page that does not answer is asked once, and its answer awaited.
        if (busy)
            QVERIFY(holdsInputThroughout(view, 2500));
        if (stalled)
            QVERIFY(stalled->resume());
        if (!ready || length > 2000)
            EditorPageTest::waitUntil([field, &expected] { return pageMarkdown(field) == expected; }, timeoutMs);
        awaitTask(field->takePageText());
        QVERIFY2(field->text() == expected,
                 qPrintable(field->text().left(30) + QStringLiteral("…") + field->text().right(30)));
        QVERIFY(!field->hasTextOnItsWay());
        // The link's own marker, a take's and a focus request or two: nothing by the address's length.
        QVERIFY2(markerKeys.count < 40, qPrintable(QString::number(markerKeys.count)));
        if (busy)
            QCOMPARE(evaluate(view->page(), QStringLiteral("linkStagings.length")).toInt(), 1);
    }

    // Records, in the page's `linkStagings`, the numbers of the link
    // addresses the view hands the page.
    static void countLinkStagings(TipTapWebView *view)
    {
        evaluate(view->page(), QStringLiteral(
            "(() => { const stage = editorBridge.stageLinks; window.linkStagings = [];"
            " editorBridge.stageLinks = (links) => { for (const link of links) linkStagings.push(link[0]);"
            " return stage(links); }; })()"));
    }

    // Gives the page the keys that name the link handed to it under `number`,
    // as the view gives them.
    static void nameLink(TipTapWebView *view, qint64 number)
    {
        evaluate(view->page(), QStringLiteral(
            "(() => { const send = key => window.dispatchEvent(new KeyboardEvent('keyup', { key }));"
            " send('F24'); send('F24'); for (const digit of '12%1') send('F' + (13 + Number(digit)));"
            " send('F23'); })()").arg(number));
    }

    // A link dropped before the keys that name it were given ("Discard",
    // "Load Stored Version") leaves nothing in the page: its address, handed
    // to the page or on its way there, is taken back, so even keys naming
    // it later would insert nothing. The page holds it while it is busy,
    // or while the field is read-only once it answered.
    void aDroppedLinkLeavesNoAddressInThePage_data()
    {
        QTest::addColumn<bool>("answeredFirst");
        QTest::newRow("address on its way to a busy page") << false;
        QTest::newRow("address handed over, field read-only") << true;
    }

    void aDroppedLinkLeavesNoAddressInThePage()
    {
        QFETCH(bool, answeredFirst);
        auto form = makeForm({QStringLiteral("Hello")});
        MarkdownEditorField *field = form->fields.first();
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        awaitTask(field->takePageText());
        countLinkStagings(view);
        std::optional<EditorPageTest::StalledPage> stalled;
        stalled.emplace(*field);
        QVERIFY(stalled->isStalled());
        giveSteps(field, input, {QStringLiteral("link:https://dropped.test/")}, false);
        QVERIFY(view->holdsInput());
        if (answeredFirst) {
            field->setReadOnly(true);
            QVERIFY(stalled->resume());
            QVERIFY(EditorPageTest::waitUntil(
                [view] { return evaluate(view->page(), QStringLiteral("linkStagings.length")).toInt() == 1; }, timeoutMs));
            // The page's answer is in: it came before this script's.
            evaluate(view->page(), QStringLiteral("true"));
            QVERIFY(view->holdsInput());
        }
        field->dropHeldInput();
        QVERIFY(!field->hasTextOnItsWay());
        if (!answeredFirst)
            QVERIFY(stalled->resume());
        field->setReadOnly(false);
        QVERIFY(EditorPageTest::waitUntil(
            [view] { return evaluate(view->page(), QStringLiteral("linkStagings.length")).toInt() == 1; }, timeoutMs));
        const qint64 dropped = evaluate(view->page(), QStringLiteral("linkStagings[0]")).toLongLong();
        nameLink(view, dropped);
        QCOMPARE(pageMarkdown(field), QStringLiteral("Hello"));
        // Keys naming an address the page holds insert it.
        evaluate(view->page(), QStringLiteral("editorBridge.stageLinks([[%1, 'https://kept.test/']])").arg(dropped));
        nameLink(view, dropped);
        QTRY_COMPARE_WITH_TIMEOUT(pageMarkdown(field), QStringLiteral("Hello<https://kept.test/>"), timeoutMs);
    }

    // The form set its values anew ("Discard", "Load Stored Version") to a
    // text the field already shows: what was typed against the values before
    // is dropped all the same, and does not come back once the page is.
    void droppedHeldInputNeverLands()
    {
        auto field = makeField(QStringLiteral("Hello"));
        std::optional<EditorPageTest::StalledPage> stalled;
        QVERIFY(typeIntoAStalledReload(*field, stalled));
        TipTapWebView *view = webView(*field);
        field->dropHeldInput();
        QVERIFY(!field->hasTextOnItsWay());
        QVERIFY(stalled->resume());
        QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady(); }, timeoutMs));
        QVERIFY(pageReportsHandled(field.get()));
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hello"));
        QCOMPARE(pageMarkdown(field.get()), QStringLiteral("Hello"));
    }

    // An input method may end its composition with an empty input-method
    // event and then a key release that carries no key code: the web engine
    // commits the release's text, and the page sees no key release. The take
    // collects the text, and later takes are not held up by it.
    void anInputMethodCommitOnAKeyWithoutACodeIsTaken()
    {
        auto field = makeField(QStringLiteral("Hello"));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        QInputMethodEvent compose(QStringLiteral("e"), {});
        QCoreApplication::sendEvent(input, &compose);
        QInputMethodEvent ended;
        QCoreApplication::sendEvent(input, &ended);
        QKeyEvent commit(QEvent::KeyRelease, 0, Qt::NoModifier, QStringLiteral("\u00e9"));
        QCoreApplication::sendEvent(input, &commit);
        // The web engine posts the empty event to itself again, to end the composition on its next turn.
        QCoreApplication::processEvents();
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hello\u00e9"));
        QVERIFY(!field->hasTextOnItsWay());

        QTest::keyClicks(input, QStringLiteral("x"));
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hello\u00e9x"));
        QVERIFY(!field->hasTextOnItsWay());
    }

    // An input method's text may come with no key event at all (a commit
    // from a pop-up, a voice input): it is an input of its own. Given to a
    // busy page, it stays on its way until a take sees the page handle it.
    void anInputMethodCommitToABusyPageStaysOnItsWay()
    {
        auto field = makeField(QStringLiteral("Hello"));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        EditorPageTest::HeldPageEdits held(webView(*field));
        awaitTask(field->takePageText());
        QVERIFY(!field->hasTextOnItsWay());
        EditorPageTest::StalledPage stall(*field);
        QVERIFY(stall.isStalled());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u00e9"));
        QCoreApplication::sendEvent(input, &commit);
        QVERIFY(field->hasTextOnItsWay());
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hello"));
        QVERIFY(field->hasTextOnItsWay());

        QVERIFY(stall.resume());
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hello\u00e9"));
        QVERIFY(!field->hasTextOnItsWay());
    }

    // An edit taken and then undone back to the text the page was given (by
    // undo, by deleting the letter, by a formatting button pressed again) is
    // taken as well, though the page's own reports have not come in: the
    // field holds what the page shows, not the edit undone.
    void aTakeCollectsAnEditUndoneBackToTheGivenText_data()
    {
        QTest::addColumn<QString>("undo");
        QTest::newRow("undo") << QStringLiteral("undo");
        QTest::newRow("backspace") << QStringLiteral("backspace");
        QTest::newRow("bold pressed twice") << QStringLiteral("bold");
    }

    void aTakeCollectsAnEditUndoneBackToTheGivenText()
    {
        QFETCH(QString, undo);
        auto field = makeField(QStringLiteral("Hello"));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        EditorPageTest::HeldPageEdits held(webView(*field));
        auto *bold = field->findChild<QToolButton *>(QStringLiteral("boldButton"));
        if (undo == u"bold") {
            selectFirstParagraph(field.get());
            bold->click();
        } else {
            QTest::keyClick(input, Qt::Key_A);
        }
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), undo == u"bold" ? QStringLiteral("**Hello**") : QStringLiteral("Helloa"));
        QVERIFY(!field->hasTextOnItsWay());

        if (undo == u"undo")
            QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
        else if (undo == u"backspace")
            QTest::keyClick(input, Qt::Key_Backspace);
        else
            bold->click();
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hello"));
        QVERIFY(!field->hasTextOnItsWay());
    }

    // Text dropped into the rich editor is an input like typed text: a take
    // right after the drop holds it, and while the page is late the drop is
    // on its way until a take sees the page handle it.
    void aDropIsAnInput_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::newRow("page answers at once") << false;
        QTest::newRow("page stalled") << true;
    }

    void aDropIsAnInput()
    {
        QFETCH(bool, stalled);
        auto field = makeField(QStringLiteral("Hello"));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        EditorPageTest::HeldPageEdits held(view);
        awaitTask(field->takePageText());
        QVERIFY(!field->hasTextOnItsWay());
        const QPoint at = view->mapFromGlobal(input->mapToGlobal(QPoint(view->width() - 20, 20)));

        QMimeData data;
        data.setText(QStringLiteral("dropped"));
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        QVERIFY(move.isAccepted());
        QVERIFY(!field->hasTextOnItsWay());
        // The page is busy when the text is let go over it.
        std::optional<EditorPageTest::StalledPage> stall;
        if (stalled) {
            stall.emplace(*field);
            QVERIFY(stall->isStalled());
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &drop);
        QVERIFY(field->hasTextOnItsWay());
        awaitTask(field->takePageText());
        if (stalled) {
            QCOMPARE(field->text(), QStringLiteral("Hello"));
            QVERIFY(field->hasTextOnItsWay());
            QVERIFY(stall->resume());
            awaitTask(field->takePageText());
        }
        QVERIFY(field->text().contains(QStringLiteral("dropped")));
        QVERIFY(!field->hasTextOnItsWay());
    }

    // The application is held up while the spare page loads (the web engine
    // waits for a busy page's answer to each move of a drag over it), and the
    // spare never says it is ready: it is loaded again, and the next editor,
    // which takes it, becomes ready and takes typing.
    void aSpareThatNeverSaysReadyIsLoadedAgain()
    {
        auto first = makeField(QStringLiteral("Hello"));
        QWidget *input = EditorPageTest::focusAtEnd(*first, QStringLiteral("Hello"));
        QVERIFY(input);
        TipTapWebView *view = webView(*first);
        const QPoint at = view->mapFromGlobal(input->mapToGlobal(QPoint(view->width() - 20, 20)));
        {
            EditorPageTest::StalledPage stall(*first);
            QVERIFY(stall.isStalled());
            QMimeData data;
            data.setText(QStringLiteral("dragged"));
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view, &move);
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(view, &leave);
        }
        auto second = makeField(QStringLiteral("Second"));
        QVERIFY(waitForEditor(second.get()));
        QWidget *typing = EditorPageTest::focusAtEnd(*second, QStringLiteral("Second"));
        QVERIFY(typing);
        QTest::keyClicks(typing, QStringLiteral("!"));
        awaitTask(second->takePageText());
        QCOMPARE(second->text(), QStringLiteral("Second!"));
        QVERIFY(!second->hasTextOnItsWay());
    }

    // A page that never gets to be ready leaves no editor that takes nothing
    // for as long as the form is open: loaded again, and once its loads are
    // used up the field says the rich editor stopped and shows its text as
    // source, as for a page whose process ended. The letters typed meanwhile
    // never reached a page: the notice says they were not kept, and nothing
    // is on its way any more. "Edit" then starts a new page, which takes
    // typing. The page never says it is ready (its greeting cannot reach the
    // application), or its load never finishes (its renderer hangs as it
    // starts): each load is given its while from its start, not only from
    // its finish, so the hung load stops the editor though the wait of the
    // load before it ran out long ago.
    void aPageThatNeverGetsReadyStopsTheEditor_data()
    {
        QTest::addColumn<bool>("hangs");
        QTest::newRow("never says it is ready") << false;
        QTest::newRow("load never finishes") << true;
    }

    void aPageThatNeverGetsReadyStopsTheEditor()
    {
        QFETCH(bool, hangs);
        auto warm = makeField(QStringLiteral("Warm"));
        QVERIFY(waitForEditor(warm.get()));
        QTest::qWait(0);
        auto first = makeField(QStringLiteral("First"));
        auto field = makeField(QStringLiteral("Hello"));
        TipTapWebView *view = webView(*field);
        QVERIFY(view);
        qint64 renderer = 0;
        auto resume = qScopeGuard([&renderer] {
            if (renderer > 0)
                ::kill(pid_t(renderer), SIGCONT);
        });
        QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
        if (hangs) {
            QVERIFY(waitForEditor(field.get()));
            // The wait that began with the last load's finish is over.
            auto *page = qobject_cast<TipTapEditorPage *>(view->page());
            QVERIFY(page);
            QVERIFY(EditorPageTest::waitUntil([page] { return !page->awaitsReady(); }, startTimeoutMs));
            renderer = view->page()->renderProcessPid();
            QVERIFY(renderer > 0);
            QCOMPARE(::kill(pid_t(renderer), SIGSTOP), 0);
            finished.clear();
        } else {
            QVERIFY(!view->isReady());
            view->page()->setWebChannel(nullptr);
        }
        view->page()->load(TipTapEditorPage::editorUrl());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isReady(), timeoutMs);
        QVERIFY(EditorPageTest::waitUntil([view] { return view->focusProxy() != nullptr; }, startTimeoutMs));
        QWidget *input = view->focusProxy();
        field->window()->activateWindow();
        input->setFocus();
        QTest::keyClicks(input, QStringLiteral("xyz"));
        QVERIFY(field->hasTextOnItsWay());

        auto *notice = field->findChild<QLabel *>(QStringLiteral("markdownEditorStoppedNotice"));
        QVERIFY(notice);
        // Three loads, each given its while.
        QVERIFY(EditorPageTest::waitUntil([&field] {
            return sourceEditor(field.get()) && sourceEditor(field.get())->isVisible();
        }, 3 * startTimeoutMs));
        if (hangs)
            QCOMPARE(finished.count(), 0);
        QCOMPARE(field->selectedTab(), Tab::Source);
        QVERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(u"was not kept"), qPrintable(notice->text()));
        QCOMPARE(sourceEditor(field.get())->toPlainText(), QStringLiteral("Hello"));
        QCOMPARE(field->text(), QStringLiteral("Hello"));
        QVERIFY(!field->hasTextOnItsWay());
        awaitTask(field->takePageText());

        if (renderer > 0)
            QCOMPARE(::kill(pid_t(std::exchange(renderer, 0)), SIGCONT), 0);
        clickTab(field.get(), 0);
        QVERIFY(!notice->isVisible());
        QWidget *typing = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(typing);
        QTest::keyClicks(typing, QStringLiteral(" again"));
        awaitTask(field->takePageText());
        QCOMPARE(field->text(), QStringLiteral("Hello again"));
    }

    // A page whose process ended is not ready: the field shows its text as
    // source and says the rich editor stopped. Choosing "Edit" starts a new page.
    void aStoppedPageShowsTheTextAsSource()
    {
        auto field = makeField(QStringLiteral("Hello"));
        QVERIFY(waitForEditor(field.get()));
        auto *notice = field->findChild<QLabel *>(QStringLiteral("markdownEditorStoppedNotice"));
        QVERIFY(notice && !notice->isVisible());
        QSignalSpy changes(field.get(), &MarkdownEditorField::textChanged);
        QCOMPARE(::kill(pid_t(webView(*field)->page()->renderProcessPid()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field.get()) && sourceEditor(field.get())->isVisible(), timeoutMs);
        QCOMPARE(field->selectedTab(), Tab::Source);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("The rich editor stopped, so this text is shown as source. Your text "
                                                "is kept and can be edited here."));
        QCOMPARE(sourceEditor(field.get())->toPlainText(), QStringLiteral("Hello"));
        QVERIFY(!field->hasTextOnItsWay());
        QVERIFY(changes.isEmpty());

        clickTab(field.get(), 0);
        QVERIFY(!notice->isVisible());
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        QTest::keyClicks(input, QStringLiteral(" again"));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("Hello again"), timeoutMs);
    }

    // A page that stops while it holds only a shortcut the window took (Ctrl
    // and W, which closes it) lost none of the user's typing, and its notice
    // says the text is kept; one that held a letter says that typing was not kept.
    void aStoppedPageSaysTypingWasLostOnlyWhereSomeWas_data()
    {
        QTest::addColumn<bool>("letter");
        QTest::newRow("a shortcut the window took") << false;
        QTest::newRow("and a letter") << true;
    }

    void aStoppedPageSaysTypingWasLostOnlyWhereSomeWas()
    {
        QFETCH(bool, letter);
        auto field = makeField(QStringLiteral("Hello"));
        auto *close = new QAction(field.get());
        close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        field->addAction(close);
        QSignalSpy closed(close, &QAction::triggered);
        QWidget *input = EditorPageTest::focusAtEnd(*field, QStringLiteral("Hello"));
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        view->page()->triggerAction(QWebEnginePage::Reload);
        QVERIFY(EditorPageTest::waitUntil([view] { return !view->isReady(); }, timeoutMs));
        EditorPageTest::StalledPage stalled(*field);
        QVERIFY(stalled.isStalled());
        // As a keyboard gives it: Ctrl down, W, Ctrl up.
        QTest::keyPress(input, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(input, Qt::Key_W, Qt::ControlModifier);
        QTest::keyRelease(input, Qt::Key_Control);
        QCOMPARE(closed.count(), 1);
        if (letter)
            QTest::keyClick(input, Qt::Key_X);
        // A shortcut the window took is no edit on its way: a way out asks
        // nothing for it.
        QCOMPARE(view->holdsInput(), letter);
        QCOMPARE(field->hasTextOnItsWay(), letter);

        auto *notice = field->findChild<QLabel *>(QStringLiteral("markdownEditorStoppedNotice"));
        QCOMPARE(::kill(pid_t(view->page()->renderProcessPid()), SIGKILL), 0);
        QVERIFY(EditorPageTest::waitUntil([notice] { return notice->isVisible(); }, timeoutMs));
        QVERIFY2(notice->text().contains(u"was not kept") == letter, qPrintable(notice->text()));
        QCOMPARE(field->text(), QStringLiteral("Hello"));
    }

    // The page draws its text in the colours of the editor's state: an editor
    // whose page loaded while the form was read-only shows its text as
    // editable once the form is editable again.
    void pageTextFollowsTheEditorsState()
    {
        const auto textColour = [](MarkdownEditorField *field) {
            return evaluate(webView(*field)->page(),
                            QStringLiteral("document.documentElement.style.getPropertyValue('--editor-text')")).toString();
        };
        auto editable = makeField(QStringLiteral("Hello"));
        QVERIFY(waitForEditor(editable.get()));
        const QString editableColour = textColour(editable.get());

        auto field = std::make_unique<MarkdownEditorField>(QStringLiteral("Body"));
        field->setReadOnly(true);
        field->setText(QStringLiteral("Hello"));
        field->resize(640, 400);
        field->show();
        QVERIFY(waitForEditor(field.get()));
        QVERIFY(textColour(field.get()) != editableColour);
        field->setReadOnly(false);
        QTRY_COMPARE_WITH_TIMEOUT(textColour(field.get()), editableColour, timeoutMs);
    }

    // An edit the page reported may still be on its way to the field when
    // the user switches to source: the switch takes the page's text first.
    void switchToSourceTakesAnEditStillOnItsWay()
    {
        auto field = makeField(QStringLiteral("Hello"));
        QVERIFY(waitForEditor(field.get()));
        QWidget *input = EditorPageTest::focusEditor(webView(*field));
        QVERIFY(input);
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(EditorPageTest::waitForCaretAtEnd(webView(*field)->page()));
        {
            EditorPageTest::HeldPageEdits held(webView(*field));
            QTest::keyClicks(input, QStringLiteral(" world"));
            QVERIFY(EditorPageTest::waitUntil([&field] { return pageMarkdown(field.get()) == "Hello world"; },
                                              timeoutMs));
            QCOMPARE(field->text(), QStringLiteral("Hello"));
            clickTab(field.get(), 1);
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field.get()) && sourceEditor(field.get())->isVisible(), timeoutMs);
        }
        QVERIFY(!webView(*field));
        QCOMPARE(field->text(), QStringLiteral("Hello world"));
        QCOMPARE(sourceEditor(field.get())->toPlainText(), QStringLiteral("Hello world"));
    }

    // As root the web engine ends the program rather than start with its
    // sandbox, and nothing tells a program run by hand to turn it off: tried in
    // a process of its own without the variable the tests are run with.
    void opensAndTakesTypingAsRootUntold()
    {
        if (geteuid() != 0)
            QSKIP("the web engine starts with its sandbox only for other users");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("typingInRichEditorReachesTheForm")});
        QVERIFY(child.waitForFinished(2 * startTimeoutMs));
        const QByteArray log = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, log.constData());
        QVERIFY2(log.contains("runs without its sandbox"), log.constData());
    }

    void sourceEditsFlowBackToRichEditor()
    {
        auto field = makeField(QStringLiteral("Start"));
        QVERIFY(waitForEditor(field.get()));
        clickTab(field.get(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field.get()) && sourceEditor(field.get())->isVisible(), timeoutMs);
        QTextEdit *source = sourceEditor(field.get());
        QSignalSpy changes(field.get(), &MarkdownEditorField::textChanged);
        source->setFocus();
        source->moveCursor(QTextCursor::End);
        QTest::keyClicks(source, QStringLiteral(" **bold**"));
        QCOMPARE(field->text(), QStringLiteral("Start **bold**"));
        QCOMPARE(changes.last().first().toString(), QStringLiteral("Start **bold**"));

        clickTab(field.get(), 0);
        QCOMPARE(field->selectedTab(), Tab::Edit);
        QVERIFY(waitForEditor(field.get()));
        QCOMPARE(pageMarkdown(field.get()), QStringLiteral("Start **bold**"));
        QCOMPARE(field->text(), QStringLiteral("Start **bold**"));
    }

    void formChangesReachTheEditor()
    {
        auto field = makeField();
        QVERIFY(waitForEditor(field.get()));
        field->setText(QStringLiteral("# Loaded\n\nFrom the form"));
        QVERIFY(waitForEditor(field.get()));
        QCOMPARE(field->text(), QStringLiteral("# Loaded\n\nFrom the form"));
    }

    void toolbarCommandsChangeTheMarkdown_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bold") << "boldButton" << "**Hello**";
        QTest::newRow("italic") << "italicButton" << "*Hello*";
        QTest::newRow("strike") << "strikethroughButton" << "~~Hello~~";
        QTest::newRow("heading 2") << "heading2Button" << "## Hello";
        QTest::newRow("bullet list") << "bulletListButton" << "- Hello";
        QTest::newRow("ordered list") << "orderedListButton" << "1. Hello";
        QTest::newRow("inline code") << "inlineCodeButton" << "`Hello`";
        QTest::newRow("code block") << "codeBlockButton" << "```\nHello\n```";
        QTest::newRow("blockquote") << "blockquoteButton" << "> Hello";
    }

    void toolbarCommandsChangeTheMarkdown()
    {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        auto field = makeField(QStringLiteral("Hello"));
        QVERIFY(waitForEditor(field.get()));
        selectFirstParagraph(field.get());
        auto *toolButton = field->findChild<QToolButton *>(button);
        QVERIFY(toolButton);
        toolButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), expected, timeoutMs);
    }

    void toolbarButtonsHaveHelpTexts()
    {
        auto field = makeField();
        const QStringList expected{"Bold", "Italic", "Strikethrough", "Heading 1", "Heading 2", "Heading 3",
                                   "Bullet list", "Ordered list", "Inline code", "Code block", "Blockquote",
                                   "Horizontal rule", "Link"};
        QStringList tips;
        // A screen reader names each button as its help text does.
        QStringList accessibleNames;
        for (QToolButton *button : field->findChildren<QToolButton *>())
            if (button->parent() && button->parent()->parent()
                && button->parent()->parent()->parent()
                && button->parent()->parent()->parent()->objectName() == QLatin1String("markdownFormattingToolbar")) {
                tips << button->toolTip();
                accessibleNames << button->accessibleName();
            }
        QCOMPARE(tips, expected);
        QCOMPARE(accessibleNames, expected);
    }

    // A formatting button or the link alert clicked with the mouse while
    // typing leaves the keyboard in the text, its caret and selection where
    // they were, though the form around takes the focus of a click on what
    // takes none: typing goes on, in the style the button set. The same on a
    // page loading again, which is given the clicks and keys once it is back.
    void aToolbarClickLeavesTheKeyboardInTheText_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        const auto between = [](const char *button) {
            return QStringList{QStringLiteral("keys:abc"), QStringLiteral("click:") + QLatin1String(button),
                               QStringLiteral("keys:def")};
        };
        QTest::newRow("Bold") << between("boldButton") << QStringLiteral("abc**def**");
        QTest::newRow("Italic") << between("italicButton") << QStringLiteral("abc*def*");
        QTest::newRow("Strikethrough") << between("strikethroughButton") << QStringLiteral("abc~~def~~");
        QTest::newRow("Heading 1") << between("heading1Button") << QStringLiteral("# abcdef");
        QTest::newRow("Heading 2") << between("heading2Button") << QStringLiteral("## abcdef");
        QTest::newRow("Heading 3") << between("heading3Button") << QStringLiteral("### abcdef");
        QTest::newRow("Bullet list") << between("bulletListButton") << QStringLiteral("- abcdef");
        QTest::newRow("Ordered list") << between("orderedListButton") << QStringLiteral("1. abcdef");
        QTest::newRow("Inline code") << between("inlineCodeButton") << QStringLiteral("abc`def`");
        QTest::newRow("Code block") << between("codeBlockButton") << QStringLiteral("```\nabcdef\n```");
        QTest::newRow("Blockquote") << between("blockquoteButton") << QStringLiteral("> abcdef");
        QTest::newRow("Horizontal rule") << between("horizontalRuleButton") << QStringLiteral("abc\n\n---\n\ndef");
        QTest::newRow("Heading 2 on an empty line, then a paragraph")
            << QStringList{QStringLiteral("click:heading2Button"), QStringLiteral("keys:Title"), QStringLiteral("Return"),
                           QStringLiteral("keys:Text")}
            << QStringLiteral("## Title\n\nText");
        QTest::newRow("Bold over a selection, then a letter over it")
            << QStringList{QStringLiteral("keys:abc"), QStringLiteral("Shift+Left"), QStringLiteral("Shift+Left"),
                           QStringLiteral("click:boldButton"), QStringLiteral("keys:X")}
            << QStringLiteral("a**X**");
        // A click that misses the buttons, between two of them, leaves the keyboard where it was.
        QTest::newRow("a click between the buttons")
            << QStringList{QStringLiteral("keys:abc"), QStringLiteral("click between buttons"), QStringLiteral("keys:def")}
            << QStringLiteral("abcdef");
        // So does one on a divider between groups of buttons.
        QTest::newRow("a click on a divider")
            << QStringList{QStringLiteral("keys:abc"), QStringLiteral("click on a divider"), QStringLiteral("keys:def")}
            << QStringLiteral("abcdef");
        // The button brings the keyboard back where a click elsewhere took
        // it: each kind of button (a style, a heading level).
        QTest::newRow("Bold after a click out of the editor")
            << QStringList{QStringLiteral("keys:abc"), QStringLiteral("click out"), QStringLiteral("click:boldButton"),
                           QStringLiteral("keys:def")}
            << QStringLiteral("abc**def**");
        QTest::newRow("Heading 2 after a click out of the editor")
            << QStringList{QStringLiteral("keys:abc"), QStringLiteral("click out"), QStringLiteral("click:heading2Button"),
                           QStringLiteral("keys:def")}
            << QStringLiteral("## abcdef");
        QTest::newRow("Link, Insert") << QStringList{QStringLiteral("keys:abc "), QStringLiteral("link:https://x.test/"),
                                                     QStringLiteral("keys: def")}
                                      << QStringLiteral("abc <https://x.test/> def");
        QTest::newRow("Link, Cancel") << QStringList{QStringLiteral("keys:abc"), QStringLiteral("cancelled link:https://x.test/"),
                                                     QStringLiteral("keys:def")}
                                      << QStringLiteral("abcdef");
    }

    void aToolbarClickLeavesTheKeyboardInTheText()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        for (const bool ready : {true, false}) {
            auto form = makeScrollingForm(QString());
            MarkdownEditorField *field = form->field;
            QWidget *window = form->area.get();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QVERIFY(EditorPageTest::focusAtEnd(*field, QString()));
            TipTapWebView *view = webView(*field);
            std::optional<EditorPageTest::StalledPage> stalled;
            if (!ready) {
                view->page()->triggerAction(QWebEnginePage::Reload);
                QVERIFY(EditorPageTest::waitUntil([view] { return !view->isReady(); }, timeoutMs));
                stalled.emplace(*field);
                QVERIFY(stalled->isStalled());
            }
            const char *page = ready ? "ready page" : "page loading again";
            for (const QString &step : steps) {
                // Each key goes where the keyboard is, as the user's does.
                QWidget *focused = QApplication::focusWidget();
                const bool typing = !step.contains(u"click") && !step.contains(u"link:");
                QVERIFY2(!typing || (focused && focused == view->focusProxy()),
                         qPrintable(QStringLiteral("%1, before %2: %3")
                                        .arg(QLatin1String(page), step,
                                             focused ? QLatin1String(focused->metaObject()->className())
                                                     : QLatin1String("nothing"))));
                if (step.startsWith(u"keys:")) {
                    QTest::keyClicks(focused, step.mid(5));
                } else if (step == u"click out") {
                    // On the field's label, where the form takes the click's focus.
                    QTest::mouseClick(field->findChild<QWidget *>(QStringLiteral("markdownFieldLabel")), Qt::LeftButton);
                    QVERIFY(!view->focusProxy()->hasFocus());
                } else if (step == u"click between buttons") {
                    auto *toolbar = field->findChild<QAbstractScrollArea *>(QStringLiteral("markdownFormattingToolbar"));
                    auto *strike = field->findChild<QToolButton *>(QStringLiteral("strikethroughButton"));
                    auto *heading = field->findChild<QToolButton *>(QStringLiteral("heading1Button"));
                    const QPoint between((strike->mapTo(toolbar->viewport(), QPoint(strike->width(), 0)).x()
                                          + heading->mapTo(toolbar->viewport(), QPoint(0, 0)).x())
                                             / 2,
                                         strike->mapTo(toolbar->viewport(), QPoint(0, 2)).y());
                    QVERIFY(!qobject_cast<QToolButton *>(toolbar->viewport()->childAt(between)));
                    QTest::mouseClick(toolbar->viewport(), Qt::LeftButton, {}, between);
                } else if (step == u"click on a divider") {
                    auto *toolbar = field->findChild<QAbstractScrollArea *>(QStringLiteral("markdownFormattingToolbar"));
                    QWidget *divider = nullptr;
                    for (QFrame *line : toolbar->findChildren<QFrame *>())
                        if (line->frameShape() == QFrame::VLine)
                            divider = line->parentWidget();
                    QVERIFY(divider);
                    QTest::mouseClick(divider, Qt::LeftButton);
                } else if (step.startsWith(u"click:")) {
                    auto *button = field->findChild<QToolButton *>(step.mid(6));
                    QVERIFY(button);
                    QTest::mouseClick(button, Qt::LeftButton);
                } else if (step.startsWith(u"link:") || step.startsWith(u"cancelled link:")) {
                    const bool inserted = step.startsWith(u"link:");
                    QTest::mouseClick(field->findChild<QToolButton *>(QStringLiteral("linkButton")), Qt::LeftButton);
                    auto *dialog = field->findChild<QDialog *>(QStringLiteral("insertLinkDialog"));
                    QTRY_VERIFY(dialog && dialog->isVisible());
                    auto *url = dialog->findChild<QLineEdit *>(QStringLiteral("linkURLField"));
                    QTRY_COMPARE(QApplication::focusWidget(), url);
                    QTest::keyClicks(url, step.mid(step.indexOf(u':') + 1));
                    QTest::mouseClick(dialog->findChild<QPushButton *>(inserted ? QStringLiteral("insertLinkButton")
                                                                                : QStringLiteral("cancelLinkButton")),
                                      Qt::LeftButton);
                    QVERIFY(!dialog->isVisible());
                    // The window has the focus back as the alert closes,
                    // though the platform gives it to no one on its own.
                    QVERIFY(QTest::qWaitForWindowActive(window));
                } else {
                    const QKeyCombination combination = QKeySequence::fromString(step)[0];
                    QVERIFY2(combination.key() != Qt::Key_unknown, qPrintable(step));
                    QTest::keyClick(focused, combination.key(), combination.keyboardModifiers());
                }
            }
            QCOMPARE(QApplication::focusWidget(), view->focusProxy());
            if (stalled)
                QVERIFY(stalled->resume());
            QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady() && !view->holdsInput(); }, timeoutMs));
            EditorPageTest::waitUntil([field, &expected] { return pageMarkdown(field) == expected; }, timeoutMs);
            awaitTask(field->takePageText());
            QVERIFY2(field->text() == expected, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(page), field->text())));
        }
    }

    // A click on Edit or Source leaves the keyboard in the editor of the mode
    // chosen, not with the form around, where typing goes nowhere and Space
    // scrolls; trip after trip, the rich editor's page loading anew each time.
    void aClickOnAModeLeavesTheKeyboardInItsEditor()
    {
        auto form = makeScrollingForm(QString());
        MarkdownEditorField *field = form->field;
        form->area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->area.get()));
        QWidget *input = EditorPageTest::focusAtEnd(*field, QString());
        QVERIFY(input);
        QTest::keyClicks(input, QStringLiteral("a"));
        QString expected = QStringLiteral("a");
        for (const QString &letter : {QStringLiteral("b"), QStringLiteral("c")}) {
            clickTab(field, 1);
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field) && sourceEditor(field)->isVisible(), timeoutMs);
            QTRY_COMPARE(QApplication::focusWidget(), sourceEditor(field));
            QTest::keyClick(sourceEditor(field), Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), letter);
            expected += letter;
            QCOMPARE(field->text(), expected);

            clickTab(field, 0);
            QVERIFY(waitForEditor(field));
            TipTapWebView *view = webView(*field);
            QTRY_COMPARE(QApplication::focusWidget(), view->focusProxy());
            QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady() && !view->holdsInput(); }, timeoutMs));
            // The new page's caret stands where the source editor's stood: at the text's end.
            QTest::keyClicks(QApplication::focusWidget(), letter.toUpper());
            expected += letter.toUpper();
            QTRY_COMPARE_WITH_TIMEOUT(pageMarkdown(field), expected, timeoutMs);
        }
    }

    // Keys typed right after a click on Source, while the switch still waits
    // for the rich editor's text, land in the source editor once it shows,
    // where they would have landed had it shown at once: none goes to the
    // form around (which a click gives the keyboard to, and where a space
    // scrolls), and none is lost.
    void keysTypedAsSourceOpensLandInIt_data()
    {
        QTest::addColumn<QString>("typed");
        // Edit clicked again before the source editor showed: the keys go to the rich editor.
        QTest::addColumn<bool>("backToEdit");
        QTest::newRow("letters") << QStringLiteral("xyz") << false;
        QTest::newRow("a word after a space") << QStringLiteral(" more") << false;
        QTest::newRow("letters, back to Edit at once") << QStringLiteral("xyz") << true;
    }

    void keysTypedAsSourceOpensLandInIt()
    {
        QFETCH(QString, typed);
        QFETCH(bool, backToEdit);
        auto form = makeScrollingForm(QStringLiteral("Hello"));
        MarkdownEditorField *field = form->field;
        form->area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->area.get()));
        QWidget *input = EditorPageTest::focusAtEnd(*field, field->text());
        QVERIFY(input);
        clickTab(field, 1);
        // The switch waits for the page's answer.
        QVERIFY(!sourceEditor(field) || !sourceEditor(field)->isVisible());
        QTest::keyClicks(QApplication::focusWidget(), typed);
        if (backToEdit) {
            clickTab(field, 0);
            TipTapWebView *view = webView(*field);
            QVERIFY(view);
            QTRY_COMPARE(QApplication::focusWidget(), view->focusProxy());
            QVERIFY(EditorPageTest::waitUntil([&] { return pageMarkdown(field) == QStringLiteral("Hello") + typed; },
                                              timeoutMs));
            QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("Hello") + typed, timeoutMs);
            QVERIFY(!sourceEditor(field) || !sourceEditor(field)->isVisible());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field) && sourceEditor(field)->isVisible(), timeoutMs);
        QTRY_COMPARE(QApplication::focusWidget(), sourceEditor(field));
        QTRY_VERIFY2_WITH_TIMEOUT(field->text().contains(typed), qPrintable(field->text()), timeoutMs);
        QCOMPARE(QString(field->text()).remove(typed), QStringLiteral("Hello"));
        QCOMPARE(form->area->verticalScrollBar()->value(), 0);
        // The keyboard stays in the source editor, and typing goes on there.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
        QVERIFY2(field->text().contains(typed + QLatin1Char('!')), qPrintable(field->text()));
    }

    // A click on Source or Edit keeps the caret before the same character of
    // the text, with a heading, a link and a table above it or around it:
    // letters typed at once land there, in the source as in the rich editor,
    // the rest of the text as it was. A source caret inside Markdown's own
    // marks, which the rich editor does not show, goes to the nearest place
    // shown on its line: after a heading's hashes, after a link whose
    // address it was in; on a table's delimiter line, which shows nothing,
    // to the end of the line above, the end of the header's last cell.
    void aSwitchOfModesKeepsTheCaretOnItsCharacter_data()
    {
        QTest::addColumn<bool>("fromEdit");
        // The caret goes after the first `after` in the text.
        QTest::addColumn<QString>("after");
        // Letters typed land after the first `landsAfter` in the text.
        QTest::addColumn<QString>("landsAfter");
        // The letters end a table's cell, which the rich editor writes back
        // without the space before the cell's closing bar: the text is as it
        // was but for that spacing.
        QTest::addColumn<bool>("endsACell");
        for (const bool fromEdit : {true, false}) {
            const char *mode = fromEdit ? "Edit to Source" : "Source to Edit";
            const auto row = [&](const char *name, const QString &after) {
                QTest::addRow("%s, %s", mode, name) << fromEdit << after << after << false;
            };
            row("in the heading", QStringLiteral("# Spring"));
            row("in a link's text", QStringLiteral("[seasonal"));
            row("after a long link", QStringLiteral("are back."));
            row("below the link", QStringLiteral("line here."));
            row("in a table cell", QStringLiteral("| Sou"));
            row("in the table's last cell", QStringLiteral("| 6.0"));
            row("the last line", QStringLiteral("Last line."));
        }
        const auto marks = [](const char *name, const QString &after, const QString &landsAfter,
                              bool endsACell = false) {
            QTest::addRow("Source to Edit, %s", name) << false << after << landsAfter << endsACell;
        };
        marks("inside the first heading's mark", QStringLiteral("#"), QStringLiteral("# "));
        marks("inside a later heading's marks", QStringLiteral("\n\n#"), QStringLiteral("## "));
        marks("inside a link's address", QStringLiteral("/menus/spr"), QStringLiteral("price)"));
        marks("on the table's delimiter line", QStringLiteral("| --"), QStringLiteral("| Price"), true);
    }

    void aSwitchOfModesKeepsTheCaretOnItsCharacter()
    {
        QFETCH(bool, fromEdit);
        QFETCH(QString, after);
        QFETCH(QString, landsAfter);
        QFETCH(bool, endsACell);
        const QString text = QStringLiteral(
            "# Spring menu\n\n"
            "Our [seasonal dishes from the kitchen garden](https://example.com/menus/spring/2027/the-whole-"
            "seasonal-menu-with-every-dish-and-its-price) are back.\n\n"
            "Second paragraph line here.\n\n"
            "## Prices\n\n"
            "| Dish of the day | Price |\n"
            "| --- | --- |\n"
            "| Soup | 4.50 a bowl, 3.00 a cup |\n"
            "| Tart | 6.00 |\n\n"
            "Last line.");
        const qsizetype offset = text.indexOf(after) + after.size();
        QVERIFY(offset >= after.size());
        const qsizetype lands = text.indexOf(landsAfter) + landsAfter.size();
        QVERIFY(lands >= landsAfter.size());
        const QString expected = QString(text).insert(lands, QStringLiteral("XYZ"));
        auto form = makeScrollingForm(text);
        MarkdownEditorField *field = form->field;
        form->area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->area.get()));
        QVERIFY(waitForEditor(field));
        if (fromEdit) {
            TipTapWebView *view = webView(*field);
            QVERIFY(EditorPageTest::focusAtEnd(*field, text));
            // The caret after the same words in the text shown.
            const QString shown = QString(after).remove(QRegularExpression(QStringLiteral("^[#\\[|] *")));
            QSignalSpy told(view, &TipTapWebView::caretMoved);
            QVERIFY(evaluate(view->page(), QStringLiteral(R"JS((() => {
                const editor = document.querySelector('.ProseMirror').editor;
                let at = -1;
                editor.state.doc.descendants((node, position) => {
                    if (at < 0 && node.isText && node.text.includes(%1))
                        at = position + node.text.indexOf(%1) + %1.length;
                });
                if (at < 0) return false;
                // Moved there from elsewhere, so that the page tells where it stands.
                editor.commands.setTextSelection(1);
                editor.commands.setTextSelection(at);
                return true;
            })())JS").arg(jsString(shown))).toBool());
            QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), timeoutMs);
            clickTab(field, 1);
        } else {
            clickTab(field, 1);
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field) && sourceEditor(field)->isVisible(), timeoutMs);
            QTRY_COMPARE(QApplication::focusWidget(), sourceEditor(field));
            QTextCursor caret = sourceEditor(field)->textCursor();
            caret.setPosition(int(offset));
            sourceEditor(field)->setTextCursor(caret);
            clickTab(field, 0);
        }
        // Typed at once, while the new editor still comes.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("XYZ"));
        if (fromEdit) {
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field) && sourceEditor(field)->isVisible(), timeoutMs);
        } else {
            QVERIFY(EditorPageTest::waitUntil([&] { return webView(*field) && webView(*field)->isReady(); },
                                              startTimeoutMs));
            QVERIFY(EditorPageTest::waitUntil([&] { return pageMarkdown(field).contains(QStringLiteral("XYZ")); },
                                              timeoutMs));
        }
        // The spacing before a cell's closing bar set aside where the letters end a cell.
        const auto asWritten = [endsACell](QString markdown) {
            return endsACell ? markdown.replace(QRegularExpression(QStringLiteral(" +\\|")), QStringLiteral("|"))
                             : markdown;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(asWritten(field->text()) == asWritten(expected), qPrintable(field->text()),
                                  timeoutMs);
        // The keyboard stays there, and typing goes on after the letters.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
        const QString further = QString(text).insert(lands, QStringLiteral("XYZ!"));
        QTRY_VERIFY2_WITH_TIMEOUT(asWritten(field->text()) == asWritten(further), qPrintable(field->text()),
                                  timeoutMs);
    }

    // Tab from the mode picker reaches the editor of either mode, and Shift+Tab
    // from what follows the field comes back to it: each editor made anew
    // on a switch of modes takes the field's place in the Tab order, however
    // often the mode changes. (The source editor takes Tab as text.)
    void tabReachesTheEditorOfEitherModeInItsPlace()
    {
        auto form = makeForm({QStringLiteral("Hello")});
        MarkdownEditorField *field = form->fields.first();
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        QVERIFY(waitForEditor(field));
        auto *picker = field->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        // Presses `key` once on whatever has the focus; what has it then.
        const auto press = [](Qt::Key key) {
            QWidget *focused = QApplication::focusWidget();
            if (!focused)
                return static_cast<QWidget *>(nullptr);
            QTest::keyClick(focused, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            // Out of a page the focus moves on once the page has seen the key.
            EditorPageTest::waitUntil([focused] { return QApplication::focusWidget() != focused; }, 2000);
            return QApplication::focusWidget();
        };
        const auto name = [](const QWidget *widget) {
            return widget ? widget->objectName() + QLatin1Char(' ') + QLatin1String(widget->metaObject()->className())
                          : QStringLiteral("nothing");
        };
        const QList<Tab> trip{Tab::Edit, Tab::Source, Tab::Edit, Tab::Source, Tab::Edit, Tab::Source, Tab::Edit};
        for (qsizetype leg = 0; leg < trip.size(); ++leg) {
            const Tab mode = trip.at(leg);
            // The last leg comes after a quick trip, each mode left at once:
            // an editor may take a page that has no widget for its keys yet.
            if (leg == trip.size() - 1) {
                clickTab(field, 0);
                clickTab(field, 1);
            }
            if (leg > 0)
                clickTab(field, mode == Tab::Source ? 1 : 0);
            QWidget *editor = nullptr;
            if (mode == Tab::Edit) {
                QVERIFY(waitForEditor(field));
                editor = webView(*field)->focusProxy();
            } else {
                QTRY_VERIFY(sourceEditor(field) && sourceEditor(field)->isVisible());
                editor = sourceEditor(field);
            }
            const QString where = QStringLiteral("leg %1, %2").arg(leg).arg(mode == Tab::Edit ? QStringLiteral("Edit") : QStringLiteral("Source"));
            picker->setFocus(Qt::TabFocusReason);
            QVERIFY(picker->hasFocus());
            QWidget *reached = press(Qt::Key_Tab);
            QVERIFY2(reached == editor, qPrintable(where + QStringLiteral(": Tab from the picker reached ") + name(reached)));
            if (mode == Tab::Edit) {
                reached = press(Qt::Key_Tab);
                QVERIFY2(reached == form->after, qPrintable(where + QStringLiteral(": Tab from the editor reached ") + name(reached)));
            } else {
                form->after->setFocus(Qt::TabFocusReason);
            }
            reached = press(Qt::Key_Backtab);
            QVERIFY2(reached == editor, qPrintable(where + QStringLiteral(": Shift+Tab from after reached ") + name(reached)));
            if (mode == Tab::Edit) {
                reached = press(Qt::Key_Backtab);
                QVERIFY2(reached == picker, qPrintable(where + QStringLiteral(": Shift+Tab from the editor reached ") + name(reached)));
            }
        }
        QCOMPARE(field->text(), QStringLiteral("Hello"));
    }

    // Tab and Shift+Tab go round the whole window, each control once a
    // round and the field's in its place, in either mode, after trips
    // through the other: nothing of an editor made on a switch of modes
    // (its formatting toolbar, its view) stays behind at the window's end
    // as a second way into the text that skips the rest. The source editor
    // takes Tab as text while it is editable: a round with Tab ends there.
    void tabGoesRoundTheWholeWindow_data()
    {
        QTest::addColumn<int>("trips");
        QTest::addColumn<Tab>("mode");
        QTest::addColumn<bool>("readOnly");
        for (const int trips : {0, 1, 2}) {
            QTest::addRow("Edit after %d trips", trips) << trips << Tab::Edit << false;
            QTest::addRow("Source after %d trips", trips) << trips << Tab::Source << false;
            QTest::addRow("read-only Source after %d trips", trips) << trips << Tab::Source << true;
        }
        QTest::addRow("read-only Edit after 1 trip") << 1 << Tab::Edit << true;
        // A page loaded again keeps its place.
        QTest::addRow("Edit after 1 trip and a reload") << -1 << Tab::Edit << false;
    }

    void tabGoesRoundTheWholeWindow()
    {
        QFETCH(int, trips);
        QFETCH(Tab, mode);
        QFETCH(bool, readOnly);
        auto form = makeForm({QStringLiteral("Hello")});
        auto *last = new QPushButton(QStringLiteral("Last"), form->window.get());
        last->setObjectName(QStringLiteral("last"));
        form->window->layout()->addWidget(last);
        MarkdownEditorField *field = form->fields.first();
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        QVERIFY(waitForEditor(field));
        const bool reload = trips < 0;
        trips = std::abs(trips);
        for (int trip = 0; trip < trips; ++trip) {
            clickTab(field, 1);
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field) && sourceEditor(field)->isVisible(), timeoutMs);
            clickTab(field, 0);
            QVERIFY(waitForEditor(field));
        }
        if (reload) {
            TipTapWebView *view = webView(*field);
            view->page()->triggerAction(QWebEnginePage::Reload);
            QVERIFY(EditorPageTest::waitUntil([view] { return !view->isReady(); }, timeoutMs));
            QVERIFY(waitForEditor(field));
        }
        QWidget *editor = nullptr;
        if (mode == Tab::Source) {
            clickTab(field, 1);
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field) && sourceEditor(field)->isVisible(), timeoutMs);
            editor = sourceEditor(field);
        } else {
            QVERIFY(EditorPageTest::waitUntil([field] { return webView(*field)->isReady(); }, timeoutMs));
            editor = webView(*field)->focusProxy();
        }
        QVERIFY(editor);
        field->setReadOnly(readOnly);
        auto *picker = field->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        QWidget *before = form->before;
        QWidget *after = form->after;
        const auto name = [](const QWidget *widget) {
            return widget ? widget->objectName() + QLatin1Char(' ') + QLatin1String(widget->metaObject()->className())
                          : QStringLiteral("nothing");
        };
        // Presses `key` from `start` on until the keyboard is back there, or
        // stays where it is; where it was after each press.
        const auto walk = [&name, field](QWidget *start, Qt::Key key) {
            start->setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            QStringList reached;
            for (int press = 0; press < 12; ++press) {
                QWidget *focused = QApplication::focusWidget();
                if (!focused)
                    break;
                QTest::keyClick(focused, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                // Out of a page the focus moves on once the page has seen the key.
                EditorPageTest::waitUntil([focused] { return QApplication::focusWidget() != focused; }, 2000);
                QWidget *now = QApplication::focusWidget();
                if (now == focused)
                    break;
                // Into the page, the next key waits until its editor has the keyboard.
                if (webView(*field) && now == webView(*field)->focusProxy())
                    EditorPageTest::waitUntil([field] { return EditorPageTest::pageEditorHasFocus(*field); }, timeoutMs);
                reached << name(now);
                if (now == start)
                    break;
            }
            return reached.join(QStringLiteral(" > "));
        };
        const auto names = [&name](const QList<QWidget *> &widgets) {
            QStringList named;
            for (const QWidget *widget : widgets)
                named << name(widget);
            return named.join(QStringLiteral(" > "));
        };
        if (readOnly && mode == Tab::Edit) {
            // The disabled editor is no stop.
            QCOMPARE(walk(before, Qt::Key_Tab), names({picker, after, last, before}));
            QCOMPARE(walk(before, Qt::Key_Backtab), names({last, after, picker, before}));
        } else if (mode == Tab::Source && !readOnly) {
            // Shift+Tab leaves it, so only the round with Tab ends in it.
            QCOMPARE(walk(after, Qt::Key_Tab), names({last, before, picker, editor}));
            QCOMPARE(walk(before, Qt::Key_Backtab), names({last, after, editor, picker, before}));
            QCOMPARE(walk(picker, Qt::Key_Backtab), names({before, last, after, editor, picker}));
        } else {
            QCOMPARE(walk(before, Qt::Key_Tab), names({picker, editor, after, last, before}));
            QCOMPARE(walk(before, Qt::Key_Backtab), names({last, after, editor, picker, before}));
            // From either side of the field the same.
            QCOMPARE(walk(after, Qt::Key_Tab), names({last, before, picker, editor, after}));
            QCOMPARE(walk(picker, Qt::Key_Backtab), names({before, last, after, editor, picker}));
        }
        // Only the Tab into the editable source editor was taken as text, at its caret.
        QCOMPARE(QString(field->text()).remove(QLatin1Char('\t')), QStringLiteral("Hello"));
        QCOMPARE(field->text().count(QLatin1Char('\t')), mode == Tab::Source && !readOnly ? 1 : 0);
    }

    // Ctrl+Tab and Ctrl+Shift+Tab take the keyboard out of either editor, on
    // and back, from inside its text, where Tab alone types a tab (the
    // editable source) or indents a list item (the rich editor); the text
    // stays as it was.
    void ctrlTabLeavesEitherEditor_data()
    {
        QTest::addColumn<Tab>("mode");
        QTest::addColumn<bool>("readOnly");
        QTest::addRow("Edit") << Tab::Edit << false;
        QTest::addRow("Source") << Tab::Source << false;
        QTest::addRow("read-only Source") << Tab::Source << true;
    }

    void ctrlTabLeavesEitherEditor()
    {
        QFETCH(Tab, mode);
        QFETCH(bool, readOnly);
        const QString text = QStringLiteral("- first\n- second\n\nAfter the list.");
        auto form = makeForm({text});
        MarkdownEditorField *field = form->fields.first();
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        QVERIFY(waitForEditor(field));
        QWidget *input = nullptr;
        if (mode == Tab::Source) {
            clickTab(field, 1);
            QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field) && sourceEditor(field)->isVisible(), timeoutMs);
            field->setReadOnly(readOnly);
            input = sourceEditor(field);
        } else {
            input = EditorPageTest::focusEditor(webView(*field));
        }
        QVERIFY(input);
        auto *picker = field->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        for (const bool forwards : {true, false}) {
            input->setFocus(Qt::OtherFocusReason);
            QTRY_VERIFY(input->hasFocus());
            // In the list's second item.
            QTest::keyClick(input, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(input, Qt::Key_Down);
            QTest::keyClick(input, forwards ? Qt::Key_Tab : Qt::Key_Backtab,
                            forwards ? Qt::KeyboardModifiers(Qt::ControlModifier) : Qt::ControlModifier | Qt::ShiftModifier);
            QWidget *expected = forwards ? static_cast<QWidget *>(form->after) : picker;
            QVERIFY2(EditorPageTest::waitUntil([expected] { return QApplication::focusWidget() == expected; }, 2000),
                     qPrintable(QStringLiteral("%1 has the keyboard")
                                    .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                     : QStringLiteral("nothing"))));
        }
        if (mode == Tab::Edit)
            QVERIFY(EditorPageTest::waitUntil([field] { return pageMarkdown(field) == field->text(); }, timeoutMs));
        QCOMPARE(field->text(), text);
    }

    // Tab acts on what holds the caret, nearest first: it walks the cells of
    // a table and indents a list item, even where the table or a list of
    // another kind stands in an item of an outer list, and it leaves the
    // editor from a table's last cell and from an item that cannot be
    // indented; the outer item stays where it is.
    void tabActsOnlyOnTheCellOrItemOfTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        // The caret goes after the first letter of this word.
        QTest::addColumn<QString>("word");
        // The text after Tab; the editor keeps the keyboard where it changed.
        QTest::addColumn<QString>("expected");
        // Where the keyboard stays, the word the caret is in after Tab.
        QTest::addColumn<QString>("caretIn");
        const QString tableInItem =
            QStringLiteral("- one\n- two\n\n  | alpha | beta |\n  | --- | --- |\n  | gamma | delta |\n\nAfter.");
        QTest::newRow("a list's second item")
            << QStringLiteral("- one\n- two\n\nAfter.") << QStringLiteral("two")
            << QStringLiteral("- one\n  - two\n\nAfter.") << QStringLiteral("two");
        QTest::newRow("a table's first cell, in a list's second item")
            << tableInItem << QStringLiteral("alpha") << tableInItem << QStringLiteral("beta");
        QTest::newRow("a table's last cell, in a list's second item")
            << tableInItem << QStringLiteral("delta") << tableInItem << QString();
        QTest::newRow("a task list's first task, in a list's second item")
            << QStringLiteral("- one\n- two\n  - [ ] task\n\nAfter.") << QStringLiteral("task")
            << QStringLiteral("- one\n- two\n  - [ ] task\n\nAfter.") << QString();
        QTest::newRow("a code block in a list's second item")
            << QStringLiteral("- one\n- two\n\n  ```\n  code\n  ```\n\nAfter.") << QStringLiteral("code")
            << QStringLiteral("- one\n- two\n\n  ```\n  code\n  ```\n\nAfter.") << QString();
        QTest::newRow("a list's first item, in a task's second item")
            << QStringLiteral("- [ ] one\n- [ ] two\n  - inner\n\nAfter.") << QStringLiteral("inner")
            << QStringLiteral("- [ ] one\n- [ ] two\n  - inner\n\nAfter.") << QString();
    }

    void tabActsOnlyOnTheCellOrItemOfTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QFETCH(QString, caretIn);
        auto form = makeForm({text});
        MarkdownEditorField *field = form->fields.first();
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        QVERIFY(waitForEditor(field));
        QWidget *input = EditorPageTest::focusEditor(webView(*field));
        QVERIFY(input);
        QWebEnginePage *page = webView(*field)->page();
        // The text of the block the caret is in.
        const auto caretBlock = [page] {
            return evaluate(page, QStringLiteral(
                "document.querySelector('.ProseMirror').editor.state.selection.$from.parent.textContent")).toString();
        };
        QVERIFY(evaluate(page, QStringLiteral(
            "(() => { const editor = document.querySelector('.ProseMirror').editor; let at = -1;"
            " editor.state.doc.descendants((node, pos) => { if (at < 0 && node.isText && node.text.includes('%1'))"
            " at = pos + node.text.indexOf('%1') + 1; });"
            " return at >= 0 && editor.commands.setTextSelection(at); })()").arg(word)).toBool());
        QVERIFY(EditorPageTest::waitUntil([&] { return caretBlock() == word; }, timeoutMs));
        QTest::keyClick(input, Qt::Key_Tab);
        if (caretIn.isEmpty()) {
            QVERIFY2(EditorPageTest::waitUntil([&form] { return QApplication::focusWidget() == form->after; }, timeoutMs),
                     qPrintable(QStringLiteral("the keyboard stayed in the editor, the caret in \"%1\"; %2")
                                    .arg(caretBlock(), pageMarkdown(field))));
        } else {
            QVERIFY(EditorPageTest::waitUntil([&] { return caretBlock() == caretIn && pageMarkdown(field) == expected; },
                                              timeoutMs));
            QVERIFY(input->hasFocus());
        }
        QVERIFY(EditorPageTest::waitUntil([&] { return field->text() == pageMarkdown(field); }, timeoutMs));
        QCOMPARE(field->text(), expected);
    }

    // Shift+Tab takes back what Tab did in a list: it lifts an item that
    // stands in an outer item of its kind one level out, the keyboard stays
    // in the text and the next word lands in the lifted item. From an item
    // at the top level of its kind it leaves the editor, the text as it was.
    void shiftTabLiftsWhatTabSank_data()
    {
        QTest::addColumn<QString>("text");
        // The caret goes after this word.
        QTest::addColumn<QString>("word");
        // Typed in turn: "Enter", "Tab", "Backtab", "Shift+Down" or words.
        QTest::addColumn<QStringList>("keys");
        // The text after the keys; empty where the last key leaves the editor.
        QTest::addColumn<QString>("expected");
        const QStringList issue = {QStringLiteral("Enter"), QStringLiteral("Tab"), QStringLiteral("Roggenbrot"),
                                   QStringLiteral("Enter"), QStringLiteral("Backtab"), QStringLiteral("Kuchen")};
        QTest::newRow("a bullet item sunk and the next one lifted")
            << QStringLiteral("- Brot") << QStringLiteral("Brot") << issue
            << QStringLiteral("- Brot\n  - Roggenbrot\n- Kuchen");
        QTest::newRow("an ordered item sunk and the next one lifted")
            << QStringLiteral("1. Brot") << QStringLiteral("Brot") << issue
            << QStringLiteral("1. Brot\n   1. Roggenbrot\n2. Kuchen");
        QTest::newRow("a task sunk and the next one lifted")
            << QStringLiteral("- [ ] Brot") << QStringLiteral("Brot") << issue
            << QStringLiteral("- [ ] Brot\n  - [ ] Roggenbrot\n- [ ] Kuchen");
        QTest::newRow("a nested item with text, its next sibling going with it")
            << QStringLiteral("- Brot\n  - Roggenbrot\n  - Kuchen\n\nAfter.") << QStringLiteral("Roggenbrot")
            << QStringList{QStringLiteral("Backtab"), QStringLiteral(" frisch")}
            << QStringLiteral("- Brot\n- Roggenbrot frisch\n  - Kuchen\n\nAfter.");
        QTest::newRow("a list's second item, at the top level")
            << QStringLiteral("- Brot\n- Kuchen\n\nAfter.") << QStringLiteral("Kuchen")
            << QStringList{QStringLiteral("Backtab")} << QString();
        QTest::newRow("a task list's task, in a list's item")
            << QStringLiteral("- one\n  - [ ] task\n\nAfter.") << QStringLiteral("task")
            << QStringList{QStringLiteral("Backtab")} << QString();
        QTest::newRow("a selection from a nested item into the top level")
            << QStringLiteral("- Brot\n  - Roggenbrot\n- Kuchen\n\nAfter.") << QStringLiteral("Roggenbrot")
            << QStringList{QStringLiteral("Shift+Down"), QStringLiteral("Backtab")} << QString();
    }

    void shiftTabLiftsWhatTabSank()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        auto form = makeForm({text});
        MarkdownEditorField *field = form->fields.first();
        form->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form->window.get()));
        QVERIFY(waitForEditor(field));
        QWidget *input = EditorPageTest::focusEditor(webView(*field));
        QVERIFY(input);
        QWebEnginePage *page = webView(*field)->page();
        QVERIFY(evaluate(page, QStringLiteral(
            "(() => { const editor = document.querySelector('.ProseMirror').editor; let at = -1;"
            " editor.state.doc.descendants((node, pos) => { if (at < 0 && node.isText && node.text.includes('%1'))"
            " at = pos + node.text.indexOf('%1') + %2; });"
            " return at >= 0 && editor.commands.setTextSelection(at); })()").arg(word).arg(word.size())).toBool());
        QVERIFY(EditorPageTest::waitUntil([&] {
            return evaluate(page, QStringLiteral("document.querySelector('.ProseMirror').editor.state.selection.$from"
                                                 ".parentOffset")).toInt() == word.size();
        }, timeoutMs));
        for (const QString &key : std::as_const(keys)) {
            if (key == QLatin1String("Enter"))
                QTest::keyClick(input, Qt::Key_Return);
            else if (key == QLatin1String("Tab"))
                QTest::keyClick(input, Qt::Key_Tab);
            else if (key == QLatin1String("Backtab"))
                QTest::keyClick(input, Qt::Key_Backtab, Qt::ShiftModifier);
            else if (key == QLatin1String("Shift+Down"))
                QTest::keyClick(input, Qt::Key_Down, Qt::ShiftModifier);
            else
                QTest::keyClicks(input, key);
        }
        if (expected.isEmpty()) {
            auto *picker = field->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
            QVERIFY2(EditorPageTest::waitUntil([picker] { return QApplication::focusWidget() == picker; }, timeoutMs),
                     qPrintable(QStringLiteral("the keyboard stayed in the editor; %1").arg(pageMarkdown(field))));
            expected = text;
        } else {
            QVERIFY2(EditorPageTest::waitUntil([&] { return pageMarkdown(field) == expected; }, timeoutMs),
                     qPrintable(pageMarkdown(field)));
            QVERIFY(input->hasFocus());
        }
        QVERIFY(EditorPageTest::waitUntil([&] { return field->text() == pageMarkdown(field); }, timeoutMs));
        QCOMPARE(field->text(), expected);
    }

    // In a narrow field every button stays reachable: the toolbar wraps.
    void toolbarWrapsWhenNarrow()
    {
        auto field = makeField();
        auto *toolbar = field->findChild<QWidget *>(QStringLiteral("markdownFormattingToolbar"));
        QVERIFY(toolbar);
        const int oneRow = toolbar->height();
        field->resize(260, 400);
        QTRY_VERIFY(toolbar->height() > oneRow);
        const QList<QToolButton *> buttons = toolbar->findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), 13);
        for (QToolButton *button : buttons) {
            const QRect shown(button->mapTo(toolbar, QPoint(0, 0)), button->size());
            QVERIFY2(toolbar->rect().contains(shown), qPrintable(button->objectName()));
        }
        field->resize(900, 400);
        QTRY_COMPARE(toolbar->height(), oneRow);
    }

    void insertLink_data()
    {
        QTest::addColumn<QString>("typed");
        // Pasted into the address field, with Ctrl+V, rather than set.
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces around") << "  https://example.com/a \n" << false << "Go <https://example.com/a>";
        QTest::newRow("blank") << "   " << false << "Go ";
        // An address pasted from a wrapped line, as a browser reads it.
        QTest::newRow("line breaks and a tab inside, pasted")
            << "https://example.com/\nlong/\r\npa\tth?q=1" << true << "Go <https://example.com/long/path?q=1>";
        QTest::newRow("controls and spaces around, pasted")
            << QStringLiteral("\u0001 \u00a0https://example.com/a\u001f\u2003 ") << true << "Go <https://example.com/a>";
        // Past the 32,767 characters a line edit takes by default: the whole address.
        const QString longAddress = QStringLiteral("https://example.com/") + QString(40000, u'a');
        QTest::newRow("40,000 characters, pasted") << longAddress << true << QStringLiteral("Go <%1>").arg(longAddress);
    }

    void insertLink()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, expected);
        auto field = makeField(QStringLiteral("Go "));
        QVERIFY(waitForEditor(field.get()));
        QWidget *input = EditorPageTest::focusEditor(webView(*field));
        QVERIFY(input && input->hasFocus());
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(EditorPageTest::waitForCaretAtEnd(webView(*field)->page()));

        field->findChild<QToolButton *>(QStringLiteral("linkButton"))->click();
        auto *dialog = field->findChild<QDialog *>(QStringLiteral("insertLinkDialog"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Insert Link"));
        auto *url = dialog->findChild<QLineEdit *>(QStringLiteral("linkURLField"));
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(url, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(url->text().size(), typed.size());
        } else {
            url->setText(typed);
        }
        dialog->findChild<QPushButton *>(QStringLiteral("insertLinkButton"))->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(url->text(), QString());
        if (expected == field->text()) {
            // Nothing may arrive: check the page really holds the unchanged text.
            QCOMPARE(pageMarkdown(field.get()), QStringLiteral("Go "));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(field->text(), expected, timeoutMs);
        }

        // Cancel empties the address too.
        field->findChild<QToolButton *>(QStringLiteral("linkButton"))->click();
        QTRY_VERIFY(dialog->isVisible());
        url->setText(QStringLiteral("https://unused.example"));
        dialog->findChild<QPushButton *>(QStringLiteral("cancelLinkButton"))->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(url->text(), QString());
    }

    // The editor is as tall as its text, so the form around it scrolls, a
    // post many screens long included; only past its limit does it stop growing.
    void editorHeightFollowsThePage_data()
    {
        QTest::addColumn<QString>("text");
        // A height the page reports, past what any text here needs; 0: the text's own.
        QTest::addColumn<double>("reported");
        // Taller than this: a text that reaches past a screen.
        QTest::addColumn<int>("atLeast");
        QTest::newRow("short text") << QStringLiteral("Short") << 0.0 << 0;
        QTest::newRow("a few paragraphs") << shortParagraphs(15) << 0.0 << 400;
        QTest::newRow("a post of a few screens") << shortParagraphs(150) << 0.0 << 4000;
        QTest::newRow("20,000 characters") << postBody(20000) << 0.0 << 8000;
        QTest::newRow("a reported height past the limit")
            << QStringLiteral("Short") << double(MarkdownEditorField::editorHeightLimit + 20000) << 0;
    }

    void editorHeightFollowsThePage()
    {
        QFETCH(QString, text);
        QFETCH(double, reported);
        QFETCH(int, atLeast);
        auto form = makeScrollingForm(text);
        MarkdownEditorField *field = form->field;
        QVERIFY(waitForEditor(field));
        TipTapWebView *view = webView(*field);
        if (reported > 0) {
            view->page()->runJavaScript(QStringLiteral("editorHost.postMessage('heightChanged', %1)").arg(reported));
            QTRY_COMPARE_WITH_TIMEOUT(field->webViewHeight(), reported, timeoutMs);
            // On a screen of scale 1 the limit stands as it is.
            QCOMPARE(field->devicePixelRatioF(), 1.0);
            QCOMPARE(view->height(), MarkdownEditorField::editorHeightLimit);
            QCOMPARE(field->maximumEditorHeight(), MarkdownEditorField::editorHeightLimit);
            return;
        }
        // The field has the height of the text the page shows.
        QTRY_VERIFY_WITH_TIMEOUT(
            field->webViewHeight()
                == evaluate(view->page(), QStringLiteral("document.body.scrollHeight")).toDouble(),
            timeoutMs);
        if (atLeast == 0) {
            QVERIFY(field->webViewHeight() < MarkdownEditorField::minimumEditorHeight);
            QCOMPARE(view->height(), MarkdownEditorField::minimumEditorHeight);
            return;
        }
        QVERIFY(field->webViewHeight() > atLeast);
        QCOMPARE(view->height(), qCeil(field->webViewHeight()));
        // The form scrolls over all of it.
        QScrollBar *formBar = form->area->verticalScrollBar();
        formBar->setValue(formBar->maximum());
        QVERIFY(view->mapTo(form->area->viewport(), QPoint(0, view->height())).y() <= form->area->viewport()->height());
    }

    // Below its limit the editor is as tall as its text and has nothing to
    // scroll: the wheel over it moves the form, down and up, on a screen of
    // any scale (the page's sizes may come in device pixels there).
    void theWheelOverTheEditorMovesTheForm_data()
    {
        QTest::addColumn<double>("scale");
        addScaleRows("a post of a few screens");
    }

    void theWheelOverTheEditorMovesTheForm()
    {
        QFETCH(double, scale);
        if (!drawsAtScale(scale))
            return;
        auto form = makeScrollingForm(shortParagraphs(60));
        MarkdownEditorField *field = form->field;
        QVERIFY(waitForEditor(field));
        TipTapWebView *view = webView(*field);
        QTRY_VERIFY_WITH_TIMEOUT(view->contentHeight() > 1000, timeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(view->height(), qCeil(field->webViewHeight()), timeoutMs);
        QVERIFY(view->height() < field->maximumEditorHeight());
        // The page has seen the editor's height, and said what it scrolls then.
        QTRY_VERIFY_WITH_TIMEOUT(
            qAbs(evaluate(view->page(), QStringLiteral("innerHeight")).toDouble() - view->height()) < 1, timeoutMs);
        QVERIFY(pageReportsHandled(field, true));
        QScrollBar *formBar = form->area->verticalScrollBar();
        formBar->setValue(formBar->maximum() / 2);
        for (const int delta : {-120, -120, 120, 120, 120}) {
            const int formFrom = formBar->value();
            turnWheelOver(view, delta);
            QVERIFY2(formBar->value() != formFrom, qPrintable(QStringLiteral("turned by %1").arg(delta)));
            QCOMPARE(formBar->value() > formFrom, delta < 0);
            QCOMPARE(evaluate(view->page(), QStringLiteral("scrollY")).toDouble(), 0.0);
        }
        // The page's last report may still be about the height the editor
        // had before it grew to its text (a wheel turned before the page saw
        // the new height): that report says nothing of an editor as tall as
        // its text, which passes the wheel on all the same.
        view->page()->runJavaScript(QStringLiteral("editorHost.postMessage('scrolled', { above: 4000, below: 4000 })"));
        QVERIFY(pageReportsHandled(field));
        for (const int delta : {-120, 120}) {
            const int formFrom = formBar->value();
            turnWheelOver(view, delta);
            QVERIFY2(formBar->value() != formFrom, qPrintable(QStringLiteral("turned by %1 after a report about a shorter editor").arg(delta)));
            QCOMPARE(formBar->value() > formFrom, delta < 0);
        }
    }

    // Past its limit the editor stops growing and its page scrolls the text:
    // drawing an editor taller holds up the whole application on every key.
    // Typing and taking the text work there as in a short text, and the
    // wheel scrolls the page's text as far as it goes, then the form, on a
    // screen of any scale.
    void longTextScrollsInsideTheEditor_data()
    {
        QTest::addColumn<double>("scale");
        addScaleRows("a text past the limit");
    }

    void longTextScrollsInsideTheEditor()
    {
        QFETCH(double, scale);
        if (!drawsAtScale(scale))
            return;
        const QString text = shortParagraphs(400);
        auto form = makeScrollingForm(text);
        MarkdownEditorField *field = form->field;
        QWidget *input = EditorPageTest::focusAtEnd(*field, text);
        QVERIFY(input);
        TipTapWebView *view = webView(*field);
        QTRY_VERIFY_WITH_TIMEOUT(field->webViewHeight() > field->maximumEditorHeight() + 2000, timeoutMs);
        QCOMPARE(view->height(), field->maximumEditorHeight());

        // Where the last paragraph, which holds the caret, stands in the page's viewport.
        const auto lastParagraphShown = [view] {
            return evaluate(view->page(), QStringLiteral(
                "(() => { const r = document.querySelector('.ProseMirror').lastElementChild.getBoundingClientRect();"
                " return scrollY > 0 && r.top >= 0 && r.bottom <= innerHeight; })()")).toBool();
        };
        evaluate(view->page(), QStringLiteral("scrollTo(0, 0)"));
        QVERIFY(!lastParagraphShown());
        {
            EditorPageTest::HeldPageEdits held(view);
            QTest::keyClick(input, Qt::Key_Z);
            // A take waits only half a second for the page, which a loaded
            // machine may not answer in: taken again until the page answers.
            QVERIFY2(EditorPageTest::waitUntil([field] {
                         awaitTask(field->takePageText());
                         return field->text().endsWith(u'z');
                     }, timeoutMs),
                     qPrintable(field->text().right(40)));
            QCOMPARE(field->text(), text + u'z');
            QVERIFY(!field->hasTextOnItsWay());
            QVERIFY(EditorPageTest::waitUntil(lastParagraphShown, timeoutMs));
        }
        QCOMPARE(view->height(), field->maximumEditorHeight());

        // The page's own measures, in its own pixels.
        QScrollBar *formBar = form->area->verticalScrollBar();
        const double pageBottom =
            evaluate(view->page(), QStringLiteral("document.scrollingElement.scrollHeight - innerHeight")).toDouble();
        QVERIFY(pageBottom > 2000);
        const auto pageAt = [view] { return evaluate(view->page(), QStringLiteral("scrollY")).toDouble(); };
        struct Turn
        {
            const char *pageAt;
            int delta;
            bool pageScrolls;
        };
        for (const Turn &turn : {Turn{"0", -120, true}, Turn{"0", 120, false},
                                 Turn{"document.body.scrollHeight", -120, false},
                                 Turn{"document.body.scrollHeight", 120, true}}) {
            const bool atTop = qstrcmp(turn.pageAt, "0") == 0;
            evaluate(view->page(), QStringLiteral("scrollTo(0, %1)").arg(QLatin1String(turn.pageAt)));
            QVERIFY2(EditorPageTest::waitUntil(
                         [&] { return atTop ? pageAt() == 0 : pageAt() >= pageBottom - 1; }, timeoutMs),
                     qPrintable(QStringLiteral("the page's text stands at %1 of %2").arg(pageAt()).arg(pageBottom)));
            // The view has heard from the page where it stands.
            QVERIFY(pageReportsHandled(field, true));
            const double pageFrom = pageAt();
            formBar->setValue(formBar->maximum() / 2);
            const int formFrom = formBar->value();
            turnWheelOver(view, turn.delta);
            if (turn.pageScrolls) {
                // Down the text from its top, up from its bottom; the form stays.
                QVERIFY(EditorPageTest::waitUntil([&] { return pageAt() != pageFrom; }, timeoutMs));
                QCOMPARE(pageAt() > pageFrom, turn.delta < 0);
                QCOMPARE(formBar->value(), formFrom);
                // The page's scroll runs on for a moment, and would carry on past the next turn's start.
                double lastAt = pageAt();
                QElapsedTimer still;
                still.start();
                QVERIFY(EditorPageTest::waitUntil(
                    [&] {
                        if (pageAt() != lastAt) {
                            lastAt = pageAt();
                            still.restart();
                        }
                        return still.elapsed() > 300;
                    },
                    timeoutMs));
            } else {
                // Up at the text's top, down at its bottom: the form moves, the text stays.
                QCOMPARE(formBar->value() > formFrom, turn.delta < 0);
                QVERIFY(formBar->value() != formFrom);
                QCOMPARE(pageAt(), pageFrom);
            }
        }
    }

    // Ctrl and the wheel over the editor do what they do anywhere on the
    // form: its page is never zoomed, which would leave the editor too short
    // for its text. Outside a form the wheel is left to the widgets around.
    void ctrlWheelOverTheEditorDoesWhatItDoesOverTheForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inForm");
        QTest::newRow("a few paragraphs") << shortParagraphs(15) << true;
        QTest::newRow("a text past the limit") << shortParagraphs(400) << true;
        QTest::newRow("outside a form") << shortParagraphs(15) << false;
    }

    void ctrlWheelOverTheEditorDoesWhatItDoesOverTheForm()
    {
        QFETCH(QString, text);
        QFETCH(bool, inForm);
        std::unique_ptr<ScrollingForm> form;
        std::unique_ptr<MarkdownEditorField> alone;
        MarkdownEditorField *field = nullptr;
        if (inForm) {
            form = makeScrollingForm(text);
            field = form->field;
        } else {
            alone = makeField(text);
            field = alone.get();
        }
        QVERIFY(waitForEditor(field));
        TipTapWebView *view = webView(*field);
        QTRY_VERIFY_WITH_TIMEOUT(view->contentHeight() > 0, timeoutMs);
        const double scale = evaluate(view->page(), QStringLiteral("devicePixelRatio")).toDouble();
        const double width = evaluate(view->page(), QStringLiteral("innerWidth")).toDouble();

        int formFrom = 0;
        if (inForm) {
            // What the form does with Ctrl and the wheel over a part that takes no wheel.
            QScrollBar *formBar = form->area->verticalScrollBar();
            QWidget *viewport = form->area->viewport();
            formFrom = formBar->maximum() / 2;
            formBar->setValue(formFrom);
            const QPoint over(viewport->width() / 2, viewport->height() / 2);
            QWheelEvent overForm(over, viewport->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                                 Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &overForm);
            const int formTo = formBar->value();
            QVERIFY(formTo > formFrom);
            formBar->setValue(formFrom);
            turnWheelOver(view, -120, Qt::ControlModifier);
            QCOMPARE(formBar->value(), formTo);
        } else {
            QVERIFY(!turnWheelOver(view, -120, Qt::ControlModifier));
        }
        // Not zoomed, for as long as a zoom would take to show.
        QVERIFY(!EditorPageTest::waitUntil(
            [&] {
                return view->page()->zoomFactor() != 1.0
                       || evaluate(view->page(), QStringLiteral("devicePixelRatio")).toDouble() != scale
                       || evaluate(view->page(), QStringLiteral("innerWidth")).toDouble() != width;
            },
            1000));
        // And back.
        if (inForm) {
            turnWheelOver(view, 120, Qt::ControlModifier);
            QCOMPARE(form->area->verticalScrollBar()->value(), formFrom);
        } else {
            QVERIFY(!turnWheelOver(view, 120, Qt::ControlModifier));
        }
    }

    // A screen of scale 2 draws four device pixels for each point of the
    // editor: its limit there is a quarter of the one at scale 1, and follows
    // the window from one screen to the other. Where the platform has no such
    // pair of screens, the test runs again in a process of its own that has.
    void theEditorsLimitFollowsTheScreensScale()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        const bool twoScales = screens.size() == 2 && screens.at(0)->devicePixelRatio() == 1
                               && screens.at(1)->devicePixelRatio() == 2;
        const QString onTwoScreens = QStringLiteral("LARKSPINDLE_TEST_TWO_SCREENS");
        if (!twoScales) {
            QVERIFY2(!qEnvironmentVariableIsSet(qPrintable(onTwoScreens)), "the platform did not make the two screens");
            QTemporaryDir directory;
            QVERIFY(directory.isValid());
            QFile configuration(directory.filePath(QStringLiteral("screens.json")));
            QVERIFY(configuration.open(QIODevice::WriteOnly));
            configuration.write(R"({"screens": [
                {"name": "one", "x": 0, "y": 0, "width": 1600, "height": 1000,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "two", "x": 1600, "y": 0, "width": 1600, "height": 1000,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}]})");
            configuration.close();
            passInAProcessOfItsOwn(
                {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + configuration.fileName()},
                 {onTwoScreens, QStringLiteral("1")}});
            return;
        }
        auto form = makeScrollingForm(QStringLiteral("Short"));
        MarkdownEditorField *field = form->field;
        QVERIFY(waitForEditor(field));
        TipTapWebView *view = webView(*field);
        const double reported = MarkdownEditorField::editorHeightLimit + 20000;
        view->page()->runJavaScript(QStringLiteral("editorHost.postMessage('heightChanged', %1)").arg(reported));
        QTRY_COMPARE_WITH_TIMEOUT(field->webViewHeight(), reported, timeoutMs);
        QCOMPARE(field->devicePixelRatioF(), 1.0);
        QCOMPARE(view->height(), MarkdownEditorField::editorHeightLimit);
        for (QScreen *screen : {screens.at(1), screens.at(0)}) {
            form->area->windowHandle()->setScreen(screen);
            form->area->move(screen->geometry().topLeft() + QPoint(10, 10));
            QTRY_COMPARE_WITH_TIMEOUT(field->devicePixelRatioF(), screen->devicePixelRatio(), timeoutMs);
            const qreal scale = screen->devicePixelRatio();
            QTRY_COMPARE_WITH_TIMEOUT(view->height(), int(MarkdownEditorField::editorHeightLimit / (scale * scale)),
                                      timeoutMs);
        }
    }

    void emptySourceEditorKeepsMinimumHeight()
    {
        auto field = makeField();
        field->setSelectedTab(Tab::Source);
        QTextEdit *source = sourceEditor(field.get());
        QVERIFY(source);
        QCOMPARE(source->height(), MarkdownEditorField::minimumEditorHeight);
        QStringList lines(40, QStringLiteral("line"));
        field->setText(lines.join(QLatin1Char('\n')));
        QTRY_VERIFY(source->height() > 400);
    }

    void commandsWithoutEditorDoNothing()
    {
        auto field = makeField(QStringLiteral("Text"));
        field->setSelectedTab(Tab::Source);
        QVERIFY(!field->editorController().webView());
        field->editorController().runCommand(QStringLiteral("editorBridge.toggleBold()"));
        field->editorController().setLink(QStringLiteral("https://example.com"));
        QCOMPARE(field->text(), QStringLiteral("Text"));
    }

    // Markdown the rich editor cannot write back unchanged opens as source with
    // a notice. Neither that nor the user's trip through "Edit" and back to
    // "Source" without an edit changes the text.
    void unrepresentableMarkdownOpensAsSource_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("emphasis inside emphasis") << QStringLiteral("See *(*the docs*)*.\n\n[docs]: https://example.com/docs");
        QTest::newRow("a link label defined twice")
            << QStringLiteral("Some *a *b* c* here, see [a].\n\n[a]: https://one.example\n[a]: https://two.example");
    }

    void unrepresentableMarkdownOpensAsSource()
    {
        QFETCH(QString, text);
        auto field = makeField(text);
        auto *notice = field->findChild<QLabel *>(QStringLiteral("markdownFidelityNotice"));
        QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field.get()) && sourceEditor(field.get())->isVisible(), startTimeoutMs);
        QCOMPARE(field->selectedTab(), Tab::Source);
        QVERIFY(notice->isVisible());
        QCOMPARE(sourceEditor(field.get())->toPlainText(), text);
        QCOMPARE(field->text(), text);

        // The user may still choose the rich editor; loading it changes nothing.
        QSignalSpy changes(field.get(), &MarkdownEditorField::textChanged);
        clickTab(field.get(), 0);
        // Listen before the page can finish loading: the check follows its ready call at once.
        QTRY_VERIFY_WITH_TIMEOUT(webView(*field), startTimeoutMs);
        QSignalSpy checked(webView(*field), &TipTapWebView::contentRoundTripChecked);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, startTimeoutMs);
        QVERIFY(webView(*field)->isReady());
        QCOMPARE(field->selectedTab(), Tab::Edit);
        QVERIFY(notice->isVisible());
        QVERIFY(changes.isEmpty());
        QCOMPARE(field->text(), text);

        clickTab(field.get(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field.get()) && sourceEditor(field.get())->isVisible(), timeoutMs);
        QVERIFY(changes.isEmpty());
        QCOMPARE(field->text(), text);
        QCOMPARE(sourceEditor(field.get())->toPlainText(), text);
    }

    // The switch to Source that a text the rich editor cannot keep brings on
    // by itself takes nothing from the page: a command given in the rich
    // editor just as the form set that text (its edit still on its way) does
    // not bring the page's writing of the text into the field.
    void theFallBackToSourceTakesNothingFromThePage()
    {
        auto field = makeField(QStringLiteral("Hello"));
        QVERIFY(waitForEditor(field.get()));
        const QString text = QStringLiteral("See *(*the docs*)*.\n\n[docs]: https://example.com/docs");
        QSignalSpy changes(field.get(), &MarkdownEditorField::textChanged);
        const EditorPageTest::HeldPageEdits held(webView(*field));
        field->setText(text);
        // Reaches the page after the text, before the page's check of that text comes back.
        field->findChild<QToolButton *>(QStringLiteral("horizontalRuleButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(sourceEditor(field.get()) && sourceEditor(field.get())->isVisible(), timeoutMs);
        QCOMPARE(field->selectedTab(), Tab::Source);
        QCOMPARE(field->text(), text);
        QCOMPARE(sourceEditor(field.get())->toPlainText(), text);
        QCOMPARE(changes.size(), 1);
    }

    // Line endings and trailing spaces are nothing the rich editor cannot keep:
    // such a text opens for rich editing and an edit writes them back as they were.
    void lineEndingsAndTrailingSpacesStayInTheRichEditor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typedAtEnd");
        QTest::newRow("crlf") << QStringLiteral("# Title\r\n\r\nOne\r\ntwo\r\n")
                              << QStringLiteral("# Title\r\n\r\nOne\r\ntwoZ\r\n");
        QTest::newRow("last line ends in spaces") << QStringLiteral("First\n\nLast line  ")
                                                  << QStringLiteral("First\n\nLast line  Z");
    }

    void lineEndingsAndTrailingSpacesStayInTheRichEditor()
    {
        QFETCH(QString, text);
        QFETCH(QString, typedAtEnd);
        auto field = makeField();
        QVERIFY(waitForEditor(field.get()));
        QSignalSpy checked(webView(*field), &TipTapWebView::contentRoundTripChecked);
        QSignalSpy changes(field.get(), &MarkdownEditorField::textChanged);
        field->setText(text);
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, timeoutMs);
        QCOMPARE(checked.first().first().toBool(), true);
        QCOMPARE(field->selectedTab(), Tab::Edit);
        QVERIFY(!field->findChild<QLabel *>(QStringLiteral("markdownFidelityNotice"))->isVisible());
        QCOMPARE(changes.size(), 1);

        QWidget *input = EditorPageTest::focusEditor(webView(*field));
        QVERIFY(input && input->hasFocus());
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(EditorPageTest::waitForCaretAtEnd(webView(*field)->page()));
        QTest::keyClick(input, 'Z');
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), typedAtEnd, timeoutMs);
    }

    // The source editor shows the exact characters and gives them back: showing
    // a text is no edit, and typing changes only what was typed.
    void sourceModeKeepsTheExactText()
    {
        const QString text = QStringLiteral("One\r\ntwo\r\n\r\nno\u00a0break, a\u2028line and a\u2029para\r\n");
        auto field = std::make_unique<MarkdownEditorField>(QStringLiteral("Body"));
        field->setSelectedTab(Tab::Source);
        field->resize(640, 400);
        field->show();
        QSignalSpy changes(field.get(), &MarkdownEditorField::textChanged);
        field->setText(text);
        QCOMPARE(changes.size(), 1);
        QTextEdit *source = sourceEditor(field.get());
        QVERIFY(source);
        QCOMPARE(field->text(), text);

        // Leaving and coming back fills the editor again, which is no edit either.
        field->setSelectedTab(Tab::Edit);
        field->setSelectedTab(Tab::Source);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(field->text(), text);

        source->setFocus();
        source->moveCursor(QTextCursor::Start);
        QTest::keyClick(source, 'Z');
        QCOMPARE(field->text(), QStringLiteral("Z") + text);
        source->moveCursor(QTextCursor::End);
        QTest::keyClick(source, Qt::Key_Return);
        QTest::keyClicks(source, QStringLiteral("end"));
        // New lines follow the text's own line endings.
        QCOMPARE(field->text(), QStringLiteral("Z") + text + QStringLiteral("\r\nend"));
        QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(field->text().startsWith(QStringLiteral("Z") + text));
    }

    // Inside a form: a click below the text puts the caret at its end, and the
    // wheel scrolls the form, since the editor grows instead of scrolling.
    // The formatting buttons stay in view whatever the user does over the
    // bar they sit on: keys that scroll (sent to the bar, as to anything
    // with the focus), a click beside the buttons (the bar takes no focus,
    // so what had it keeps it), on one line and wrapped onto two.
    void formattingButtonsStayInView()
    {
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *before = new QLineEdit;
        layout->addWidget(before);
        auto *field = new MarkdownEditorField(QStringLiteral("Body"));
        layout->addWidget(field);
        form.resize(640, 500);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *toolbar = field->findChild<QAbstractScrollArea *>(QStringLiteral("markdownFormattingToolbar"));
        auto *bold = field->findChild<QToolButton *>(QStringLiteral("boldButton"));
        auto *link = field->findChild<QToolButton *>(QStringLiteral("linkButton"));
        QVERIFY(toolbar && bold && link);
        for (const int width : {640, 260}) {
            form.resize(width, 500);
            QTRY_COMPARE(toolbar->width(), field->width());
            // Every button in view once the bar (all of it shows what it
            // holds) has the height of its lines.
            QTRY_VERIFY(toolbar->viewport()->size() == toolbar->size()
                        && toolbar->rect().contains(QRect(link->mapTo(toolbar, QPoint(0, 0)), link->size())));
            QCOMPARE(link->y() > bold->y(), width == 260);
            before->setFocus();
            QTRY_VERIFY(before->hasFocus());
            const QPoint beside(toolbar->viewport()->width() - 3, toolbar->viewport()->height() / 2);
            QVERIFY(!qobject_cast<QToolButton *>(toolbar->viewport()->childAt(beside)));
            QTest::mouseClick(toolbar->viewport(), Qt::LeftButton, {}, beside);
            QVERIFY(before->hasFocus());
            const QPoint boldAt = bold->mapTo(toolbar, QPoint(0, 0));
            const QPoint linkAt = link->mapTo(toolbar, QPoint(0, 0));
            for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_End, Qt::Key_Right}) {
                QTest::keyClick(toolbar, key);
                QCOMPARE(bold->mapTo(toolbar, QPoint(0, 0)), boldAt);
                QCOMPARE(link->mapTo(toolbar, QPoint(0, 0)), linkAt);
            }
        }
    }

    void behavesAsPartOfTheForm()
    {
        QScrollArea form;
        form.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *field = new MarkdownEditorField(QStringLiteral("Body"));
        field->setText(QStringLiteral("Hello\n\nWorld"));
        layout->addWidget(field);
        auto *below = new QWidget;
        below->setFixedHeight(2000);
        layout->addWidget(below);
        form.setWidget(content);
        form.resize(640, 500);
        form.show();
        QVERIFY(waitForEditor(field));
        TipTapWebView *view = webView(*field);
        QTRY_VERIFY_WITH_TIMEOUT(view->contentHeight() > 0, timeoutMs);
        QVERIFY(view->contentHeight() < view->height() - 30);

        QWidget *input = EditorPageTest::focusEditor(view);
        QVERIFY(input && input->hasFocus());
        evaluate(view->page(), QStringLiteral(
            "getSelection().collapse(document.querySelector('.ProseMirror p').firstChild, 0)"));
        QVERIFY(!evaluate(view->page(), QStringLiteral("getSelection().focusOffset === 5")).toBool());
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(view->width() / 2, view->height() - 10));
        QVERIFY(EditorPageTest::waitForCaretAtEnd(view->page()));
        QTest::keyClick(input, 'Z');
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("Hello\n\nWorldZ"), timeoutMs);

        QScrollBar *scrollBar = form.verticalScrollBar();
        QCOMPARE(scrollBar->value(), 0);
        const QPoint inside(view->width() / 2, view->height() / 2);
        QWheelEvent wheel(inside, input->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(input, &wheel);
        QTRY_VERIFY(scrollBar->value() > 0);

        // The form scrolls past the mode picker under the pointer: the mode stays
        // as it is, and the wheel is left to the form (a wheel from the window
        // system goes on to the picker's parents when the picker leaves it).
        auto *picker = field->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        for (const int turn : {-120, 120, -120}) {
            const QPoint over = picker->tabRect(0).center();
            QWheelEvent overPicker(over, picker->mapToGlobal(over), QPoint(), QPoint(0, turn), Qt::NoButton,
                                   Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(picker, &overPicker);
            QVERIFY(!overPicker.isAccepted());
            QCOMPARE(field->selectedTab(), Tab::Edit);
            QCOMPARE(picker->currentIndex(), 0);
        }

        // The same over the formatting buttons (the buttons leave the wheel
        // to the bar behind them): they stay in view, and the wheel is left to
        // the form. Narrow, the buttons wrap onto a second line.
        auto *toolbar = field->findChild<QAbstractScrollArea *>(QStringLiteral("markdownFormattingToolbar"));
        auto *bold = field->findChild<QToolButton *>(QStringLiteral("boldButton"));
        QVERIFY(toolbar && bold);
        for (const int width : {640, 260}) {
            form.resize(width, 500);
            QTRY_COMPARE(toolbar->width(), field->width());
            const QPoint boldAt = bold->mapTo(toolbar, QPoint(0, 0));
            for (const int turn : {-120, -120, 120, -120, -360}) {
                const QPoint over = bold->mapTo(toolbar->viewport(), bold->rect().center());
                QWheelEvent overButtons(over, toolbar->viewport()->mapToGlobal(over), QPoint(), QPoint(0, turn),
                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(toolbar->viewport(), &overButtons);
                QVERIFY(!overButtons.isAccepted());
                QCOMPARE(bold->mapTo(toolbar, QPoint(0, 0)), boldAt);
            }
        }
    }
};

EDITOR_PAGE_TEST_MAIN(TestMarkdownEditorField)
#include "tst_markdowneditorfield.moc"
