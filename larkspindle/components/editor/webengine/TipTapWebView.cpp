#include "components/editor/webengine/TipTapWebView.h"

#include "components/editor/CaretInView.h"
#include "components/editor/FocusKeys.h"
#include "components/editor/TipTapEditorController.h"
#include "components/editor/webengine/TipTapEditorPage.h"
#include "components/editor/webengine/TipTapWebViewCoordinator.h"
#include "components/widgets/ModifierKeys.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWindow>
#include <QtMath>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QPalette>
#include <QPointer>

#include <algorithm>
#include <optional>

TipTapWebView::TipTapWebView(TipTapEditorController *controller, QWidget *parent)
    : QWebEngineView(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("tipTapWebView"));
    setContextMenuPolicy(Qt::NoContextMenu);
    TipTapEditorPage *page = TipTapEditorPage::take();
    page->setParent(this);
    m_coordinator = page->coordinator();
    m_coordinator->attach(this, controller);
    setPage(page);
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        m_contentHeight = 0;
        m_pageScroll = {};
        m_pageStepSent = -1;
        // The page that had the held links' addresses is gone.
        m_stagingLinks = false;
        for (HeldInput &input : m_heldInput)
            input.linkStaged = false;
    });
    m_controller->setWebView(this);
    connect(this, &TipTapWebView::pageReady, this, &TipTapWebView::sendPageStep);
}

bool TipTapWebView::isReady() const
{
    return m_coordinator->isReady();
}

void TipTapWebView::setMarkdown(const QString &markdown)
{
    // Input held back was typed against the text shown before: this one is
    // newer, and the input would land on it as edits the user never made.
    if (markdown != m_markdown)
        dropHeldInput();
    m_markdown = markdown;
    if (!m_coordinator->isReady() || markdown == m_coordinator->lastKnownMarkdown())
        return;
    m_coordinator->setLastKnownMarkdown(markdown);
    m_controller->setContent(markdown);
}

void TipTapWebView::evaluate(const QString &script, const std::function<void(const QVariant &)> &resultCallback)
{
    if (!m_coordinator->isReady() || !page()->url().matches(TipTapEditorPage::editorUrl(), QUrl::RemoveFragment))
        return;
    if (resultCallback)
        page()->runJavaScript(script, resultCallback);
    else
        page()->runJavaScript(script);
}

void TipTapWebView::sendContent(const QString &markdown)
{
    if (!m_coordinator->isReady())
        return;
    emit contentSent(markdown);
    // A page torn down with this view answers its pending calls with no result
    // while the view is half destroyed, so the answer is looked at before the
    // view, and the view is held as a plain object until then.
    QPointer<QObject> self(this);
    ++m_contentsSent;
    evaluate(QStringLiteral("editorBridge.setContent(%1, %2)")
                 .arg(TipTapEditorController::scriptString(markdown), QString::number(m_contentsSent)),
             [self](const QVariant &result) {
                 if (result.typeId() != QMetaType::Bool || !self)
                     return;
                 auto *view = static_cast<TipTapWebView *>(self.data());
                 view->m_contentRoundTrips = result.toBool();
                 emit view->contentRoundTripChecked(view->m_contentRoundTrips);
             });
}

void TipTapWebView::noteInput()
{
    if (isReady())
        ++m_inputsGiven;
}

namespace {

// A marker without a number: the page's editor takes the focus.
const QList<int> &focusRequestKeys()
{
    static const QList<int> keys{Qt::Key_F24, Qt::Key_F23};
    return keys;
}

void appendDigits(QList<int> &keys, const QString &number)
{
    for (const QChar digit : number)
        keys.append(Qt::Key_F13 + digit.digitValue());
}

// The commands a page that takes no input yet can be given later in their
// place among the keys, numbered as the page's `heldCommands` are; the
// number after the last sets a link.
const QStringList &heldCommandScripts()
{
    static const QStringList scripts{
        QStringLiteral("editorBridge.toggleBold()"),        QStringLiteral("editorBridge.toggleItalic()"),
        QStringLiteral("editorBridge.toggleStrike()"),      QStringLiteral("editorBridge.toggleHeading(1)"),
        QStringLiteral("editorBridge.toggleHeading(2)"),    QStringLiteral("editorBridge.toggleHeading(3)"),
        QStringLiteral("editorBridge.toggleBulletList()"),  QStringLiteral("editorBridge.toggleOrderedList()"),
        QStringLiteral("editorBridge.toggleCode()"),        QStringLiteral("editorBridge.toggleCodeBlock()"),
        QStringLiteral("editorBridge.toggleBlockquote()"),  QStringLiteral("editorBridge.insertHorizontalRule()"),
    };
    return scripts;
}

// A command the page can be given among the keys: its number, and for a
// link the address; none for a script that cannot travel that way.
struct KeyedCommand
{
    qsizetype number = 0;
    std::optional<QString> address;
};

std::optional<KeyedCommand> keyedCommand(const QString &script)
{
    const qsizetype number = heldCommandScripts().indexOf(script);
    if (number >= 0)
        return KeyedCommand{number, std::nullopt};
    static const QString linkCall = QStringLiteral("editorBridge.setLink(");
    if (!script.startsWith(linkCall) || !script.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const QString argument = script.mid(linkCall.size(), script.size() - linkCall.size() - 1);
    const QJsonDocument read = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(argument).toUtf8());
    if (!read.isArray() || read.array().size() != 1 || !read.array().at(0).isString())
        return std::nullopt;
    return KeyedCommand{heldCommandScripts().size(), read.array().at(0).toString()};
}

// A command as the key releases that carry it to the page, behind the keys
// given before it: F24 twice, the command's number in two digits, for a link
// the number its address was handed to the page under, then F23. However
// long the address, the keys are a handful.
QList<int> commandKeys(qsizetype number, quint64 link)
{
    QList<int> keys{Qt::Key_F24, Qt::Key_F24};
    appendDigits(keys, QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')));
    if (link != 0)
        appendDigits(keys, QString::number(link));
    keys.append(Qt::Key_F23);
    return keys;
}

bool isFunctionKeyOfTheMarkers(const QEvent *event)
{
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key >= Qt::Key_F13 && key <= Qt::Key_F24;
}

} // namespace

quint64 TipTapWebView::sendInputMarker()
{
    QWidget *input = focusProxy();
    if (!isReady() || !input)
        return 0;
    // Numbered across every page, so no page ever names back a marker meant for another.
    static quint64 markersSent = 0;
    const quint64 marker = ++markersSent;
    QList<int> keys{Qt::Key_F24};
    appendDigits(keys, QString::number(marker));
    keys.append(Qt::Key_F23);
    sendMarkerKeys(input, keys);
    return marker;
}

void TipTapWebView::runCommand(const QString &script)
{
    const std::optional<KeyedCommand> command = keyedCommand(script);
    const bool takingInput = takesInput();
    // A link's address goes to the page ahead of the keys that name it, so
    // it waits its turn with the input held for the page.
    if (!isEnabled() || (takingInput && (!command || !command->address))) {
        // Where the keys go, so a busy page runs it behind the keys given
        // before it, not ahead of them as a script would.
        QWidget *input = focusProxy();
        if (input && command && !command->address && isReady() && isEnabled())
            sendMarkerKeys(input, commandKeys(command->number, 0));
        else
            evaluate(script);
        noteInput();
        return;
    }
    // Keys typed before it wait for the page: so does the command, behind them.
    if (!command)
        return;
    static quint64 linksNamed = 0;
    HeldInput held{focusProxy(), std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_F24, Qt::NoModifier), false,
                   script};
    held.commandNumber = command->number;
    if (command->address) {
        held.link = ++linksNamed;
        held.address = *command->address;
    }
    m_heldInput.push_back(std::move(held));
    if (takingInput)
        giveHeldInput();
}

bool TipTapWebView::holdsInput() const
{
    // A modifier alone changes no text, nor does a key's shortcut step or its
    // release: where the key went on to the page, its press is held as well,
    // and where the window took it as a shortcut (Ctrl+W), it did what the
    // user asked. A release without a key code may carry an input method's text.
    const auto typed = [](const HeldInput &input) {
        if (input.focusRequest)
            return false;
        if (!input.command.isEmpty())
            return true;
        switch (input.event->type()) {
        case QEvent::KeyPress:
            return !isModifierKey(static_cast<const QKeyEvent *>(input.event.get())->key());
        case QEvent::KeyRelease: {
            const auto *key = static_cast<const QKeyEvent *>(input.event.get());
            return key->key() == 0 && !key->text().isEmpty();
        }
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    };
    return std::any_of(m_heldInput.cbegin(), m_heldInput.cend(), typed);
}

void TipTapWebView::sendMarkerKeys(QWidget *input, const QList<int> &keys)
{
    // Key releases alone: the page takes no text from them, and they travel
    // behind the inputs passed on before, where the web engine takes key events.
    // A read-only editor, or one on its way out, is disabled, and a disabled
    // widget drops key events. The marker changes no text, so it passes all
    // the same: the state is lifted for it alone, without telling anyone.
    const bool disabled = input->testAttribute(Qt::WA_Disabled);
    input->setAttribute(Qt::WA_Disabled, false);
    const bool sending = std::exchange(m_sendingMarker, true);
    for (const int key : keys) {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &event);
    }
    m_sendingMarker = sending;
    input->setAttribute(Qt::WA_Disabled, disabled);
}

// The page moves its own focus in after a Tab a moment later, on a way of its
// own: keys typed right after the Tab may reach the page first and go nowhere.
// The request travels where the keys do, ahead of them; a page still taking
// its text gets it after the text, as the keys held back for it. A page still
// loading gives its editor the focus once it is ready, the view focused then.
void TipTapWebView::giveEditorFocus()
{
    QWidget *input = focusProxy();
    if (!input || !isEnabled() || !m_coordinator->isReady())
        return;
    if (takesInput())
        sendMarkerKeys(input, focusRequestKeys());
    else
        m_heldInput.push_back(
            {input, std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_F24, Qt::NoModifier), true, {}});
}

void TipTapWebView::applyPageMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    emit markdownChanged(markdown);
}

void TipTapWebView::applyContentHeight(double height)
{
    if (qFuzzyCompare(height, m_contentHeight))
        return;
    m_contentHeight = height;
    emit contentHeightChanged(height);
}

void TipTapWebView::changeEvent(QEvent *event)
{
    QWebEngineView::changeEvent(event);
    // The colours given follow the view's state as well: disabled text is drawn greyed.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        applyPalette();
    // Input held back while the view was disabled goes on once it takes input
    // again, out of the state change that enabled it.
    if (event->type() == QEvent::EnabledChange && isEnabled() && m_coordinator->hasGivenText())
        QMetaObject::invokeMethod(this, &TipTapWebView::giveHeldInput, Qt::QueuedConnection);
}

// The web engine draws into a child widget it makes itself; its wheel events are watched there.
bool TipTapWebView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
        break;
    }
    // Drops, from outside or dragged within the text, come to the view itself.
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // A page that takes no input yet refuses a drop, which the pointer shows.
        if (!m_sendingMarker && isEnabled() && !takesInput()) {
            event->ignore();
            return true;
        }
        if (holdsBackInput(this, event)) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QWebEngineView::event(event);
}

bool TipTapWebView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        if (passWheelOn(static_cast<QWheelEvent *>(event)))
            return true;
        break;
    case QEvent::FocusIn: {
        // A click places the caret itself.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (watched == focusProxy() && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
            giveEditorFocus();
        // The form may have changed its height since the page was told.
        sendPageStep();
        break;
    }
    // A key's shortcut step comes first: the web engine takes an editing
    // shortcut (paste, a caret move) from it for the press that follows.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Ctrl+Tab and Ctrl+Shift+Tab leave the editor, which the page would not.
        if (const std::optional<bool> forward = FocusKeys::step(static_cast<QKeyEvent *>(event))) {
            if (event->type() == QEvent::KeyPress)
                focusNextPrevChild(*forward);
            event->accept();
            return true;
        }
        // F13 to F24 carry the application's markers to the page, which
        // does nothing else with them: the user's own (a macro key, say)
        // never reach it, and go where keys the editor does not take go.
        if (!m_sendingMarker && isFunctionKeyOfTheMarkers(event)) {
            if (event->type() != QEvent::ShortcutOverride)
                event->ignore();
            return true;
        }
        if (holdsBackInput(watched, event))
            return true;
        if (event->type() == QEvent::KeyPress)
            followPageKey(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (holdsBackInput(watched, event))
            return true;
        break;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

bool TipTapWebView::takesInput() const
{
    return m_coordinator->hasGivenText() && m_heldInput.empty();
}

bool TipTapWebView::holdsBackInput(QObject *receiver, QEvent *event)
{
    // A disabled view drops input: nothing reaches the page.
    if (m_sendingMarker || !isEnabled())
        return false;
    const QEvent::Type type = event->type();
    if (!m_givingHeldInput && !takesInput()) {
        // Focus still moves on through a page that is loading.
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return false;
        }
        // The pointer moving over the page selects only while a held press
        // drags it: those moves go with the press.
        if (type == QEvent::MouseMove && !m_pressHeld)
            return false;
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            m_pressHeld = true;
        else if (type == QEvent::MouseButtonRelease)
            m_pressHeld = false;
        // The page would lose it, typed into a document it is about to
        // replace with the field's text: it waits for the page.
        m_heldInput.push_back({receiver, std::unique_ptr<QEvent>(event->clone()), false, {}});
        return true;
    }
    // What can change the page's text: the one receiving it passes it on to the page after this.
    if (type != QEvent::ShortcutOverride && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseMove && type != QEvent::DragEnter && type != QEvent::DragMove)
        noteInput();
    return false;
}

void TipTapWebView::giveHeldInput()
{
    // A disabled view (a read-only field, one the lock holds) drops what it
    // is given: what was typed before it was disabled waits for it, still on
    // its way for every way out.
    if (m_heldInput.empty() || !isEnabled() || !m_coordinator->hasGivenText())
        return;
    // The page takes keys only in the active window: while a question is
    // open over it, or another program has the keyboard, what was typed for
    // the page waits for the window to have the focus back (an answer that
    // leaves the page drops it with the page). Formatting commands alone
    // reach it all the same, as they do a page that takes input.
    const QWidget *modal = QApplication::activeModalWidget();
    const bool commandsAlone = std::all_of(m_heldInput.cbegin(), m_heldInput.cend(),
                                           [](const HeldInput &input) { return !input.command.isEmpty(); });
    if (!commandsAlone && (!isActiveWindow() || (modal && !modal->isAncestorOf(this)))) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &TipTapWebView::giveHeldInput,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        return;
    }
    if (m_refocusing || stagesLinks())
        return;
    // Keys typed into the view go to it with the focus they were typed with.
    // A question open meanwhile had the focus: as it closes, the view gets it
    // back (or nothing has it, and the view takes it), and the page's editor
    // follows on a way of its own. The held input is given once the page
    // says its editor has it, or after a moment. A click held first brings
    // the focus itself; a focus the user moved to another field stays there.
    const QPointer<TipTapWebView> self(this);
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // Held input that starts with typing, not with a click or a focus request.
    // A command of the toolbar's before it brings the page's editor no focus
    // in time for the keys after it (the editor takes it on its next frame),
    // so the typing after the commands counts.
    const auto firstTyped = std::find_if(m_heldInput.cbegin(), m_heldInput.cend(),
                                         [](const HeldInput &input) { return input.command.isEmpty(); });
    auto *typedInto = firstTyped != m_heldInput.cend() && firstTyped->event->type() != QEvent::MouseButtonPress
                              && !firstTyped->focusRequest
                          ? qobject_cast<QWidget *>(firstTyped->receiver.data())
                          : nullptr;
    if (typedInto && (!focused || focused == typedInto) && !m_refocused) {
        m_refocusing = true;
        m_refocused = true;
        typedInto->setFocus(Qt::OtherFocusReason);
        // Only this request's answer or time ends this wait.
        const quint64 round = ++m_refocusRound;
        const auto refocused = [self, round] {
            if (!self || !self->m_refocusing || self->m_refocusRound != round)
                return;
            self->m_refocusing = false;
            self->giveHeldInput();
        };
        evaluate(QStringLiteral("editorBridge.takeFocus()"), [refocused](const QVariant &) { refocused(); });
        QTimer::singleShot(refocusWait, this, refocused);
        return;
    }
    m_refocused = false;
    // Keys typed into the view before the user moved the focus to another
    // field: nothing asked the page's editor to take the focus, and keys
    // reaching a page without a focused editor go nowhere. The request goes
    // ahead of them, on their way; the focus stays where the user put it.
    QWidget *const askFocusOf = typedInto && focused && focused != typedInto ? typedInto : nullptr;
    std::vector<HeldInput> held = std::exchange(m_heldInput, {});
    m_pressHeld = false;
    if (askFocusOf)
        sendMarkerKeys(askFocusOf, focusRequestKeys());
    // Passed on as the user gave it, counted as it goes. A click given now
    // brings the focus into the view; where the user moved it since (by Tab,
    // which is not held back) it goes back.
    m_givingHeldInput = true;
    for (HeldInput &input : held) {
        if (!input.command.isEmpty()) {
            // Given where the keys go, so the page runs it behind them.
            if (QWidget *into = focusProxy()) {
                sendMarkerKeys(into, commandKeys(input.commandNumber, input.link));
                noteInput();
            }
        } else if (input.receiver && input.focusRequest)
            sendMarkerKeys(static_cast<QWidget *>(input.receiver.data()), focusRequestKeys());
        else if (input.receiver)
            QCoreApplication::sendEvent(input.receiver, input.event.get());
        if (!self)
            return;
    }
    m_givingHeldInput = false;
    if (focused && QApplication::focusWidget() != focused)
        focused->setFocus(Qt::OtherFocusReason);
}

void TipTapWebView::holdInput(QWidget *receiver, std::vector<std::unique_ptr<QEvent>> input)
{
    // A disabled view (a read-only field) drops input, as it would have dropped these keys.
    if (!isEnabled())
        return;
    for (std::unique_ptr<QEvent> &event : input)
        m_heldInput.push_back({receiver, std::move(event), false, {}});
    giveHeldInput();
}

// A script and the keys given after it may reach a busy page in either
// order, so a link's address is handed to the page first, and the keys that
// name it follow once the page has it. Meanwhile more input waits behind it.
bool TipTapWebView::stagesLinks()
{
    if (m_stagingLinks)
        return true;
    QJsonArray links;
    quint64 last = 0;
    for (const HeldInput &input : m_heldInput) {
        if (input.link != 0 && !input.linkStaged) {
            links.append(QJsonArray{double(input.link), input.address});
            last = input.link;
        }
    }
    if (links.isEmpty())
        return false;
    m_stagingLinks = true;
    const QPointer<TipTapWebView> self(this);
    const quint64 round = ++m_stagingRound;
    // Only this request's answer ends this wait: keys sent before the page
    // has an address would name one it does not know. A busy page answers
    // once it is through, a page loading again is handed the addresses anew
    // once it is ready, and one that stops drops the input; meanwhile the
    // input is on its way for every way out, which asks about it.
    evaluate(QStringLiteral("editorBridge.stageLinks(%1)")
                 .arg(QString::fromUtf8(QJsonDocument(links).toJson(QJsonDocument::Compact))),
             [self, round, last](const QVariant &answer) {
                 if (!self || !self->m_stagingLinks || self->m_stagingRound != round)
                     return;
                 self->m_stagingLinks = false;
                 const bool staged = answer.typeId() == QMetaType::Bool && answer.toBool();
                 for (HeldInput &input : self->m_heldInput) {
                     if (staged && input.link != 0 && input.link <= last)
                         input.linkStaged = true;
                 }
                 if (staged)
                     self->giveHeldInput();
             });
    return true;
}

void TipTapWebView::dropHeldInput()
{
    // The addresses handed to the page for links dropped now are never
    // named, nor are those still on their way to it, which the page takes
    // before this.
    QJsonArray staged;
    for (const HeldInput &input : m_heldInput) {
        if (input.link != 0 && (input.linkStaged || m_stagingLinks))
            staged.append(double(input.link));
    }
    if (!staged.isEmpty())
        evaluate(QStringLiteral("editorBridge.forgetLinks(%1)")
                     .arg(QString::fromUtf8(QJsonDocument(staged).toJson(QJsonDocument::Compact))));
    m_heldInput.clear();
    m_refocusing = false;
    m_refocused = false;
    m_stagingLinks = false;
    m_pressHeld = false;
}

// The editor grows with its text, so the form around it scrolls: a vertical
// wheel moves the form instead of stopping at the editor. Only a text taller
// than the editor may grow scrolls in the page itself, as far as it goes; at
// its top or bottom the wheel moves the form again. With Ctrl the wheel does
// what it does anywhere on the form: the page is never zoomed, which would
// leave the editor too short for its text.
bool TipTapWebView::passWheelOn(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const bool withCtrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (!withCtrl && (delta.y() == 0 || qAbs(delta.x()) > qAbs(delta.y()) || pageScrollsOn(delta.y())))
        return false;
    QAbstractScrollArea *area = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor && !area; ancestor = ancestor->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(ancestor);
    if (!area) {
        if (!withCtrl)
            return false;
        // Left to the widgets around the editor, as any widget that takes no wheel leaves it.
        event->ignore();
        return true;
    }
    QWidget *viewport = area->viewport();
    const QPointF position = viewport->mapFromGlobal(event->globalPosition());
    QWheelEvent forwarded(position, event->globalPosition(), event->pixelDelta(), delta, event->buttons(),
                          event->modifiers(), event->phase(), event->inverted(), event->source());
    QCoreApplication::sendEvent(viewport, &forwarded);
    return true;
}

bool TipTapWebView::pageScrollsOn(int wheelDelta) const
{
    // An editor as tall as its text has nothing to scroll, though the page's
    // last report may still be about the height the editor had before.
    if (m_contentHeight <= height() + 1)
        return false;
    // The page's own report, in its own unit: the web engine may give its
    // scroll position and size in device pixels, which are not the view's
    // points on a screen of another scale than 1.
    return wheelDelta > 0 ? m_pageScroll.above > 1 : m_pageScroll.below > 1;
}

void TipTapWebView::applyPageScroll(double above, double below)
{
    m_pageScroll = {above, below};
}

void TipTapWebView::applyCaret(const QJsonObject &report)
{
    // The page's pixels are the view's points unless the page is zoomed.
    const double zoom = page()->zoomFactor();
    const auto at = [&report, zoom](const char *key) { return report[QLatin1String(key)].toDouble() * zoom; };
    const QString why = report[QLatin1String("why")].toString();
    const CaretChange change = why == QLatin1String("scrolled")  ? CaretChange::Scrolled
                               : why == QLatin1String("resized") ? CaretChange::Resized
                               : why == QLatin1String("placed")  ? CaretChange::Placed
                                                                 : CaretChange::Moved;
    CaretLayout layout;
    layout.atWidgetSize = qAbs(at("width") - width()) <= 1 && qAbs(at("height") - height()) <= 1;
    layout.textFits = report[QLatin1String("fits")].toBool();
    if (const QJsonValue kept = report[QLatin1String("kept")]; kept.isObject()) {
        const QJsonObject line = kept.toObject();
        layout.keptLine = QRect(QPoint(qFloor(at("left")), qFloor(line[QLatin1String("top")].toDouble() * zoom)),
                                QPoint(qCeil(at("left")), qCeil(line[QLatin1String("bottom")].toDouble() * zoom)));
    }
    const QRect caret(QPoint(qFloor(at("left")), qFloor(at("top"))), QPoint(qCeil(at("left")), qCeil(at("bottom"))));
    emit caretMoved(caret, change, layout);
}

void TipTapWebView::sendPageStep()
{
    const int step = CaretInView::pageStep(this);
    if (step == m_pageStepSent || !isReady())
        return;
    m_pageStepSent = step;
    evaluate(QStringLiteral("editorBridge.setPageStep(%1)").arg(step / page()->zoomFactor()));
}

void TipTapWebView::followPageKey(const QKeyEvent *key)
{
    if ((key->key() != Qt::Key_PageDown && key->key() != Qt::Key_PageUp)
        || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return;
    sendPageStep();
    // The form goes no further than the view's end (its start, going up): past
    // it the page moves its caret, and scrolls its own text where it does that.
    if (m_pageStepSent > 0)
        CaretInView::scrollFormByPage(this, key->key() == Qt::Key_PageDown, true);
}

void TipTapWebView::applyPalette()
{
    evaluate(paletteScript(palette()));
}

QString TipTapWebView::paletteScript(const QPalette &palette)
{
    const auto css = [](QColor color, double alpha = 1.0) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alphaF() * alpha);
    };
    const QColor text = palette.color(QPalette::Text);
    const bool dark = text.lightness() > palette.color(QPalette::Base).lightness();
    const QList<std::pair<QString, QString>> colours{
        {QStringLiteral("--editor-text"), css(text)},
        {QStringLiteral("--editor-link"), css(palette.color(QPalette::Link))},
        {QStringLiteral("--editor-selection"), css(palette.color(QPalette::Highlight))},
        {QStringLiteral("--editor-selection-text"), css(palette.color(QPalette::HighlightedText))},
        {QStringLiteral("--editor-code-background"), css(text, 0.12)},
        {QStringLiteral("--editor-rule"), css(text, 0.35)},
    };
    QString script = QStringLiteral("(function () { var style = document.documentElement.style;");
    for (const auto &[name, value] : colours)
        script += QStringLiteral(" style.setProperty('%1', '%2');").arg(name, value);
    script += QStringLiteral(" style.colorScheme = '%1'; })();").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    return script;
}

QString TipTapWebView::heightReporterScript()
{
    return QStringLiteral(R"JS((function () {
    var lastHeight = 0;
    var lastScroll = '';
    // How far the text can scroll up and down, in the page's own pixels.
    function reportScroll() {
        var root = document.scrollingElement || document.documentElement;
        var above = root.scrollTop;
        var below = Math.max(root.scrollHeight - root.clientHeight - above, 0);
        var scroll = above + ' ' + below;
        if (scroll !== lastScroll) {
            lastScroll = scroll;
            try { window.editorHost.postMessage('scrolled', { above: above, below: below }); } catch (e) {}
        }
    }
    function reportHeight() {
        var h = document.body.scrollHeight;
        if (h !== lastHeight) {
            lastHeight = h;
            try { window.editorHost.postMessage('heightChanged', h); } catch (e) {}
        }
        reportScroll();
    }
    new MutationObserver(reportHeight).observe(document.body,
        { childList: true, subtree: true, attributes: true, characterData: true });
    window.addEventListener('resize', reportHeight);
    window.addEventListener('scroll', reportScroll, { passive: true });
    reportHeight();
})();)JS");
}
