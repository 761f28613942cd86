#include "components/editor/webengine/TipTapEditorPage.h"

#include <QColor>
#include "components/editor/webengine/TipTapWebViewCoordinator.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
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
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("qrc") && scheme != QLatin1String("data"))
            info.block(true);
    }
};

// The loaded page kept for the next editor.
QPointer<TipTapEditorPage> spare;

// How long a loaded page may take to say it is ready, and how often it is
// loaded again when it does not.
constexpr std::chrono::seconds readyWait{10};
// How long a load may take to finish at all.
constexpr std::chrono::seconds loadWait{20};
constexpr int maxReloads = 2;

} // namespace

TipTapEditorPage::TipTapEditorPage(QObject *parent)
    : QWebEnginePage(sharedProfile(), parent)
    , m_coordinator(new TipTapWebViewCoordinator(this))
{
    setBackgroundColor(Qt::transparent);
    connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &request) {
        openExternally(request.requestedUrl());
    });
    // A spare whose process ended can show nothing; the next editor gets a new page.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (spare == this) {
            spare = nullptr;
            deleteLater();
        }
    });
    // A page that loaded but never said it is ready (its greeting over the web
    // channel lost while the application was held up, say) would leave its
    // editor taking no input for good: it is loaded again. One that still
    // does not has stopped, as one whose process ended: its editor says so
    // and shows the text as source.
    // A load that never finishes (its renderer hung while loading) is given
    // its while as well, from its start: it is loaded again, or stops.
    connect(this, &QWebEnginePage::loadStarted, this, [this] { awaitReady(loadWait); });
    connect(this, &QWebEnginePage::loadFinished, this, [this] { awaitReady(readyWait); });
    auto *channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("editorHost"), m_coordinator);
    setWebChannel(channel);
    if (QFile::exists(QStringLiteral(":/tiptap-editor.html")))
        load(editorUrl());
}

// Only the last load's, or its finish's, wait counts: each replaces the one before.
void TipTapEditorPage::awaitReady(std::chrono::milliseconds wait)
{
    m_awaitingReady = true;
    QTimer::singleShot(wait, this, [this, step = ++m_loadSteps] {
        if (step != m_loadSteps)
            return;
        m_awaitingReady = false;
        if (m_coordinator->pageSaidReady())
            return;
        if (m_reloads < maxReloads) {
            ++m_reloads;
            load(editorUrl());
            // A page whose renderer hangs may not even start the new load.
            awaitReady(loadWait);
        } else if (spare == this) {
            spare = nullptr;
            deleteLater();
        } else {
            m_coordinator->pageStopped();
        }
    });
}

TipTapEditorPage *TipTapEditorPage::take()
{
    TipTapEditorPage *page = spare;
    spare = nullptr;
    if (!page)
        page = new TipTapEditorPage;
    // The spare loads after this page, so the two do not compete.
    if (page->url().isEmpty() || page->isLoading())
        connect(page, &QWebEnginePage::loadFinished, page, [] { prepareSpare(); }, Qt::SingleShotConnection);
    else
        QTimer::singleShot(0, [] { prepareSpare(); });
    return page;
}

void TipTapEditorPage::prepareSpare()
{
    if (spare)
        return;
    static const bool cleanupRegistered = [] {
        // Pages must go before the profile, which the application deletes.
        qAddPostRoutine([] { delete spare.data(); });
        return true;
    }();
    Q_UNUSED(cleanupRegistered);
    spare = new TipTapEditorPage;
}

QUrl TipTapEditorPage::editorUrl()
{
    return QUrl(QStringLiteral("qrc:/tiptap-editor.html"));
}

QWebEngineProfile *TipTapEditorPage::sharedProfile()
{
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
    if (url.matches(editorUrl(), QUrl::RemoveFragment))
        return true;
    if (type == NavigationTypeLinkClicked && isMainFrame)
        openExternally(url);
    emit navigationRefused(url);
    return false;
}

void TipTapEditorPage::openExternally(const QUrl &url)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
    if (url.isValid() && schemes.contains(url.scheme()))
        QDesktopServices::openUrl(url);
}
