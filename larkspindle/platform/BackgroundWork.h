#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>

// Runs blocking work (reading and decoding files) on a thread of a pool, the
// global one unless told, and hands back a future to co_await on the GUI
// thread. The work must touch no widget and nothing the GUI thread changes
// meanwhile.
namespace BackgroundWork {

template<class Work>
QFuture<std::invoke_result_t<Work>> run(QThreadPool &pool, Work work)
{
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

template<class Work>
QFuture<std::invoke_result_t<Work>> run(Work work)
{
    return run(*QThreadPool::globalInstance(), std::move(work));
}

} // namespace BackgroundWork
