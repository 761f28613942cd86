#include "components/form/ImageField.h"

#include "components/form/FormWidgets.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "components/media/images/MediaPreview.h"
#include "components/media/images/RoundPicture.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int portraitSide = 120;
// How far the remove button sits off the portrait's corner, right and up.
constexpr int removeOffset = 8;
// The remove button's padding over a wide preview's corner.
constexpr int removeInset = 4;

// The remove mark is as large as a line of the title-2 text style.
int removeSide()
{
    return QFontMetrics(Theme::font(Theme::TextStyle::Title2)).height();
}

// "xmark.circle.fill" white on red: a red disc with a white cross, whatever
// lies under it.
QIcon whiteOnRedRemoveIcon(int side)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Inside the red disc, under the cross cut out of it.
    painter.drawEllipse(QRectF(side * 0.15, side * 0.15, side * 0.7, side * 0.7));
    Symbols::icon(QStringLiteral("xmark.circle.fill"), Theme::red()).paint(&painter, QRect(0, 0, side, side));
    return QIcon(pixmap);
}

// The remove button: a ring round it, in the window's text colour, shows
// that it has the keyboard (its style sheet leaves it no focus frame).
class RemoveButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QToolButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::text(), 2));
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

} // namespace

ImageField::ImageField(const QString &noun, const QString &previewName, QWidget *parent, Preview preview)
    : QWidget(parent), m_noun(noun)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    m_previewBox = new QWidget(this);
    m_previewBox->setObjectName(previewName);
    auto *remove = new RemoveButton(m_previewBox);
    remove->setObjectName(QStringLiteral("removeImageButton"));
    remove->setAccessibleName(tr("Remove %1").arg(noun));
    remove->setAutoRaise(true);
    const int side = removeSide();
    remove->setIcon(whiteOnRedRemoveIcon(side));
    remove->setIconSize(QSize(side, side));
    if (preview == Preview::Portrait) {
        // The circle, and the button off its top-right corner over the box's margin.
        m_previewBox->setFixedSize(portraitSide + removeOffset, portraitSide + removeOffset);
        m_portrait = new RoundPicture(portraitSide, {QStringLiteral("photo"), false, true}, m_previewBox);
        m_portrait->setObjectName(QStringLiteral("portrait"));
        m_portrait->move(0, removeOffset);
        remove->setFixedSize(side, side);
        remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
        remove->move(portraitSide + removeOffset - side, 0);
        remove->raise();
        stack->addWidget(m_previewBox, 0, Qt::AlignLeft);
    } else {
        auto *overlay = new QGridLayout(m_previewBox);
        overlay->setContentsMargins(0, 0, 0, 0);
        m_preview = new MediaPreview(m_previewBox);
        overlay->addWidget(m_preview, 0, 0);
        remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; margin: %1px; }")
                                  .arg(removeInset));
        overlay->addWidget(remove, 0, 0, Qt::AlignTop | Qt::AlignRight);
        stack->addWidget(m_previewBox);
    }
    connect(remove, &QToolButton::clicked, this, &ImageField::removeClicked);

    m_choose = FormWidgets::largeButton(QStringLiteral("chooseImageButton"), tr("Select %1").arg(noun),
                                        QStringLiteral("photo.on.rectangle"), QColor(), this);
    connect(m_choose, &QPushButton::clicked, this, &ImageField::chooseClicked);
    stack->addWidget(m_choose);
    // The field's own action first: Tab meets the small remove button off
    // the picture's corner after it, not on the way to it.
    if (preview == Preview::Portrait)
        QWidget::setTabOrder(m_choose, remove);
    setMedia(std::nullopt);
}

void ImageField::setMedia(const std::optional<Media> &media)
{
    m_media = media;
    m_previewBox->setVisible(media.has_value());
    if (m_portrait)
        m_portrait->setUrl(media ? media->publicURL() : std::nullopt);
    else if (media && m_preview->url() != media->publicURL())
        m_preview->setMedia(*media);
    m_choose->setText(media ? tr("Change %1").arg(m_noun) : tr("Select %1").arg(m_noun));
}
