// The post form as a window shows it, against the local backend and with the
// real editor page: the new form, the lock held by someone else, tag chips,
// the featured image, delete, and a body saved without edits staying
// byte-identical.
#include "components/locks/DocumentLockBanner.h"
#include "components/form/DateTyping.h"
#include "components/form/DiscardChangesDialog.h"
#include "components/form/FormHeaderBar.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/form/SaveButton.h"
#include "components/form/SaveState.h"
#include "components/form/SlugField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "services/DocumentLockManager.h"
#include "services/UnsavedChangesManager.h"
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "services/AuthManager.h"
#include "models/DateFormatting.h"
#include "support/AwaitTask.h"
#include "support/DarkPalette.h"
#include "support/DevBackend.h"
#include "support/EditorPageTest.h"
#include "support/ScreenPictures.h"
#include "support/SignedInTest.h"
#include "support/StdoutCapture.h"
#include "support/TypedDateSave.h"
#include "support/TypedKeys.h"
#include "components/widgets/DialogSheet.h"
#include "components/media/library/MediaGridView.h"
#include "components/media/images/MediaPreview.h"
#include "components/media/picker/MediaPickerView.h"
#include "views/posts/PostFormController.h"
#include "views/posts/PostFormView.h"
#include "views/podcast/PodcastEpisodeFormView.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <QWebEnginePage>

#include <memory>
#include <optional>

#include <csignal>

using EditorPageTest::startTimeoutMs;
using EditorPageTest::timeoutMs;

namespace {

constexpr qint64 bakery = 1;
constexpr qint64 firstLoaf = 1;
constexpr qint64 editorId = 2;   // Eli Brook

struct Calls
{
    int onSave = 0;
    int onCancel = 0;
    int onDelete = 0;
};

FormCallbacks counting(Calls &calls, bool editing)
{
    FormCallbacks callbacks;
    callbacks.onSave = [&calls] { ++calls.onSave; };
    callbacks.onCancel = [&calls] { ++calls.onCancel; };
    if (editing)
        callbacks.onDelete = [&calls] { ++calls.onDelete; };
    return callbacks;
}

template<class T>
T *child(QWidget *form, const QString &name)
{
    T *found = form->findChild<T *>(name);
    if (!found)
        qWarning("No %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

SaveButton *saveButton(QWidget *form)
{
    return form->findChild<FormHeaderBar *>()->saveButton();
}

Post stub(qint64 id)
{
    Post post;
    post.id = id;
    return post;
}

} // namespace

class PostFormViewTest : public SignedInTest
{
    Q_OBJECT


    std::unique_ptr<PostFormView> showForm(const std::optional<Post> &post, Calls &calls, bool tags = true)
    {
        Website website = fixture->website(bakery);
        if (!tags)
            website.enableTags.reset();
        auto form = std::make_unique<PostFormView>(website, post, counting(calls, post.has_value()),
                                                   fixture->environment(), nullptr);
        form->resize(900, 1100);
        form->show();
        return form;
    }

    // Shown and filled from the backend.
    std::unique_ptr<PostFormView> openForm(qint64 postId, Calls &calls, bool tags = true)
    {
        auto form = showForm(stub(postId), calls, tags);
        QSignalSpy loaded(form->controller(), &PostFormController::loadFinished);
        if (!loaded.wait(10000))
            qWarning("The form did not finish loading");
        return form;
    }

    // Waits until the featured image has loaded and faded in, and scrolls it into view.
    static void showTheLoadedFeaturedImage(PostFormView &form)
    {
        auto *preview = child<QWidget>(&form, "featuredImagePreview");
        auto *picture = preview->findChild<MediaPreview *>();
        QTRY_VERIFY_WITH_TIMEOUT(picture->content().kind == MediaThumbnailPainter::Content::Kind::Image
                                     && picture->content().fade >= 1.0,
                                 15000);
        child<QScrollArea>(&form, "formScroll")->ensureWidgetVisible(preview);
        QCoreApplication::processEvents();
    }

    // Takes the way out named `way` ("close", "navigate", "window" or
    // "settle"); `left` turns true where the guard lets the user go.
    static void leaveBy(const QString &way, QWidget *form, UnsavedChangesManager *guard, QWidget &window, bool &left)
    {
        if (way == u"close") {
            QTest::mouseClick(child<QPushButton>(form, "closeButton"), Qt::LeftButton);
        } else if (way == u"navigate") {
            guard->requestNavigation([&left] { left = true; });
        } else if (way == u"window") {
            QCloseEvent close;
            QVERIFY(DiscardChangesDialog::holdClose(guard, &window, &close));
            QVERIFY(!close.isAccepted());
        } else {
            UnsavedChangesManager::settleAll({guard}, {}, [&left] { left = true; });
        }
    }

private slots:
    void newFormNeedsTitleSlugAndBody()
    {
        Calls calls;
        auto form = showForm(std::nullopt, calls);
        QCOMPARE(child<QLabel>(form.get(), "navigationTitle")->text(), QStringLiteral("New Post"));
        QCOMPARE(saveButton(form.get())->label(), QStringLiteral("Create"));
        QVERIFY(!form->findChild<QPushButton *>(QStringLiteral("deleteButton")));
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QVERIFY(saveButton(form.get())->isSaveDisabled());

        auto *title = child<QLineEdit>(form.get(), "titleField");
        QTest::keyClicks(title, QStringLiteral("Spring Menu"));
        auto *slug = child<SlugField>(form.get(), "slugField");
        QCOMPARE(slug->slug(), QStringLiteral("spring-menu"));
        QVERIFY(saveButton(form.get())->isSaveDisabled());   // no body yet
        child<MarkdownEditorField>(form.get(), "markdownEditorField")->setText(QStringLiteral("Fresh greens."));
        QVERIFY(!saveButton(form.get())->isSaveDisabled());

        // A slug the rule refuses: the message shows and the save is off until it is fixed.
        slug->lineEdit()->selectAll();
        QTest::keyClicks(slug->lineEdit(), QStringLiteral("Spring Menu"));
        QVERIFY(!slug->messageLabel()->isHidden());
        QCOMPARE(slug->messageLabel()->text(),
                 QStringLiteral("Slug can only contain lowercase letters, numbers, and hyphens"));
        QVERIFY(saveButton(form.get())->isSaveDisabled());
        QTest::keyClicks(title, QStringLiteral("s"));
        QCOMPARE(slug->slug(), QStringLiteral("spring-menus"));
        QVERIFY(slug->messageLabel()->isHidden());
        QVERIFY(!saveButton(form.get())->isSaveDisabled());

        // "Close" asks first, and Return keeps the form and its edits.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        title->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(title->hasFocus());
        DiscardChangesDialog discard(fixture->guard(), form.get());
        auto *close = child<QPushButton>(form.get(), "closeButton");
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(discard.shownDialog());
        QCOMPARE(discard.shownDialog()->defaultButton()->objectName(), QStringLiteral("cancelButton"));
        QTest::keyClick(discard.shownDialog(), Qt::Key_Return);
        QTRY_VERIFY(!discard.shownDialog());
        QCOMPARE(calls.onCancel, 0);
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QCOMPARE(title->text(), QStringLiteral("Spring Menus"));
        // The keyboard is back where the user was: the next key types there
        // and does not press "Close" again.
        QTRY_VERIFY(title->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(title->text(), QStringLiteral("Spring Menus "));
        QVERIFY(!discard.shownDialog());
        QTest::keyClick(title, Qt::Key_Backspace);
        QCOMPARE(title->text(), QStringLiteral("Spring Menus"));

        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(discard.shownDialog());
        QTest::mouseClick(discard.shownDialog()->findChild<QPushButton *>(QStringLiteral("discardButton")),
                          Qt::LeftButton);
        QCOMPARE(calls.onCancel, 1);
        form->hide();
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
    }

    // An edit form without edits closes at once.
    void closeWithoutEditsDoesNotAsk()
    {
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        DiscardChangesDialog discard(fixture->guard(), form.get());
        QTest::mouseClick(child<QPushButton>(form.get(), "closeButton"), Qt::LeftButton);
        QTRY_COMPARE(calls.onCancel, 1);
        QVERIFY(!discard.shownDialog());
    }

    void editFormShowsTheRowAndFollowsEdits()
    {
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *title = child<QLineEdit>(form.get(), "titleField");
        QCOMPARE(title->text(), QStringLiteral("Our first loaf"));
        QCOMPARE(child<QLabel>(form.get(), "navigationTitle")->text(), QStringLiteral("Edit Post"));
        QCOMPARE(saveButton(form.get())->label(), QStringLiteral("Save"));
        QCOMPARE(child<QPlainTextEdit>(form.get(), "excerptField")->toPlainText(), QStringLiteral("How it all started."));
        QVERIFY(saveButton(form.get())->isSaveDisabled());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        QVERIFY(child<QWidget>(form.get(), "errorSection")->isHidden());

        // One letter in, one letter out.
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral("s"));
        QVERIFY(!saveButton(form.get())->isSaveDisabled());
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QCOMPARE(child<SlugField>(form.get(), "slugField")->slug(), QStringLiteral("our-first-loaf"));
        QTest::keyClick(title, Qt::Key_Backspace);
        QVERIFY(saveButton(form.get())->isSaveDisabled());
        QVERIFY(!fixture->guard()->hasUnsavedChanges());

        // The draft toggle alone is a change.
        child<QCheckBox>(form.get(), "draftToggle")->click();
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        child<QCheckBox>(form.get(), "draftToggle")->click();
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
    }

    // Tab and Shift+Tab go round the whole post form, past its last control
    // back to its first, each control once a round and the body in its place,
    // the same round after trips through the body's source as before them.
    void tabGoesRoundTheFormAfterTripsThroughSource()
    {
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto *body = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        auto *title = child<QLineEdit>(form.get(), "titleField");
        auto *picker = body->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        const auto pageInput = [body]() -> QWidget * {
            TipTapWebView *view = EditorPageTest::webView(*body);
            return view && view->isReady() && !view->holdsInput() ? view->focusProxy() : nullptr;
        };
        // Where the keyboard is after each press of `key` from the title until
        // it is back there (or after as many presses as any form needs).
        const auto round = [&](Qt::Key key) {
            title->setFocus(Qt::TabFocusReason);
            QStringList reached;
            for (int press = 0; press < 80; ++press) {
                QWidget *focused = QApplication::focusWidget();
                if (!focused)
                    break;
                QTest::keyClick(focused, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                // Out of the page the keyboard moves on once the page has seen the key.
                if (focused == pageInput())
                    EditorPageTest::waitUntil([focused] { return QApplication::focusWidget() != focused; }, timeoutMs);
                QWidget *now = QApplication::focusWidget();
                // Into the page, the next key waits until its editor has the keyboard.
                if (now && now == pageInput() && now != focused)
                    EditorPageTest::waitUntil([&body] { return EditorPageTest::pageEditorHasFocus(*body); }, timeoutMs);
                reached << (!now ? QStringLiteral("nothing")
                            : now == pageInput() ? QStringLiteral("the body's editor")
                                                 : now->objectName() + QLatin1Char(' ')
                                                       + QLatin1String(now->metaObject()->className()));
                if (now == title)
                    break;
            }
            return reached;
        };
        QVERIFY(EditorPageTest::waitUntil([&pageInput] { return pageInput() != nullptr; }, startTimeoutMs));
        const QStringList forward = round(Qt::Key_Tab);
        QCOMPARE(forward.last(), QStringLiteral("titleField QLineEdit"));
        QCOMPARE(forward.count(QStringLiteral("the body's editor")), 1);
        QCOMPARE(forward.count(QStringLiteral("markdownModePicker QTabBar")), 1);
        QStringList backward;
        for (qsizetype i = forward.size() - 2; i >= 0; --i)
            backward << forward.at(i);
        backward << forward.last();
        QCOMPARE(round(Qt::Key_Backtab).join(QStringLiteral(" > ")), backward.join(QStringLiteral(" > ")));
        for (int trip = 1; trip <= 2; ++trip) {
            QTest::mouseClick(picker, Qt::LeftButton, {}, picker->tabRect(1).center());
            QTRY_COMPARE_WITH_TIMEOUT(body->selectedTab(), MarkdownEditorField::EditorTab::Source, timeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(!EditorPageTest::webView(*body), timeoutMs);
            QTest::mouseClick(picker, Qt::LeftButton, {}, picker->tabRect(0).center());
            QVERIFY(EditorPageTest::waitUntil([&pageInput] { return pageInput() != nullptr; }, startTimeoutMs));
            QCOMPARE(round(Qt::Key_Tab).join(QStringLiteral(" > ")), forward.join(QStringLiteral(" > ")));
            QCOMPARE(round(Qt::Key_Backtab).join(QStringLiteral(" > ")), backward.join(QStringLiteral(" > ")));
        }
    }

    // Keys that move the keyboard between controls never change the body:
    // Tab and Shift+Tab round the whole form, past a body that opens with a
    // list, a task list, a table or a code block, and Ctrl+Tab and
    // Ctrl+Shift+Tab from inside it, where Tab would indent an item or walk
    // the cells, leave the text as stored and the form unedited, and never
    // keep the keyboard in the body for good. A save of another field then
    // stores the body byte for byte.
    void keysThatMoveOnLeaveTheBodyAsStored_data()
    {
        QTest::addColumn<QString>("body");
        // Which of Tab and Shift+Tab leave from the second line too: not Tab
        // where it indents the item, not Shift+Tab where it walks back a cell.
        // From the third line, where a text goes on after, both do.
        QTest::addColumn<bool>("tabLeavesTheSecondLine");
        QTest::addColumn<bool>("backtabLeavesTheSecondLine");
        QTest::newRow("a list") << QStringLiteral("- first\n- second\n\nAfter the list.") << false << true;
        QTest::newRow("an ordered list") << QStringLiteral("1. first\n2. second\n\nAfter the list.") << false << true;
        QTest::newRow("a task list") << QStringLiteral("- [ ] first\n- [x] second\n\nAfter the tasks.") << false
                                     << true;
        QTest::newRow("a table") << QStringLiteral("| a | b |\n| --- | --- |\n| c | d |\n\nAfter the table.") << false
                                 << false;
        QTest::newRow("a table alone") << QStringLiteral("| a | b |\n| --- | --- |\n| c | d |") << false << false;
        QTest::newRow("a code block") << QStringLiteral("```\nfirst\nsecond\n```\n\nAfter the code.") << true
                                      << true;
        // The code block, on the third line, is where Tab and Shift+Tab leave.
        QTest::newRow("a code block in a list's second item")
            << QStringLiteral("- zero\n- first\n\n  ```\n  code\n  ```\n\nAfter the list.") << false << true;
    }

    void keysThatMoveOnLeaveTheBodyAsStored()
    {
        QFETCH(QString, body);
        QFETCH(bool, tabLeavesTheSecondLine);
        QFETCH(bool, backtabLeavesTheSecondLine);
        awaitTask(fixture->service().from(QStringLiteral("posts")).update(QJsonObject{{QStringLiteral("body"), body}})
                      .eq(QStringLiteral("id"), firstLoaf).executeWithoutResult());
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        auto *editor = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        auto *title = child<QLineEdit>(form.get(), "titleField");
        auto *picker = editor->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        const auto pageInput = [editor]() -> QWidget * {
            TipTapWebView *view = EditorPageTest::webView(*editor);
            return view && view->isReady() && !view->holdsInput() ? view->focusProxy() : nullptr;
        };
        QVERIFY(EditorPageTest::waitUntil([&] {
            return pageInput()
                   && EditorPageTest::evaluate(EditorPageTest::webView(*editor)->page(),
                                               QStringLiteral("editorBridge.getMarkdown()")).toString() == body;
        }, startTimeoutMs));
        // Where the page's caret and selection stand.
        const auto pageSelection = [editor] {
            return EditorPageTest::evaluate(EditorPageTest::webView(*editor)->page(), QStringLiteral(
                "(() => { const s = getSelection(); return s.anchorNode ? [s.anchorNode.textContent, s.anchorOffset,"
                " s.focusNode.textContent, s.focusOffset, document.activeElement.tagName].join('|') : ''; })()"))
                .toString();
        };
        // The body's text before the page's caret (a task's checkbox and its label are none of it).
        const auto textBeforeCaret = [editor] {
            return EditorPageTest::evaluate(EditorPageTest::webView(*editor)->page(), QStringLiteral(
                "(() => { const s = getSelection(); if (!s.focusNode) return null; const r = document.createRange();"
                " r.setStart(document.querySelector('.ProseMirror'), 0); r.setEnd(s.focusNode, s.focusOffset);"
                " const before = r.cloneContents();"
                " before.querySelectorAll('[contenteditable=\"false\"]').forEach((node) => node.remove());"
                " return before.textContent; })()")).toString();
        };
        const auto name = [&pageInput](QWidget *widget) {
            return !widget                  ? QStringLiteral("nothing")
                   : widget == pageInput() ? QStringLiteral("the body's editor")
                                            : widget->objectName() + QLatin1Char(' ')
                                                  + QLatin1String(widget->metaObject()->className());
        };
        // Presses `key` with `modifiers` on whatever has the keyboard; in the
        // body's page, waits until the keyboard or the page's caret moved,
        // false when neither did. A control of the form may take the key
        // itself (a date field walks its sections).
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QWidget *focused = QApplication::focusWidget();
            if (!focused)
                return false;
            const bool inPage = focused == pageInput();
            const QString selection = inPage ? pageSelection() : QString();
            QTest::keyClick(focused, key, modifiers);
            const bool moved = EditorPageTest::waitUntil([&] {
                return QApplication::focusWidget() != focused || (inPage && pageSelection() != selection);
            }, inPage ? 3000 : 0);
            QWidget *now = QApplication::focusWidget();
            // Into the page, the next key waits until its editor has the keyboard.
            if (now && now == pageInput() && now != focused)
                EditorPageTest::waitUntil([editor] { return EditorPageTest::pageEditorHasFocus(*editor); }, timeoutMs);
            return moved || !inPage;
        };
        // Where the keyboard is after each press of `key` from the title
        // until it is back there: the body's editor as many times in a row
        // as Tab walks its table's cells, and a date field as many as it has
        // sections to walk.
        const auto round = [&](Qt::Key key) {
            title->setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            QStringList reached;
            for (int presses = 0; presses < 80; ++presses) {
                if (!press(key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier)) {
                    reached << QStringLiteral("(kept in %1)").arg(name(QApplication::focusWidget()));
                    break;
                }
                reached << name(QApplication::focusWidget());
                if (QApplication::focusWidget() == title)
                    break;
            }
            return reached;
        };
        const QString bodyName = QStringLiteral("the body's editor");
        const QStringList forward = round(Qt::Key_Tab);
        QCOMPARE(forward.last(), QStringLiteral("titleField QLineEdit"));
        // The keyboard came into the body once, and went on.
        const qsizetype bodyAt = forward.indexOf(bodyName);
        qsizetype bodyEnd = bodyAt;
        while (bodyEnd < forward.size() && forward.at(bodyEnd) == bodyName)
            ++bodyEnd;
        QVERIFY2(bodyAt > 0 && forward.indexOf(bodyName, bodyEnd) < 0, qPrintable(forward.join(QStringLiteral(" > "))));
        QCOMPARE(forward.at(bodyAt - 1), QStringLiteral("markdownModePicker QTabBar"));
        const QString afterBody = forward.at(bodyEnd);
        QStringList backward;
        for (qsizetype i = forward.size() - 2; i >= 0; --i)
            backward << forward.at(i);
        backward << forward.last();
        QCOMPARE(round(Qt::Key_Backtab).join(QStringLiteral(" > ")), backward.join(QStringLiteral(" > ")));
        QCOMPARE(round(Qt::Key_Tab).join(QStringLiteral(" > ")), forward.join(QStringLiteral(" > ")));

        // From inside the body: one line down into what it opens with (its
        // second item, row or line), where Tab would indent the item or go
        // to the next cell, Ctrl+Tab and Ctrl+Shift+Tab leave it; in the
        // paragraph after it, where nothing is to indent, so do Tab and Shift+Tab.
        struct Leave
        {
            int down;
            bool forwards;
            Qt::KeyboardModifiers modifiers;
        };
        QList<Leave> leaves;
        for (const int down : {1, 2}) {
            leaves << Leave{down, true, Qt::ControlModifier} << Leave{down, false, Qt::ControlModifier | Qt::ShiftModifier};
            if (down == 2 && body.contains(QStringLiteral("After")))
                leaves << Leave{down, true, Qt::NoModifier} << Leave{down, false, Qt::ShiftModifier};
        }
        if (tabLeavesTheSecondLine)
            leaves << Leave{1, true, Qt::NoModifier};
        if (backtabLeavesTheSecondLine)
            leaves << Leave{1, false, Qt::ShiftModifier};
        for (const Leave &leave : std::as_const(leaves)) {
            picker->setFocus(Qt::TabFocusReason);
            QVERIFY(press(Qt::Key_Tab, Qt::NoModifier));
            QCOMPARE(name(QApplication::focusWidget()), QStringLiteral("the body's editor"));
            // The page's editor puts back a caret that moves to the text's
            // start right after it took the focus, unless asked to take it.
            EditorPageTest::evaluate(EditorPageTest::webView(*editor)->page(), QStringLiteral("editorBridge.takeFocus()"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
            QVERIFY(EditorPageTest::waitUntil([&] { return textBeforeCaret().isEmpty(); }, timeoutMs));
            for (int line = 0; line < leave.down; ++line) {
                const QString before = textBeforeCaret();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                QVERIFY(EditorPageTest::waitUntil([&] { return textBeforeCaret() != before; }, timeoutMs));
            }
            QVERIFY(press(leave.forwards ? Qt::Key_Tab : Qt::Key_Backtab, leave.modifiers));
            QCOMPARE(name(QApplication::focusWidget()),
                     leave.forwards ? afterBody : QStringLiteral("markdownModePicker QTabBar"));
        }

        // Every input given to the page is in: the body is as stored, and nobody edited the form.
        QVERIFY(EditorPageTest::waitUntil([&] {
            return EditorPageTest::evaluate(EditorPageTest::webView(*editor)->page(),
                                            QStringLiteral("editorBridge.getMarkdown()")).toString() == body;
        }, 2000));
        QCOMPARE(editor->text(), body);
        QVERIFY(!fixture->guard()->hasUnsavedChanges());
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral("!"));
        QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
        QCOMPARE(form->controller()->errorMessage(), std::nullopt);
        const QJsonObject row = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        QCOMPARE(row.value(QLatin1String("title")).toString(), QStringLiteral("Our first loaf!"));
        QCOMPARE(row.value(QLatin1String("body")).toString().toUtf8(), body.toUtf8());
    }

    void picturesOfTheEditForm_data()
    {
        addPaletteRows();
    }

    // The edit form as it first shows.
    void picturesOfTheEditForm()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        QVERIFY(ScreenPictures::save(*form, QStringLiteral("post-form-%1.png").arg(dark ? "dark" : "light")));
    }

    void tagChipsAndTheAddTagMenu()
    {
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        const auto chipNames = [&form] {
            QStringList names;
            for (QWidget *chip : form->findChildren<QWidget *>(QStringLiteral("tagChip")))
                names.append(chip->findChild<QLabel *>()->text());
            return names;
        };
        QCOMPARE(chipNames(), QStringList({"Bread"}));
        QVERIFY(child<QLabel>(form.get(), "noTagsLabel")->isHidden());

        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("removeTagButton")), Qt::LeftButton);
        QTRY_COMPARE(chipNames(), QStringList());
        QVERIFY(!child<QLabel>(form.get(), "noTagsLabel")->isHidden());
        QVERIFY(fixture->guard()->hasUnsavedChanges());

        auto *menu = child<QMenu>(form.get(), "addTagMenu");
        QVERIFY(child<QToolButton>(form.get(), "addTagButton")->isEnabled());
        emit menu->aboutToShow();
        QStringList offered;
        for (QAction *action : menu->actions())
            offered.append(action->text());
        QCOMPARE(offered, QStringList({"Bread", "Pastry", "Seasonal"}));
        menu->actions().first()->trigger();
        QCOMPARE(chipNames(), QStringList({"Bread"}));
        QVERIFY(!fixture->guard()->hasUnsavedChanges());

        // Without tags on the website there is no section at all.
        auto plain = openForm(firstLoaf, calls, false);
        QVERIFY(!plain->findChild<QWidget *>(QStringLiteral("tagsSection")));
    }

    void emptyTagTextFollowsTheSelection_data()
    {
        QTest::addColumn<qint64>("postId");
        QTest::addColumn<QString>("failingRead");   // empty: none
        QTest::addColumn<QString>("emptyText");     // empty: hidden
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("no tags") << qint64(3) << QString() << QStringLiteral("No tags selected") << true;
        QTest::newRow("selected, the website's tags unread")
            << firstLoaf << QStringLiteral("/rest/v1/tags") << QString() << false;
        QTest::newRow("the post's tags unread")
            << firstLoaf << QStringLiteral("/rest/v1/posts_tags") << QStringLiteral("The tags could not be read")
            << false;
    }

    // "No tags selected" says what is selected: never while the selection
    // holds tags, even when they have no chip; and never for tags unread.
    void emptyTagTextFollowsTheSelection()
    {
        QFETCH(qint64, postId);
        QFETCH(QString, failingRead);
        QFETCH(QString, emptyText);
        QFETCH(bool, canAdd);
        if (!failingRead.isEmpty())
            DevBackend::injectFault(QStringLiteral("GET"), failingRead, 500);
        Calls calls;
        auto form = openForm(postId, calls);
        QVERIFY(form->findChildren<QWidget *>(QStringLiteral("tagChip")).isEmpty());
        auto *empty = child<QLabel>(form.get(), "noTagsLabel");
        QCOMPARE(empty->isHidden(), emptyText.isEmpty());
        if (!emptyText.isEmpty())
            QCOMPARE(empty->text(), emptyText);
        QCOMPARE(child<QToolButton>(form.get(), "addTagButton")->isEnabled(), canAdd);
    }

    void picturesOfUnreadTags_data()
    {
        addPaletteRows();
    }

    // The tags section of a post whose tags could not be read, at the form's
    // narrowest and at 1400 wide.
    void picturesOfUnreadTags()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/posts_tags"), 500);
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        QCOMPARE(child<QLabel>(form.get(), "noTagsLabel")->text(), QStringLiteral("The tags could not be read"));
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        for (const QSize size : {QSize(form->minimumSizeHint().width(), 700), QSize(1400, 900)}) {
            form->resize(size);
            child<QScrollArea>(form.get(), "formScroll")->ensureWidgetVisible(child<QWidget>(form.get(), "tagsSection"));
            QVERIFY(ScreenPictures::save(*form, QStringLiteral("post-tags-unread-%1%2.png").arg(size.width()).arg(suffix)));
        }
    }

    void featuredImagePreviewAndRemoval_data()
    {
        addPaletteRows();
    }

    void featuredImagePreviewAndRemoval()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        form->resize(900, 900);
        auto *preview = child<QWidget>(form.get(), "featuredImagePreview");
        auto *choose = child<QPushButton>(form.get(), "chooseImageButton");
        QVERIFY(!preview->isHidden());
        QCOMPARE(choose->text(), QStringLiteral("Change Image"));

        // Over the loaded picture the remove mark is a white cross on a red
        // disc, whatever the picture shows under it.
        showTheLoadedFeaturedImage(*form);
        if (QTest::currentTestFailed())
            return;
        auto *remove = child<QToolButton>(form.get(), "removeImageButton");
        const QImage shown = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint middle = remove->mapTo(form.get(), remove->rect().center());
        const auto isRed = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 120 && qBlue(p) < 120; };
        const auto isWhite = [](QRgb p) { return qRed(p) >= 235 && qGreen(p) >= 235 && qBlue(p) >= 235; };
        bool whiteMiddle = false;
        for (const QPoint near : {QPoint(0, 0), QPoint(-1, -1), QPoint(0, -1), QPoint(-1, 0)})
            whiteMiddle = whiteMiddle || isWhite(shown.pixel(middle + near));
        QVERIFY2(whiteMiddle, qPrintable(QColor(shown.pixel(middle)).name()));
        const int off = remove->iconSize().height() / 5;
        for (const QPoint beside : {QPoint(0, -off), QPoint(0, off), QPoint(-off, 0), QPoint(off, 0)})
            QVERIFY2(isRed(shown.pixel(middle + beside)), qPrintable(QColor(shown.pixel(middle + beside)).name()));

        QTest::mouseClick(child<QToolButton>(form.get(), "removeImageButton"), Qt::LeftButton);
        QVERIFY(preview->isHidden());
        QCOMPARE(choose->text(), QStringLiteral("Select Image"));
        QVERIFY(fixture->guard()->hasUnsavedChanges());
    }

    void picturesOfTheFeaturedImage_data()
    {
        addPaletteRows();
    }

    // The featured image with its remove mark over it.
    void picturesOfTheFeaturedImage()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        form->resize(900, 900);
        showTheLoadedFeaturedImage(*form);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(ScreenPictures::save(*form, QStringLiteral("post-image-remove-button-%1.png")
                                                .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }

    void imageChosenInThePickerIsSaved()
    {
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        QTest::mouseClick(child<QPushButton>(form.get(), "chooseImageButton"), Qt::LeftButton);
        DialogSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = form->window()->findChild<DialogSheet *>()));
        auto *picker = sheet->findChild<MediaPickerView *>();
        // The form's image is marked when the picker opens.
        QCOMPARE(picker->state().localSelection, std::optional<qint64>(1));
        auto *grid = sheet->findChild<MediaGridView *>(QStringLiteral("mediaGrid"));
        const auto rowOf = [grid](qint64 id) {
            for (int row = 0; row < grid->media().size(); ++row) {
                if (grid->media().at(row).id == id)
                    return row;
            }
            return -1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(3) >= 0, 10000);
        grid->scrollToMedia(3);
        // A click lands where the tile is drawn, so wait for the grid to be laid out.
        QTRY_VERIFY(grid->isVisible() && grid->viewport()->rect().contains(grid->tileRect(rowOf(3)).center()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(rowOf(3)).center());
        QCOMPARE(picker->state().localSelection, std::optional<qint64>(3));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton")), Qt::LeftButton);
        QTRY_VERIFY(!form->window()->findChild<DialogSheet *>());

        QCOMPARE(form->controller()->state().values().selectedImageId, std::optional<qint64>(3));
        QCOMPARE(child<QPushButton>(form.get(), "chooseImageButton")->text(), QStringLiteral("Change Image"));
        QVERIFY(fixture->guard()->hasUnsavedChanges());
        QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE(calls.onSave, 1);
        const QJsonObject row = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        QCOMPARE(row.value(QLatin1String("main_image")).toInteger(), qint64(3));
    }

    void liveLockOfAnotherUserDisablesEverything()
    {
        const QString now = DateFormatting::isoTextWithFractionalSeconds(QDateTime::currentDateTimeUtc());
        const QJsonObject lock{{QStringLiteral("website_id"), bakery},
                               {QStringLiteral("document_type"), QStringLiteral("post")},
                               {QStringLiteral("document_id"), firstLoaf},
                               {QStringLiteral("locked_by_user_id"), editorId},
                               {QStringLiteral("locked_at"), now},
                               {QStringLiteral("last_heartbeat"), now}};
        awaitTask(fixture->service().from(QStringLiteral("document_locks")).insert(lock).executeWithoutResult());

        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *banner = form->findChild<DocumentLockBanner *>();
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));
        // The form is the other editor's: not even "Close" or the header bar take input (the list
        // beside it is the way out); nothing can be changed, but the texts stay selectable for copying.
        QVERIFY(!child<QPushButton>(form.get(), "closeButton")->isEnabled());
        QVERIFY(!child<FormHeaderBar>(form.get(), "formHeaderBar")->isEnabled());
        QVERIFY(!saveButton(form.get())->isEnabled());
        int controls = 0;
        int texts = 0;
        auto *body = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        for (QWidget *widget : child<QWidget>(form.get(), "formPage")->findChildren<QWidget *>()) {
            auto *line = qobject_cast<QLineEdit *>(widget);
            if ((line && qobject_cast<QAbstractSpinBox *>(line->parentWidget())) || body->isAncestorOf(widget))
                continue;
            if (line || qobject_cast<QPlainTextEdit *>(widget)) {
                ++texts;
                const bool readOnly = line ? line->isReadOnly() : static_cast<QPlainTextEdit *>(widget)->isReadOnly();
                QVERIFY2(widget->isEnabled() && readOnly, qPrintable(widget->objectName()));
            } else if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)) {
                ++controls;
                QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
            }
        }
        QVERIFY(controls >= 6);
        QVERIFY(texts >= 3);
        // The body too: its source editor, made when the tab is switched, shows it read-only.
        QVERIFY(body->isReadOnly());
        body->setSelectedTab(MarkdownEditorField::EditorTab::Source);
        QTRY_VERIFY_WITH_TIMEOUT(body->findChild<QTextEdit *>(), timeoutMs);
        auto *source = body->findChild<QTextEdit *>();
        QVERIFY(source && source->isEnabled() && source->isReadOnly());
        QCOMPARE(child<QLineEdit>(form.get(), "titleField")->text(), QStringLiteral("Our first loaf"));

        // Leaving does not take the other user's lock away: no delete is even sent.
        DevBackend::clearRequestLog();
        StdoutCapture capture;
        form.reset();
        const QString skipped = QStringLiteral("[DocumentLock] Release skipped — locked by another user");
        QTRY_COMPARE(capture.lines(skipped).size(), 1);
        QVERIFY(fixture->requests(QStringLiteral("DELETE"), QStringLiteral("/document_locks")).isEmpty());
        int postLocks = 0;
        for (const QJsonValue &row : fixture->rows(QStringLiteral("document_locks"), QStringLiteral("document_id"), firstLoaf))
            postLocks += row.toObject().value(QLatin1String("document_type")).toString() == QLatin1String("post");
        QCOMPARE(postLocks, 1);
    }

    // A Create whose insert lost its answer: the post lands, Eli (another
    // administrator of the bakery) opens it in a session of his own, holding
    // its lock, and the user, having typed on, presses Create again. The form
    // finds the post and holds back, saying what it waits for; Close works
    // and asks. Once Eli lets go, within the lock's heartbeat the form takes
    // the lock, reads the post and compares it, and Create stores what was
    // typed after the lost answer. Or the user leaves meanwhile: the form
    // gives up the post and tries its lock no more. Or Eli deletes the post
    // before he lets go: the form says so and holds it no more, and Create
    // stores the form as a new post. The lock's banner leaves Close in reach.
    void foundPostLockedByAColleagueIsTakenOnceFree_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("colleague lets go") << QStringLiteral("free");
        QTest::newRow("form left meanwhile") << QStringLiteral("leave");
        QTest::newRow("colleague deletes it") << QStringLiteral("deleted");
        QTest::newRow("lock rows unreadable meanwhile") << QStringLiteral("unreadable");
        QTest::newRow("answer lost as the colleague lets go") << QStringLiteral("lost");
    }

    void foundPostLockedByAColleagueIsTakenOnceFree()
    {
        using namespace std::chrono_literals;
        QFETCH(QString, end);
        const bool leave = end == u"leave";
        const auto ryePosts = [this] {
            QList<qint64> ids;
            for (const QJsonValue &row : fixture->rows(QStringLiteral("posts"), QStringLiteral("website_id"), bakery))
                if (row.toObject().value("slug").toString() == QLatin1String("rye-week"))
                    ids.append(row.toObject().value("id").toInteger());
            return ids;
        };
        const auto shownError = [](QWidget *form) {
            auto *label = form->findChild<QLabel *>(QStringLiteral("errorLabel"));
            return label->isVisibleTo(form) ? label->text() : QString();
        };
        BackendClient &client = fixture->authManager()->client();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, timeout] { client.setRequestTimeout(timeout); });
        // Eli administers the bakery too, and signs in in a session of his own.
        awaitTask(fixture->service().from(QStringLiteral("website_permissions"))
                      .update(QJsonObject{{QStringLiteral("permission_type"), QStringLiteral("admin")}})
                      .eq(QStringLiteral("user_id"), editorId)
                      .eq(QStringLiteral("website_id"), bakery)
                      .executeWithoutResult());
        const QString eli = QStringLiteral("editor@example.com");
        BackendClient elisClient(QUrl(DevBackend::url()), DevBackend::anonKey(), std::make_unique<MemorySessionStore>());
        awaitTask(elisClient.auth().signInWithOtp(eli));
        awaitTask(elisClient.auth().verifyOtp(eli, DevBackend::latestCode(eli)));
        auto elisLock = std::make_shared<DocumentLockManager>(elisClient);
        // His heartbeats measure how long nothing happened once the form left, as long as the form's.
        if (leave)
            elisLock->setHeartbeatInterval(300ms);
        const auto elisLockGoes = qScopeGuard([elisLock] { awaitTask(elisLock->releaseLock()); });

        Calls calls;
        auto form = showForm(std::nullopt, calls);
        PostFormController *controller = form->controller();
        controller->lockManager()->setHeartbeatInterval(300ms);
        QTest::keyClicks(child<QLineEdit>(form.get(), "titleField"), QStringLiteral("Rye Week"));
        child<MarkdownEditorField>(form.get(), "markdownEditorField")->setText(QStringLiteral("Dark and sour."));
        // The gateway holds the insert past the client's wait, then carries it out.
        client.setRequestTimeout(700ms);
        DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts"), 0, 1, 1500);
        QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownError(form.get()).startsWith(QStringLiteral("It is not known whether the post "
                                                                                  "was created")),
                                 timeoutMs);
        client.setRequestTimeout(timeout);
        QTRY_COMPARE_WITH_TIMEOUT(ryePosts().size(), 1, 10000);
        const qint64 landed = ryePosts().first();
        awaitTask(elisLock->acquireLock(bakery, QStringLiteral("post"), landed, editorId));
        QVERIFY(elisLock->holdsLock());

        // Typed after the lost answer.
        auto *excerpt = child<QPlainTextEdit>(form.get(), "excerptField");
        QTest::keyClicks(excerpt, QStringLiteral("Baked on Fridays."));
        QTRY_VERIFY(!saveButton(form.get())->isSaveDisabled());
        QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(controller->isLockedByOtherUser(), timeoutMs);
        QCOMPARE(controller->heldRowId(), std::optional<qint64>(landed));
        const QString waiting = shownError(form.get());
        QVERIFY2(waiting.startsWith(QStringLiteral("The post from your earlier Create was stored after all"))
                     && waiting.contains(QStringLiteral("Eli Brook is editing it. Once they have closed it, this form "
                                                        "reads it again"))
                     && !waiting.contains(QStringLiteral("Create again")),
                 qPrintable(waiting));
        QVERIFY(saveButton(form.get())->isSaveDisabled());
        QCOMPARE(excerpt->toPlainText(), QStringLiteral("Baked on Fridays."));
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());

        // Close works and asks; "Cancel" keeps the form as it is.
        auto *close = child<QPushButton>(form.get(), "closeButton");
        QVERIFY(close->isEnabled());
        // What a click there reaches: the button, not the banner over the form.
        QCOMPARE(form->childAt(close->mapTo(form.get(), close->rect().center())), close);
        {
            DiscardChangesDialog discard(fixture->guard(), form.get());
            QTest::mouseClick(close, Qt::LeftButton);
            QTRY_VERIFY(discard.shownDialog());
            if (leave) {
                QTest::mouseClick(discard.shownDialog()->findChild<QPushButton *>(QStringLiteral("discardButton")),
                                  Qt::LeftButton);
            } else {
                discard.shownDialog()->reject();
                QTRY_VERIFY(!discard.shownDialog());
            }
        }
        if (leave) {
            QCOMPARE(calls.onCancel, 1);
            // The host takes the form away. Its lock manager may outlive it (a
            // release or a pass on its way keeps it until answered): it is kept
            // here, so that one trying on after its form would show.
            const std::shared_ptr<DocumentLockManager> outlived = controller->lockManager()->shared_from_this();
            form.reset();
            QVERIFY(!outlived->isHeartbeatRunning());
            // Nothing tries the lock any more, over three of Eli's heartbeats; then Eli lets go.
            DevBackend::clearRequestLog();
            QTRY_VERIFY_WITH_TIMEOUT(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/document_locks")).size()
                                         >= 3,
                                     10000);
            QVERIFY(fixture->requests(QStringLiteral("GET"), QStringLiteral("/document_locks")).isEmpty());
            awaitTask(elisLock->releaseLock());
            QVERIFY(fixture->rows(QStringLiteral("document_locks"), QStringLiteral("document_id"), landed).isEmpty());
            QCOMPARE(ryePosts().size(), 1);
            return;
        }
        QCOMPARE(calls.onCancel, 0);
        QCOMPARE(excerpt->toPlainText(), QStringLiteral("Baked on Fridays."));

        if (end == u"deleted") {
            awaitTask(fixture->service().from(QStringLiteral("posts")).remove().eq(QStringLiteral("id"), landed)
                          .executeWithoutResult());
            awaitTask(elisLock->releaseLock());
            QTRY_VERIFY_WITH_TIMEOUT(!controller->heldRowId(), 10000);
            // Let go of with its lock, which is tried no more.
            QVERIFY(!controller->lockManager()->isHeartbeatRunning());
            QTRY_VERIFY(fixture->rows(QStringLiteral("document_locks"), QStringLiteral("document_id"), landed).isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(!saveButton(form.get())->isSaveDisabled(), 10000);
            const QString gone = shownError(form.get());
            QVERIFY2(gone.startsWith(QStringLiteral("The post your earlier Create stored no longer exists"))
                         && !gone.contains(QStringLiteral("stored after all")),
                     qPrintable(gone));
            QVERIFY(ryePosts().isEmpty());
            QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
            QCOMPARE(ryePosts().size(), 1);
            const QJsonObject stored =
                fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), ryePosts().first()).first().toObject();
            QCOMPARE(stored.value(QLatin1String("excerpt")).toString(), QStringLiteral("Baked on Fridays."));
            return;
        }

        if (end == u"unreadable") {
            // The lock rows cannot be read for a pass: nothing says Eli is editing now, only what is known.
            const auto *banner = form->findChild<DocumentLockBanner *>();
            DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"), 500);
            QTRY_VERIFY_WITH_TIMEOUT(shownError(form.get()).contains(QStringLiteral("its edit lock could not be "
                                                                                    "checked and is tried again")),
                                     10000);
            const QString unchecked = shownError(form.get());
            QVERIFY2(unchecked.startsWith(QStringLiteral("The post from your earlier Create was stored after all"))
                         && !unchecked.contains(QStringLiteral("Eli Brook"))
                         && !unchecked.contains(QStringLiteral("Create again")),
                     qPrintable(unchecked));
            QCOMPARE(banner->text(), QStringLiteral("This document's edit lock could not be checked; saving waits "
                                                    "until this form holds it. Trying again…"));
            QVERIFY(banner->isVisibleTo(form.get()));
            QVERIFY(saveButton(form.get())->isSaveDisabled());
            QVERIFY(close->isEnabled());
            // The next pass reads them: Eli still has it.
            QTRY_VERIFY_WITH_TIMEOUT(shownError(form.get()).contains(QStringLiteral("Eli Brook is editing it")), 10000);
            QCOMPARE(banner->text(), QStringLiteral("Eli Brook is currently editing this document"));
            QVERIFY(saveButton(form.get())->isSaveDisabled());
        }

        // Eli closes the post: the form takes its lock on the heartbeat, reads the post and finds it as sent.
        DevBackend::clearRequestLog();
        if (end == u"lost") {
            // The pass that finds the post free has its insert carried out after the client gave
            // up on it. The heartbeat is made an hour long meanwhile: what follows is that pass's doing.
            const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
            DevBackend::holdRequests(QStringLiteral("GET"), QStringLiteral("/rest/v1/document_locks"));
            QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
            controller->lockManager()->setHeartbeatInterval(1h);
            awaitTask(elisLock->releaseLock());
            client.setRequestTimeout(700ms);
            DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/document_locks"), 0, 1, 3000);
            DevBackend::releaseHeldRequests();
        } else {
            awaitTask(elisLock->releaseLock());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!saveButton(form.get())->isSaveDisabled(), 10000);
        client.setRequestTimeout(timeout);
        QVERIFY(controller->lockManager()->holdsLock());
        QCOMPARE(controller->storedRowCheck(), StoredRowCheck::State::None);
        QVERIFY(!fixture->requests(QStringLiteral("GET"), QStringLiteral("/posts")).isEmpty());
        QVERIFY2(shownError(form.get()).endsWith(QStringLiteral("Create again to save this form's values to it.")),
                 qPrintable(shownError(form.get())));
        QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
        QCOMPARE(shownError(form.get()), QString());
        QCOMPARE(ryePosts(), QList<qint64>{landed});
        const QJsonObject row = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), landed).first().toObject();
        QCOMPARE(row.value(QLatin1String("excerpt")).toString(), QStringLiteral("Baked on Fridays."));
        QCOMPARE(row.value(QLatin1String("body")).toString(), QStringLiteral("Dark and sour."));
    }

    // A publish date typed with real keys and Save clicked at once, the
    // keyboard still in the field: the row holds the date as typed, to the
    // minute with no seconds; a date that cannot be read writes nothing and
    // says so. The row held a time with seconds the field does not show.
    // Tab first: the typing is read as the keyboard leaves, or refused and
    // kept as typed, and Save stops on it as when clicked at once.
    void typedPublishDateIsSavedAtOnce_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDateTime>("stored"); // invalid: refused
        QTest::addColumn<bool>("tabFirst");
        QTest::newRow("en_US, a four-digit year over a two-digit one")
            << "en_US" << "1/5/2027 9:00 AM" << QDateTime(QDate(2027, 1, 5), QTime(9, 0)) << false;
        QTest::newRow("en_GB, a two-digit year and no leading zero")
            << "en_GB" << "14/2/27 19:30" << QDateTime(QDate(2027, 2, 14), QTime(19, 30)) << false;
        QTest::newRow("en_GB, a three-digit year") << "en_GB" << "05/01/202" << QDateTime() << false;
        QTest::newRow("en_US, no such day") << "en_US" << "2/30/27 9:00 AM" << QDateTime() << false;
        QTest::newRow("en_US, Tab, then Save") << "en_US" << "1/5/2027 9:00 AM"
                                               << QDateTime(QDate(2027, 1, 5), QTime(9, 0)) << true;
        QTest::newRow("en_US, no such day, Tab, then Save") << "en_US" << "2/30/27 9:00 AM" << QDateTime() << true;
        QTest::newRow("en_US, a time the clocks skip, Tab, then Save")
            << "en_US" << "3/14/27 2:30 AM" << QDateTime() << true;
    }

    void typedPublishDateIsSavedAtOnce()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QDateTime, stored);
        QFETCH(bool, tabFirst);
        awaitTask(fixture->service()
                      .from(QStringLiteral("posts"))
                      .update(QJsonObject{{QStringLiteral("publish_date"), QStringLiteral("2025-03-20T14:00:26Z")}})
                      .eq(QStringLiteral("id"), firstLoaf)
                      .executeWithoutResult());
        const QJsonObject before =
            fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); });
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        QDateTime written;
        TypedDateSave::typeAndSave(*form, child<QDateTimeEdit>(form.get(), "publishDatePicker"), keys,
                                   stored.isValid(), QStringLiteral("posts"), QStringLiteral("Publish Date & Time"),
                                   tabFirst, &written);
        if (QTest::currentTestFailed())
            return;
        const QJsonObject after =
            fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        // Refused, nothing was written; Tab first, the date put right then was.
        if (!stored.isValid() && !tabFirst) {
            QCOMPARE(after, before);
            return;
        }
        if (!stored.isValid())
            stored = written;
        QCOMPARE(DateFormatting::parseStoredDate(after.value(QLatin1String("publish_date")).toString()),
                 std::optional<QDateTime>(stored.toUTC()));
        QVERIFY(after.value(QLatin1String("edited_at")) != before.value(QLatin1String("edited_at")));
    }

    void deleteAsksFirst()
    {
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        QTest::mouseClick(child<QPushButton>(form.get(), "deleteButton"), Qt::LeftButton);
        auto *dialog = form->findChild<QMessageBox *>(QStringLiteral("deleteConfirmation"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete Post"));
        QCOMPARE(dialog->text(), QStringLiteral("Are you sure you want to delete this post? This action cannot be undone."));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmDeleteButton")), Qt::LeftButton);
        QTRY_COMPARE(calls.onDelete, 1);
        QVERIFY(fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).isEmpty());
    }

    // An edit of the body the page reported may still be on its way to the
    // form when the user saves or leaves: a save, the form's Close and every
    // way out of its window (a row or section change, closing the window,
    // quitting or signing out) take the page's text first, so the edit is
    // saved or asked about.
    void saveAndWaysOutTakeABodyEditStillOnItsWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("save") << QStringLiteral("save");
        QTest::newRow("close") << QStringLiteral("close");
        QTest::newRow("row change") << QStringLiteral("navigate");
        QTest::newRow("window close") << QStringLiteral("window");
        QTest::newRow("quit or sign-out") << QStringLiteral("settle");
    }

    void saveAndWaysOutTakeABodyEditStillOnItsWay()
    {
        QFETCH(QString, way);
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *editor = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        const QString body = editor->text();
        if (way == u"save") {
            // Save is offered once something else changed.
            auto *title = child<QLineEdit>(form.get(), "titleField");
            QTest::keyClick(title, Qt::Key_End);
            QTest::keyClicks(title, QStringLiteral("!"));
        }
        QWidget *input = EditorPageTest::focusAtEnd(*editor, body);
        QVERIFY(input);
        TipTapWebView *view = EditorPageTest::webView(*editor);
        // The caret's move is taken: nothing is on its way before the edit.
        QVERIFY(editor->hasTextOnItsWay());
        awaitTask(editor->takePageText());
        QVERIFY(!editor->hasTextOnItsWay());

        EditorPageTest::HeldPageEdits held(view);
        QTest::keyClicks(input, QStringLiteral("Z"));
        QVERIFY(EditorPageTest::waitUntil([view, &body] {
            return EditorPageTest::evaluate(view->page(), QStringLiteral("editorBridge.getMarkdown()")) == body + u'Z';
        }, timeoutMs));
        QCOMPARE(editor->text(), body);
        QVERIFY(editor->hasTextOnItsWay());
        UnsavedChangesManager *guard = fixture->guard();
        QCOMPARE(guard->hasUnsavedChanges(), way == u"save");

        if (way == u"save") {
            QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
            const QJsonObject row =
                fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
            QCOMPARE(row.value(QLatin1String("body")).toString(), body + u'Z');
            return;
        }
        DiscardChangesDialog discard(guard, form.get());
        bool left = false;
        QWidget window;
        leaveBy(way, form.get(), guard, window, left);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(discard.shownDialog(), timeoutMs);
        QCOMPARE(editor->text(), body + u'Z');
        QVERIFY(guard->hasUnsavedChanges());
        QVERIFY(!left);
        QCOMPARE(calls.onCancel, 0);
        discard.shownDialog()->reject();
        QTRY_VERIFY(!guard->showingDiscardConfirmation());
        QVERIFY(!left);
        QCOMPARE(editor->text(), body + u'Z');

        // A window closed without asking (the session went) gives up what is on its way too.
        if (way == u"window") {
            QTest::keyClicks(input, QStringLiteral("Y"));
            QVERIFY(editor->hasTextOnItsWay());
            guard->reset();
            QCloseEvent again;
            QVERIFY(!DiscardChangesDialog::holdClose(guard, &window, &again));
        }
    }

    // A publish date that cannot be read, left by a click elsewhere, stays as
    // typed and is an edit: the error row says why at once, and every way out
    // (Close, a row change, closing the window, quitting or signing out)
    // asks. "Cancel" keeps the typing; "Discard" drops it, and nothing was written.
    void aRefusedDateLeftAsksOnEveryWayOut_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("discard");
        QTest::newRow("close, Cancel") << QStringLiteral("close") << false;
        QTest::newRow("row change, Cancel") << QStringLiteral("navigate") << false;
        QTest::newRow("row change, Discard") << QStringLiteral("navigate") << true;
        QTest::newRow("window close, Cancel") << QStringLiteral("window") << false;
        QTest::newRow("quit or sign-out, Cancel") << QStringLiteral("settle") << false;
        QTest::newRow("quit or sign-out, Discard") << QStringLiteral("settle") << true;
    }

    void aRefusedDateLeftAsksOnEveryWayOut()
    {
        QFETCH(QString, way);
        QFETCH(bool, discard);
        const QJsonObject before =
            fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *picker = child<QDateTimeEdit>(form.get(), "publishDatePicker");
        auto *title = child<QLineEdit>(form.get(), "titleField");
        const QString shown = picker->text();
        const QDateTime held = picker->dateTime();
        QApplication::setActiveWindow(form->window());
        QVERIFY(QTest::qWaitForWindowActive(form->window()));
        picker->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(picker->hasFocus());
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        const QString typed = QStringLiteral("2/30/27 9:00 AM");
        typeKeys(typed);
        QTest::mouseClick(title, Qt::LeftButton);
        QTRY_VERIFY(title->hasFocus());
        QCOMPARE(picker->text(), typed);
        QCOMPARE(picker->dateTime(), held);
        const QString error = form->formController()->errorMessage().value_or(QString());
        QVERIFY2(error.startsWith(QStringLiteral("Publish Date & Time: ")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("“%1”").arg(typed)), qPrintable(error));
        auto *errorRow = form->findChild<QLabel *>(QStringLiteral("errorLabel"));
        QVERIFY(errorRow && errorRow->isVisible());
        QCOMPARE(errorRow->text(), error);

        UnsavedChangesManager *guard = fixture->guard();
        DiscardChangesDialog dialog(guard, form.get());
        bool left = false;
        QWidget window;
        leaveBy(way, form.get(), guard, window, left);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(dialog.shownDialog(), timeoutMs);
        QVERIFY(!left);
        QCOMPARE(calls.onCancel, 0);
        QCOMPARE(picker->text(), typed);
        if (discard) {
            guard->confirmDiscard();
            QTRY_VERIFY(left);
            QVERIFY(!DateTyping::isTyping(picker));
            QCOMPARE(picker->text(), shown);
            QVERIFY(DateTyping::refusal(picker).isEmpty());
            QCOMPARE(form->formController()->errorMessage(), std::nullopt);
        } else {
            dialog.shownDialog()->reject();
            QTRY_VERIFY(!guard->showingDiscardConfirmation());
            QVERIFY(!left);
            QCOMPARE(picker->text(), typed);
            QVERIFY(DateTyping::isTyping(picker));
            QVERIFY(!DateTyping::refusal(picker).isEmpty());
        }
        QCOMPARE(fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject(), before);
    }

    // Letters typed while the body's editor page is stalled (its renderer
    // paused) cannot be collected by the take before a way out: they are
    // still on their way, so a row change, closing the window, quitting or
    // signing out asks, and once the page runs again the letters arrive in
    // the form. A save does not claim them: it saves nothing and says why,
    // and once they arrived the next save stores them. Each way also with a
    // page that answers at once.
    void aLateEditorPageKeepsAsking_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("stalled");
        for (const char *way : {"save", "navigate", "window", "settle"}) {
            QTest::addRow("%s, page stalled", way) << QString::fromLatin1(way) << true;
            QTest::addRow("%s, page answers at once", way) << QString::fromLatin1(way) << false;
        }
    }

    void aLateEditorPageKeepsAsking()
    {
        QFETCH(QString, way);
        QFETCH(bool, stalled);
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *editor = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        const QString body = editor->text();
        auto *title = child<QLineEdit>(form.get(), "titleField");
        if (way == u"save") {
            // Save is offered whatever the page does.
            QTest::keyClick(title, Qt::Key_End);
            QTest::keyClicks(title, QStringLiteral("!"));
        }
        QWidget *input = EditorPageTest::focusAtEnd(*editor, body);
        QVERIFY(input);
        awaitTask(editor->takePageText());
        std::optional<EditorPageTest::StalledPage> stall;
        if (stalled)
            QVERIFY(stall.emplace(*editor).isStalled());
        QTest::keyClicks(input, QStringLiteral("XY"));
        const QString typed = body + QStringLiteral("XY");
        UnsavedChangesManager *guard = fixture->guard();
        const auto storedBody = [this] {
            return fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject()
                .value(QLatin1String("body")).toString();
        };

        if (way == u"save") {
            QSignalSpy succeeded(form->controller()->saveState(), &SaveState::saveSucceededChanged);
            QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
            if (!stalled) {
                QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
                QCOMPARE(storedBody(), typed);
                return;
            }
            QTRY_VERIFY_WITH_TIMEOUT(form->controller()->errorMessage().has_value(), timeoutMs);
            QVERIFY(form->controller()->errorMessage()->startsWith(QStringLiteral("Nothing was saved")));
            QVERIFY(succeeded.isEmpty());
            QCOMPARE(calls.onSave, 0);
            QCOMPARE(storedBody(), body);
            QVERIFY(stall->resume());
            QTRY_COMPARE_WITH_TIMEOUT(editor->text(), typed, timeoutMs);
            QVERIFY(guard->hasUnsavedChanges());
            QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
            QCOMPARE(storedBody(), typed);
            return;
        }
        DiscardChangesDialog discard(guard, form.get());
        bool left = false;
        QWidget window;
        if (way == u"navigate") {
            guard->requestNavigation([&left] { left = true; });
        } else if (way == u"window") {
            QCloseEvent close;
            QVERIFY(DiscardChangesDialog::holdClose(guard, &window, &close));
        } else {
            UnsavedChangesManager::settleAll({guard}, {}, [&left] { left = true; });
        }
        QTRY_VERIFY_WITH_TIMEOUT(discard.shownDialog() || left, timeoutMs);
        QVERIFY(!left);
        QVERIFY(discard.shownDialog());
        QCOMPARE(editor->text(), stalled ? body : typed);
        discard.shownDialog()->reject();
        QTRY_VERIFY(!guard->showingDiscardConfirmation());
        if (stalled)
            QVERIFY(stall->resume());
        // The letters arrive in the form that stayed.
        QTRY_COMPARE_WITH_TIMEOUT(editor->text(), typed, timeoutMs);
        QVERIFY(guard->hasUnsavedChanges());
        QVERIFY(!left);
    }

    // Letters typed into the body while its page loads again, then the user
    // chooses "Discard": they go with the other edits, also where the body
    // itself is unchanged, and do not land once the page is back. The form
    // has no edits and shows the stored body.
    void discardDropsLettersHeldForTheBodysPage()
    {
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *editor = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        const QString body = editor->text();
        auto *title = child<QLineEdit>(form.get(), "titleField");
        const QString storedTitle = title->text();
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral("!"));
        QWidget *input = EditorPageTest::focusAtEnd(*editor, body);
        QVERIFY(input);
        TipTapWebView *view = EditorPageTest::webView(*editor);
        view->page()->triggerAction(QWebEnginePage::Reload);
        QVERIFY(EditorPageTest::waitUntil([view] { return !view->isReady(); }, timeoutMs));
        EditorPageTest::StalledPage stall(*editor);
        QVERIFY(stall.isStalled());
        QTest::keyClicks(input, QStringLiteral("xyz"));
        QVERIFY(view->holdsInput());

        UnsavedChangesManager *guard = fixture->guard();
        DiscardChangesDialog discard(guard, form.get());
        bool left = false;
        guard->requestNavigation([&left] { left = true; });
        QTRY_VERIFY_WITH_TIMEOUT(discard.shownDialog(), timeoutMs);
        discard.shownDialog()->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(left, timeoutMs);
        QVERIFY(!view->holdsInput());
        QCOMPARE(title->text(), storedTitle);

        QVERIFY(stall.resume());
        QVERIFY(EditorPageTest::waitUntil([view] { return view->isReady(); }, timeoutMs));
        QVERIFY(EditorPageTest::waitUntil([editor, &body] {
            return EditorPageTest::evaluate(EditorPageTest::webView(*editor)->page(),
                                            QStringLiteral("editorBridge.getMarkdown()")).toString() == body;
        }, timeoutMs));
        awaitTask(editor->takePageText());
        QCOMPARE(editor->text(), body);
        QVERIFY(!guard->hasUnsavedChanges());
    }

    // An episode's Show Notes, the second Markdown field of a form built in
    // one turn, loads a page of its own while Description takes the spare
    // one; the user clicks and types into it at once, while the form still
    // reads its row and takes no typing: changing the title and saving stores
    // the form, and leaving asks nothing. Typed into an editor whose page
    // loads again after it stopped, the letters are given to the page once it
    // is ready, reach the notes and are stored, as typing once it is ready.
    void theSecondBodyTakesNoTypingUntilItsPageIsReady_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("typed while it loads") << QStringLiteral("loading");
        QTest::newRow("typed while it loads again after it stopped") << QStringLiteral("restarted");
        QTest::newRow("typed once it is ready") << QStringLiteral("ready");
    }

    void theSecondBodyTakesNoTypingUntilItsPageIsReady()
    {
        QFETCH(QString, page);
        constexpr qint64 episodeId = 3;
        // A spare page is ready for the first field, as after the first editor opened.
        {
            Calls warm;
            auto post = openForm(firstLoaf, warm);
            auto *body = child<MarkdownEditorField>(post.get(), "markdownEditorField");
            QVERIFY(EditorPageTest::focusAtEnd(*body, body->text()));
        }
        QTest::qWait(0);

        Calls calls;
        PodcastEpisode stubEpisode;
        stubEpisode.id = episodeId;
        auto form = std::make_unique<PodcastEpisodeFormView>(fixture->website(bakery), stubEpisode,
                                                             counting(calls, true), fixture->environment(), nullptr);
        form->resize(900, 1100);
        form->show();
        auto *notes = child<MarkdownEditorField>(form.get(), "notesField");
        QVERIFY(notes);
        if (page == u"restarted") {
            QVERIFY(EditorPageTest::focusAtEnd(*notes, notes->text()));
            QCOMPARE(::kill(pid_t(EditorPageTest::webView(*notes)->page()->renderProcessPid()), SIGKILL), 0);
            QTRY_COMPARE_WITH_TIMEOUT(notes->selectedTab(), MarkdownEditorField::EditorTab::Source, timeoutMs);
            auto *picker = notes->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
            QTest::mouseClick(picker, Qt::LeftButton, {}, picker->tabRect(0).center());
        }
        TipTapWebView *view = EditorPageTest::webView(*notes);
        QVERIFY(view);
        QVERIFY(EditorPageTest::waitUntil([view] { return view->focusProxy() != nullptr; }, startTimeoutMs));
        QWidget *input = view->focusProxy();
        if (page == u"ready") {
            QTRY_VERIFY_WITH_TIMEOUT(form->controller()->hasLoadedRow() && !form->controller()->isLoading(), timeoutMs);
            QVERIFY(EditorPageTest::focusAtEnd(*notes, notes->text()) == input);
        } else {
            QVERIFY(!view->isReady());
            form->window()->activateWindow();
            input->setFocus();
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(20, 20));
        }
        QTest::keyClicks(input, QStringLiteral("xyz"));
        QTest::keyClick(input, Qt::Key_Tab);

        QTRY_VERIFY_WITH_TIMEOUT(form->controller()->hasLoadedRow() && !form->controller()->isLoading(), timeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(view->isReady(), startTimeoutMs);
        const QString storedNotes = fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("id"), episodeId)
                                        .first().toObject().value(QLatin1String("notes")).toString();
        auto *title = child<QLineEdit>(form.get(), "titleField");
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral("!"));
        const QString typedTitle = title->text();
        QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
        QCOMPARE(form->controller()->errorMessage(), std::nullopt);
        const QJsonObject row =
            fixture->rows(QStringLiteral("podcast_episodes"), QStringLiteral("id"), episodeId).first().toObject();
        QCOMPARE(row.value(QLatin1String("title")).toString(), typedTitle);
        // Typed into a page loading again, the letters are given to it once
        // it is ready, and stored. A form still reading its row takes no typing.
        if (page == u"loading")
            QCOMPARE(row.value(QLatin1String("notes")).toString(), storedNotes);
        else
            QVERIFY(row.value(QLatin1String("notes")).toString().contains(QStringLiteral("xyz")));

        // Nothing is left to ask about on the way out.
        UnsavedChangesManager *guard = fixture->guard();
        DiscardChangesDialog discard(guard, form.get());
        bool left = false;
        guard->requestNavigation([&left] { left = true; });
        QTRY_VERIFY_WITH_TIMEOUT(left || discard.shownDialog(), timeoutMs);
        QVERIFY(left);
        QVERIFY(!discard.shownDialog());
    }

    // A body the rich editor cannot keep, opened in the rich editor on the
    // user's choice and then left for source again, nobody having changed
    // it: saving another field stores it byte for byte, and the field holds
    // it so: the page itself gives back the text it was given, which the
    // field takes as it takes any page text. Once left untouched, once with
    // an edit typed and undone before going back to source, and once saved
    // at once after such an undo.
    void aRefusedBodyOpenedInTheRichEditorStaysByteIdentical_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("left untouched") << QStringLiteral("untouched");
        QTest::newRow("edit undone, back to source") << QStringLiteral("undone");
        QTest::newRow("edit undone, saved at once") << QStringLiteral("saved at once");
    }

    void aRefusedBodyOpenedInTheRichEditorStaysByteIdentical()
    {
        QFETCH(QString, how);
        const QString body = QStringLiteral("See *(*the docs*)*.\n\n[docs]: https://example.com/docs");
        awaitTask(fixture->service().from(QStringLiteral("posts")).update(QJsonObject{{QStringLiteral("body"), body}})
                      .eq(QStringLiteral("id"), firstLoaf).executeWithoutResult());
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *editor = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        auto *picker = child<QTabBar>(form.get(), "markdownModePicker");
        QVERIFY(EditorPageTest::waitUntil([editor] {
            return editor->selectedTab() == MarkdownEditorField::EditorTab::Source && !editor->webView();
        }, startTimeoutMs));
        auto *title = child<QLineEdit>(form.get(), "titleField");
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral("!"));

        // Chosen: the rich editor shows the text, as it writes it.
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->tabRect(0).center());
        TipTapWebView *view = nullptr;
        QVERIFY(EditorPageTest::waitUntil([&] {
            view = EditorPageTest::webView(*editor);
            return view && view->isReady()
                   && EditorPageTest::evaluate(view->page(), QStringLiteral("editorBridge.getMarkdown()")) == body;
        }, startTimeoutMs));
        QCOMPARE(editor->text(), body);

        if (how != u"untouched") {
            QWidget *input = EditorPageTest::focusEditor(view);
            QVERIFY(input);
            QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
            QVERIFY(EditorPageTest::waitForCaretAtEnd(view->page()));
            QTest::keyClicks(input, QStringLiteral("Z"));
            QTRY_VERIFY_WITH_TIMEOUT(editor->text().contains(u'Z'), timeoutMs);
            QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(editor->text(), body, timeoutMs);
        }
        if (how != u"saved at once") {
            QTest::mouseClick(picker, Qt::LeftButton, {}, picker->tabRect(1).center());
            QTRY_VERIFY_WITH_TIMEOUT(!editor->webView(), timeoutMs);
            QCOMPARE(editor->text(), body);
            QCOMPARE(form->controller()->state().values().postBody, body);
        }
        QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
        QCOMPARE(form->controller()->errorMessage(), std::nullopt);
        const QJsonObject row = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        QCOMPARE(row.value(QLatin1String("title")).toString(), QStringLiteral("Our first loaf!"));
        QCOMPARE(row.value(QLatin1String("body")).toString().toUtf8(), body.toUtf8());
        QCOMPARE(editor->text().toUtf8(), body.toUtf8());
    }

    // The web engine's process of the body's editor page dies (out of memory,
    // a crash): nothing waits on the page for ever. A save pressed at once
    // saves, the field then shows the body as source and says why, and Close,
    // closing the window and quitting all go.
    void aDeadEditorPageBlocksNoWayOut()
    {
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *editor = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        const QString body = editor->text();
        // Clicked into, so the page was given input whose text a way out would wait for.
        QVERIFY(EditorPageTest::focusAtEnd(*editor, body));
        QVERIFY(editor->hasTextOnItsWay());
        auto *title = child<QLineEdit>(form.get(), "titleField");
        title->setFocus();
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral("!"));

        TipTapWebView *view = EditorPageTest::webView(*editor);
        QCOMPARE(::kill(pid_t(view->page()->renderProcessPid()), SIGKILL), 0);
        QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
        QJsonObject row = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        QCOMPARE(row.value(QLatin1String("title")).toString(), QStringLiteral("Our first loaf!"));
        QCOMPARE(row.value(QLatin1String("body")).toString(), body);

        auto *notice = child<QLabel>(form.get(), "markdownEditorStoppedNotice");
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), timeoutMs);
        QCOMPARE(editor->selectedTab(), MarkdownEditorField::EditorTab::Source);
        QCOMPARE(editor->text(), body);

        UnsavedChangesManager *guard = fixture->guard();
        QWidget window;
        QCloseEvent close;
        QVERIFY(!DiscardChangesDialog::holdClose(guard, &window, &close));

        // A quit with an unsaved edit asks, and "Discard" lets it go.
        QTest::keyClicks(title, QStringLiteral("?"));
        QVERIFY(guard->hasUnsavedChanges());
        DiscardChangesDialog discard(guard, form.get());
        bool quit = false;
        UnsavedChangesManager::settleAll({guard}, {}, [&quit] { quit = true; });
        QTRY_VERIFY_WITH_TIMEOUT(discard.shownDialog(), timeoutMs);
        discard.shownDialog()->findChild<QPushButton *>(QStringLiteral("discardButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(quit, timeoutMs);

        QTest::mouseClick(child<QPushButton>(form.get(), "closeButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(calls.onCancel, 1, timeoutMs);
    }

    void picturesOfTheDeadEditorPage_data()
    {
        addPaletteRows();
    }

    // The body's field once its editor page died, at the form's narrowest and at 1400 wide.
    void picturesOfTheDeadEditorPage()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *editor = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        QVERIFY(EditorPageTest::waitUntil([editor] { return editor->webView() && editor->webView()->isReady(); },
                                          startTimeoutMs));
        QCOMPARE(::kill(pid_t(EditorPageTest::webView(*editor)->page()->renderProcessPid()), SIGKILL), 0);
        auto *notice = child<QLabel>(form.get(), "markdownEditorStoppedNotice");
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), timeoutMs);
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        for (const QSize size : {QSize(form->minimumSizeHint().width(), 700), QSize(1400, 900)}) {
            form->resize(size);
            child<QScrollArea>(form.get(), "formScroll")->ensureWidgetVisible(editor);
            QVERIFY(ScreenPictures::save(*form, QStringLiteral("post-editor-stopped-%1%2.png").arg(size.width()).arg(suffix)));
        }
    }

    // A body the rich editor keeps opens in it; one it cannot keep falls back to
    // source. Either way nobody edited it: leaving asks nothing, and a save of
    // another field stores the body as it was.
    void bodySavedWithoutEditsStaysByteIdentical_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("opensRich");
        QTest::newRow("heading and emphasis") << QStringLiteral("# Our first loaf\n\nIt was *slightly* burnt.") << true;
        QTest::newRow("asterisk bullets, underscores, trailing newline")
            << QStringLiteral("* one\n* two\n\n__bold__ and _it_\n") << true;
        QTest::newRow("reference link") << QStringLiteral("See [the docs][docs].\n\n[docs]: https://example.com/docs")
                                        << true;
        QTest::newRow("hard break and raw HTML") << QStringLiteral("line  \nbreak\n\n<div>raw</div>") << true;
        QTest::newRow("emphasis the rich editor cannot keep")
            << QStringLiteral("See *(*the docs*)*.\n\n[docs]: https://example.com/docs") << false;
        QTest::newRow("a link label defined twice")
            << QStringLiteral("See [a].\n\n[a]: https://one.example\n[a]: https://two.example") << false;
        QTest::newRow("emphasis inside emphasis, a label defined twice in two cases")
            << QStringLiteral("Some *a *b* c* here.\n\n[A]: https://one.example \"One\"\n[a]: https://two.example\n\n"
                              "See [a] and [A].\n")
            << false;
    }

    void bodySavedWithoutEditsStaysByteIdentical()
    {
        QFETCH(QString, body);
        QFETCH(bool, opensRich);
        const QJsonObject stored{{QStringLiteral("body"), body}};
        awaitTask(fixture->service().from(QStringLiteral("posts")).update(stored).eq(QStringLiteral("id"), firstLoaf)
                      .executeWithoutResult());
        Calls calls;
        auto form = openForm(firstLoaf, calls);
        auto *editor = child<MarkdownEditorField>(form.get(), "markdownEditorField");
        const auto showsRich = [editor, body] {
            return editor->selectedTab() == MarkdownEditorField::EditorTab::Edit && editor->webView()
                   && editor->webView()->isReady()
                   && EditorPageTest::evaluate(EditorPageTest::webView(*editor)->page(),
                                               QStringLiteral("editorBridge.getMarkdown()")).toString() == body;
        };
        auto *fidelityNotice = child<QLabel>(form.get(), "markdownFidelityNotice");
        const auto showsSource = [editor, fidelityNotice] {
            return editor->selectedTab() == MarkdownEditorField::EditorTab::Source && !editor->webView()
                   && fidelityNotice->isVisible();
        };
        // Before anything is typed: the editor page shows the text, or the field fell back to source.
        if (opensRich)
            QVERIFY(EditorPageTest::waitUntil(showsRich, startTimeoutMs));
        else
            QVERIFY(EditorPageTest::waitUntil(showsSource, startTimeoutMs));
        QCOMPARE(editor->text(), body);

        // Nobody edited anything: leaving asks nothing.
        UnsavedChangesManager *guard = fixture->guard();
        DiscardChangesDialog discard(guard, form.get());
        bool left = false;
        guard->requestNavigation([&left] { left = true; });
        QTRY_VERIFY_WITH_TIMEOUT(left, timeoutMs);
        QVERIFY(!discard.shownDialog());
        QVERIFY(!guard->hasUnsavedChanges());

        auto *title = child<QLineEdit>(form.get(), "titleField");
        QTest::keyClick(title, Qt::Key_End);
        QTest::keyClicks(title, QStringLiteral("!"));
        QTest::mouseClick(saveButton(form.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(calls.onSave, 1, timeoutMs);
        QCOMPARE(form->controller()->errorMessage(), std::nullopt);

        const QJsonObject row = fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).first().toObject();
        QCOMPARE(row.value(QLatin1String("title")).toString(), QStringLiteral("Our first loaf!"));
        QCOMPARE(row.value(QLatin1String("body")).toString().toUtf8(), body.toUtf8());
        QVERIFY(opensRich ? showsRich() : showsSource());
    }
};

EDITOR_PAGE_TEST_MAIN(PostFormViewTest)
#include "tst_postformview.moc"
