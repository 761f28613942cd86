#pragma once

#include <QWebEnginePage>

class QWebEngineProfile;

// The page of an editor web view: it shows only the bundled editor page. Every
// other navigation is refused; a link the user follows opens in the default browser.
class TipTapEditorPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit TipTapEditorPage(QObject *parent = nullptr);

    static QUrl editorUrl();
    // One off-the-record profile for every editor, made when the first editor is.
    static QWebEngineProfile *sharedProfile();

signals:
    void navigationRefused(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    static void openExternally(const QUrl &url);
};
