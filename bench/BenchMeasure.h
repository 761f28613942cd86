#pragma once

// What the list benchmarks share: the signed-in admin and the home window,
// the wait for a list section's rows to be painted, the moment a widget has
// painted, and the process's resident memory.
#include "backend/Auth.h"
#include "backend/BackendClient.h"
#include "backend/MemorySessionStore.h"
#include "components/ListColumnBase.h"
#include "components/PopoutWindowTracker.h"
#include "components/UnsavedChangesManager.h"
#include "models/BackendConfig.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/PostFixtures.h"
#include "views/home/HomeView.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace BenchMeasure {

// Resident and peak resident memory of this process, in MB.
inline std::pair<double, double> memoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const auto kb = [&line] { return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; };
            if (line.startsWith("VmRSS:"))
                rss = kb();
            else if (line.startsWith("VmHWM:"))
                peak = kb();
        }
    }
    return {rss, peak};
}

// Installed on a widget: calls `painted` just after each of its paint events.
struct PaintWatch : QObject
{
    std::function<void()> painted;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted)
            QTimer::singleShot(0, this, painted);
        return false;
    }
};

// Signs the app's client in as the seeded admin and chooses the website.
inline WebsiteWithPermission signInAdmin(qint64 websiteId)
{
    setBackendSessionStore(std::make_unique<MemorySessionStore>());
    const QString email = QStringLiteral("admin@example.com");
    awaitTask(backendClient().auth().signInWithOtp(email));
    awaitTask(backendClient().auth().verifyOtp(email, DevBackend::latestCode(email)));
    WebsiteWithPermission chosen{PostFixtures::website(backendClient(), websiteId), {}};
    chosen.permission.permissionType = PermissionType::Admin;
    return chosen;
}

// The admin's home window, shown on its first section and settled.
struct Home
{
    UnsavedChangesManager guard;
    PopoutWindowTracker tracker;
    std::unique_ptr<HomeView> view;

    explicit Home(const WebsiteWithPermission &chosen)
    {
        AppUser user;
        user.id = 1;
        user.email = QStringLiteral("admin@example.com");
        view = std::make_unique<HomeView>(ViewEnvironment{nullptr, &guard, &tracker, false}, user, chosen);
        view->resize(1180, 760);
        view->show();
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
    }
};

// How long, on `timer`, a list column took: its rows arrived and decoded
// (request, server, transfer, parsing), painted, and the reads after them done.
struct Opening
{
    qint64 arrived = -1;
    qint64 painted = -1;
    qint64 finished = -1;
};

// Waits (at most 30 s) until `column` has painted rows and finished its load.
inline Opening awaitRows(ListColumnBase *column, const QElapsedTimer &timer)
{
    Opening opening;
    QEventLoop loop;
    QListView *rows = column->listView();
    // Rows are painted once the viewport has had a paint event while rows are shown.
    PaintWatch watch;
    watch.painted = [&] {
        if (opening.painted < 0 && column->content() == ListColumnBase::Content::Rows)
            opening.painted = timer.elapsed();
        if (opening.painted >= 0 && opening.finished >= 0)
            loop.quit();
    };
    rows->viewport()->installEventFilter(&watch);
    QObject::connect(column, &ListColumnBase::contentChanged, &loop, [&](ListColumnBase::Content content) {
        if (content == ListColumnBase::Content::Rows && opening.arrived < 0)
            opening.arrived = timer.elapsed();
    });
    QObject::connect(column, &ListColumnBase::loadFinished, &loop, [&] {
        opening.finished = timer.elapsed();
        if (opening.painted >= 0)
            loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    rows->viewport()->removeEventFilter(&watch);
    return opening;
}

} // namespace BenchMeasure
