#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis when it does not fit,
// instead of asking for more width.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as painted at the current width.
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
