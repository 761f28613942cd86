#pragma once

#include <QJsonValue>
#include <QObject>
#include <QPointer>

#include <optional>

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
    // The page holds the text sent when it became ready, and takes input.
    bool hasGivenText() const { return m_isReady && m_textGiven; }
    // The page said it is ready since it last loaded.
    bool pageSaidReady() const { return m_pageLoaded; }
    const QString &lastKnownMarkdown() const { return m_lastKnownMarkdown; }
    void setLastKnownMarkdown(const QString &markdown) { m_lastKnownMarkdown = markdown; }

    // Called by the page; `pageId` names the document that says it.
    Q_INVOKABLE void ready(const QString &pageId);
    Q_INVOKABLE void postMessage(const QString &name, const QJsonValue &body);

    // Whatever ended the page (its process, or loads that never said they
    // are ready), nothing it held can be read any more, and a call to it
    // would never be answered.
    void pageStopped();

private:
    bool pageIsEditor() const;
    // Takes the greeting of the document the page shows now, once it loaded.
    void checkReady();
    void loadFinished();

    QWebEnginePage *m_page;
    QPointer<TipTapWebView> m_parent;
    TipTapEditorController *m_controller = nullptr;
    bool m_pageLoaded = false;
    bool m_isReady = false;
    bool m_textGiven = false;
    // The greeting not yet checked against the page's document.
    std::optional<QString> m_greeting;
    QString m_lastKnownMarkdown;
};
