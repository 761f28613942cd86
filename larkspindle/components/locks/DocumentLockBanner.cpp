/*
 * Lays a strip over a form that names the holder of a document's lock, or says that the lock could
 * not be had or checked. The signals connected in attach all run one closure, which reads the
 * manager's state afresh, picks a text, enables or disables the content, and shows or hides the
 * strip. The strip sets its own geometry, from the form's size and an optional row above it, and
 * its height depends on its text, so a new text calls for a new placement.
 */
#include "components/locks/DocumentLockBanner.h"

#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "services/DocumentLockManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>

namespace {

// Only spaces and tabs count at the ends, as the names are typed in a single line.
QString trimmedOfBlanks(const QString &text)
{
    // The part kept runs from begin up to, not including, end. In a text of blanks alone begin
    // reaches end, so the second loop does not run and the result is empty.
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

    const int iconSize = QFontMetrics(Theme::font(Theme::TextStyle::Subheadline)).height();
    m_icon->setObjectName(QStringLiteral("documentLockBannerIcon"));
    m_icon->setPixmap(Symbols::icon(QStringLiteral("lock.fill"), Qt::white)
                          .pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));

    m_text->setObjectName(QStringLiteral("documentLockBannerText"));
    m_text->setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::Medium));
    // Left to itself, the label would guess at rich text and take tags typed into a name as
    // markup.
    m_text->setTextFormat(Qt::PlainText);
    // A narrow form shows the whole message on more lines rather than cut.
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::WindowText, Qt::white);
    m_text->setPalette(textPalette);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(8);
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

void DocumentLockBanner::showLockUnavailable()
{
    m_text->setText(tr("This document could not be locked for editing; saving waits until it is. Trying again…"));
}

void DocumentLockBanner::showLockUnchecked()
{
    m_text->setText(tr("This document's edit lock could not be checked; saving waits until this form holds it. "
                       "Trying again…"));
}

DocumentLockBanner *DocumentLockBanner::attach(DocumentLockManager *manager, QWidget *form, QWidget *content)
{
    auto *banner = new DocumentLockBanner(form);
    form->installEventFilter(banner);
    // These turn null when their object is destroyed, so the closure never follows a pointer to a
    // dead manager or content.
    const QPointer<DocumentLockManager> source(manager);
    const QPointer<QWidget> guardedContent(content);
    const auto follow = [banner, source, guardedContent] {
        if (!source)
            return;
        const bool locked = source->isLockedByOtherUser() || source->isLockUnavailable();
        // A lock whose heartbeat failed is said to be unchecked too, while the
        // form stays editable: its Save reads the lock first.
        const bool shown = locked || source->isLockUnconfirmed();
        // A known holder comes before the other states. If no state holds, a text is set all the
        // same, but the strip is then hidden.
        if (source->isLockedByOtherUser())
            banner->setLockOwner(source->lockOwner());
        else if (source->isLockUnchecked() || source->isLockUnconfirmed())
            banner->showLockUnchecked();
        else
            banner->showLockUnavailable();
        if (guardedContent)
            guardedContent->setEnabled(!locked);
        banner->setVisible(shown);
        // Placed only after the text is set, since width and height are worked out from it, and
        // raised because siblings added to the form later would otherwise cover the strip.
        if (shown) {
            banner->placeOverParent();
            banner->raise();
        }
    };
    // The banner is the context: once the form is gone, so are these connections.
    connect(manager, &DocumentLockManager::isLockedByOtherUserChanged, banner, follow);
    connect(manager, &DocumentLockManager::lockOwnerChanged, banner, follow);
    connect(manager, &DocumentLockManager::isLockUnavailableChanged, banner, follow);
    connect(manager, &DocumentLockManager::isLockUncheckedChanged, banner, follow);
    connect(manager, &DocumentLockManager::isLockUnconfirmedChanged, banner, follow);
    // The signals tell only of changes; this first run picks up the state the manager is already
    // in.
    follow();
    return banner;
}

QString DocumentLockBanner::holderName(const std::optional<DocumentLockUser> &lockOwner)
{
    // A missing holder and a missing name both count as empty: a first name alone leaves a
    // trailing space to trim, and no name at all leaves just the space.
    const QString first = lockOwner ? lockOwner->firstName.value_or(QString()) : QString();
    const QString last = lockOwner ? lockOwner->lastName.value_or(QString()) : QString();
    const QString name = trimmedOfBlanks(first + QLatin1Char(' ') + last);
    return name.isEmpty() ? tr("Another user") : name;
}

QString DocumentLockBanner::text() const
{
    return m_text->text();
}

void DocumentLockBanner::keepBelow(QWidget *above)
{
    // The former row must stop reporting here. A null `above` puts the strip back at the form's
    // top edge.
    if (m_above)
        m_above->removeEventFilter(this);
    m_above = above;
    if (above)
        above->installEventFilter(this);
    placeOverParent();
}

bool DocumentLockBanner::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Show and Hide of the row count too, as a hidden row gives up its place to the strip. The
    // events are only watched and still reach their widget.
    if ((watched == parentWidget() && type == QEvent::Resize)
        || (watched == m_above
            && (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide)))
        placeOverParent();
    return QWidget::eventFilter(watched, event);
}

void DocumentLockBanner::placeOverParent()
{
    QWidget *form = parentWidget();
    if (!form)
        return;
    // mapTo needs `above` to lie inside the form. isVisibleTo can hold before the form itself is
    // on screen. A row 30 high at y 20 puts the strip at 50.
    const int top = m_above && m_above->isVisibleTo(form) ? m_above->mapTo(form, QPoint(0, m_above->height())).y() : 0;
    const int width = form->width();
    // The text keeps one line where that fits and wraps at the form's width
    // where it does not; a wrapped label alone would pick a narrower width.
    const QMargins margins = layout()->contentsMargins();
    // With a form 400 wide and an icon of 18, room is 400 - 16 - 16 - 18 - 8 = 342: a text of 250
    // gets a minimum of 251 and stays on one line, one of 500 gets 342 and wraps.
    const int room = width - margins.left() - margins.right() - m_icon->sizeHint().width() - layout()->spacing();
    const int oneLine = m_text->fontMetrics().horizontalAdvance(m_text->text()) + 1;
    m_text->setMinimumWidth(qMax(0, qMin(oneLine, room)));
    setGeometry(0, top, width, hasHeightForWidth() ? heightForWidth(width) : sizeHint().height());
}

void DocumentLockBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor orange = Theme::orange(palette());
    // A soft top-to-bottom shading of the one orange.
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, orange.lighter(112));
    gradient.setColorAt(1, orange);
    painter.fillRect(rect(), gradient);
}
