#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// One workspace section as a card: a tinted circular symbol above the section's
// title. The whole 120-point-high rectangle is the tile; it has no action of its own.
class DashboardTile : public QWidget
{
    Q_OBJECT
public:
    DashboardTile(const QString &title, const QString &icon, const QColor &color, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString icon() const { return m_icon; }
    QColor color() const { return m_color; }
    // The caption's text style: subheadline, medium weight.
    static QFont captionFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int tileHeight = 120;
    static constexpr int badgeSize = 56;
    static constexpr int spacing = 12;
    static constexpr qreal cornerRadius = 16;

    const QString m_title;
    const QString m_icon;
    const QColor m_color;
};
