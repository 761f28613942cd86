#pragma once

// Shared helpers for the tests live in this folder and are linked into every
// test executable.
