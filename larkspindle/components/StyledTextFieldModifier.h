#pragma once

class QLineEdit;

// The common look of single-line inputs in forms and sheets: a flat field on
// the text background with a 1-pixel rounded outline, 10 pixels of inset and
// the full available width. The look follows later palette changes.
class StyledTextFieldModifier
{
public:
    static void apply(QLineEdit *field);
};
