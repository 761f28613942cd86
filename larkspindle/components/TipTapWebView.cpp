/*
 * Keeps the application's Markdown and the text in the web page in step. Outside text enters
 * through setMarkdown and goes to the controller, sendContent runs the script that puts text into
 * the page, and page edits and heights return through the apply methods. Nothing is sent until the
 * coordinator is ready. Unchanged values are dropped in both directions, so the two sides do not
 * keep echoing each other.
 */
#include "components/TipTapWebView.h"

#include "components/TipTapEditorController.h"
#include "components/TipTapEditorPage.h"
#include "components/TipTapWebViewCoordinator.h"

#include <QPointer>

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
    // A new load starts from height 0, so its first real height is announced even if it equals the
    // one before the reload.
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_contentHeight = 0; });
    // The controller gets the view last, when its coordinator and page are in place.
    m_controller->setWebView(this);
}

bool TipTapWebView::isReady() const
{
    return m_coordinator->isReady();
}

void TipTapWebView::setMarkdown(const QString &markdown)
{
    // The text is remembered even when the page is not ready and nothing can be sent yet.
    m_markdown = markdown;
    if (!m_coordinator->isReady() || markdown == m_coordinator->lastKnownMarkdown())
        return;
    // Recorded before sending, so another call with the same text stops at the check above.
    m_coordinator->setLastKnownMarkdown(markdown);
    m_controller->setContent(markdown);
}

void TipTapWebView::evaluate(const QString &script, const std::function<void(const QVariant &)> &resultCallback)
{
    // Scripts run only on the editor page itself. When one is skipped, its callback is not called.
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
    // The result arrives later, when the view may already be deleted; the guarded pointer turns
    // null in that case.
    QPointer<TipTapWebView> self(this);
    evaluate(QStringLiteral("editorBridge.setContent(%1)").arg(TipTapEditorController::scriptString(markdown)),
             [self](const QVariant &result) {
                 // A result that is not a boolean, as when the script fails, leaves the previous
                 // round-trip state unchanged.
                 if (!self || result.typeId() != QMetaType::Bool)
                     return;
                 self->m_contentRoundTrips = result.toBool();
                 emit self->contentRoundTripChecked(self->m_contentRoundTrips);
             });
}

void TipTapWebView::applyPageMarkdown(const QString &markdown)
{
    if (markdown == m_markdown)
        return;
    // Stored before the signal, so a slot sees the new text.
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

QString TipTapWebView::heightReporterScript()
{
    // The observer catches edits and the resize listener catches rewrapping at a new width; the
    // final call reports the starting height. Comparing with lastHeight keeps mutations that leave
    // the height alone from sending messages.
    return QStringLiteral(R"JS((function () {
    var lastHeight = 0;
    function reportHeight() {
        var h = document.body.scrollHeight;
        if (h !== lastHeight) {
            lastHeight = h;
            try { window.editorHost.postMessage('heightChanged', h); } catch (e) {}
        }
    }
    new MutationObserver(reportHeight).observe(document.body,
        { childList: true, subtree: true, attributes: true, characterData: true });
    window.addEventListener('resize', reportHeight);
    reportHeight();
})();)JS");
}
