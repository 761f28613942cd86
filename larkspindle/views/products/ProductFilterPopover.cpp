/*
 * Shows a popup in which the user narrows products by stock and tags. Each control changes a copy
 * of m_filters and passes it to write(), which stores it, refreshes the controls through
 * showFilters() and emits filtersChanged; setFilters() takes filters from outside without that
 * signal. The tag search hides and shows toggle buttons and leaves the filters alone. fitHeight()
 * sizes the panel again when the chips or the visible buttons change, and popUp() runs it before
 * placing the panel.
 */
#include "views/products/ProductFilterPopover.h"

#include "components/widgets/FlowLayout.h"
#include "components/form/StyledTextFieldModifier.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// sizeHint and paintEvent both compute from these values, so the room reserved and the drawing
// change together.
constexpr int chipPaddingX = 10;
constexpr int chipPaddingY = 6;
constexpr int chipSpacing = 4;
constexpr int symbolSide = 11;

// Chips or tag buttons wrapped into rows inside the scrolling panel: their
// height follows the width they get, so they ask for no height of their own
// (the rows stacked one item each would leave the panel mostly empty).
class WrappingArea : public QWidget
{
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

} // namespace

FilterTagButton::FilterTagButton(const Tag &tag, Kind kind, QWidget *parent)
    : QAbstractButton(parent), m_tagId(tag.id), m_kind(kind)
{
    setObjectName(kind == Kind::Chip ? QStringLiteral("selectedTagChip") : QStringLiteral("tagFilterButton"));
    setText(tag.tagName);
    setAccessibleName(tag.tagName);
    setFont(Theme::font(Theme::TextStyle::Subheadline));
    setCursor(Qt::PointingHandCursor);
    // The button stays at its sizeHint, which lets paintEvent place text and symbol at fixed
    // offsets without shortening the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilterTagButton::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    // The checkmark makes a toggle 4 + 11 = 15 pixels wider, so the layout has to place the
    // buttons again, not just repaint this one.
    updateGeometry();
    update();
}

QString FilterTagButton::symbol() const
{
    if (m_kind == Kind::Chip)
        return QStringLiteral("xmark.circle.fill");
    return m_chosen ? QStringLiteral("checkmark") : QString();
}

// A text 40 pixels wide gives 40 + 20 = 60, or 75 with a symbol. A font 16 pixels high gives a
// height of 16 + 12 = 28.
QSize FilterTagButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 2 * chipPaddingX;
    if (!symbol().isEmpty())
        width += chipSpacing + symbolSide;
    return {width, std::max(metrics.height(), symbolSide) + 2 * chipPaddingY};
}

void FilterTagButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    // Half a pixel in on each side keeps the 1-pixel outline inside the widget and on whole
    // pixels.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = shape.height() / 2;
    // A translucent capsule over the panel, a little brighter under the pointer.
    QColor fill = Theme::withAlpha(Theme::text(colors), isDown() ? 0.16 : underMouse() ? 0.11 : 0.07);
    painter.setPen(QPen(Theme::withAlpha(Theme::text(colors), 0.12), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(shape, radius, radius);

    const bool accent = m_kind == Kind::Chip || m_chosen;
    const QColor foreground = accent ? Theme::accent(colors) : Theme::text(colors);
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(QRect(chipPaddingX, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (const QString name = symbol(); !name.isEmpty()) {
        // After a text 40 pixels wide the symbol starts at 10 + 40 + 4 = 54 and ends at 65, which
        // leaves the 10 pixels of padding in a button 75 wide.
        const QRect place(chipPaddingX + textWidth + chipSpacing, (height() - symbolSide) / 2, symbolSide, symbolSide);
        Symbols::icon(name, foreground).paint(&painter, place);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Theme::accent(colors), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The focus ring lies one pixel further in, and its radius shrinks by the same amount to
        // stay parallel to the outline.
        painter.drawRoundedRect(shape.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

ProductFilterPopover::ProductFilterPopover(const Filters &filters, const QList<Tag> &availableTags, bool enableStock,
                                           bool enableTags, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_filters(filters), m_availableTags(availableTags)
{
    setObjectName(QStringLiteral("productFilterPopover"));
    // Closing the panel deletes it, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(panelWidth);
    setMaximumHeight(panelMaximumHeight);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("filterHeader"));
    auto *header = new QHBoxLayout(m_header);
    auto *title = new QLabel(tr("Filters"), m_header);
    title->setObjectName(QStringLiteral("filtersTitle"));
    title->setFont(Theme::font(Theme::TextStyle::Headline));
    header->addWidget(title);
    header->addStretch(1);
    m_clearAll = new QPushButton(tr("Clear All"), m_header);
    m_clearAll->setObjectName(QStringLiteral("clearAllButton"));
    m_clearAll->setFont(Theme::font(Theme::TextStyle::Subheadline));
    m_clearAll->setFlat(true);
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        // Starting from a copy keeps anything in the filters that is not cleared here.
        Filters cleared = m_filters;
        cleared.inStockOnly = false;
        cleared.tagIds.clear();
        write(cleared);
    });
    header->addWidget(m_clearAll);

    auto *divider = new QFrame(this);
    m_divider = divider;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::separator().name(QColor::HexArgb)));

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("filterBody"));
    auto *sections = new QVBoxLayout(body);
    sections->setSpacing(16);
    if (enableStock) {
        m_inStockOnly = new QCheckBox(tr("In stock only"), body);
        m_inStockOnly->setObjectName(QStringLiteral("inStockOnlyToggle"));
        connect(m_inStockOnly, &QCheckBox::toggled, this, [this](bool on) {
            // showFilters() sets the check box too, which fires toggled again. m_filters already
            // holds the value by then, so the handler stops here.
            if (on == m_filters.inStockOnly)
                return;
            Filters changed = m_filters;
            changed.inStockOnly = on;
            write(changed);
        });
        sections->addWidget(m_inStockOnly);
    }
    // With tags off or none available, m_chips and m_tagSearch are not created, and the methods
    // that reach them from outside this section test for null first.
    if (enableTags && !m_availableTags.isEmpty()) {
        auto *tagSection = new QWidget(body);
        tagSection->setObjectName(QStringLiteral("tagSection"));
        auto *tagLayout = new QVBoxLayout(tagSection);
        tagLayout->setContentsMargins(0, 0, 0, 0);
        tagLayout->setSpacing(8);
        auto *heading = new QLabel(tr("Tags"), tagSection);
        heading->setObjectName(QStringLiteral("tagsHeading"));
        heading->setFont(Theme::font(Theme::TextStyle::Subheadline));
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondaryText().name(QColor::HexArgb)));
        tagLayout->addWidget(heading);
        m_chips = new WrappingArea(tagSection);
        m_chips->setObjectName(QStringLiteral("selectedTagChips"));
        new FlowLayout(8, m_chips);
        tagLayout->addWidget(m_chips);
        m_tagSearch = new QLineEdit(tagSection);
        m_tagSearch->setObjectName(QStringLiteral("tagSearchField"));
        m_tagSearch->setPlaceholderText(tr("Search tags..."));
        m_tagSearch->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        StyledTextFieldModifier::apply(m_tagSearch);
        // Text set from code fires textChanged as well, so setTagSearchText() filters the buttons
        // just as typing does.
        connect(m_tagSearch, &QLineEdit::textChanged, this, &ProductFilterPopover::showSearch);
        tagLayout->addWidget(m_tagSearch);
        m_tagButtons = new WrappingArea(tagSection);
        m_tagButtons->setObjectName(QStringLiteral("tagFilterButtons"));
        auto *flow = new FlowLayout(8, m_tagButtons);
        // The toggles are built once, in the order of the tag list, and live as long as the panel.
        // Later changes only mark, show or hide them.
        for (const Tag &tag : std::as_const(m_availableTags)) {
            auto *button = new FilterTagButton(tag, FilterTagButton::Kind::Toggle, m_tagButtons);
            connect(button, &QAbstractButton::clicked, this, [this, id = tag.id] { toggle(id); });
            flow->addWidget(button);
            m_toggles.append(button);
        }
        tagLayout->addWidget(m_tagButtons);
        sections->addWidget(tagSection);
    }
    sections->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("filterScrollArea"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the body, which was created without a parent.
    m_scroll->setWidget(body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    header->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(divider);
    layout->addWidget(m_scroll, 1);

    // Comes last because it uses the header and the controls, and through fitHeight() the scroll
    // area too; all of them must exist by now.
    showFilters();
}

QList<Tag> ProductFilterPopover::filteredTags(const QList<Tag> &tags, const QString &search)
{
    if (search.isEmpty())
        return tags;
    // Both sides are lowered by the rules of the default locale, so "LEA" finds "Leather". The
    // match may be anywhere in the name.
    const QLocale locale;
    const QString needle = locale.toLower(search);
    QList<Tag> kept;
    for (const Tag &tag : tags) {
        if (locale.toLower(tag.tagName).contains(needle))
            kept.append(tag);
    }
    return kept;
}

// Walks the tag list and not the set, whose order is arbitrary, so the chips keep a steady order.
// Tags 4, 9, 2 with 2, 4 and 77 chosen give 4, 2; an id without a tag in the list gets no chip.
QList<Tag> ProductFilterPopover::selectedTags(const QList<Tag> &tags, const QSet<qint64> &chosen)
{
    QList<Tag> selected;
    for (const Tag &tag : tags) {
        if (chosen.contains(tag.id))
            selected.append(tag);
    }
    return selected;
}

// An owner may call this from its filtersChanged handler: write() has stored the same filters
// before the signal goes out, so the call ends at once.
void ProductFilterPopover::setFilters(const Filters &filters)
{
    if (m_filters == filters)
        return;
    m_filters = filters;
    showFilters();
}

QString ProductFilterPopover::tagSearchText() const
{
    return m_tagSearch ? m_tagSearch->text() : QString();
}

void ProductFilterPopover::setTagSearchText(const QString &text)
{
    if (m_tagSearch)
        m_tagSearch->setText(text);
}

void ProductFilterPopover::write(const Filters &filters)
{
    if (m_filters == filters)
        return;
    // Stored before the controls are refreshed, because the check box's handler compares against
    // m_filters and would otherwise take the refresh for a new choice. The signal goes last, when
    // the panel already shows the new state.
    m_filters = filters;
    showFilters();
    emit filtersChanged(m_filters);
}

void ProductFilterPopover::toggle(qint64 tagId)
{
    Filters changed = m_filters;
    if (changed.tagIds.contains(tagId))
        changed.tagIds.remove(tagId);
    else
        changed.tagIds.insert(tagId);
    write(changed);
}

void ProductFilterPopover::showFilters()
{
    m_clearAll->setVisible(m_filters.isActive());
    // The header keeps its height with or without "Clear All".
    m_header->setMinimumHeight(m_header->sizeHint().height());
    if (m_inStockOnly)
        m_inStockOnly->setChecked(m_filters.inStockOnly);
    if (!m_chips)
        return;
    for (FilterTagButton *button : std::as_const(m_toggles))
        button->setChosen(m_filters.tagIds.contains(button->tagId()));

    const QList<Tag> chosen = selectedTags(m_availableTags, m_filters.tagIds);
    QList<qint64> ids;
    for (const Tag &tag : chosen)
        ids.append(tag.id);
    m_chips->setVisible(!chosen.isEmpty());
    // Chips are rebuilt only when the chosen tags differ, so switching the stock box leaves them
    // and the panel's height alone.
    if (ids == m_chipIds)
        return;
    m_chipIds = ids;
    // A chip may be the sender of this change, so the old ones go later.
    for (QWidget *old : m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hiding the old chips and taking them from their parent makes the layout let go of them
        // at once, though they are deleted only later. They also no longer turn up in the next
        // search for children.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    for (const Tag &tag : chosen) {
        auto *chip = new FilterTagButton(tag, FilterTagButton::Kind::Chip, m_chips);
        connect(chip, &QAbstractButton::clicked, this, [this, id = tag.id] {
            // The filters are read at the click and not when the chip was made, so a choice made
            // in between is kept.
            Filters changed = m_filters;
            changed.tagIds.remove(id);
            write(changed);
        });
        m_chips->layout()->addWidget(chip);
        // A widget added to a parent that is already on screen stays hidden until it is shown.
        chip->show();
    }
    fitHeight();
}

// A chosen toggle that the search hides stays chosen, and its chip stays in place. An empty search
// shows all toggles again.
void ProductFilterPopover::showSearch()
{
    QSet<qint64> shown;
    for (const Tag &tag : filteredTags(m_availableTags, tagSearchText()))
        shown.insert(tag.id);
    for (FilterTagButton *button : std::as_const(m_toggles))
        button->setVisible(shown.contains(button->tagId()));
    fitHeight();
}

void ProductFilterPopover::fitHeight()
{
    QWidget *body = m_scroll->widget();
    if (!body)
        return;
    // Styled fields measure their padding only once polished.
    ensurePolished();
    const int bodyWidth = panelWidth - 2 * frameWidth();
    // The chips and buttons wrap, so the height needed follows from the width. The plain size hint
    // serves only a body whose height does not depend on it.
    const int bodyHeight = body->hasHeightForWidth() ? body->heightForWidth(bodyWidth) : body->sizeHint().height();
    const int chrome = m_header->sizeHint().height() + m_divider->sizeHint().height() + 2 * frameWidth();
    // Were the maximum 400 and the header, divider and frame 50 together, a body of 300 would give
    // a panel of 350 without a scroll bar, and a body of 500 one of 400 that scrolls.
    const int height = std::min(int(panelMaximumHeight), chrome + bodyHeight);
    // The scroll bar shows only when the content is taller than the panel may be.
    m_scroll->setVerticalScrollBarPolicy(chrome + bodyHeight > panelMaximumHeight ? Qt::ScrollBarAsNeeded
                                                                                 : Qt::ScrollBarAlwaysOff);
    resize(panelWidth, height);
}

void ProductFilterPopover::popUp(QWidget *anchor)
{
    m_anchor = anchor;
    // Must run before the position is worked out, which uses the panel's final width and height.
    // An anchor 100 wide under a panel 300 wide gives an offset of 50 - 150 = -100, so the panel
    // reaches 100 pixels past either side.
    fitHeight();
    // Centred under the anchor.
    QPoint place = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height() + 4));
    // Keep the panel on the anchor's screen.
    if (const QScreen *screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // std::clamp needs an upper bound no lower than the lower one. On a screen narrower than
        // the panel the inner max ensures that, and the panel starts at the left edge.
        place.setX(std::clamp(place.x(), available.left(), std::max(available.left(), available.right() - width())));
        // Without room below, the panel goes above the anchor with the same gap of 4, but not past
        // the top of the screen. With the anchor's top at 700 and a height of 300 it lands at 396.
        if (place.y() + height() > available.bottom())
            place.setY(std::max(available.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4));
    }
    move(place);
    show();
}

void ProductFilterPopover::mousePressEvent(QMouseEvent *event)
{
    // A press on the button that opened the panel closes it and stops there,
    // so the button does not open it again at once.
    if (m_anchor && !rect().contains(event->position().toPoint())) {
        // The anchor belongs to another window, so the press is carried over through global
        // coordinates.
        const QPoint onAnchor = m_anchor->mapFromGlobal(event->globalPosition().toPoint());
        if (m_anchor->rect().contains(onAnchor))
            setAttribute(Qt::WA_NoMouseReplay);
    }
    // The base handler closes a popup on a press outside it, so the attribute has to be set before
    // this call. A press elsewhere outside the panel leaves it unset.
    QFrame::mousePressEvent(event);
}
