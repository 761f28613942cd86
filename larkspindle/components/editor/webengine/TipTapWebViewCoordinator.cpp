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

void TipTapWebViewCoordinator::ready()
{
    if (!pageIsEditor())
        return;
    m_pageLoaded = true;
    loadFinished();
}

void TipTapWebViewCoordinator::loadFinished()
{
    if (!m_parent || !pageIsEditor())
        return;
    m_isReady = true;
    m_lastKnownMarkdown = m_parent->markdown();
    m_controller->setContent(m_lastKnownMarkdown);
    m_parent->evaluate(TipTapWebView::heightReporterScript());
    m_parent->applyPalette();
    emit m_parent->pageReady();
}

// Whatever ended the page's process, nothing it held can be read any more,
// and a call to it would never be answered.
void TipTapWebViewCoordinator::pageStopped()
{
    m_isReady = false;
    m_pageLoaded = false;
    if (m_parent)
        emit m_parent->pageStopped();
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
