#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// The slug input of the content forms: a monospaced single-line field and, while
// the slug breaks the slug rule, the rule's message in red under it. The form
// owns the value; the field shows it and reports what the user types.
class SlugField : public QWidget
{
    Q_OBJECT
public:
    explicit SlugField(QWidget *parent = nullptr);

    QString slug() const;
    // Shows the slug (the cursor stays where it is when nothing changed).
    void setSlug(const QString &slug);
    bool isValid() const;

    QLineEdit *lineEdit() const { return m_edit; }
    QLabel *messageLabel() const { return m_message; }

signals:
    void slugEdited(const QString &slug);

private:
    void refreshMessage();

    QLineEdit *m_edit;
    QLabel *m_message;
};
