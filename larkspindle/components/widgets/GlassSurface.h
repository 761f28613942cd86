#pragma once

#include <QWidget>

// A translucent rounded panel behind its children: the glass a bar floats on
// (the media pickers' search bar). Lay the children out inside it with
// margins of their own.
class GlassSurface : public QWidget
{
    Q_OBJECT
public:
    explicit GlassSurface(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
