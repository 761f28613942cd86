#pragma once

// Shared helpers for the tests live in this folder and are linked into every
// test executable.

#include <QList>
#include <QString>

#include <utility>

// The running test function, and its data row when it has one: "name [row]".
QString currentTestName();

// Runs the current test function's current row again in a process of its
// own, its environment changed by `changes`, for up to `timeoutMs`; fails the
// test with what the child's checks said when the child does not pass.
void passInAProcessOfItsOwn(const QList<std::pair<QString, QString>> &changes, int timeoutMs);
