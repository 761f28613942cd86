#pragma once

// In a scrolling view, a field that changes its value by the wheel (a date or
// time picker, a spin box, a combo box) takes the wheel only once the user has
// put the focus in it; otherwise the wheel goes on to the view around it, so
// wheeling down a form passes over its fields and changes none of them on the
// way. Such fields take the focus by click and Tab, never by the wheel.
namespace FocusedWheel {

// Watches every widget of the application from now on; later calls do nothing.
void install();

} // namespace FocusedWheel
