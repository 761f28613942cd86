#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QObject;

// An asynchronous action without arguments or result, such as a form's save
// or a list's reload.
using AsyncAction = std::function<QCoro::Task<void>()>;

// Starts `action` as a task of its own on the next turn of the event loop, so
// a button press returns at once. Overlapping runs are allowed. Nothing starts
// when `context` is gone by then; an exception escaping the action is logged.
void startAsyncAction(QObject *context, AsyncAction action);
