#pragma once

#include "models/Website.h"

#include <QAbstractButton>

class QVariantAnimation;

// One website of the selector: icon, title and the user's permission badge,
// in a rounded panel that brightens while the pointer is over it.
class WebsiteRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit WebsiteRow(const WebsiteWithPermission &item, QWidget *parent = nullptr);

    const WebsiteWithPermission &item() const { return m_item; }
    bool isHovered() const { return m_isHovered; }

    // The panel's colour at its strongest tint (hovered), for legibility of
    // what is drawn on it.
    static QColor panelColor(const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setHovered(bool hovered);

    WebsiteWithPermission m_item;
    bool m_isHovered = false;
    qreal m_hoverAmount = 0; // 0 at rest, 1 hovered; animated between
    QVariantAnimation *m_hoverAnimation = nullptr;
};
