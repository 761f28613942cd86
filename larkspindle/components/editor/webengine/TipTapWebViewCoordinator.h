#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>

class QWebEnginePage;
class TipTapEditorController;
class TipTapWebView;

// The editor page's partner in C++: published to the page over the web channel
// as "editorHost". It learns when the page is ready and receives the page's
// messages, and keeps the echo guard: the text last exchanged with the page.
// It is made with its page, which may load before a view takes it (attach()).
class TipTapWebViewCoordinator : public QObject
{
    Q_OBJECT
public:
    explicit TipTapWebViewCoordinator(QWebEnginePage *page);

    void attach(TipTapWebView *parent, TipTapEditorController *controller);

    bool isReady() const { return m_isReady; }
    // The page said it is ready since it last loaded.
    bool pageSaidReady() const { return m_pageLoaded; }
    const QString &lastKnownMarkdown() const { return m_lastKnownMarkdown; }
    void setLastKnownMarkdown(const QString &markdown) { m_lastKnownMarkdown = markdown; }

    // Called by the page.
    Q_INVOKABLE void ready();
    Q_INVOKABLE void postMessage(const QString &name, const QJsonValue &body);

private:
    bool pageIsEditor() const;
    void loadFinished();
    void pageStopped();

    QWebEnginePage *m_page;
    QPointer<TipTapWebView> m_parent;
    TipTapEditorController *m_controller = nullptr;
    bool m_pageLoaded = false;
    bool m_isReady = false;
    QString m_lastKnownMarkdown;
};
