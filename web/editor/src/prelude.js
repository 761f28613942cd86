// Loaded before everything else on the page.
//
// Stack traces made while the page's modules load keep only the frame that
// made them. Writing out a frame of the bundle's top level makes the engine
// read the whole half-megabyte script again for its line numbers, tens of
// milliseconds on every editor page, and a library that looks at a stack
// trace as it loads would pay that. The page restores the limit once loaded.
export const stackTraceLimit = Error.stackTraceLimit;
Error.stackTraceLimit = 1;
