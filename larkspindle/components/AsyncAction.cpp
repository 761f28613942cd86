#include "components/AsyncAction.h"

#include <QDebug>
#include <QMetaObject>
#include <QObject>

namespace {

QCoro::Task<void> runToEnd(AsyncAction action)
{
    try {
        co_await action();
    } catch (const std::exception &error) {
        qWarning().noquote() << "Unhandled error in an action:" << error.what();
    }
}

} // namespace

void startAsyncAction(QObject *context, AsyncAction action)
{
    if (!action)
        return;
    QMetaObject::invokeMethod(
        context,
        [action = std::move(action)] {
            // The task keeps running after its handle is dropped and frees itself when done.
            runToEnd(action);
        },
        Qt::QueuedConnection);
}
