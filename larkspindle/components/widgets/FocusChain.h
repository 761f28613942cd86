#pragma once

class QWidget;

// A widget made after the window around it was built joins the window's Tab
// chain at its end, after every control that was there before, wherever it
// shows. These put it where the eye meets it: its Tab stops (itself and the
// controls inside it, in their order) go together into the chain at the
// place given.
namespace FocusChain {

// Right before `next`'s first Tab stop (or before `next` itself when it has none).
void placeBefore(QWidget *added, QWidget *next);
// Right after `previous`'s last Tab stop (or after `previous` itself when it has none).
void placeAfter(QWidget *added, QWidget *previous);

} // namespace FocusChain
