#pragma once

#include <Qt>

// A key that only changes what others do (Shift, Ctrl, Alt, AltGr, Meta,
// Super): pressed alone it types nothing and moves nothing.
inline bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}
