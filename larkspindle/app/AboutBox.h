#pragma once

#include <QDialog>

// The "About Larkspindle" window: the app's icon, its name, version and
// tagline, and an OK button. Wide enough that its own title is never cut.
class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);

    // The app's icon at `side` device-independent pixels, sharp on the screen
    // of `widget` (the primary screen without one).
    static QPixmap appIcon(int side, const QWidget *widget = nullptr);
};
