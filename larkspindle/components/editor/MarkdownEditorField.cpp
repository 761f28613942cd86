#include "components/editor/MarkdownEditorField.h"

#include "components/AsyncAction.h"
#include "components/form/DiscardChangesDialog.h"
#include "components/form/FieldLabel.h"
#include "components/form/KeysWhileBusy.h"
#include "components/editor/CaretInView.h"
#include "components/editor/InsertLinkDialog.h"
#include "components/editor/MarkdownFormattingToolbar.h"
#include "components/editor/MarkdownSourceEditor.h"
#include "components/editor/RichTextEditorLibrary.h"
#include "platform/Theme.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QPromise>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyleHints>
#include <QTabBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::separator().name(QColor::HexArgb)));
    return line;
}

QLabel *notice(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setFont(Theme::font(Theme::TextStyle::Caption));
    label->setContentsMargins(12, 6, 12, 6);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::warningText().name()));
    return label;
}

// Tells when the mouse has settled: no button held, and none let go of
// within a double click's time, since a second press may yet come to the same
// place. A form moved under the pointer meanwhile would have that press land
// on another line or word. The buttons are read from the mouse's events, so a
// release the application never saw (the window system took the pointer
// meanwhile) counts once the pointer moves with no button held.
class PointerWatch : public QObject
{
public:
    static PointerWatch &instance()
    {
        static QPointer<PointerWatch> watch;
        if (!watch)
            watch = new PointerWatch(qApp);
        return *watch;
    }

    bool isSettled() const { return m_buttons == Qt::NoButton && !m_settling.isActive(); }

    // Whether a button is held with the pointer above or below the view of
    // the form around `widget`: a selection dragged past the form's edge,
    // which the form follows so that the text beyond can be reached.
    bool dragsPastForm(const QWidget *widget) const
    {
        const QScrollArea *area = CaretInView::formArea(widget);
        if (m_buttons == Qt::NoButton || !area)
            return false;
        const int y = area->viewport()->mapFromGlobal(m_at).y();
        return y < 0 || y >= area->viewport()->height();
    }

    // Calls `then` once, when the mouse has settled.
    void whenSettled(QObject *context, std::function<void()> then)
    {
        connect(&m_settling, &QTimer::timeout, context, std::move(then), Qt::SingleShotConnection);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const Qt::MouseButtons buttons = mouse->buttons();
            m_at = mouse->globalPosition().toPoint();
            const bool wasHeld = m_buttons != Qt::NoButton;
            m_buttons = buttons;
            if (buttons != Qt::NoButton) {
                m_settling.stop();
            } else if (wasHeld) {
                m_settling.setInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
                m_settling.start();
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit PointerWatch(QObject *parent)
        : QObject(parent)
    {
        m_settling.setSingleShot(true);
        qApp->installEventFilter(this);
    }

    Qt::MouseButtons m_buttons;
    QPoint m_at;
    QTimer m_settling;
};

// The source editor's document holds each CRLF of the text as one line
// break: a place in the text and the same place in the document.
int documentPosition(const QString &text, qsizetype offset)
{
    int position = 0;
    for (qsizetype i = 0; i < std::min(offset, text.size()); ++i) {
        if (text.at(i) != u'\n' || i == 0 || text.at(i - 1) != u'\r')
            ++position;
    }
    return position;
}

qsizetype textOffset(const QString &text, int position)
{
    qsizetype offset = 0;
    for (int i = 0; i < position && offset < text.size(); ++i)
        offset += text.at(offset) == u'\r' && offset + 1 < text.size() && text.at(offset + 1) == u'\n' ? 2 : 1;
    return offset;
}

} // namespace

MarkdownEditorField::MarkdownEditorField(const QString &label, bool isRequired,
                                         const std::optional<QString> &description, QWidget *parent)
    : QWidget(parent)
    , m_modePicker(new QTabBar(this))
{
    setObjectName(QStringLiteral("markdownEditorField"));

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("markdownEditorBox"));
    box->setStyleSheet(QStringLiteral("#markdownEditorBox { background: palette(base); border-radius: 8px; }"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);

    m_modePicker->setObjectName(QStringLiteral("markdownModePicker"));
    m_modePicker->setAccessibleName(tr("Mode"));
    m_modePicker->setDrawBase(false);
    m_modePicker->setExpanding(false);
    m_modePicker->addTab(tr("Edit"));
    m_modePicker->addTab(tr("Source"));
    auto *pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(0, 6, 0, 6);
    pickerRow->addStretch();
    pickerRow->addWidget(m_modePicker);
    pickerRow->addStretch();
    boxLayout->addLayout(pickerRow);
    boxLayout->addWidget(divider(box));

    m_notice = notice(tr("This text uses Markdown that the rich editor cannot keep exactly, so it is shown as "
                         "source. Editing it under “Edit” may rewrite the outlined blocks."),
                      QStringLiteral("markdownFidelityNotice"), box);
    m_notice->hide();
    boxLayout->addWidget(m_notice);
    m_stoppedNotice = notice(QString(), QStringLiteral("markdownEditorStoppedNotice"), box);
    m_stoppedNotice->hide();
    boxLayout->addWidget(m_stoppedNotice);
    // Without the editor library the text is edited as source, and the field says why.
    if (!RichTextEditorLibrary::plugin()) {
        QLabel *unavailable = notice(tr("The rich editor could not be loaded, so this text is shown as source. "
                                        "Your text is kept and can be edited here."),
                                     QStringLiteral("markdownEditorUnavailableNotice"), box);
        unavailable->setToolTip(RichTextEditorLibrary::errorString());
        boxLayout->addWidget(unavailable);
        m_selectedTab = EditorTab::Source;
        m_modePicker->setCurrentIndex(1);
        m_modePicker->setTabEnabled(0, false);
    }

    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    boxLayout->addLayout(m_contentLayout);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *fieldLabel = new FieldLabel(label, isRequired, this);
    fieldLabel->setObjectName(QStringLiteral("markdownFieldLabel"));
    layout->addWidget(fieldLabel);
    layout->addWidget(box);
    if (description) {
        auto *caption = new QLabel(*description, this);
        caption->setObjectName(QStringLiteral("markdownFieldDescription"));
        caption->setWordWrap(true);
        caption->setFont(Theme::font(Theme::TextStyle::Caption));
        caption->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondaryText().name()));
        layout->addWidget(caption);
    }

    m_keysWhileSwitching = new KeysWhileBusy(this);
    m_modePicker->installEventFilter(this);
    // The mouse is watched from the start: a press before the first caret move holds the form too.
    PointerWatch::instance();
    connect(m_modePicker, &QTabBar::tabBarClicked, this, [this](int index) {
        m_tabChosenByUser = true;
        // The picker takes no focus from a click, which the form around would
        // take instead: the keyboard goes to the chosen mode's editor.
        m_focusEditorShown = index != m_modePicker->currentIndex() && m_modePicker->isTabEnabled(index);
    });
    connect(m_modePicker, &QTabBar::currentChanged, this, [this](int index) {
        setSelectedTab(index == 1 ? EditorTab::Source : EditorTab::Edit);
    });
    showEditor();
}

bool MarkdownEditorField::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A screen of another scale draws the editor with other device pixels.
    if (event->type() == QEvent::ScreenChangeInternal)
        fitWebView();
    if (event->type() == QEvent::Show)
        watchFormAreas();
    return handled;
}

bool MarkdownEditorField::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel turned over the mode picker scrolls the form around the field, as
    // anywhere else on it; it never switches the mode as the form moves past the pointer.
    if (watched == m_modePicker && event->type() == QEvent::Wheel) {
        event->ignore();
        return true;
    }
    // A form's own resize comes before it lays out its view and content anew.
    if (event->type() == QEvent::Resize && qobject_cast<QScrollArea *>(watched)
        && static_cast<QWidget *>(watched)->isAncestorOf(this))
        formAboutToResize();
    return QWidget::eventFilter(watched, event);
}

void MarkdownEditorField::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    ++m_textsSet;
    // A line a switch of modes keeps is one of the text replaced.
    m_keptLine.reset();
    if (m_sourceEditor)
        m_sourceEditor->showText(text);
    if (RichTextEditor *view = webView())
        view->setMarkdown(text);
    emit textChanged(text);
}

void MarkdownEditorField::dropHeldInput()
{
    if (RichTextEditor *view = webView())
        view->dropHeldInput();
}

void MarkdownEditorField::applyEdit(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(text);
}

void MarkdownEditorField::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    applyReadOnly();
}

// The editors are made afresh on a switch of tabs; each new one follows the state.
void MarkdownEditorField::applyReadOnly()
{
    if (m_sourceEditor)
        m_sourceEditor->setReadOnly(m_readOnly);
    if (m_editPane)
        m_editPane->setEnabled(!m_readOnly);
}

void MarkdownEditorField::setSelectedTab(EditorTab tab)
{
    switchTab(tab, true);
}

namespace {

// How long a take waits for the page as a whole. A page that has not
// handled every input by then is read as it stands, and one that does not
// answer at all leaves the field as it is; either way what it has not handled
// is still on its way.
constexpr std::chrono::milliseconds takeWait{500};

} // namespace

void MarkdownEditorField::switchTab(EditorTab tab, bool takingPageText)
{
    if (tab == m_selectedTab || !m_modePicker->isTabEnabled(tab == EditorTab::Source ? 1 : 0))
        return;
    noteReadingPlace();
    m_selectedTab = tab;
    m_modePicker->setCurrentIndex(tab == EditorTab::Source ? 1 : 0);
    // A new rich editor starts; should it stop too, the notice comes back.
    if (tab == EditorTab::Edit)
        m_stoppedNotice->hide();
    RichTextEditor *view = webView();
    if (tab == EditorTab::Source && takingPageText && view && (view->isReady() || view->holdsInput())) {
        // The click gave the keyboard to the form around, where typing goes
        // nowhere, and the rich editor takes none while its text is taken.
        if (m_focusEditorShown)
            m_keysWhileSwitching->take();
        startAsyncAction(this, [self = QPointer<MarkdownEditorField>(this)]() -> QCoro::Task<void> {
            // Input held back for a page still loading is given to it once it
            // is ready, which a disabled view would drop: the editor takes
            // typing until then, and more of it is held with the rest.
            co_await self->awaitHeldInput(QDeadlineTimer(takeWait));
            if (!self || self->m_selectedTab != EditorTab::Source)
                co_return;
            const RichTextEditor *shown = self->webView();
            if (shown && !shown->holdsInput()) {
                // The rich editor goes once its page's text is in; it takes no typing meanwhile.
                self->m_editPane->setEnabled(false);
                co_await self->takePageText();
                if (!self || self->m_selectedTab != EditorTab::Source)
                    co_return;
                co_await self->takeReadingOffset();
                if (!self || self->m_selectedTab != EditorTab::Source)
                    co_return;
            }
            // The page was late: leaving it would lose what it still sends.
            if (self->hasTextOnItsWay())
                self->askBeforeLeavingPage();
            else
                self->showEditor();
        });
        return;
    }
    showEditor();
}

namespace {

// What the page answered to `script`, or nothing when it did not answer by
// `deadline`. A page whose process hangs or ended never calls back, and one
// torn down with its view may drop the callback: the timer ends the wait then.
QCoro::Task<std::optional<QVariant>> askPage(RichTextEditor *view, const QString &script,
                                             const QDeadlineTimer &deadline)
{
    struct Asking
    {
        QPromise<void> promise;
        std::optional<QVariant> answer;
        bool over = false;

        void finish(std::optional<QVariant> result)
        {
            if (over)
                return;
            over = true;
            answer = std::move(result);
            promise.finish();
        }
    };
    auto asking = std::make_shared<Asking>();
    asking->promise.start();
    const QFuture<void> over = asking->promise.future();
    view->evaluate(script, [asking](const QVariant &result) { asking->finish(result); });
    QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 0), [asking] { asking->finish(std::nullopt); });
    co_await over;
    co_return asking->answer;
}

} // namespace

QCoro::Task<void> MarkdownEditorField::awaitHeldInput(QDeadlineTimer deadline)
{
    RichTextEditor *view = webView();
    const QPointer<MarkdownEditorField> self(this);
    const QPointer<QWidget> asked(view ? view->widget() : nullptr);
    while (view && view->holdsInput() && !deadline.hasExpired()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        view = self ? self->webView() : nullptr;
        if (!view || view->widget() != asked)
            co_return;
    }
}

QCoro::Task<void> MarkdownEditorField::takePageText()
{
    RichTextEditor *view = webView();
    if (!view)
        co_return;
    const QPointer<MarkdownEditorField> self(this);
    const QPointer<QWidget> asked(view->widget());
    const QDeadlineTimer deadline(takeWait);
    // After each wait: false once the field is gone or shows another page (or
    // none), which then gets its text from the field.
    const auto stillAsked = [&self, &view, &asked] {
        view = self ? self->webView() : nullptr;
        return view && view->widget() == asked;
    };
    // A page that gets its held input within the wait is taken with it.
    co_await awaitHeldInput(deadline);
    if (!stillAsked())
        co_return;
    if (!view->isReady() || view->holdsInput())
        co_return;
    const quint64 textsSet = m_textsSet;
    const quint64 inputs = view->inputsGiven();
    // An input passed on a moment ago may still wait in the engine's queue:
    // the page is read once it has seen the marker passed on behind it, or a
    // later one (markers only grow, and a later take's marker travels behind
    // this one). With nothing given since the last take collected, any answer will do.
    const bool nothingGiven = inputs == m_inputsTaken;
    const quint64 marker = nothingGiven ? 0 : view->sendInputMarker();
    std::optional<QVariantMap> answer;
    // The page said it had handled every input passed on before the take.
    bool collected = false;
    for (;;) {
        const std::optional<QVariant> reply =
            co_await askPage(view, QStringLiteral("editorBridge.getMarkdownAfterInputs()"), deadline);
        if (!stillAsked())
            co_return;
        if (!reply)
            break;
        const QVariantMap map = reply->toMap();
        if (map.value(QStringLiteral("markdown")).typeId() != QMetaType::QString) {
            // An answer without a text tells nothing: the field keeps its own.
            answer.reset();
            break;
        }
        answer = map;
        collected = nothingGiven || (marker != 0 && map.value(QStringLiteral("marker")).toULongLong() >= marker);
        if (collected || deadline.hasExpired())
            break;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (!stillAsked())
            co_return;
    }
    // Only inputs the page has handled are in the answer; a page that was late
    // (a stalled process, a long body) may still send their edit, so they stay
    // on their way and every way out asks about them.
    if (collected)
        m_inputsTaken = std::max(m_inputsTaken, inputs);
    // The page names back the very text it was given until the user changes
    // its document, so its text differs from the field's only by the user's
    // hand, an edit undone back to the given text included; a text the form
    // set meanwhile is newer than the page's answer.
    if (answer && m_textsSet == textsSet)
        applyEdit(answer->value(QStringLiteral("markdown")).toString());
}

bool MarkdownEditorField::hasTextOnItsWay() const
{
    RichTextEditor *view = webView();
    return view && (view->holdsInput() || (view->isReady() && view->inputsGiven() != m_inputsTaken));
}

QCoro::Task<void> MarkdownEditorField::takeReadingOffset()
{
    RichTextEditor *view = webView();
    if (!view || !m_readingPlace || !view->isReady() || hasTextOnItsWay())
        co_return;
    const QPointer<MarkdownEditorField> self(this);
    const QPointer<QWidget> asked(view->widget());
    QString script = QStringLiteral("editorBridge.textPlace()");
    // The page's pixels from the top left of what it shows are the view's
    // points; the page scrolls nothing of its own while it is as tall as its text.
    std::optional<QPoint> point;
    if (!m_readingAtCaret && m_editPane) {
        point = view->widget()->mapFrom(m_editPane, *m_readingPlace);
        script = QStringLiteral("editorBridge.textPlace(%1, %2)").arg(point->x()).arg(point->y());
    }
    const QString text = m_text;
    const std::optional<QVariant> reply = co_await askPage(view, script, QDeadlineTimer(takeWait));
    if (!self || webView() != view || view->widget() != asked || !reply)
        co_return;
    // Told of the text the field holds, the one the source editor shows.
    const QVariantMap answer = reply->toMap();
    if (m_text != text || answer.value(QStringLiteral("length")).toLongLong() != text.size())
        co_return;
    const auto inText = [&text](const QVariant &value) -> std::optional<qsizetype> {
        const qsizetype offset = value.isValid() ? value.toLongLong() : -1;
        return offset >= 0 && offset <= text.size() ? std::optional(offset) : std::nullopt;
    };
    m_readingOffset = inText(answer.value(QStringLiteral("offset")));
    // The line shown at the reading place: its middle, rather than the point
    // on it, is the one kept where it stood.
    const QVariantMap shown = answer.value(QStringLiteral("shown")).toMap();
    if (m_keptLine && !m_keptLine->atCaret && point && !shown.isEmpty()) {
        m_keptLine->shownOffset = inText(shown.value(QStringLiteral("offset")));
        const double top = shown.value(QStringLiteral("top")).toDouble();
        const double bottom = shown.value(QStringLiteral("bottom")).toDouble();
        m_keptLine->middle += qRound((top + bottom) / 2) - point->y();
    }
}

void MarkdownEditorField::askBeforeLeavingPage()
{
    QMessageBox *dialog = DiscardChangesDialog::makeQuestion(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *discard = dialog->findChild<QPushButton *>(QStringLiteral("discardButton"));
    connect(dialog, &QMessageBox::finished, this, [this, dialog, discard] {
        if (m_selectedTab != EditorTab::Source || !m_editPane)
            return;
        // A page that stopped meanwhile holds nothing more to wait for; one
        // still loading gets what was typed into it once it is ready.
        RichTextEditor *view = webView();
        if (dialog->clickedButton() == discard || !view || (!view->isReady() && !view->holdsInput())) {
            showEditor();
            return;
        }
        // The rich editor stays, and takes typing again.
        m_focusEditorShown = false;
        m_readingPlace.reset();
        m_readingOffset.reset();
        m_keptLine.reset();
        m_selectedTab = EditorTab::Edit;
        const QSignalBlocker blocker(m_modePicker);
        m_modePicker->setCurrentIndex(0);
        applyReadOnly();
        giveKeysKeptWhileSwitching();
    });
    dialog->open();
}

void MarkdownEditorField::showEditor()
{
    // Once the editor shown took the keyboard.
    const auto keysKept = qScopeGuard([this] { giveKeysKeptWhileSwitching(); });
    const auto focusShown = qScopeGuard([this, focus = std::exchange(m_focusEditorShown, false)] {
        if (focus)
            focusEditorShown();
    });
    if (m_selectedTab == EditorTab::Source) {
        // Leaving the rich editor releases its web view; commands sent meanwhile do nothing.
        // The switch may come from inside one of the view's own script callbacks,
        // so the pane goes once control is back in the event loop.
        if (QWidget *pane = m_editPane.data()) {
            m_editPane.clear();
            if (RichTextEditor *view = webView()) {
                view->widget()->disconnect(this);
                m_editorController.setWebView(nullptr);
            }
            pane->hide();
            m_contentLayout->removeWidget(pane);
            pane->deleteLater();
        }
        if (!m_sourceEditor) {
            m_sourceEditor = new MarkdownSourceEditor(this);
            connect(m_sourceEditor, &QTextEdit::textChanged, this,
                    [this] { applyEdit(m_sourceEditor->text()); });
            connect(m_sourceEditor, &QTextEdit::cursorPositionChanged, this, [this] {
                if (!m_placingCaret)
                    followCaret(RichTextEditor::CaretChange::Moved);
            });
            m_contentLayout->addWidget(m_sourceEditor);
            placeInTabOrder(m_sourceEditor);
        }
        // The caret where the user read, the source editor standing where the
        // rich editor stood; its text laid out at the width it is shown at.
        // A page that could not tell its caret's place leaves the caret on
        // the line shown there, which is then the line kept.
        const std::optional<qsizetype> offset = std::exchange(m_readingOffset, std::nullopt);
        const std::optional<QPoint> place = std::exchange(m_readingPlace, std::nullopt);
        {
            const QScopedValueRollback placing(m_placingCaret, true);
            m_sourceEditor->showText(m_text);
            m_sourceEditor->show();
            applyReadOnly();
            if (place) {
                layOutNow();
                QTextCursor caret =
                    m_sourceEditor->cursorForPosition(m_sourceEditor->viewport()->mapFrom(m_sourceEditor, *place));
                if (offset)
                    caret.setPosition(documentPosition(m_text, *offset));
                else if (m_keptLine)
                    *m_keptLine = KeptLine{m_keptLine->middle, true, std::nullopt};
                m_sourceEditor->setTextCursor(caret);
            }
        }
        if (place)
            followCaret(RichTextEditor::CaretChange::Placed);
        else
            m_keptLine.reset();
        return;
    }

    if (m_sourceEditor)
        m_sourceEditor->hide();
    // Back before a switch to source finished: the rich editor takes typing again.
    if (m_editPane) {
        m_readingPlace.reset();
        m_readingOffset.reset();
        m_keptLine.reset();
        applyReadOnly();
        return;
    }
    m_editPane = new QWidget(this);
    m_editPane->setObjectName(QStringLiteral("markdownEditPane"));
    auto *paneLayout = new QVBoxLayout(m_editPane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    auto *toolbar = new MarkdownFormattingToolbar(&m_editorController, m_editPane);
    connect(toolbar, &MarkdownFormattingToolbar::linkRequested, this, &MarkdownEditorField::showLinkAlert);
    paneLayout->addWidget(toolbar);
    paneLayout->addWidget(divider(m_editPane));

    // A new page has told of no caret yet.
    m_caretInRichEditor.reset();
    m_richEditorLaidOut = false;
    m_keptLineInRichEditor.reset();
    RichTextEditor *view = RichTextEditorLibrary::plugin()->createEditor(&m_editorController, m_editPane);
    view->widget()->setFixedHeight(webViewHeightShown());
    view->setMarkdown(m_text);
    // A new page has had no input yet.
    m_inputsTaken = 0;
    view->onMarkdownChanged(this, [this](const QString &markdown) { applyEdit(markdown); });
    view->onContentHeightChanged(this, [this](double height) {
        m_webViewHeight = height;
        fitWebView();
    });
    view->onContentRoundTripChecked(this, [this](bool roundTrips) { showRichTextFallback(roundTrips); });
    view->onPageStopped(this, [this](bool inputLost) { showRichEditorStopped(inputLost); });
    view->onCaretMoved(this, [this, view](const QRect &caret, RichTextEditor::CaretChange change,
                                          const RichTextEditor::CaretLayout &layout) {
        // The page changed its size under a caret that the user has scrolled
        // out of the form's view since it moved, and that no follow is on its
        // way to: the caret stays out of it.
        if (change == RichTextEditor::CaretChange::Resized && m_caretInRichEditor && !m_followingCaret
            && !CaretInView::isInView(view->widget(), *m_caretInRichEditor))
            m_keepCaretInView = false;
        m_caretInRichEditor = caret;
        // A text past the height the view may have scrolls in the page.
        m_richEditorLaidOut =
            layout.atWidgetSize && (layout.textFits || view->widget()->height() >= maximumEditorHeight());
        m_keptLineInRichEditor = layout.keptLine;
        followCaret(change);
    });
    paneLayout->addWidget(view->widget());
    m_contentLayout->insertWidget(0, m_editPane);
    toolbar->setEditor(view->widget());
    placeInTabOrder(m_editPane);
    // Shown at once, not once the event loop turns: the keyboard given to
    // it on a click reaches its view now, and its page takes it when ready,
    // with the caret where the user read.
    m_editPane->show();
    applyReadOnly();
    // Its page puts the caret where the user read once it shows the text, the
    // pane standing where the source editor stood, and tells where the line
    // kept stands.
    m_readingPlace.reset();
    if (const std::optional<qsizetype> offset = std::exchange(m_readingOffset, std::nullopt)) {
        layOutNow();
        view->startCaretAt(*offset, m_keptLine && !m_keptLine->atCaret ? m_keptLine->shownOffset : std::nullopt);
    } else {
        m_keptLine.reset();
    }
}

std::optional<QPoint> MarkdownEditorField::readingPlace(bool *atCaret) const
{
    if (atCaret)
        *atCaret = false;
    QWidget *content = m_selectedTab == EditorTab::Source ? static_cast<QWidget *>(m_sourceEditor) : m_editPane.data();
    if (!content || !content->isVisible())
        return std::nullopt;
    // The caret as the editor last had it: a click on the mode picker gave
    // the keyboard to the form around before the switch.
    QRect caret;
    if (QWidget *editor = editorCaret(&caret, false); editor && CaretInView::isInView(editor, caret)) {
        if (atCaret)
            *atCaret = true;
        return editor->mapTo(content, caret.center());
    }
    QWidget *editor = m_selectedTab == EditorTab::Source ? content : webView() ? webView()->widget() : nullptr;
    if (!editor)
        return std::nullopt;
    const int top = editor->mapTo(content, QPoint(0, 0)).y();
    // Below the edge of the form's view by the room the form keeps around a caret, and a line more.
    int shown = top;
    if (const QScrollArea *area = CaretInView::formArea(this))
        shown = content->mapFrom(area->viewport(), QPoint(0, 0)).y() + CaretInView::margin + fontMetrics().lineSpacing();
    return QPoint(0, shown > top && shown < top + editor->height() ? shown : top);
}

void MarkdownEditorField::noteReadingPlace()
{
    m_readingPlace = readingPlace(&m_readingAtCaret);
    m_readingOffset.reset();
    m_keptLine.reset();
    if (!m_readingPlace)
        return;
    // Only a new editor that takes the keyboard shows a caret for the form to follow.
    QWidget *content = m_selectedTab == EditorTab::Source ? static_cast<QWidget *>(m_sourceEditor) : m_editPane.data();
    const QWidget *focused = window()->focusWidget();
    const bool keyboardFollows = m_focusEditorShown || (focused && (focused == content || content->isAncestorOf(focused)));
    const QScrollArea *area = CaretInView::formArea(this);
    if (area && keyboardFollows)
        m_keptLine = KeptLine{content->mapTo(area->viewport(), *m_readingPlace).y(), m_readingAtCaret, std::nullopt};
    // The source editor's places are known at once; the rich editor's page is
    // asked once the field has its text.
    if (m_selectedTab != EditorTab::Source)
        return;
    m_readingOffset = textOffset(m_text, m_sourceEditor->textCursor().position());
    if (m_keptLine && !m_keptLine->atCaret) {
        QWidget *viewport = m_sourceEditor->viewport();
        const QTextCursor shown = m_sourceEditor->cursorForPosition(viewport->mapFrom(m_sourceEditor, *m_readingPlace));
        m_keptLine->middle = viewport->mapTo(area->viewport(), m_sourceEditor->cursorRect(shown).center()).y();
        m_keptLine->shownOffset = textOffset(m_text, shown.position());
    }
}

void MarkdownEditorField::giveKeysKeptWhileSwitching()
{
    if (m_keysWhileSwitching->isEmpty() && !m_keysWhileSwitching->hasKeyboard())
        return;
    QWidget *editor = editorShown();
    if (editor && editor->focusProxy())
        editor = editor->focusProxy();
    if (editor && m_keysWhileSwitching->hasKeyboard())
        editor->setFocus(Qt::OtherFocusReason);
    m_keysWhileSwitching->giveTo(editor);
}

// A rich editor's page still loading gives its editor the focus once it is ready.
void MarkdownEditorField::focusEditorShown()
{
    if (QWidget *editor = editorShown())
        editor->setFocus(Qt::OtherFocusReason);
}

QWidget *MarkdownEditorField::editorShown() const
{
    if (m_selectedTab == EditorTab::Source)
        return m_sourceEditor;
    RichTextEditor *view = webView();
    return view ? view->widget() : nullptr;
}

// A new editor joins the window's Tab chain at its end, with all it is made
// of: the whole of it is put back in the field's place, after the mode picker
// and before what follows the field, in the order it came. Tab stops not only
// at a widget that takes the focus but also at one that hands it on to a focus
// proxy: the rich editor's view, its formatting toolbar and the toolbar's
// viewport take it for the editor, so one of them left at the chain's end
// would be a second way into the text, from where the next Tab goes on after
// the field and never reaches what comes before it.
void MarkdownEditorField::placeInTabOrder(QWidget *content)
{
    QList<QWidget *> moving;
    QWidget *start = window();
    for (QWidget *widget = start->nextInFocusChain(); widget != start; widget = widget->nextInFocusChain()) {
        const bool inContent = widget == content || content->isAncestorOf(widget);
        if (inContent && (widget->focusPolicy() != Qt::NoFocus || widget->focusProxy()))
            moving.append(widget);
    }
    // Qt orders only widgets that take the focus themselves: those that hand
    // it on are ordered as ones that take it, for the while. A policy given
    // to a widget goes on to its focus proxy, and Qt moves a widget whose
    // proxy is inside it to that proxy: the proxy goes for the while too.
    struct Lent
    {
        QWidget *widget;
        QWidget *proxy;
    };
    QList<Lent> lent;
    for (QWidget *widget : std::as_const(moving)) {
        if (widget->focusPolicy() != Qt::NoFocus)
            continue;
        lent.append(Lent{widget, widget->focusProxy()});
        widget->setFocusProxy(nullptr);
        widget->setFocusPolicy(Qt::TabFocus);
    }
    QWidget *previous = m_modePicker;
    for (QWidget *widget : std::as_const(moving)) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
    for (const Lent &back : std::as_const(lent)) {
        back.widget->setFocusPolicy(Qt::NoFocus);
        back.widget->setFocusProxy(back.proxy);
    }
}

int MarkdownEditorField::maximumEditorHeight() const
{
    const qreal scale = std::max<qreal>(devicePixelRatioF(), 1);
    return std::max(int(editorHeightLimit / (scale * scale)), minimumEditorHeight);
}

int MarkdownEditorField::webViewHeightShown() const
{
    return std::clamp(qCeil(m_webViewHeight), minimumEditorHeight, maximumEditorHeight());
}

void MarkdownEditorField::fitWebView()
{
    if (RichTextEditor *view = webView())
        view->widget()->setFixedHeight(webViewHeightShown());
}

namespace {

// How many turns of the event loop the form's layout is given to reach a
// caret: as many as there are boxes around the editor, with room to spare.
constexpr int caretFollowTurns = 20;

bool hasFocusWithin(const QWidget *widget)
{
    const QWidget *focused = widget->window()->focusWidget();
    return focused && (focused == widget || widget->isAncestorOf(focused));
}

} // namespace

void MarkdownEditorField::followCaret(RichTextEditor::CaretChange change)
{
    // The user moved a caret that a switch of modes left out of the form's
    // view: it comes into view, as any caret moved, and the line that the
    // switch kept where it stood is let go.
    if (change == RichTextEditor::CaretChange::Moved && m_keptLine && !m_keptLine->atCaret)
        m_keptLine.reset();
    switch (change) {
    case RichTextEditor::CaretChange::Scrolled:
        return;
    case RichTextEditor::CaretChange::Resized:
        // The line a switch keeps waits for the page laid out at its size.
        if (!m_keepCaretInView && !m_keptLine)
            return;
        break;
    case RichTextEditor::CaretChange::Moved:
    case RichTextEditor::CaretChange::Placed:
        m_keepCaretInView = true;
        break;
    }
    watchFormAreas();
    // A follow that waits for the mouse to settle goes at once when the
    // caret was dragged past the form's edge.
    if (m_followingCaret && !(m_awaitingPointer && PointerWatch::instance().dragsPastForm(this)))
        return;
    m_awaitingPointer = false;
    m_followingCaret = true;
    QTimer::singleShot(0, this, [this] { bringCaretIntoView(0); });
}

QWidget *MarkdownEditorField::editorCaret(QRect *caret, bool withKeyboard) const
{
    QWidget *editor = nullptr;
    if (m_selectedTab == EditorTab::Edit) {
        if (m_caretInRichEditor && webView()) {
            editor = webView()->widget();
            *caret = *m_caretInRichEditor;
        }
    } else if (m_sourceEditor) {
        editor = m_sourceEditor;
        const QRect inViewport = m_sourceEditor->cursorRect();
        *caret = QRect(m_sourceEditor->viewport()->mapTo(m_sourceEditor, inViewport.topLeft()), inViewport.size());
    }
    // Only a caret the user moves is followed: not one in an editor they left.
    if (!editor || !editor->isVisible() || (withKeyboard && !hasFocusWithin(editor)))
        return nullptr;
    return editor;
}

void MarkdownEditorField::bringCaretIntoView(int turn)
{
    // The form never moves under a held mouse button, unless the pointer
    // dragged the caret past the form's edge.
    PointerWatch &pointer = PointerWatch::instance();
    if (!pointer.isSettled() && !pointer.dragsPastForm(this)) {
        if (!m_awaitingPointer) {
            m_awaitingPointer = true;
            pointer.whenSettled(this, [this] {
                if (!m_awaitingPointer)
                    return;
                m_awaitingPointer = false;
                bringCaretIntoView(0);
            });
        }
        return;
    }
    QRect caret;
    QWidget *editor = editorCaret(&caret);
    if (!editor) {
        // A new rich editor's page has yet to tell of its caret: its line is still to be kept.
        if (m_selectedTab == EditorTab::Source || m_caretInRichEditor)
            m_keptLine.reset();
        m_followingCaret = false;
        return;
    }
    // The first caret of an editor a switch of modes showed: the line the
    // user read goes where it stood in the form, as far as the form reaches.
    // A rich editor's page tells of it again once it is laid out at its size
    // (the view is made as tall as the text its page reports a moment
    // later), and the form waits for that.
    if (m_keptLine) {
        if (m_selectedTab == EditorTab::Edit && !m_richEditorLaidOut) {
            m_followingCaret = false;
            return;
        }
        const std::optional<QRect> line = keptLineNow(caret);
        QScrollArea *area = CaretInView::formArea(editor);
        if (line && area) {
            if (turn == 0)
                layOutNow();
            QScrollBar *bar = area->verticalScrollBar();
            const int wanted = bar->value() + editor->mapTo(area->viewport(), line->center()).y() - m_keptLine->middle;
            bar->setValue(wanted);
            if (bar->value() != wanted && turn < caretFollowTurns) {
                QTimer::singleShot(0, this, [this, turn] { bringCaretIntoView(turn + 1); });
                return;
            }
        }
        const bool atCaret = m_keptLine->atCaret;
        m_keptLine.reset();
        // A caret out of view stays there until it moves; so does the form
        // as the text reflows.
        if (!atCaret) {
            m_keepCaretInView = false;
            m_followingCaret = false;
            return;
        }
    }
    if (!CaretInView::bringIntoView(editor, caret) && turn < caretFollowTurns) {
        QTimer::singleShot(0, this, [this, turn] { bringCaretIntoView(turn + 1); });
        return;
    }
    m_followingCaret = false;
}

std::optional<QRect> MarkdownEditorField::keptLineNow(const QRect &caret) const
{
    if (!m_keptLine)
        return std::nullopt;
    if (m_keptLine->atCaret)
        return caret;
    if (m_selectedTab == EditorTab::Edit)
        return m_keptLineInRichEditor;
    if (!m_keptLine->shownOffset || !m_sourceEditor)
        return std::nullopt;
    QTextCursor shown(m_sourceEditor->document());
    shown.setPosition(std::min(documentPosition(m_text, *m_keptLine->shownOffset),
                               m_sourceEditor->document()->characterCount() - 1));
    const QRect inViewport = m_sourceEditor->cursorRect(shown);
    return QRect(m_sourceEditor->viewport()->mapTo(m_sourceEditor, inViewport.topLeft()), inViewport.size());
}

void MarkdownEditorField::layOutNow()
{
    // Each widget laid out asks the one around it to lay out anew, a turn later.
    for (int turn = 0; turn < caretFollowTurns; ++turn)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void MarkdownEditorField::watchFormAreas()
{
    for (QScrollArea *area = CaretInView::formArea(this); area; area = CaretInView::formArea(area))
        area->installEventFilter(this);
}

void MarkdownEditorField::formAboutToResize()
{
    // The forms inside one that changes size change theirs as it lays them
    // out: the first saw the caret where the user left it.
    if (m_followingResize)
        return;
    QRect caret;
    QWidget *editor = editorCaret(&caret);
    if (!editor)
        return;
    m_keepCaretInView = CaretInView::isInView(editor, caret);
    if (!m_keepCaretInView)
        return;
    // The text reflows in the new width as the form lays it out, the source
    // editor's at once; the rich editor's page tells of its caret once it has.
    m_followingResize = true;
    QTimer::singleShot(0, this, [this] {
        m_followingResize = false;
        followCaret(RichTextEditor::CaretChange::Resized);
    });
}

// A text the rich editor cannot write back unchanged opens as source, unless
// the user asked for the rich editor; the notice says why either way.
void MarkdownEditorField::showRichTextFallback(bool roundTrips)
{
    m_notice->setVisible(!roundTrips);
    if (!roundTrips && !m_tabChosenByUser)
        switchTab(EditorTab::Source, false);
}

// A stopped page holds nothing that can be read, whichever mode the user chose:
// the field shows the text it holds as source and says why.
void MarkdownEditorField::showRichEditorStopped(bool inputLost)
{
    // What was typed while the page was not ready lands in no text: editing
    // keys, clicks and commands make sense only in the page they were meant for.
    m_stoppedNotice->setText(
        inputLost ? tr("The rich editor stopped before it took what you typed while it was loading, so that typing "
                       "was not kept. The rest of your text is kept and shown here as source, where it can be edited.")
                  : tr("The rich editor stopped, so this text is shown as source. Your text is kept and can be edited "
                       "here."));
    m_stoppedNotice->show();
    switchTab(EditorTab::Source, false);
}

void MarkdownEditorField::showLinkAlert()
{
    if (!m_linkDialog) {
        m_linkDialog = new InsertLinkDialog(this);
        // As the alert closes, whichever button closed it, the keyboard is
        // back in the rich editor ahead of the link: a window system that
        // activates no window of its own would leave the typing that follows
        // with no one, and a page without the focus drops the keys that carry the link.
        connect(m_linkDialog, &QDialog::finished, this, [this] {
            if (RichTextEditor *view = webView()) {
                window()->activateWindow();
                view->widget()->setFocus(Qt::OtherFocusReason);
            }
        });
        connect(m_linkDialog, &InsertLinkDialog::linkInserted, this,
                [this](const QString &url) { m_editorController.setLink(url); });
    }
    m_linkDialog->open();
}
