#pragma once

#include <QWidget>

class QLabel;

// The label line above a form input: the text, then a red asterisk when the
// input is required (no gap is left for it otherwise).
class FieldLabel : public QWidget
{
    Q_OBJECT
public:
    explicit FieldLabel(const QString &text, bool isRequired = false, QWidget *parent = nullptr);

    QString text() const;
    bool isRequired() const { return m_isRequired; }
    void setRequired(bool required);

private:
    void refreshColors();

    QLabel *m_text;
    QLabel *m_asterisk;
    bool m_isRequired;
};
