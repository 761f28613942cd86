#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The building blocks every content form is laid out with.
namespace FormWidgets {

// A rounded group of fields on the form's background, optionally headed.
QWidget *section(const QString &header, const QList<QWidget *> &fields, QWidget *parent);

// A one-line text field in the form's style.
QLineEdit *lineEdit(const QString &objectName, QWidget *parent);

// A red caption under a field for a text the field cannot take; hidden at first.
QLabel *fieldMessage(const QString &objectName, const QString &text, QWidget *parent);

// A field with its message under it, 4 points apart.
QWidget *withMessage(QWidget *field, QLabel *message, QWidget *parent);

// Runs `swap`, which hides the button `pressed` and shows `shown` in its
// place ("Add End Date" and the date field it adds). Hidden, the button
// would hand its keyboard on to whatever follows it: the keyboard goes to
// `shown`, where the user's eyes are.
void swapKeepingKeyboard(QWidget *pressed, QWidget *shown, const std::function<void()> &swap);

// A full-width bordered button with a symbol, optionally tinted.
QPushButton *largeButton(const QString &objectName, const QString &text, const QString &symbol, const QColor &tint,
                         QWidget *parent);

} // namespace FormWidgets
