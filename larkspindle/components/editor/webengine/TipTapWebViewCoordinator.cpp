#include "components/editor/webengine/TipTapWebViewCoordinator.h"

#include "components/editor/TipTapEditorController.h"
#include "components/editor/webengine/TipTapEditorPage.h"
#include "components/editor/webengine/TipTapWebView.h"

#include <QTimer>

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
    if (name == QLatin1String("contentChanged") && body.isString()) {
        const QString text = body.toString();
        m_lastKnownMarkdown = text;
        QTimer::singleShot(0, this, [self, text] {
            if (self && self->m_parent)
                self->m_parent->applyPageMarkdown(text);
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
