#pragma once

// Return and the keypad's Enter press a push or tool button that has the
// keyboard, as Space does: down while the key is held, clicked as it is let
// go. Qt hands them to a button only in a dialog, which keeps its own rule
// (the button with the keyboard, else the default one): there nothing changes.
namespace ReturnPresses {

// Watches every widget of the application from now on; later calls do nothing.
void install();

} // namespace ReturnPresses
