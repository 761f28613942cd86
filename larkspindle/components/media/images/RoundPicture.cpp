/*
 * Draws a remote picture cropped to a circle in a fixed square widget. setUrl() hands the address
 * to the RemoteImage, whose phase changes come back through showLook(), which shows or hides the
 * spinner and asks for a repaint. No look is stored: showLook() and paintEvent() both work it out
 * again with look().
 */
#include "components/media/images/RoundPicture.h"

#include "platform/ActivityIndicator.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

RoundPicture::RoundPicture(int side, Failure failure, QWidget *parent)
    : QWidget(parent)
    , m_failure(std::move(failure))
    , m_image(new RemoteImage(this))
    , m_spinner(new ActivityIndicator(this))
{
    setFixedSize(side, side);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_image, &RemoteImage::phaseChanged, this, &RoundPicture::showLook);
    showLook();
}

void RoundPicture::setUrl(const std::optional<QUrl> &url)
{
    const QUrl target = url.value_or(QUrl());
    const ImageDecoding::Shown shown = ImageDecoding::filling(size(), devicePixelRatioF());
    // The same address at the same decode size keeps its running load or its picture; a new
    // address, an empty one or another decode size loads again.
    if (target != m_image->url() || target.isEmpty() || !(shown == m_image->shown())) {
        m_image->setShown(shown);
        m_image->load(target);
    }
    // Needed even when no phase change arrives: going from no address to a first one can stay
    // Empty, yet it turns the failure look into the loading one.
    showLook();
}

RoundPicture::Look RoundPicture::look() const
{
    switch (m_image->phase()) {
    case RemoteImage::Phase::Image:
        return Look::Picture;
    case RemoteImage::Phase::Failure:
        return Look::Failure;
    case RemoteImage::Phase::Empty:
        break;
    }
    // Without an address nothing will come: the failure's look.
    const QUrl url = m_image->url();
    return url.isValid() && !url.isEmpty() ? Look::Loading : Look::Failure;
}

void RoundPicture::showLook()
{
    m_spinner->setVisible(look() == Look::Loading);
    update();
}

void RoundPicture::paintEvent(QPaintEvent *)
{
    const Look shown = look();
    if (shown == Look::Loading)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect box = rect();
    QPainterPath circle;
    circle.addEllipse(QRectF(box));
    if (shown == Look::Picture) {
        painter.setClipPath(circle);
        const QImage image = m_image->image();
        // Fills the circle, cropped to its middle.
        const QSize scaled = image.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A 200 by 100 picture in a circle 40 wide is scaled to 80 by 40, and the clip hides what
        // reaches past the circle on the left and right.
        const QRect target(box.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        painter.drawImage(target, image);
        return;
    }
    if (m_failure.tinted)
        painter.fillPath(circle, Theme::withAlpha(Theme::secondaryText(palette()), 0.1));
    // The symbol at the size of the large title's text.
    const int symbolSide = std::min(QFontInfo(Theme::font(Theme::TextStyle::LargeTitle)).pixelSize(), box.width());
    // With a font of 26 pixels the symbol is 26 wide in a circle of 40, but only 20 wide in a
    // circle of 20.
    QRect symbolBox(0, 0, symbolSide, symbolSide);
    symbolBox.moveCenter(box.center());
    const QColor ink = m_failure.secondary ? Theme::secondaryText(palette()) : Theme::text(palette());
    Symbols::icon(m_failure.symbol, ink).paint(&painter, symbolBox);
}
