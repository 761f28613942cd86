#pragma once

class QLineEdit;
class QPlainTextEdit;

// The common look of single-line inputs in forms and sheets: a flat field on
// the text background with a 1-pixel rounded outline, 10 pixels of inset and
// the full available width. The look follows later palette changes.
class StyledTextFieldModifier
{
public:
    static void apply(QLineEdit *field);
    // The same look for a multi-line field (an excerpt that grows with its text).
    static void apply(QPlainTextEdit *field);
};
