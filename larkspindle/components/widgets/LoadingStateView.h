#pragma once

#include <QWidget>

// The centred "loading" state of a list, grid or picker: a spinner over a short
// text such as "Loading posts...". The text label is named "loadingLabel".
class LoadingStateView : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingStateView(const QString &text, QWidget *parent = nullptr);
};
