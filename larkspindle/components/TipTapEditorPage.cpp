/*
 * Keeps an editor web view on its bundled page by two separate checks. The interceptor on the
 * shared profile filters each request by scheme, including those for scripts and images, while
 * acceptNavigationRequest decides where the page itself may go. Followed links and requests for
 * new windows are passed to openExternally, which hands a few schemes to the desktop.
 */
#include "components/TipTapEditorPage.h"

#include <QColor>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// The editor page loads nothing but itself and the web channel script, both
// from the application's resources.
class ResourceOnlyInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Inline data: content is let through along with the resources; a request with another scheme
    // is blocked.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("qrc") && scheme != QLatin1String("data"))
            info.block(true);
    }
};

} // namespace

TipTapEditorPage::TipTapEditorPage(QObject *parent)
    : QWebEnginePage(sharedProfile(), parent)
{
    setBackgroundColor(Qt::transparent);
    // The request is not given a page to open in, so no new web view appears; its address goes
    // through the same scheme check as a clicked link.
    connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &request) {
        openExternally(request.requestedUrl());
    });
}

QUrl TipTapEditorPage::editorUrl()
{
    return QUrl(QStringLiteral("qrc:/tiptap-editor.html"));
}

QWebEngineProfile *TipTapEditorPage::sharedProfile()
{
    // The static is initialised once, on the first call. The application object becomes the
    // profile's parent, so it must exist by then.
    static QWebEngineProfile *profile = [] {
        auto *p = new QWebEngineProfile(QCoreApplication::instance());
        p->setHttpCacheType(QWebEngineProfile::NoCache);
        p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        p->setUrlRequestInterceptor(new ResourceOnlyInterceptor(p));
        QWebEngineSettings *settings = p->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        return p;
    }();
    return profile;
}

bool TipTapEditorPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Ignoring the fragment lets jumps within the editor page through, while an address with a
    // different query is still refused.
    if (url.matches(editorUrl(), QUrl::RemoveFragment))
        return true;
    // Redirects, script navigations and clicks inside a subframe are refused without opening a
    // browser. The signal below is sent for these as well as for opened links.
    if (type == NavigationTypeLinkClicked && isMainFrame)
        openExternally(url);
    emit navigationRefused(url);
    return false;
}

void TipTapEditorPage::openExternally(const QUrl &url)
{
    // Other schemes, such as file:, are dropped silently. QUrl keeps schemes in lower case, so
    // "HTTPS:" matches too.
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    if (url.isValid() && schemes.contains(url.scheme()))
        QDesktopServices::openUrl(url);
}
