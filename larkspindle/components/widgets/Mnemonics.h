#pragma once

#include <QString>

// Text of ours or of the backend used as a button, action or menu label: an
// "&" is shown as written instead of marking the next letter as a shortcut.
inline QString withoutMnemonic(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}
