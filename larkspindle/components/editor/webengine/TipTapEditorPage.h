#pragma once

#include <QWebEnginePage>

#include <chrono>

class QWebEngineProfile;
class TipTapWebViewCoordinator;

// The page of an editor web view: it shows only the bundled editor page. Every
// other navigation is refused; a link the user follows opens in the default browser.
// Pages start loading when made; once the first editor is up, one spare page is
// kept loaded so the next editor opens without waiting for the page.
class TipTapEditorPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit TipTapEditorPage(QObject *parent = nullptr);

    // A page for a new editor: the loaded spare if there is one, else a new page.
    static TipTapEditorPage *take();
    TipTapWebViewCoordinator *coordinator() const { return m_coordinator; }

    // A load, or its finish, is still given its while to say the page is
    // ready (after which the page is loaded again, or stops).
    bool awaitsReady() const { return m_awaitingReady; }

    static QUrl editorUrl();
    // One off-the-record profile for every editor, made when the first editor is.
    static QWebEngineProfile *sharedProfile();

signals:
    void navigationRefused(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    static void openExternally(const QUrl &url);
    static void prepareSpare();
    // Loads the page again, or stops it, unless it says it is ready within `wait`.
    void awaitReady(std::chrono::milliseconds wait);

    TipTapWebViewCoordinator *m_coordinator;
    int m_loadSteps = 0;
    bool m_awaitingReady = false;
    int m_reloads = 0;
};
