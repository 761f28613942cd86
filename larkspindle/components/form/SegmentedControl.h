#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QButtonGroup;

// A row of mutually exclusive choices, each a label standing for a value.
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    // `options`: label and value, in display order.
    explicit SegmentedControl(const QList<QPair<QString, QString>> &options, QWidget *parent = nullptr);

    QString value() const;
    // Shows `value` chosen; a value of no option leaves none chosen.
    void setValue(const QString &value);

signals:
    // The user chose an option.
    void valueChosen(const QString &value);

private:
    QList<QPair<QString, QString>> m_options;
    QButtonGroup *m_group;
};
