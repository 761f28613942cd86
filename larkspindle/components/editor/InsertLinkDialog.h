#pragma once

#include <QDialog>

class QLineEdit;

// The "Insert Link" alert: asks for an address and reports it cleaned as
// linkAddress() says; a blank answer inserts nothing. The field empties itself
// whichever button closes it.
class InsertLinkDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InsertLinkDialog(QWidget *parent = nullptr);

    // The address as typed or pasted, without the tabs and line breaks inside
    // it and the controls and white space around it.
    static QString linkAddress(const QString &typed);

signals:
    void linkInserted(const QString &url);

private:
    void insert();
    void cancel();

    QLineEdit *m_urlField;
};
