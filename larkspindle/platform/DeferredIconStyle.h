#pragma once

#include <QProxyStyle>

// The application's style with the icons of the tool bar and menu bar
// extension buttons made only when first drawn. Every menu bar asks for one
// as it is created, and Qt reads that picture through every image format
// plugin it has; the button itself shows only when the menus do not fit.
class DeferredIconStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    // Wraps the application's current style, once.
    static void install();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
