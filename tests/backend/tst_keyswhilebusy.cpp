// Keys typed while a form takes no input (it saves, Save waits for the first
// reading of the lock, Create stores its row) are kept and typed, in order,
// into the field that had the keyboard once the form takes input again: a
// text field, the rich editor's page and its source text. What is typed after
// the user put the keyboard elsewhere meanwhile goes there. After Save pressed
// from the keyboard the keyboard is back in the field typed in last, and kept
// keys never press a button. Keys typed while Create ran in the home window
// land in the created item's form. Keys come
// as the window system sends them, to the window, which hands them to whatever
// has the keyboard.
#include "backend/Auth.h"
#include "components/editor/CaretInView.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "components/form/ContentFormView.h"
#include "components/form/KeysWhileBusy.h"
#include "components/list/ListColumnBase.h"
#include "components/list/ListColumnModel.h"
#include "services/AuthManager.h"
#include "services/DocumentLockManager.h"
#include "services/UnsavedChangesManager.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/EditorPageTest.h"
#include "support/PostFixtures.h"
#include "support/SectionTestHelpers.h"
#include "support/SignedInTest.h"
#include "support/TestMain.h"
#include "views/home/HomeView.h"
#include "views/posts/PostFormView.h"
#include "views/testimonials/TestimonialFormView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWindow>

#include <memory>

using namespace SectionTestHelpers;

namespace {

constexpr qint64 bakery = 1;
constexpr qint64 firstLoaf = 1;

} // namespace

class KeysWhileBusyTest : public SignedInTest
{
    Q_OBJECT

    // The form with a field of another part of the window beside it (as the
    // list's search field lies beside the form in the main window).
    std::unique_ptr<QWidget> m_window;
    ContentFormView *m_view = nullptr;
    QLineEdit *m_elsewhere = nullptr;
    QAbstractButton *m_save = nullptr;

    FormController *form() const { return m_view->formController(); }

    QJsonObject storedPost() const
    {
        return fixture->rows(QStringLiteral("posts"), QStringLiteral("id"), firstLoaf).at(0).toObject();
    }

    QJsonArray postLocks() const
    {
        QJsonArray found;
        for (const QJsonValue &row :
             fixture->rows(QStringLiteral("document_locks"), QStringLiteral("document_id"), firstLoaf))
            if (row.toObject().value(QLatin1String("document_type")).toString() == u"post")
                found.append(row);
        return found;
    }

    bool show(ContentFormView *view)
    {
        m_window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(m_window.get());
        m_elsewhere = new QLineEdit(m_window.get());
        m_elsewhere->setObjectName(QStringLiteral("elsewhere"));
        row->addWidget(m_elsewhere);
        m_view = view;
        row->addWidget(m_view, 1);
        m_save = m_view->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        m_window->resize(1000, 760);
        m_window->show();
        m_window->activateWindow();
        return m_save && QTest::qWaitForWindowActive(m_window.get());
    }

    // The post open on its row, holding the lock.
    bool openPost()
    {
        const FormCallbacks callbacks{{}, [] {}, {}};
        auto *view = new PostFormView(fixture->website(bakery), stub<Post>(firstLoaf), callbacks, fixture->environment());
        QSignalSpy loaded(view->formController(), &FormController::loadFinished);
        if (!show(view) || !loaded.wait(20000))
            return false;
        return QTest::qWaitFor([this] { return form()->lockManager()->holdsLock(); }, 10000);
    }

    // Keys as the window system sends them: pressed and released, to the window.
    void typeKeys(const QString &keys)
    {
        QWindow *window = m_window->windowHandle();
        for (const QChar c : keys) {
            const bool tab = c == u'\t';
            const Qt::Key key = tab ? Qt::Key_Tab : Qt::Key(c.toUpper().unicode());
            const QString text = tab ? QString() : QString(c);
            QTest::sendKeyEvent(QTest::Press, window, key, text, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, window, key, text, Qt::NoModifier);
        }
    }

    // One key pressed and released, to the window.
    void pressKey(Qt::Key key, const QString &text = {})
    {
        QTest::sendKeyEvent(QTest::Press, m_window->windowHandle(), key, text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, m_window->windowHandle(), key, text, Qt::NoModifier);
    }

    // A click as the window system delivers it: press and release over the middle of `widget`.
    static void clickAtTheMiddleOf(QWidget *widget)
    {
        const QPoint middle = widget->rect().center();
        QTest::mousePress(widget, Qt::LeftButton, {}, middle);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, middle);
    }

    QWidget *keyboard() const { return m_window->focusWidget(); }
    MarkdownEditorField *editor() const
    {
        return m_view->findChild<MarkdownEditorField *>(QStringLiteral("markdownEditorField"));
    }

    static QString textOf(const QWidget *field)
    {
        if (const auto *line = qobject_cast<const QLineEdit *>(field))
            return line->text();
        if (const auto *plain = qobject_cast<const QPlainTextEdit *>(field))
            return plain->toPlainText();
        if (const auto *rich = qobject_cast<const QTextEdit *>(field))
            return rich->toPlainText();
        return {};
    }

    // The text `field` shows: a text field's, or the body as its editor shows it (the page, or the source text).
    QString shown(const QString &field) const
    {
        if (field == u"title" || field == u"first name")
            return textOf(typedInto(field));
        auto *editor = m_view->findChild<MarkdownEditorField *>(QStringLiteral("markdownEditorField"));
        if (field == u"source")
            return textOf(m_view->findChild<QWidget *>(QStringLiteral("markdownSourceEditor")));
        TipTapWebView *view = EditorPageTest::webView(*editor);
        return view ? EditorPageTest::evaluate(view->page(), QStringLiteral("editorBridge.getMarkdown()")).toString()
                    : QString();
    }

    // What `field` shows once it shows `expected`, or after a while: a page that
    // does not answer takes its bound on every reading, so QTRY's count of tries would not end.
    QString shownOnceItIs(const QString &field, const QString &expected) const
    {
        QString now;
        EditorPageTest::waitUntil([&] { return (now = shown(field)) == expected; }, EditorPageTest::timeoutMs);
        return now;
    }

    QWidget *typedInto(const QString &field) const
    {
        if (field == u"title")
            return m_view->findChild<QLineEdit *>(QStringLiteral("titleField"));
        if (field == u"first name")
            return m_view->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        auto *editor = m_view->findChild<MarkdownEditorField *>(QStringLiteral("markdownEditorField"));
        if (field == u"source")
            return m_view->findChild<QWidget *>(QStringLiteral("markdownSourceEditor"));
        TipTapWebView *view = editor ? EditorPageTest::webView(*editor) : nullptr;
        return view ? view->focusProxy() : nullptr;
    }

    // Gives `field` the keyboard with the caret at the end of its text; the text it holds.
    QString focusAtTheEnd(const QString &field)
    {
        auto *editor = m_view->findChild<MarkdownEditorField *>(QStringLiteral("markdownEditorField"));
        if (field == u"body") {
            const QString body = editor->text();
            return EditorPageTest::focusAtEnd(*editor, body) ? body : QStringLiteral("<no editor>");
        }
        if (field == u"source") {
            editor->setSelectedTab(MarkdownEditorField::EditorTab::Source);
            EditorPageTest::waitUntil([this, &field] { return typedInto(field) && typedInto(field)->isVisible(); },
                                      EditorPageTest::timeoutMs);
        }
        QWidget *input = typedInto(field);
        if (!input)
            return QStringLiteral("<no field>");
        input->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(input, Qt::Key_End, Qt::ControlModifier);
        return textOf(input);
    }

private slots:
    void cleanup()
    {
        DevBackend::releaseHeldRequests();
        if (m_window) {
            m_window.reset();
            m_view = nullptr;
            // The form gives its lock back as it goes; the next test must not find it.
            QTRY_VERIFY_WITH_TIMEOUT(postLocks().isEmpty(), 10000);
        }
        SignedInTest::cleanup();
    }

    // A letter typed, a click on Save (or Create), letters typed at once and
    // more while the form still waits: all land in the field after the first,
    // in order, as soon as the form takes input again (also after a save that
    // failed), and none while it takes none. A Tab among them moves on to the
    // next field, as it would have.
    void keysTypedWhileBusyLandInTheirField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("busy");
        QTest::addColumn<QString>("atOnce");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("title, save") << "title" << "save" << "bcd" << "";
        QTest::newRow("title, held save") << "title" << "held save" << "bcd" << "ef";
        QTest::newRow("body, held save") << "body" << "held save" << "bcd" << "ef";
        QTest::newRow("source, held save") << "source" << "held save" << "bcd" << "ef";
        QTest::newRow("title, Save waits for the lock's reading") << "title" << "lock reading" << "bcd" << "ef";
        QTest::newRow("body, Save waits for the lock's reading") << "body" << "lock reading" << "bcd" << "ef";
        QTest::newRow("first name, held create") << "first name" << "held create" << "bcd" << "ef";
        QTest::newRow("title, a Tab while saving") << "title" << "held save" << "bc\td" << "ef";
        // The row stays as it was and the form says so: what was typed is still the user's.
        QTest::newRow("body, a save refused") << "body" << "held save, refused" << "bcd" << "ef";
        // The page's editor lost the keyboard meanwhile and the page is slow to
        // give it back: keys given to the page before its editor has it go nowhere.
        QTest::newRow("body, held save, a page slow to take the keyboard") << "body" << "held save, slow page" << "bcd"
                                                                           << "ef";
    }

    void keysTypedWhileBusyLandInTheirField()
    {
        QFETCH(QString, field);
        QFETCH(QString, busy);
        QFETCH(QString, atOnce);
        QFETCH(QString, meanwhile);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        const QString locks = QStringLiteral("/rest/v1/document_locks");
        if (busy == u"held create") {
            // A create form whose host keeps it on screen after Create.
            QVERIFY(show(new TestimonialFormView(fixture->website(bakery), std::nullopt, FormCallbacks{},
                                                 fixture->environment())));
            QTRY_VERIFY(keyboard());
            auto *statement = m_view->findChild<QPlainTextEdit *>(QStringLiteral("testimonialTextField"));
            QVERIFY(statement);
            statement->setFocus(Qt::MouseFocusReason);
            typeKeys(QStringLiteral("the bread keeps"));
        } else if (busy == u"lock reading") {
            DevBackend::holdRequests(QStringLiteral("GET"), locks);
            const FormCallbacks callbacks{{}, [] {}, {}};
            auto *view = new PostFormView(fixture->website(bakery), stub<Post>(firstLoaf), callbacks,
                                          fixture->environment());
            QSignalSpy loaded(view->formController(), &FormController::loadFinished);
            QVERIFY(show(view));
            QVERIFY(loaded.wait(20000));
            QTRY_COMPARE(DevBackend::heldRequests(), 1);
        } else {
            QVERIFY(openPost());
        }
        const QString before = focusAtTheEnd(field);
        QWidget *input = typedInto(field);
        QVERIFY(input);
        QCOMPARE(keyboard(), input);
        typeKeys(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(m_save->isEnabled(), 10000);
        QCOMPARE(keyboard(), input);
        const QString rowPath = busy == u"held create" ? QStringLiteral("/rest/v1/testimonials")
                                                       : QStringLiteral("/rest/v1/posts");
        const QString write = busy == u"held create" ? QStringLiteral("POST") : QStringLiteral("PATCH");
        DevBackend::clearRequestLog();
        if (busy.startsWith(u"held"))
            DevBackend::holdRequests(write, rowPath, 1, busy.endsWith(u"refused") ? 500 : 0);

        clickAtTheMiddleOf(m_save);
        // Keys typed at once may come before the save has taken the texts and the form stops taking input.
        typeKeys(atOnce);
        if (busy != u"save") {
            QTRY_VERIFY_WITH_TIMEOUT(form()->isBusy() && DevBackend::heldRequests() == 1, 10000);
            // The form takes no edits while it waits: the keys are kept, not typed.
            QVERIFY(!input->isEnabled());
            const QString whileBusy = shown(field);
            typeKeys(meanwhile);
            QCOMPARE(shown(field), whileBusy);
            QVERIFY(form()->isBusy());
            std::optional<EditorPageTest::StalledPage> slow;
            if (busy.endsWith(u"slow page")) {
                TipTapWebView *view = EditorPageTest::webView(*editor());
                QVERIFY(view);
                EditorPageTest::evaluate(view->page(), QStringLiteral("document.activeElement.blur()"));
                QVERIFY(EditorPageTest::evaluate(view->page(),
                                                 QStringLiteral("document.activeElement === document.body")).toBool());
                slow.emplace(*editor());
                QVERIFY(slow->isStalled());
            }
            DevBackend::releaseHeldRequests();
            if (slow) {
                // The form hands the keys on while the page is stalled; it takes them once it goes on.
                auto *kept = m_view->findChild<KeysWhileBusy *>(QStringLiteral("keysWhileBusy"));
                QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy() && kept->isEmpty(), 10000);
                QVERIFY(slow->resume());
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy() && fixture->requests(write, rowPath).size() == 1,
                                 10000);

        QCOMPARE(form()->errorMessage().has_value(), busy.endsWith(u"refused"));
        const QString typed = atOnce + meanwhile;
        const qsizetype tab = typed.indexOf(u'\t');
        const QString intoField = before + QStringLiteral("a") + typed.left(tab);
        if (tab < 0) {
            QCOMPARE(shownOnceItIs(field, intoField), intoField);
            QCOMPARE(keyboard(), input);
        } else {
            // Past the Tab the keys follow the keyboard to the next field, which the Tab selected whole.
            QTRY_VERIFY_WITH_TIMEOUT(keyboard() != input, 10000);
            QTRY_COMPARE(textOf(keyboard()), typed.mid(tab + 1));
            QCOMPARE(shown(field), intoField);
        }
        QTRY_VERIFY(form()->hasChanges());
    }

    // Keys typed after the user clicked into a field of another part of the
    // window while the save was held go there, and the keyboard stays there
    // once the form takes input again; those typed before the click land in
    // the form's field.
    void keysTypedAfterTheUserMovedTheKeyboardGoWhereItWent_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("beforeTheClick");
        QTest::newRow("title, nothing typed before the click") << "title" << "";
        QTest::newRow("title, keys typed before the click") << "title" << "bc";
        QTest::newRow("body, keys typed before the click") << "body" << "bc";
    }

    void keysTypedAfterTheUserMovedTheKeyboardGoWhereItWent()
    {
        QFETCH(QString, field);
        QFETCH(QString, beforeTheClick);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        QVERIFY(openPost());
        const QString before = focusAtTheEnd(field);
        QWidget *input = typedInto(field);
        QVERIFY(input);
        typeKeys(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(m_save->isEnabled(), 10000);
        DevBackend::holdRequests(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/posts"));
        clickAtTheMiddleOf(m_save);
        QTRY_VERIFY_WITH_TIMEOUT(form()->isBusy() && DevBackend::heldRequests() == 1, 10000);
        typeKeys(beforeTheClick);
        clickAtTheMiddleOf(m_elsewhere);
        QCOMPARE(keyboard(), m_elsewhere);
        typeKeys(QStringLiteral("de"));
        QCOMPARE(m_elsewhere->text(), QStringLiteral("de"));
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy(), 10000);

        const QString intoField = before + QStringLiteral("a") + beforeTheClick;
        QCOMPARE(shownOnceItIs(field, intoField), intoField);
        QWidget *now = keyboard();
        QVERIFY2(now == m_elsewhere, now ? qPrintable(now->objectName()) : "nowhere");
        typeKeys(QStringLiteral("f"));
        QCOMPARE(m_elsewhere->text(), QStringLiteral("def"));
        QCOMPARE(shown(field), intoField);
    }

    // Typed in a field, then Tab until Save has the keyboard (through the
    // body, the fields after it and Delete) and Space: after the save the
    // keyboard is back in the field typed in last, the form shows it, and
    // what is typed at once and later lands there, not on a button.
    void afterSavePressedFromTheKeyboardTheKeysLandInTheFieldTypedInLast_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("title") << "title";
        QTest::newRow("body") << "body";
    }

    void afterSavePressedFromTheKeyboardTheKeysLandInTheFieldTypedInLast()
    {
        QFETCH(QString, field);
        QVERIFY(openPost());
        const QString before = focusAtTheEnd(field);
        QWidget *input = typedInto(field);
        QVERIFY(input);
        typeKeys(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(m_save->isEnabled(), 10000);
        QStringList passed;
        for (int tabs = 0; keyboard() != m_save && tabs < 80; ++tabs) {
            QWidget *was = keyboard();
            typeKeys(QStringLiteral("\t"));
            // The page hands the keyboard on a moment after a Tab; a date field takes it section by section.
            if (was == typedInto(QStringLiteral("body")))
                QTRY_VERIFY2(keyboard() != was, qPrintable(passed.join(u", ")));
            QVERIFY(keyboard());
            if (keyboard() != was)
                passed.append(keyboard()->objectName());
            // Tab goes on from the body once its page's editor has the keyboard.
            if (keyboard() == typedInto(QStringLiteral("body")) && keyboard() != was)
                QVERIFY(EditorPageTest::waitUntil([this] { return EditorPageTest::pageEditorHasFocus(*editor()); },
                                                  EditorPageTest::timeoutMs));
        }
        QVERIFY2(keyboard() == m_save, qPrintable(passed.join(u", ")));
        QVERIFY2(passed.contains(QStringLiteral("deleteButton")), qPrintable(passed.join(u", ")));
        DevBackend::clearRequestLog();
        QTest::sendKeyEvent(QTest::Press, m_window->windowHandle(), Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, m_window->windowHandle(), Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        typeKeys(QStringLiteral("bc"));
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy() && fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).size() == 1,
                                 10000);
        QCOMPARE(shownOnceItIs(field, before + QStringLiteral("abc")), before + QStringLiteral("abc"));
        QWidget *now = keyboard();
        QVERIFY2(now == input, now ? qPrintable(now->objectName()) : "nowhere");
        // The form shows where the keys go, as a Tab there would have shown it.
        if (field == u"title")
            QVERIFY(CaretInView::isInView(input, input->inputMethodQuery(Qt::ImCursorRectangle).toRect()));
        typeKeys(QStringLiteral("d"));
        QCOMPARE(shownOnceItIs(field, before + QStringLiteral("abcd")), before + QStringLiteral("abcd"));
    }

    // Typed in the title, Shift+Tab to Save, Space, and letters and spaces
    // typed while the save waits: they land in the title whatever the save's
    // outcome, none presses Save again (one PATCH), and the keyboard is back
    // in the title. Keys typed before a click elsewhere go to the title too;
    // those after it go where the user clicked, and the keyboard stays there.
    void keysTypedAfterSpaceOnSaveLandInTheFieldTypedInLast_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("clickElsewhere");
        QTest::newRow("saved") << 0 << false;
        QTest::newRow("refused") << 503 << false;
        QTest::newRow("saved, a click elsewhere meanwhile") << 0 << true;
        QTest::newRow("refused, a click elsewhere meanwhile") << 503 << true;
    }

    void keysTypedAfterSpaceOnSaveLandInTheFieldTypedInLast()
    {
        QFETCH(int, answer);
        QFETCH(bool, clickElsewhere);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        QVERIFY(openPost());
        const QString before = focusAtTheEnd(QStringLiteral("title"));
        QWidget *title = typedInto(QStringLiteral("title"));
        QVERIFY(title);
        typeKeys(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(m_save->isEnabled(), 10000);
        QWindow *window = m_window->windowHandle();
        for (int tabs = 0; keyboard() != m_save && tabs < 40; ++tabs) {
            QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Backtab, QString(), Qt::ShiftModifier);
            QTest::sendKeyEvent(QTest::Release, window, Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        }
        QCOMPARE(keyboard(), m_save);
        DevBackend::clearRequestLog();
        const QString posts = QStringLiteral("/rest/v1/posts");
        DevBackend::holdRequests(QStringLiteral("PATCH"), posts, 1, answer);
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        QTRY_VERIFY_WITH_TIMEOUT(form()->isBusy() && DevBackend::heldRequests() == 1, 10000);
        typeKeys(QStringLiteral("b c"));
        if (clickElsewhere) {
            clickAtTheMiddleOf(m_elsewhere);
            typeKeys(QStringLiteral("x"));
            QCOMPARE(m_elsewhere->text(), QStringLiteral("x"));
        }
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy(), 10000);
        const QString typed = before + QStringLiteral("ab c");
        QTRY_COMPARE(textOf(title), typed);
        QCOMPARE(form()->errorMessage().has_value(), answer != 0);
        QWidget *now = keyboard();
        QWidget *expected = clickElsewhere ? m_elsewhere : title;
        QVERIFY2(now == expected, now ? qPrintable(now->objectName()) : "nowhere");
        typeKeys(QStringLiteral("ef"));
        if (clickElsewhere) {
            QCOMPARE(m_elsewhere->text(), QStringLiteral("xef"));
            QCOMPARE(textOf(title), typed);
        } else {
            QCOMPARE(textOf(title), typed + QStringLiteral("ef"));
        }
        QVERIFY(!form()->isBusy());
        QCOMPARE(fixture->requests(QStringLiteral("PATCH"), posts).size(), 1);
        // Stored as sent, or not at all: what was typed meanwhile is an unsaved edit.
        QCOMPARE(storedPost().value(QLatin1String("title")).toString(),
                 answer == 0 ? before + QStringLiteral("a") : before);
        QVERIFY(form()->hasChanges());
    }

    // Letters kept while a save runs, past a Shift+Tab that leaves the title:
    // once the save stored (Save is off again), the letter before it lands in
    // the title and the Shift+Tab moves the keyboard on to a button, which
    // takes no letter of those after it.
    void keysPastAShiftTabOntoAButtonAreNotTypedIntoIt()
    {
        struct ButtonKeys : QObject
        {
            int typed = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::KeyPress && qobject_cast<QAbstractButton *>(watched)
                    && !static_cast<QKeyEvent *>(event)->text().isEmpty())
                    ++typed;
                return false;
            }
        };
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        QVERIFY(openPost());
        const QString before = focusAtTheEnd(QStringLiteral("title"));
        QWidget *title = typedInto(QStringLiteral("title"));
        typeKeys(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(m_save->isEnabled(), 10000);
        DevBackend::holdRequests(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/posts"));
        clickAtTheMiddleOf(m_save);
        QTRY_VERIFY_WITH_TIMEOUT(form()->isBusy() && DevBackend::heldRequests() == 1, 10000);
        typeKeys(QStringLiteral("b"));
        QTest::sendKeyEvent(QTest::Press, m_window->windowHandle(), Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Release, m_window->windowHandle(), Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        typeKeys(QStringLiteral("cd"));
        ButtonKeys buttons;
        qApp->installEventFilter(&buttons);
        const auto unwatch = qScopeGuard([&buttons] { qApp->removeEventFilter(&buttons); });
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!form()->isBusy() && !m_save->isEnabled(), 10000);
        QTRY_COMPARE(textOf(title), before + QStringLiteral("ab"));
        QTRY_VERIFY(keyboard() != title);
        QVERIFY2(qobject_cast<QAbstractButton *>(keyboard()), qPrintable(keyboard()->objectName()));
        QCOMPARE(buttons.typed, 0);
        QCOMPARE(textOf(title), before + QStringLiteral("ab"));
        QCOMPARE(storedPost().value(QLatin1String("title")).toString(), before + QStringLiteral("a"));
    }

    // A save whose form goes while it runs (its window stays) and then
    // fails: the failure is told in that window, not dropped.
    void aSaveFailingAfterItsFormWentIsToldInItsWindow()
    {
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        QVERIFY(openPost());
        focusAtTheEnd(QStringLiteral("title"));
        typeKeys(QStringLiteral("a"));
        QTRY_VERIFY_WITH_TIMEOUT(m_save->isEnabled(), 10000);
        DevBackend::holdRequests(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/posts"), 1, 503);
        clickAtTheMiddleOf(m_save);
        QTRY_VERIFY_WITH_TIMEOUT(form()->isBusy() && DevBackend::heldRequests() == 1, 10000);
        delete m_view;
        m_view = nullptr;
        DevBackend::releaseHeldRequests();
        QMessageBox *told = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((told = m_window->findChild<QMessageBox *>(QStringLiteral("goneFormSaveFailed")))
                                     && told->isVisible(),
                                 10000);
        QVERIFY2(told->text().contains(u"post"), qPrintable(told->text()));
        told->close();
    }

    // The home window as the app shows it, with `section` chosen in its sidebar.
    HomeView *showHome(const QString &section)
    {
        const AuthState session = fixture->authManager()->authState();
        auto home = std::make_unique<HomeView>(fixture->environment(), session.user(), session.websiteWithPermission());
        HomeView *shown = home.get();
        m_window = std::move(home);
        m_window->resize(1366, 768);
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return nullptr;
        auto *sidebar = shown->findChild<QListWidget *>(QStringLiteral("sidebar"));
        const QListWidgetItem *item = sidebar ? sidebar->findItems(section, Qt::MatchExactly).value(0) : nullptr;
        if (!item)
            return nullptr;
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(item).center());
        if (!QTest::qWaitFor([shown] { return shown->listColumn() && shown->listColumn()->findChild<QAbstractButton *>(
                                                                        QStringLiteral("createButton")); },
                             10000))
            return nullptr;
        return shown;
    }

    // The id of the row the list's highlight is on, if any.
    static std::optional<qint64> highlightedId(HomeView *home)
    {
        QWidget *column = home->listColumn();
        auto *list = qobject_cast<ListColumnBase *>(column);
        if (!list && column)
            list = column->findChild<ListColumnBase *>();
        const QModelIndexList chosen = list ? list->listView()->selectionModel()->selectedIndexes() : QModelIndexList();
        if (chosen.size() != 1)
            return std::nullopt;
        return chosen.first().data(ListColumnModel::IdRole).toLongLong();
    }

    // What a field of a form shows: a line's text, or the body the page holds.
    static QString shownIn(QWidget *field)
    {
        if (auto *body = qobject_cast<MarkdownEditorField *>(field)) {
            TipTapWebView *view = EditorPageTest::webView(*body);
            return view ? EditorPageTest::evaluate(view->page(), QStringLiteral("editorBridge.getMarkdown()")).toString()
                        : QString();
        }
        return textOf(field);
    }

    // The widget that takes the keys of a form's field (a body's page).
    static QWidget *inputOf(QWidget *field)
    {
        if (auto *body = qobject_cast<MarkdownEditorField *>(field)) {
            TipTapWebView *view = EditorPageTest::webView(*body);
            return view ? view->focusProxy() : nullptr;
        }
        return field;
    }

    // Words typed into a new item's field, a click on Create, and more words
    // typed while the insert waits: the create form becomes the created
    // item's form where it stands (the same widgets, an edit form, the row
    // selected in its list, its lock held where it has one) and shows them
    // all in that field, as an unsaved edit, with the keyboard there. Create
    // sent once. With nothing typed while Create ran, the column shows no
    // item, as after any create.
    void wordsTypedWhileCreateRunsLandInTheCreatedItemsForm_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("locks");
        const auto add = [](const char *name, const char *section, SidebarItem item, const char *table,
                            const char *field, const char *column, const char *meanwhile, bool locks) {
            QTest::newRow(name) << QString::fromUtf8(section) << int(item) << QString::fromUtf8(table)
                                << QString::fromUtf8(field) << QString::fromUtf8(column)
                                << QString::fromUtf8(meanwhile) << locks;
        };
        add("event, title", "Events", SidebarItem::Events, "events", "titleField", "title", " am Samstag", false);
        add("event, nothing typed", "Events", SidebarItem::Events, "events", "titleField", "title", "", false);
        add("post, body", "Posts", SidebarItem::Posts, "posts", "markdownEditorField", "body", " an alle Nachbarn.",
            true);
        add("post, body in source", "Posts", SidebarItem::Posts, "posts", "markdownSourceEditor", "body",
            " an alle Nachbarn.", true);
        add("testimonial, first name", "Testimonials", SidebarItem::Testimonials, "testimonials", "firstNameField",
            "first_name", " am Samstag", false);
        add("tag, name", "Tags", SidebarItem::Tags, "tags", "tagNameField", "tag_name", " am Samstag", false);
        add("episode, title", "Podcast Episodes", SidebarItem::PodcastEpisodes, "podcast_episodes", "titleField",
            "title", " am Samstag", true);
        add("product, title", "Products", SidebarItem::Products, "products", "titleField", "title", " am Samstag",
            true);
        add("variant, title", "Product Variants", SidebarItem::ProductVariants, "product_variants", "titleField",
            "title", " am Samstag", false);
        add("shipping option, title", "Shipping Options", SidebarItem::ShippingOptions, "shipping_options",
            "titleField", "title", " am Samstag", false);
    }

    void wordsTypedWhileCreateRunsLandInTheCreatedItemsForm()
    {
        QFETCH(QString, section);
        QFETCH(int, item);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, column);
        QFETCH(QString, meanwhile);
        QFETCH(bool, locks);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        HomeView *home = showHome(section);
        QVERIFY(home);
        SectionStateBase *state = home->sectionState(SidebarItem(item));
        QVERIFY(state);
        clickAtTheMiddleOf(home->listColumn()->findChild<QAbstractButton *>(QStringLiteral("createButton")));
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::CreateForm);
        auto *creating = qobject_cast<ContentFormView *>(home->detailColumn());
        QVERIFY(creating);
        // The source editor comes with the switch to it.
        QWidget *into = creating->findChild<QWidget *>(field);
        QVERIFY(into || field == u"markdownSourceEditor");
        if (field == u"markdownSourceEditor") {
            // The body shown as its source, typed into after the title.
            auto *title = creating->findChild<QLineEdit *>(QStringLiteral("titleField"));
            QTRY_VERIFY(title->isEnabled());
            title->setFocus(Qt::MouseFocusReason);
            typeKeys(QStringLiteral("Kuchen"));
            creating->findChild<MarkdownEditorField *>()->setSelectedTab(MarkdownEditorField::EditorTab::Source);
            QTRY_VERIFY_WITH_TIMEOUT((into = creating->findChild<QWidget *>(field)) && into->isVisible(),
                                     EditorPageTest::timeoutMs);
            into->setFocus(Qt::MouseFocusReason);
        } else if (auto *body = qobject_cast<MarkdownEditorField *>(into)) {
            // A post takes its title first; the body's page has the keyboard after it.
            auto *title = creating->findChild<QLineEdit *>(QStringLiteral("titleField"));
            QTRY_VERIFY(title->isEnabled());
            title->setFocus(Qt::MouseFocusReason);
            typeKeys(QStringLiteral("Kuchen"));
            QVERIFY(EditorPageTest::focusAtEnd(*body, body->text()));
        } else {
            QTRY_VERIFY(into->isEnabled());
            // A shipping option takes its price first.
            if (auto *price = creating->findChild<QLineEdit *>(QStringLiteral("priceField"))) {
                price->setFocus(Qt::MouseFocusReason);
                typeKeys(QStringLiteral("4"));
            }
            into->setFocus(Qt::MouseFocusReason);
        }
        QCOMPARE(keyboard(), inputOf(into));
        const QString first = QStringLiteral("Kinderbacken");
        typeKeys(first);
        QTRY_COMPARE_WITH_TIMEOUT(shownIn(into), first, EditorPageTest::timeoutMs);
        QAbstractButton *create = creating->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), 10000);

        // A slow line: the insert waits until the words are typed.
        DevBackend::clearRequestLog();
        const QString path = QStringLiteral("/rest/v1/") + table;
        DevBackend::holdRequests(QStringLiteral("POST"), path);
        clickAtTheMiddleOf(create);
        QTRY_VERIFY_WITH_TIMEOUT(DevBackend::heldRequests() == 1, 10000);
        typeKeys(meanwhile);
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!state->isCreating(), 10000);
        QCOMPARE(fixture->requests(QStringLiteral("POST"), path).size(), 1);

        if (meanwhile.isEmpty()) {
            // The create road as ever: no item chosen, nothing open.
            QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::EmptyState);
            QVERIFY(!state->selectedId());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(home->detailContent().kind == DetailContent::Kind::EditForm, 10000);
        const std::optional<qint64> created = home->detailContent().itemId;
        QVERIFY(created);
        QVERIFY2(state->selectedId() == created, qPrintable(QStringLiteral("selected %1, created %2, the form's %3").arg(state->selectedId().value_or(-1)).arg(*created).arg(qobject_cast<ContentFormView *>(home->detailColumn())->formController()->itemId().value_or(-1))));
        auto *edit = qobject_cast<ContentFormView *>(home->detailColumn());
        QVERIFY(edit);
        QCOMPARE(edit, creating);
        QVERIFY(!edit->formController()->isCreating());
        // The list shows the created row as the one chosen once it lists it.
        QTRY_COMPARE_WITH_TIMEOUT(highlightedId(home), created, 10000);
        // The body typed into as its source is shown as its source still.
        QWidget *now = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((now = edit->findChild<QWidget *>(field)) && now->isVisible(), EditorPageTest::timeoutMs);
        // Stored as Create sent it; what was typed meanwhile is an edit of the created item.
        const QJsonArray stored = fixture->rows(table, QStringLiteral("id"), *created);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).toObject().value(column).toString(), first);
        QTRY_COMPARE_WITH_TIMEOUT(shownIn(now), first + meanwhile, EditorPageTest::timeoutMs);
        QTRY_VERIFY(edit->formController()->hasChanges());
        QTRY_COMPARE(keyboard(), inputOf(now));
        if (locks)
            QTRY_VERIFY_WITH_TIMEOUT(edit->formController()->lockManager()->holdsLock(), 10000);
        typeKeys(QStringLiteral("!"));
        QTRY_COMPARE_WITH_TIMEOUT(shownIn(now), first + meanwhile + QStringLiteral("!"), EditorPageTest::timeoutMs);
        QCOMPARE(fixture->requests(QStringLiteral("POST"), path).size(), 1);
    }

    // The caret was not at the end of the field when Create was pressed: the
    // words typed meanwhile land where it stood, in the created item's form.
    void wordsTypedWhileCreateRunsLandAtTheCaret_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("field");
        QTest::newRow("event, title") << "Events" << "titleField";
        QTest::newRow("post, body in source") << "Posts" << "markdownSourceEditor";
        QTest::newRow("post, body") << "Posts" << "markdownEditorField";
    }

    void wordsTypedWhileCreateRunsLandAtTheCaret()
    {
        QFETCH(QString, section);
        QFETCH(QString, field);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        HomeView *home = showHome(section);
        QVERIFY(home);
        SectionStateBase *state = home->sectionState(section == u"Events" ? SidebarItem::Events : SidebarItem::Posts);
        clickAtTheMiddleOf(home->listColumn()->findChild<QAbstractButton *>(QStringLiteral("createButton")));
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::CreateForm);
        auto *creating = qobject_cast<ContentFormView *>(home->detailColumn());
        QVERIFY(creating);
        auto *title = creating->findChild<QLineEdit *>(QStringLiteral("titleField"));
        QTRY_VERIFY(title->isEnabled());
        title->setFocus(Qt::MouseFocusReason);
        QWidget *into = title;
        if (field == u"markdownEditorField") {
            // Two paragraphs, and the caret back after the first one's comma.
            typeKeys(QStringLiteral("Ostern"));
            auto *body = creating->findChild<MarkdownEditorField *>();
            QWidget *page = EditorPageTest::focusAtEnd(*body, body->text());
            QVERIFY(page);
            typeKeys(QStringLiteral("Frohe Ostern,"));
            pressKey(Qt::Key_Return, QStringLiteral("\r"));
            typeKeys(QStringLiteral("Euer Team"));
            QTRY_COMPARE_WITH_TIMEOUT(shownIn(body), QStringLiteral("Frohe Ostern,\n\nEuer Team"),
                                      EditorPageTest::timeoutMs);
            pressKey(Qt::Key_Up);
            pressKey(Qt::Key_End);
            QAbstractButton *create = creating->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
            QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), 10000);
            DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts"));
            clickAtTheMiddleOf(create);
            QTRY_VERIFY_WITH_TIMEOUT(DevBackend::heldRequests() == 1, 10000);
            typeKeys(QStringLiteral(" ihr Lieben"));
            DevBackend::releaseHeldRequests();
            QTRY_VERIFY_WITH_TIMEOUT(!state->isCreating(), 10000);
            QCOMPARE(qobject_cast<ContentFormView *>(home->detailColumn()), creating);
            QTRY_COMPARE_WITH_TIMEOUT(shownIn(body), QStringLiteral("Frohe Ostern, ihr Lieben\n\nEuer Team"),
                                      EditorPageTest::timeoutMs);
            QCOMPARE(keyboard(), page);
            typeKeys(QStringLiteral("!"));
            QTRY_COMPARE_WITH_TIMEOUT(shownIn(body), QStringLiteral("Frohe Ostern, ihr Lieben!\n\nEuer Team"),
                                      EditorPageTest::timeoutMs);
            return;
        }
        if (field == u"markdownSourceEditor") {
            typeKeys(QStringLiteral("Kuchen"));
            creating->findChild<MarkdownEditorField *>()->setSelectedTab(MarkdownEditorField::EditorTab::Source);
            QTRY_VERIFY_WITH_TIMEOUT((into = creating->findChild<QWidget *>(field)) && into->isVisible(),
                                     EditorPageTest::timeoutMs);
            into->setFocus(Qt::MouseFocusReason);
        }
        typeKeys(QStringLiteral("Kinderbacken"));
        QTRY_COMPARE(textOf(into), QStringLiteral("Kinderbacken"));
        // Back to the start of the field, as a user mending the first word.
        QTest::sendKeyEvent(QTest::Press, m_window->windowHandle(), Qt::Key_Home, QString(), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, m_window->windowHandle(), Qt::Key_Home, QString(), Qt::NoModifier);
        QAbstractButton *create = creating->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), 10000);
        const QString path = section == u"Events" ? QStringLiteral("/rest/v1/events") : QStringLiteral("/rest/v1/posts");
        DevBackend::holdRequests(QStringLiteral("POST"), path);
        clickAtTheMiddleOf(create);
        QTRY_VERIFY_WITH_TIMEOUT(DevBackend::heldRequests() == 1, 10000);
        typeKeys(QStringLiteral("Das "));
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!state->isCreating(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(home->detailContent().kind == DetailContent::Kind::EditForm, 10000);
        auto *edit = qobject_cast<ContentFormView *>(home->detailColumn());
        QVERIFY(edit);
        QWidget *now = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((now = edit->findChild<QWidget *>(field)) && now->isVisible(), EditorPageTest::timeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(now), QStringLiteral("Das Kinderbacken"), EditorPageTest::timeoutMs);
        QTRY_COMPARE(keyboard(), now);
        typeKeys(QStringLiteral("K"));
        QCOMPARE(textOf(now), QStringLiteral("Das KKinderbacken"));
    }

    // Return alone, typed while Create runs into a body of either mode: it
    // types there (a new paragraph at the caret), so the create form becomes
    // the created item's form, as for any word typed.
    void returnInABodyWhileCreateRunsTypesThere_data()
    {
        QTest::addColumn<bool>("source");
        QTest::newRow("body") << false;
        QTest::newRow("body in source") << true;
    }

    void returnInABodyWhileCreateRunsTypesThere()
    {
        QFETCH(bool, source);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        HomeView *home = showHome(QStringLiteral("Posts"));
        QVERIFY(home);
        SectionStateBase *state = home->sectionState(SidebarItem::Posts);
        clickAtTheMiddleOf(home->listColumn()->findChild<QAbstractButton *>(QStringLiteral("createButton")));
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::CreateForm);
        auto *creating = qobject_cast<ContentFormView *>(home->detailColumn());
        QVERIFY(creating);
        auto *title = creating->findChild<QLineEdit *>(QStringLiteral("titleField"));
        QTRY_VERIFY(title->isEnabled());
        title->setFocus(Qt::MouseFocusReason);
        typeKeys(QStringLiteral("Ostern"));
        auto *body = creating->findChild<MarkdownEditorField *>();
        QWidget *into = body;
        if (source) {
            body->setSelectedTab(MarkdownEditorField::EditorTab::Source);
            QTRY_VERIFY_WITH_TIMEOUT((into = creating->findChild<QWidget *>(QStringLiteral("markdownSourceEditor")))
                                         && into->isVisible(),
                                     EditorPageTest::timeoutMs);
            into->setFocus(Qt::MouseFocusReason);
        } else {
            QVERIFY(EditorPageTest::focusAtEnd(*body, body->text()));
        }
        typeKeys(QStringLiteral("Kinderbacken"));
        QTRY_COMPARE_WITH_TIMEOUT(shownIn(into), QStringLiteral("Kinderbacken"), EditorPageTest::timeoutMs);
        for (int i = 0; i < 6; ++i)
            pressKey(Qt::Key_Left);
        QAbstractButton *create = creating->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), 10000);
        DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/posts"));
        clickAtTheMiddleOf(create);
        QTRY_VERIFY_WITH_TIMEOUT(DevBackend::heldRequests() == 1, 10000);
        pressKey(Qt::Key_Return, QStringLiteral("\r"));
        const QPointer<ContentFormView> form(creating);
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!state->isCreating(), 10000);
        QVERIFY2(form && home->detailColumn() == form, "the create form went");
        QCOMPARE(home->detailContent().kind, DetailContent::Kind::EditForm);
        QVERIFY(!creating->formController()->isCreating());
        QTRY_COMPARE_WITH_TIMEOUT(shownIn(into), source ? QStringLiteral("Kinder\nbacken") : QStringLiteral("Kinder\n\nbacken"),
                                  EditorPageTest::timeoutMs);
        QTRY_VERIFY(creating->formController()->hasChanges());
    }

    // Words typed while Create ran, then a click into the list's search field
    // and letters typed there: the keyboard stays where the user put it
    // (the search takes its letters), and the words typed before the click
    // still land in the created item's form.
    void aClickElsewhereWhileCreateRunsKeepsTheKeyboardThere()
    {
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        HomeView *home = showHome(QStringLiteral("Events"));
        QVERIFY(home);
        SectionStateBase *state = home->sectionState(SidebarItem::Events);
        clickAtTheMiddleOf(home->listColumn()->findChild<QAbstractButton *>(QStringLiteral("createButton")));
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::CreateForm);
        auto *creating = qobject_cast<ContentFormView *>(home->detailColumn());
        QVERIFY(creating);
        auto *title = creating->findChild<QLineEdit *>(QStringLiteral("titleField"));
        QTRY_VERIFY(title->isEnabled());
        title->setFocus(Qt::MouseFocusReason);
        typeKeys(QStringLiteral("Kinderbacken"));
        QAbstractButton *create = creating->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), 10000);
        const QString events = QStringLiteral("/rest/v1/events");
        DevBackend::holdRequests(QStringLiteral("POST"), events);
        clickAtTheMiddleOf(create);
        QTRY_VERIFY_WITH_TIMEOUT(DevBackend::heldRequests() == 1, 10000);
        typeKeys(QStringLiteral(" am Samstag"));
        auto *search = home->listColumn()->findChild<QLineEdit *>(QStringLiteral("searchField"));
        QVERIFY(search && search->isVisible());
        clickAtTheMiddleOf(search);
        QCOMPARE(keyboard(), search);
        typeKeys(QStringLiteral("xy"));
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!state->isCreating(), 10000);
        QCOMPARE(keyboard(), search);
        typeKeys(QStringLiteral("z"));
        QCOMPARE(search->text(), QStringLiteral("xyz"));
        QTRY_VERIFY_WITH_TIMEOUT(home->detailContent().kind == DetailContent::Kind::EditForm, 10000);
        auto *edit = qobject_cast<ContentFormView *>(home->detailColumn());
        QVERIFY(edit);
        QTRY_COMPARE_WITH_TIMEOUT(edit->findChild<QLineEdit *>(QStringLiteral("titleField"))->text(),
                                  QStringLiteral("Kinderbacken am Samstag"), 10000);
        QCOMPARE(keyboard(), search);
    }

    // Only keys that type nothing (Tab, an arrow, Page Down, Escape, Return
    // in a field of one line: the title, a date) while Create runs: the
    // create road as ever, no row chosen and no form shown, nothing asked about.
    void keysThatTypeNothingWhileCreateRunsChooseNoRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << "titleField";
        QTest::newRow("Left") << int(Qt::Key_Left) << "titleField";
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << "titleField";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "titleField";
        QTest::newRow("Return in the title") << int(Qt::Key_Return) << "titleField";
        QTest::newRow("Return in the start date") << int(Qt::Key_Return) << "startDatePicker";
        QTest::newRow("Enter in the start date") << int(Qt::Key_Enter) << "startDatePicker";
    }

    void keysThatTypeNothingWhileCreateRunsChooseNoRow()
    {
        QFETCH(int, key);
        QFETCH(QString, field);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        ContentFormView *creating = nullptr;
        HomeView *home = createEventWhileHeld(creating, field);
        QVERIFY(home);
        QCOMPARE(keyboard(), creating->findChild<QWidget *>(QStringLiteral("keysWhileBusy")));
        const bool returns = key == Qt::Key_Return || key == Qt::Key_Enter;
        pressKey(Qt::Key(key), returns ? QStringLiteral("\r") : QString());
        DevBackend::releaseHeldRequests();
        SectionStateBase *state = home->sectionState(SidebarItem::Events);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isCreating(), 10000);
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::EmptyState);
        QVERIFY(!state->selectedId());
        QVERIFY(!fixture->guard()->mayHaveUnsavedChanges());
        auto *list = qobject_cast<ListColumnBase *>(home->listColumn());
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), 10000);
        QVERIFY(!highlightedId(home));
    }

    // Words typed while Create ran stay in the form that became the created
    // item's, whatever keeps its row from being read or locked: the events'
    // reads failing (the list's too) or another editor holding a new post's
    // lock at once. The form says so where the user looks, keeps the words,
    // and every way out asks; once the row can be read, Save stores them.
    void wordsTypedWhileCreateRunsStayWhenTheRowCannotBeReadOrLocked_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("event, its reads failing") << "Events";
        QTest::newRow("product, its lock held by another editor at once") << "Products";
    }

    void wordsTypedWhileCreateRunsStayWhenTheRowCannotBeReadOrLocked()
    {
        QFETCH(QString, section);
        const bool product = section == u"Products";
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        HomeView *home = showHome(section);
        QVERIFY(home);
        SectionStateBase *state = home->sectionState(product ? SidebarItem::Products : SidebarItem::Events);
        clickAtTheMiddleOf(home->listColumn()->findChild<QAbstractButton *>(QStringLiteral("createButton")));
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::CreateForm);
        auto *creating = qobject_cast<ContentFormView *>(home->detailColumn());
        QVERIFY(creating);
        auto *title = creating->findChild<QLineEdit *>(QStringLiteral("titleField"));
        QTRY_VERIFY(title->isEnabled());
        title->setFocus(Qt::MouseFocusReason);
        typeKeys(QStringLiteral("Kinderbacken"));
        QAbstractButton *create = creating->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), 10000);
        const QString table = product ? QStringLiteral("products") : QStringLiteral("events");
        const QString path = QStringLiteral("/rest/v1/") + table;
        DevBackend::holdRequests(QStringLiteral("POST"), path);
        clickAtTheMiddleOf(create);
        QTRY_VERIFY_WITH_TIMEOUT(DevBackend::heldRequests() == 1, 10000);
        typeKeys(QStringLiteral(" am Samstag"));
        const QString locks = QStringLiteral("/rest/v1/document_locks");
        if (product)
            DevBackend::holdRequests(QStringLiteral("GET"), locks);
        else
            DevBackend::injectFault(QStringLiteral("GET"), path, 503, 2);
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!state->isCreating(), 10000);
        const std::optional<qint64> created = creating->formController()->createdRowId();
        QVERIFY(created);
        if (product) {
            // Another editor opens the new product before this form's lock is taken.
            QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 10000);
            QJsonObject lock = PostFixtures::lockRow(bakery, *created, 2, 0);
            lock.insert(QStringLiteral("document_type"), QStringLiteral("product"));
            PostFixtures::insert(QStringLiteral("document_locks"), {lock});
            DevBackend::releaseHeldRequests();
            QTRY_VERIFY_WITH_TIMEOUT(creating->formController()->isLockedByOtherUser(), 10000);
        } else {
            auto *list = qobject_cast<ListColumnBase *>(home->listColumn());
            QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading() && list->errorMessage(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(creating->formController()->errorMessage(), 10000);
        }
        // The same form, the words in it, nothing dropped by any wait.
        QCOMPARE(qobject_cast<ContentFormView *>(home->detailColumn()), creating);
        QCOMPARE(home->detailContent(), (DetailContent{DetailContent::Kind::EditForm, created}));
        QTRY_COMPARE(title->text(), QStringLiteral("Kinderbacken am Samstag"));
        QVERIFY(creating->formController()->hasChanges());
        UnsavedChangesManager *guard = fixture->guard();
        QVERIFY(guard->mayHaveUnsavedChanges());
        if (product) {
            // Theirs now: the words can be copied, not typed over, and a way out asks.
            QVERIFY(title->isReadOnly());
            QVERIFY(creating->findChild<QWidget *>(QStringLiteral("documentLockBanner"))->isVisible());
            clickAtTheMiddleOf(home->listColumn()->findChild<QAbstractButton *>(QStringLiteral("createButton")));
            QTRY_VERIFY(guard->showingDiscardConfirmation());
            guard->cancelNavigation();
            QCOMPARE(title->text(), QStringLiteral("Kinderbacken am Samstag"));
            return;
        }
        // Its reading and the list's failed: Save reads the row first, then stores the words.
        QVERIFY(DevBackend::unusedFaults().isEmpty());
        QAbstractButton *save = creating->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), 10000);
        clickAtTheMiddleOf(save);
        QTRY_COMPARE_WITH_TIMEOUT(fixture->rows(table, QStringLiteral("id"), *created).at(0).toObject().value(u"title").toString(),
                                  QStringLiteral("Kinderbacken am Samstag"), 10000);
        QTRY_VERIFY(!creating->formController()->hasChanges());
    }

    // A row, "+" or another section chosen while Create runs waits for its
    // outcome, with nothing asked meanwhile; then the words typed while it
    // ran, in the form that became the created item's, are asked about.
    // "Cancel" stays with the created item and its words; "Discard" goes
    // where the user clicked.
    void aWayOutChosenWhileCreateRunsWaitsThenAsksAboutTheWords_data()
    {
        QTest::addColumn<QString>("wayOut");
        QTest::addColumn<bool>("discard");
        QTest::newRow("\"+\", cancel") << "plus" << false;
        QTest::newRow("\"+\", discard") << "plus" << true;
        QTest::newRow("another row, cancel") << "row" << false;
        QTest::newRow("another row, discard") << "row" << true;
        QTest::newRow("another section, discard") << "section" << true;
    }

    void aWayOutChosenWhileCreateRunsWaitsThenAsksAboutTheWords()
    {
        QFETCH(QString, wayOut);
        QFETCH(bool, discard);
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        ContentFormView *creating = nullptr;
        HomeView *home = createEventWhileHeld(creating);
        QVERIFY(home);
        SectionStateBase *state = home->sectionState(SidebarItem::Events);
        typeKeys(QStringLiteral(" am Samstag"));
        UnsavedChangesManager *guard = fixture->guard();
        auto *rows = qobject_cast<ListColumnBase *>(home->listColumn())->listView();
        const qint64 firstRow = rows->model()->index(0, 0).data(ListColumnModel::IdRole).toLongLong();
        auto *plus = home->listColumn()->findChild<QAbstractButton *>(QStringLiteral("createButton"));
        auto *sidebar = home->findChild<QListWidget *>(QStringLiteral("sidebar"));
        if (wayOut == u"plus")
            clickAtTheMiddleOf(plus);
        else if (wayOut == u"row")
            clickRow(rows, 0);
        else
            QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                              sidebar->visualItemRect(sidebar->findItems(QStringLiteral("Tags"), Qt::MatchExactly).value(0)).center());
        // Waiting for Create: no question over what it may store, and the way out not taken.
        QVERIFY(!QTest::qWaitFor([guard] { return guard->showingDiscardConfirmation(); }, 300));
        QCOMPARE(home->selectedSidebarItem(), SidebarItem::Events);
        QCOMPARE(qobject_cast<ContentFormView *>(home->detailColumn()), creating);
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(guard->showingDiscardConfirmation(), 10000);
        QVERIFY(!state->isCreating());
        const std::optional<qint64> created = creating->formController()->createdRowId();
        QVERIFY(created);
        QCOMPARE(qobject_cast<ContentFormView *>(home->detailColumn()), creating);
        auto *title = creating->findChild<QLineEdit *>(QStringLiteral("titleField"));
        QTRY_COMPARE(title->text(), QStringLiteral("Kinderbacken am Samstag"));
        if (!discard) {
            guard->cancelNavigation();
            QCOMPARE(qobject_cast<ContentFormView *>(home->detailColumn()), creating);
            QCOMPARE(home->detailContent(), (DetailContent{DetailContent::Kind::EditForm, created}));
            QCOMPARE(state->selectedId(), created);
            QVERIFY(creating->formController()->hasChanges());
            QCOMPARE(title->text(), QStringLiteral("Kinderbacken am Samstag"));
            return;
        }
        guard->confirmDiscard();
        if (wayOut == u"plus") {
            QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::CreateForm);
            auto *again = qobject_cast<ContentFormView *>(home->detailColumn());
            QVERIFY(again && again != creating);
            auto *fresh = again->findChild<QLineEdit *>(QStringLiteral("titleField"));
            QTRY_VERIFY(fresh->isEnabled());
            QCOMPARE(fresh->text(), QString());
        } else if (wayOut == u"row") {
            QTRY_COMPARE(home->detailContent(), (DetailContent{DetailContent::Kind::EditForm, firstRow}));
            QCOMPARE(keyboard(), rows);
        } else {
            QTRY_COMPARE(home->selectedSidebarItem(), SidebarItem::Tags);
        }
        QVERIFY(!guard->mayHaveUnsavedChanges());
        // Stored as Create sent it, the words given up.
        QCOMPARE(fixture->rows(QStringLiteral("events"), QStringLiteral("id"), *created).at(0).toObject().value(u"title").toString(),
                 QStringLiteral("Kinderbacken"));
    }

    // A row's form stays open while its list is emptied elsewhere and read
    // again; the empty list's "Create" keeps that row chosen under the create
    // form. Words typed while Create runs stay in the form, which becomes the
    // created item's: the row left chosen gives way to the created one.
    void wordsTypedWhileCreateRunsStayWhenTheEmptyListsCreateKeptARow()
    {
        const auto letGo = qScopeGuard([] { DevBackend::releaseHeldRequests(); });
        HomeView *home = showHome(QStringLiteral("Testimonials"));
        QVERIFY(home);
        SectionStateBase *state = home->sectionState(SidebarItem::Testimonials);
        auto *list = qobject_cast<ListColumnBase *>(home->listColumn());
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading() && list->listView()->model()->rowCount() > 0, 10000);
        clickRow(list->listView(), 0);
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::EditForm);
        const std::optional<qint64> chosen = state->selectedId();
        QVERIFY(chosen);
        awaitTask(PostFixtures::serviceClient()
                      ->from(QStringLiteral("testimonials"))
                      .remove()
                      .eq(QStringLiteral("website_id"), bakery)
                      .execute());
        list->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading() && list->content() == ListColumnBase::Content::Empty, 10000);
        QCOMPARE(state->selectedId(), chosen);
        clickAtTheMiddleOf(list->findChild<QAbstractButton *>(QStringLiteral("emptyCreateButton")));
        QTRY_COMPARE(home->detailContent().kind, DetailContent::Kind::CreateForm);
        auto *creating = qobject_cast<ContentFormView *>(home->detailColumn());
        QVERIFY(creating);
        auto *name = creating->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        QTRY_VERIFY(name->isEnabled());
        name->setFocus(Qt::MouseFocusReason);
        typeKeys(QStringLiteral("Kinderbacken"));
        QAbstractButton *create = creating->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), 10000);
        DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/testimonials"));
        clickAtTheMiddleOf(create);
        QTRY_VERIFY_WITH_TIMEOUT(DevBackend::heldRequests() == 1, 10000);
        typeKeys(QStringLiteral(" am Samstag"));
        const QPointer<ContentFormView> form(creating);
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!state->isCreating(), 10000);
        QVERIFY2(form && home->detailColumn() == form, "the form with the words went");
        const std::optional<qint64> created = creating->formController()->createdRowId();
        QVERIFY(created);
        QCOMPARE(home->detailContent(), (DetailContent{DetailContent::Kind::EditForm, created}));
        QCOMPARE(state->selectedId(), created);
        QTRY_COMPARE(name->text(), QStringLiteral("Kinderbacken am Samstag"));
        QVERIFY(fixture->guard()->mayHaveUnsavedChanges());
        QTRY_COMPARE_WITH_TIMEOUT(highlightedId(home), created, 10000);
    }

    // The home window on the events, a new event's title typed, the keyboard
    // put in `field`, and Create clicked, its insert held; the create form.
    HomeView *createEventWhileHeld(ContentFormView *&creating, const QString &field = QStringLiteral("titleField"))
    {
        HomeView *home = showHome(QStringLiteral("Events"));
        if (!home)
            return nullptr;
        clickAtTheMiddleOf(home->listColumn()->findChild<QAbstractButton *>(QStringLiteral("createButton")));
        if (!QTest::qWaitFor([home] { return home->detailContent().kind == DetailContent::Kind::CreateForm; }, 10000))
            return nullptr;
        creating = qobject_cast<ContentFormView *>(home->detailColumn());
        auto *title = creating ? creating->findChild<QLineEdit *>(QStringLiteral("titleField")) : nullptr;
        if (!title || !QTest::qWaitFor([title] { return title->isEnabled(); }, 10000))
            return nullptr;
        title->setFocus(Qt::MouseFocusReason);
        typeKeys(QStringLiteral("Kinderbacken"));
        QAbstractButton *create = creating->findChild<QAbstractButton *>(QStringLiteral("saveButton"));
        if (!QTest::qWaitFor([create] { return create->isEnabled(); }, 10000))
            return nullptr;
        auto *list = qobject_cast<ListColumnBase *>(home->listColumn());
        if (!QTest::qWaitFor([list] { return !list->isLoading() && list->listView()->model()->rowCount() > 0; }, 10000))
            return nullptr;
        QWidget *into = creating->findChild<QWidget *>(field);
        if (!into)
            return nullptr;
        into->setFocus(Qt::MouseFocusReason);
        DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/events"));
        clickAtTheMiddleOf(create);
        if (!QTest::qWaitFor([] { return DevBackend::heldRequests() == 1; }, 10000))
            return nullptr;
        return home;
    }

    // A press on Save leaves the keyboard in the field: a click that the user
    // takes back (released away from Save) saves nothing, and nothing gives
    // the keyboard back, yet the keys typed next land in the field.
    void aPressOnSaveLeavesTheKeyboardInTheField()
    {
        QVERIFY(openPost());
        const QString before = focusAtTheEnd(QStringLiteral("title"));
        QWidget *title = typedInto(QStringLiteral("title"));
        typeKeys(QStringLiteral("a"));
        QTRY_VERIFY(m_save->isEnabled());
        DevBackend::clearRequestLog();
        QTest::mousePress(m_save, Qt::LeftButton, {}, m_save->rect().center());
        QVERIFY(m_save->isDown());
        QCOMPARE(keyboard(), title);
        const QPoint away = m_save->rect().bottomRight() + QPoint(40, 40);
        QTest::mouseMove(m_save, away);
        QTest::mouseRelease(m_save, Qt::LeftButton, {}, away);
        QVERIFY(!m_save->isDown());
        QVERIFY(!form()->isBusy());
        QCOMPARE(keyboard(), title);
        typeKeys(QStringLiteral("bc"));
        QCOMPARE(textOf(title), before + QStringLiteral("abc"));
        QVERIFY(fixture->requests(QStringLiteral("PATCH"), QStringLiteral("/posts")).isEmpty());
    }

    // Keys typed right after a click on the body's Source, while the switch
    // waits for the page's text, land in the source editor in the form as
    // the application shows it, whose page takes the keyboard from a click.
    void keysTypedRightAfterAClickOnSourceLandInIt()
    {
        QVERIFY(openPost());
        const QString before = focusAtTheEnd(QStringLiteral("body"));
        auto *picker = editor()->findChild<QTabBar *>(QStringLiteral("markdownModePicker"));
        QVERIFY(picker);
        const QPoint source = picker->tabRect(1).center();
        QTest::mousePress(picker, Qt::LeftButton, {}, source);
        QTest::mouseRelease(picker, Qt::LeftButton, {}, source);
        QVERIFY(!typedInto(QStringLiteral("source")) || !typedInto(QStringLiteral("source"))->isVisible());
        typeKeys(QStringLiteral("xyz"));
        QVERIFY(EditorPageTest::waitUntil([this] {
            return typedInto(QStringLiteral("source")) && keyboard() == typedInto(QStringLiteral("source"));
        }, EditorPageTest::timeoutMs));
        QTRY_COMPARE_WITH_TIMEOUT(shown(QStringLiteral("source")).remove(QStringLiteral("xyz")), before,
                                  EditorPageTest::timeoutMs);
        QVERIFY2(shown(QStringLiteral("source")).contains(QStringLiteral("xyz")), qPrintable(shown(QStringLiteral("source"))));
        QCOMPARE(editor()->text(), shown(QStringLiteral("source")));
    }
};

LARKSPINDLE_TEST_MAIN(KeysWhileBusyTest)
#include "tst_keyswhilebusy.moc"
