/*
 * Draws a capsule holding a tiny avatar, or initials, and the word "Editing", either as a widget
 * or straight into a rectangle of someone else's painter. setLock feeds the widget: it keeps the
 * lock, loads the picture if its URL changed, and updates visibility and size. When the picture
 * changes phase the widget repaints, and paintEvent hands what it has to the static paintBadge,
 * which uses no widget state.
 */
#include "components/locks/EditingIndicator.h"

#include "models/Graphemes.h"
#include "models/MediaURLs.h"
#include "platform/RemoteImage.h"
#include "platform/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 6;
constexpr int verticalPadding = 2;
constexpr int avatarTextSpacing = 3;

QString firstCharacter(const std::optional<QString> &name)
{
    return name ? Graphemes::prefix(*name, 1) : QString();
}

QString editingText()
{
    return EditingIndicator::tr("Editing");
}

QFont captionFont()
{
    return Theme::font(Theme::TextStyle::Caption2);
}

} // namespace

EditingIndicator::EditingIndicator(QWidget *parent)
    : EditingIndicator(std::nullopt, parent)
{
}

EditingIndicator::EditingIndicator(const std::optional<DocumentLock> &lock, QWidget *parent)
    : QWidget(parent)
    , m_avatar(new RemoteImage(this))
{
    setObjectName(QStringLiteral("editingIndicator"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_avatar, &RemoteImage::phaseChanged, this, qOverload<>(&QWidget::update));
    setLock(lock);
}

void EditingIndicator::setLock(const std::optional<DocumentLock> &lock)
{
    m_lock = lock;
    const std::optional<QUrl> url = lock ? avatarUrl(*lock) : std::nullopt;
    // Setting a lock again with the same picture does not start a new load. No URL and an empty
    // one count as the same here.
    if (url.value_or(QUrl()) != m_avatar->url()) {
        m_avatar->setShown(ImageDecoding::filling(QSize(avatarSize, avatarSize), devicePixelRatioF()));
        m_avatar->load(url.value_or(QUrl()));
    }
    setVisible(lock.has_value());
    // sizeHint depends on m_lock, so the layout has to ask again whenever a lock comes or goes.
    updateGeometry();
    update();
}

QString EditingIndicator::initials(const std::optional<DocumentLockUser> &holder)
{
    // Anna Berg gives "AB", a first name alone just "A"; a missing holder ends in the question
    // mark like one without names.
    const QString first = holder ? firstCharacter(holder->firstName) : QString();
    const QString last = holder ? firstCharacter(holder->lastName) : QString();
    if (first.isEmpty() && last.isEmpty())
        return QStringLiteral("?");
    return (first + last).toUpper();
}

std::optional<QUrl> EditingIndicator::avatarUrl(const DocumentLock &lock)
{
    if (!lock.lockedByUser || !lock.lockedByUser->profilePicture)
        return std::nullopt;
    return MediaURLs::publicURL(lock.lockedByUser->profilePicture->filename);
}

QSize EditingIndicator::badgeSize()
{
    const QFontMetrics metrics(captionFont());
    // The taller of avatar and text sets the height. With a text line of 12 and a word 38 wide the
    // badge is 6 + 14 + 3 + 38 + 6 = 67 by 2 + 14 + 2 = 18.
    const int contentHeight = std::max(avatarSize, metrics.height());
    return {horizontalPadding + avatarSize + avatarTextSpacing + metrics.horizontalAdvance(editingText())
                + horizontalPadding,
            verticalPadding + contentHeight + verticalPadding};
}

QColor EditingIndicator::textColor(const QPalette &palette, bool isSelected)
{
    const QColor secondary = Theme::secondaryText(palette);
    if (isSelected)
        return Theme::badgeText(secondary, Theme::selectionBackground(palette), 1.0, palette);
    // One colour has to serve on two backgrounds: it is chosen against the window first, then
    // passed through readable() with the capsule's fill over the text background. Both backgrounds
    // come from the Active group, whatever group the palette is set to.
    const QColor onWindow = Theme::badgeText(secondary, palette.color(QPalette::Active, QPalette::Window), 0, palette);
    return Theme::readable(onWindow, Theme::badgeFill(secondary, palette.color(QPalette::Active, QPalette::Base), 0,
                                                      palette));
}

void EditingIndicator::paintBadge(QPainter &painter, const QRect &rect, const QString &initials,
                                  const QImage &avatar, const QPalette &palette, bool isSelected)
{
    // The painter belongs to the caller, so hints, pen, brush, font and clip are all put back at
    // the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Capsule behind everything.
    const QRectF capsule = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(isSelected ? Theme::selectedText(palette) : Theme::secondaryText(palette), 0.1));
    painter.drawRoundedRect(capsule, radius, radius);

    // Avatar: the picture filling a circle, or initials on gray.
    const QRect avatarRect(rect.left() + horizontalPadding, rect.center().y() - avatarSize / 2 + 1, avatarSize,
                           avatarSize);
    // The + 1 in avatarRect makes up for QRect::center() rounding down: in a badge 18 high the
    // centre is 8 and the avatar starts at 8 - 7 + 1 = 2, with 2 pixels left below it as well.
    QPainterPath circle;
    circle.addEllipse(QRectF(avatarRect));
    if (!avatar.isNull()) {
        // Scaled to fill the circle: the middle of the picture, cut to a square.
        const qreal side = std::min(avatar.width(), avatar.height());
        // A picture of 300 by 200 gives a side of 200 and a source starting at x 50, y 0.
        const QRectF source((avatar.width() - side) / 2, (avatar.height() - side) / 2, side, side);
        painter.setClipPath(circle);
        painter.drawImage(QRectF(avatarRect), avatar, source);
        // With the circle still as clip, the word to its right would not appear.
        painter.setClipping(false);
    } else {
        painter.setBrush(Theme::gray(palette));
        painter.drawPath(circle);
        QFont initialsFont = Theme::font(Theme::TextStyle::Caption2, QFont::DemiBold);
        // A fixed pixel size, so the letters keep to the 14 pixel circle whatever size the caption
        // style has.
        initialsFont.setPixelSize(7);
        painter.setFont(initialsFont);
        painter.setPen(Qt::white);
        painter.drawText(avatarRect, Qt::AlignCenter, initials);
    }

    // The word, in the secondary text colour (the selected text colour on a selected row).
    const QRect textRect(avatarRect.right() + 1 + avatarTextSpacing, rect.top(),
                         rect.right() - avatarRect.right() - avatarTextSpacing, rect.height());
    // QRect::right() is the last pixel inside, hence the + 1 in textRect: an avatar on pixels 6 to
    // 19 puts the word at 19 + 1 + 3 = 23, as badgeSize() reckons.
    painter.setFont(captionFont());
    painter.setPen(textColor(palette, isSelected));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, editingText());
    painter.restore();
}

QUrl EditingIndicator::loadingAvatarUrl() const
{
    return m_avatar->url();
}

bool EditingIndicator::showsAvatarImage() const
{
    return m_avatar->phase() == RemoteImage::Phase::Image;
}

QSize EditingIndicator::sizeHint() const
{
    return m_lock ? badgeSize() : QSize(0, 0);
}

void EditingIndicator::paintEvent(QPaintEvent *)
{
    if (!m_lock)
        return;
    QPainter painter(this);
    // A null image makes paintBadge draw the initials, so they stand in while the picture loads
    // and when it fails.
    const QImage avatar = showsAvatarImage() ? m_avatar->image() : QImage();
    const QSize size = badgeSize();
    paintBadge(painter, QRect(QPoint(0, (height() - size.height()) / 2), size), initials(m_lock->lockedByUser),
               avatar, palette());
}

