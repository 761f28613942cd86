#pragma once

#include <QWidget>

#include <optional>

class FieldLabel;
class QLabel;

// A labelled input block: FieldLabel, the control, and an optional grey
// explanatory line. The control's own caption (a check box's text, a group
// box's title) is removed, since the label above stands for it; the label is
// the control's name for screen readers (that of the text field inside it,
// where it wraps one).
class FormField : public QWidget
{
    Q_OBJECT
public:
    FormField(const QString &label, bool isRequired, QWidget *control,
              std::optional<QString> description = std::nullopt, QWidget *parent = nullptr);

    FieldLabel *fieldLabel() const { return m_label; }
    QWidget *control() const { return m_control; }
    // Absent when the field was given no description.
    QLabel *descriptionLabel() const { return m_description; }

private:
    void refreshColors();

    FieldLabel *m_label;
    QWidget *m_control;
    QLabel *m_description = nullptr;
};
