/*
 * Shows one of three things in a rounded square: a downloaded image, a spinner or a letter. The
 * constructor starts a download if the address is usable, and the image's phase changes lead to
 * updateContent(). content() derives the state from the image object each time instead of storing
 * it, so the spinner's visibility and the painting follow the same rule.
 */
#include "views/login/WebsiteIcon.h"

#include "platform/ActivityIndicator.h"
#include "platform/RemoteImage.h"
#include "platform/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace {
constexpr qreal cornerRadius = 10;
}

WebsiteIcon::WebsiteIcon(const std::optional<QString> &url, const QString &title, QWidget *parent)
    : QWidget(parent)
{
    // The first user-perceived character, so an accented or emoji initial
    // stays whole.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    const qsizetype end = graphemes.toNextBoundary();
    // An empty title has no next boundary and gives -1, which becomes 0 and leaves the letter
    // empty. Upper-casing may lengthen it: "ß" becomes "SS".
    m_letter = title.left(end > 0 ? end : 0).toUpper();

    setObjectName(QStringLiteral("websiteIcon"));
    setFixedSize(48, 48);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    m_spinner = new ActivityIndicator(this, 18);
    m_spinner->setObjectName(QStringLiteral("websiteIconSpinner"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinner->hide();

    const QUrl parsed(url.value_or(QString()), QUrl::StrictMode);
    // The scheme is checked separately because a relative address such as "icons/a.png" is valid
    // to QUrl. When the test fails, m_image stays null and the letter tile is shown.
    if (url && !url->isEmpty() && parsed.isValid() && !parsed.scheme().isEmpty()) {
        m_image = new RemoteImage(this);
        m_image->setShown(ImageDecoding::filling(size(), devicePixelRatioF()));
        // Connected before load(), so a phase change during that call is not missed.
        connect(m_image, &RemoteImage::phaseChanged, this, &WebsiteIcon::updateContent);
        m_image->load(parsed);
    }
    updateContent();
}

WebsiteIcon::Content WebsiteIcon::content() const
{
    if (!m_image || m_image->phase() == RemoteImage::Phase::Failure)
        return Content::LetterTile;
    return m_image->phase() == RemoteImage::Phase::Image ? Content::Image : Content::Spinner;
}

void WebsiteIcon::updateContent()
{
    m_spinner->setVisible(content() == Content::Spinner);
    update();
}

void WebsiteIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half a pixel in from the edge, so the one-pixel border covers whole pixels and stays sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(box, cornerRadius, cornerRadius);
    painter.setClipPath(clip);

    switch (content()) {
    case Content::Image: {
        // Scaled to fill the square, cropped by the clip.
        const QImage image = m_image->image();
        QSizeF size = image.size();
        // A 200 × 100 image in the 47-point box becomes 94 × 47, losing 23.5 points on the left
        // and right.
        size.scale(box.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, image);
        break;
    }
    case Content::LetterTile: {
        // The accent, faint under the letter and full in it.
        const QColor accent = Theme::accent(palette());
        painter.fillRect(box, Theme::withAlpha(accent, 0.15));
        painter.setPen(accent);
        painter.setFont(Theme::font(Theme::TextStyle::Title3, QFont::DemiBold));
        painter.drawText(box, Qt::AlignCenter, m_letter);
        break;
    }
    case Content::Spinner:
        break;
    }

    // The border is centred on the clip's own outline, so with the clip still on its outer half
    // would be cut away.
    painter.setClipping(false);
    painter.setPen(QPen(Theme::withAlpha(Theme::gray(palette()), 0.2), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
}
