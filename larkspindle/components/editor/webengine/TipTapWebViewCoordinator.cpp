#include "components/editor/webengine/TipTapWebViewCoordinator.h"

#include "components/editor/TipTapEditorController.h"
#include "components/editor/webengine/TipTapEditorPage.h"
#include "components/editor/webengine/TipTapWebView.h"

#include <QTimer>

#include <optional>

TipTapWebViewCoordinator::TipTapWebViewCoordinator(QWebEnginePage *page)
    : QObject(page)
    , m_page(page)
{
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &TipTapWebViewCoordinator::pageStopped);
    // A page loading again is not ready until its new document says so.
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_isReady = false;
        m_pageLoaded = false;
        m_textGiven = false;
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this] {
        if (m_greeting)
            checkReady();
    });
}

void TipTapWebViewCoordinator::attach(TipTapWebView *parent, TipTapEditorController *controller)
{
    m_parent = parent;
    m_controller = controller;
    // A page that loaded before the view took it finishes on the next turn, as
    // a fresh load would, so the view's text set meanwhile is what gets sent.
    if (m_pageLoaded)
        QTimer::singleShot(0, this, &TipTapWebViewCoordinator::loadFinished);
}

// A greeting may still come in from a document that a reload has begun to
// replace: it is taken only once the page has loaded, and only when the
// document it then shows is the one that said it.
void TipTapWebViewCoordinator::ready(const QString &pageId)
{
    if (!pageIsEditor())
        return;
    m_greeting = pageId;
    if (!m_page->isLoading())
        checkReady();
}

void TipTapWebViewCoordinator::checkReady()
{
    const QString greeting = *std::exchange(m_greeting, std::nullopt);
    QPointer<TipTapWebViewCoordinator> self(this);
    m_page->runJavaScript(QStringLiteral("editorBridge.pageId"), [self, greeting](const QVariant &shown) {
        if (!self || self->m_pageLoaded || self->m_page->isLoading() || !self->pageIsEditor()
            || shown.typeId() != QMetaType::QString || shown.toString() != greeting)
            return;
        self->m_pageLoaded = true;
        self->loadFinished();
    });
}

void TipTapWebViewCoordinator::loadFinished()
{
    if (!m_parent || !pageIsEditor())
        return;
    m_isReady = true;
    m_textGiven = false;
    m_lastKnownMarkdown = m_parent->markdown();
    m_controller->setContent(m_lastKnownMarkdown);
    m_parent->evaluate(TipTapWebView::heightReporterScript());
    m_parent->applyPalette();
    // Scripts run in the order they were sent: once this one answers, the page
    // holds the text, and what was given to it meanwhile can follow. A view
    // that has the focus already gives it to the editor first, so keys typed
    // meanwhile land where they would have in a page that was ready.
    // A caret put where the user reads (after a switch of modes) is put there
    // with the focus, so the page tells where it is, and ahead of those keys.
    const QWidget *input = m_parent->focusProxy();
    const bool focused = m_parent->hasFocus() || (input && input->hasFocus());
    QString script = focused ? QStringLiteral("editorBridge.takeFocus()") : QStringLiteral("true");
    if (const auto start = std::exchange(m_parent->m_caretStart, std::nullopt))
        script = QStringLiteral("(%1, editorBridge.placeCaretAt(%2, %3))")
                     .arg(script)
                     .arg(start->offset)
                     .arg(start->keptLine ? QString::number(*start->keptLine) : QStringLiteral("null"));
    QPointer<TipTapWebViewCoordinator> self(this);
    m_parent->evaluate(script, [self](const QVariant &result) {
        if (result.typeId() != QMetaType::Bool || !self || !self->m_isReady || !self->m_parent)
            return;
        self->m_textGiven = true;
        self->m_parent->giveHeldInput();
    });
    emit m_parent->pageReady();
}

void TipTapWebViewCoordinator::pageStopped()
{
    m_isReady = false;
    m_pageLoaded = false;
    m_textGiven = false;
    if (m_parent) {
        // What was held for the page never reached it: the field says so.
        const bool inputLost = m_parent->holdsInput();
        m_parent->dropHeldInput();
        emit m_parent->pageStopped(inputLost);
    }
}

void TipTapWebViewCoordinator::postMessage(const QString &name, const QJsonValue &body)
{
    if (!pageIsEditor())
        return;
    // The bindings are written on a later turn of the event loop, so the page's
    // call returns before the form reacts.
    QPointer<TipTapWebViewCoordinator> self(this);
    // The page names the text it was given when it made its report: one made
    // before the last text was sent is about a document no longer shown.
    std::optional<quint64> given;
    QJsonValue text = body;
    if (name == QLatin1String("contentChanged") && body.isObject()) {
        text = body[QLatin1String("markdown")];
        const QJsonValue number = body[QLatin1String("given")];
        given = number.isDouble() && number.toDouble() >= 0 ? quint64(number.toDouble()) : ~quint64(0);
    }
    if (name == QLatin1String("contentChanged") && text.isString()) {
        if (given && (!m_parent || *given != m_parent->contentsSent()))
            return;
        m_lastKnownMarkdown = text.toString();
        QTimer::singleShot(0, this, [self, markdown = text.toString(), given] {
            if (self && self->m_parent && (!given || *given == self->m_parent->contentsSent()))
                self->m_parent->applyPageMarkdown(markdown);
        });
    } else if (name == QLatin1String("scrolled") && body.isObject()) {
        if (m_parent)
            m_parent->applyPageScroll(body[QLatin1String("above")].toDouble(), body[QLatin1String("below")].toDouble());
    } else if (name == QLatin1String("caret") && body.isObject()) {
        if (m_parent)
            m_parent->applyCaret(body.toObject());
    } else if (name == QLatin1String("heightChanged") && body.isDouble()) {
        const double height = body.toDouble();
        QTimer::singleShot(0, this, [self, height] {
            if (self && self->m_parent)
                self->m_parent->applyContentHeight(height);
        });
    }
}

bool TipTapWebViewCoordinator::pageIsEditor() const
{
    return m_page->url().matches(TipTapEditorPage::editorUrl(), QUrl::RemoveFragment);
}
