#pragma once

// Shared helpers for the tests live in this folder and are linked into every
// test executable.

#include <QList>
#include <QString>

#include <memory>
#include <utility>

class QObject;

// The running test function, and its data row when it has one: "name [row]".
QString currentTestName();

// Runs the current test function's current row again in a process of its
// own, its environment changed by `changes`, for up to `timeoutMs`; fails the
// test with what the child's checks said when the child does not pass.
void passInAProcessOfItsOwn(const QList<std::pair<QString, QString>> &changes, int timeoutMs);

// Counts the answers the app's network receives for paths ending in
// `pathEnd`, while `context` lives.
std::shared_ptr<const int> countAnswers(QObject *context, const QString &pathEnd);
