#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

// Runs a task to its end in a local event loop and returns its result or
// rethrows its exception. (QCoro::waitFor alone never returns when the task
// throws.)
namespace AwaitTaskDetail {

template<class T>
QCoro::Task<void> catching(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error)
{
    try {
        result = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

inline QCoro::Task<void> catchingVoid(QCoro::Task<void> task, std::exception_ptr &error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

} // namespace AwaitTaskDetail

template<class T>
T awaitTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(AwaitTaskDetail::catchingVoid(std::move(task), error));
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        QCoro::waitFor(AwaitTaskDetail::catching(std::move(task), result, error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}
