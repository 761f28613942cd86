#pragma once

#include <QColor>
#include <QLabel>

// A label showing one tinted symbol, drawn when the label is first shown: a
// row that starts hidden (an error line, a later step) costs no drawing until
// it appears. Give it the size it is to keep; the symbol does not change it.
class SymbolLabel : public QLabel
{
    Q_OBJECT
public:
    SymbolLabel(const QString &systemName, const QColor &color, int side, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_systemName;
    QColor m_color;
    int m_side;
};
