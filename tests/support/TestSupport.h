#pragma once

// Shared helpers for the tests live in this folder and are linked into every
// test executable.

#include <QString>

// The running test function, and its data row when it has one: "name [row]".
QString currentTestName();
