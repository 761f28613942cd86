/*
 * Shows who holds a document's lock, as an icon and a sentence centred on a painted orange strip.
 * The constructors and later changes of owner both go through setLockOwner, which builds the
 * sentence from holderName and puts it in the label. The label is the only place the sentence is
 * kept, and text() reads it from there.
 */
#include "components/DocumentLockBanner.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

// Only spaces and tabs count at the ends, as the names are typed in a single line.
QString trimmedOfBlanks(const QString &text)
{
    // For text made only of blanks the first loop stops at begin == end, the second does not run,
    // and the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

DocumentLockBanner::DocumentLockBanner(QWidget *parent)
    : DocumentLockBanner(std::nullopt, parent)
{
}

DocumentLockBanner::DocumentLockBanner(const std::optional<DocumentLockUser> &lockOwner, QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("documentLockBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The icon is as tall as a line of the label's font, so the two line up.
    const int iconSize = QFontMetrics(Theme::font(Theme::TextStyle::Subheadline)).height();
    m_icon->setObjectName(QStringLiteral("documentLockBannerIcon"));
    m_icon->setPixmap(Symbols::icon(QStringLiteral("lock.fill"), Qt::white)
                          .pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));

    m_text->setObjectName(QStringLiteral("documentLockBannerText"));
    m_text->setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::Medium));
    // Names are data: with the label's default format, one that looks like markup would be
    // rendered as rich text.
    m_text->setTextFormat(Qt::PlainText);
    QPalette textPalette = m_text->palette();
    // White is set regardless of the palette because the strip behind the text is painted orange
    // in every theme.
    textPalette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(textPalette);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(8);
    // The stretches at both ends share the spare width equally, which centres the icon and text.
    layout->addStretch();
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    layout->addStretch();

    setLockOwner(lockOwner);
}

void DocumentLockBanner::setLockOwner(const std::optional<DocumentLockUser> &lockOwner)
{
    m_text->setText(tr("%1 is currently editing this document").arg(holderName(lockOwner)));
}

QString DocumentLockBanner::holderName(const std::optional<DocumentLockUser> &lockOwner)
{
    const QString first = lockOwner ? lockOwner->firstName.value_or(QString()) : QString();
    const QString last = lockOwner ? lockOwner->lastName.value_or(QString()) : QString();
    // The joining space is trimmed when a part is missing: no first name and "Lee" gives " Lee",
    // then "Lee". With neither part only the space is left, which trims to nothing and selects the
    // fallback.
    const QString name = trimmedOfBlanks(first + QLatin1Char(' ') + last);
    return name.isEmpty() ? tr("Another user") : name;
}

QString DocumentLockBanner::text() const
{
    return m_text->text();
}

void DocumentLockBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is looked up on each paint, so a repaint after a palette change uses the new one.
    const QColor orange = Theme::orange(palette());
    // A soft top-to-bottom shading of the one orange.
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, orange.lighter(112));
    gradient.setColorAt(1, orange);
    painter.fillRect(rect(), gradient);
}
