#pragma once

#include <QDialog>

class QLineEdit;

// The "Insert Link" alert: asks for an address and reports it trimmed; a blank
// answer inserts nothing. The field empties itself whichever button closes it.
class InsertLinkDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InsertLinkDialog(QWidget *parent = nullptr);

signals:
    void linkInserted(const QString &url);

private:
    void insert();
    void cancel();

    QLineEdit *m_urlField;
};
