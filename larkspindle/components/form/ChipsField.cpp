/*
 * Shows a form's chosen records as a row of chips and offers the rest in a menu. The constructor
 * builds the fixed parts once; after that, each setChips() call sets which parts show and rebuilds
 * the chips only if their contents differ from m_shown, the list drawn last. A click changes
 * nothing here: it emits removed() or added() with the record's id, and the row follows when the
 * owner calls setChips() again. The menu holds no lasting state, as fillMenu() asks m_addable for
 * its entries at each opening.
 */
#include "components/form/ChipsField.h"

#include "components/widgets/FlowLayout.h"
#include "components/widgets/FocusChain.h"
#include "components/widgets/Mnemonics.h"
#include "platform/ActivityIndicator.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Raises the first letter only, so "blogTag" gives "BlogTag". An empty stem is returned as it is,
// because front() needs at least one character.
QString capitalised(const QString &stem)
{
    return stem.isEmpty() ? stem : stem.front().toUpper() + stem.mid(1);
}

} // namespace

// `addable` must hold a callable: fillMenu() calls it unchecked, and an empty std::function
// throws. Nothing here hides the empty label, so setChips() has to run before the field's state is
// right.
ChipsField::ChipsField(Texts texts, std::function<QList<Entry>()> addable, QWidget *parent)
    : QWidget(parent), m_texts(std::move(texts)), m_addable(std::move(addable))
{
    const QString stem = m_texts.stem;
    const QString Stem = capitalised(stem);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto *spinner = new ActivityIndicator(this, 16);
    // The added "s" makes the plural: "tag" gives tagsLoadingIndicator.
    spinner->setObjectName(stem + QStringLiteral("sLoadingIndicator"));
    m_spinner = spinner;
    stack->addWidget(m_spinner, 0, Qt::AlignLeft);
    m_chips = new QWidget(this);
    m_chips->setObjectName(stem + QStringLiteral("Chips"));
    new FlowLayout(6, m_chips);
    stack->addWidget(m_chips);
    m_empty = new QLabel(m_texts.emptyText, this);
    m_empty->setObjectName(QStringLiteral("no") + Stem + QStringLiteral("sLabel"));
    m_empty->setFont(Theme::font(Theme::TextStyle::Subheadline));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondaryText().name()));
    stack->addWidget(m_empty);

    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("add") + Stem + QStringLiteral("Button"));
    m_add->setText(m_texts.addLabel);
    m_add->setIcon(Symbols::icon(QStringLiteral("plus.circle")));
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setPopupMode(QToolButton::InstantPopup);
    // setMenu() takes no ownership, so the button is made the menu's parent to have it deleted
    // with the button.
    m_menu = new QMenu(m_add);
    m_menu->setObjectName(QStringLiteral("add") + Stem + QStringLiteral("Menu"));
    m_add->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &ChipsField::fillMenu);
    stack->addWidget(m_add, 0, Qt::AlignLeft);
}

void ChipsField::setChips(const QList<Chip> &chips, bool loading, bool showEmptyText, bool canAdd, bool showAdd)
{
    // At most one of spinner, chips and empty text shows; with no chips, no loading and
    // `showEmptyText` false, none does. This runs ahead of the comparison below, so a change of
    // these flags counts even when the chips are the same.
    m_spinner->setVisible(loading);
    m_chips->setVisible(!loading && !chips.isEmpty());
    m_empty->setVisible(!loading && chips.isEmpty() && showEmptyText);
    m_add->setEnabled(canAdd);
    m_add->setVisible(showAdd);

    // Compares position by position, so a new order is a change too. Unchanged chips keep their
    // widgets, and with them the keyboard focus on a remove button.
    const auto sameChips = [this, &chips] {
        if (!m_shownOnce || chips.size() != m_shown.size())
            return false;
        for (qsizetype i = 0; i < chips.size(); ++i)
            if (chips[i].id != m_shown[i].id || chips[i].text != m_shown[i].text
                || chips[i].detail != m_shown[i].detail)
                return false;
        return true;
    };
    if (sameChips())
        return;
    // Remembered while loading too: the same list passed again once loading ends only swaps the
    // spinner for the row.
    m_shown = chips;
    m_shownOnce = true;
    // A chip may be the sender of this change (its remove button), so it goes later.
    for (QWidget *old : m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Losing its parent takes the old chip out of the row at once, so the next search for
        // direct children misses it even if its deferred deletion is still due.
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    const QString chipName = m_texts.stem + QStringLiteral("Chip");
    // Used at full strength for text and icon, and thinned by fillOpacity for the background;
    // HexArgb carries that alpha, which a plain name() would leave out.
    const QColor colour = m_texts.colour;
    for (const Chip &item : chips) {
        auto *chip = new QFrame(m_chips);
        chip->setObjectName(chipName);
        chip->setProperty((m_texts.stem + QStringLiteral("Id")).toUtf8().constData(), item.id);
        // The remove button's edge shows only while it has the keyboard (the
        // style's own focus frame is gone with its border), in the window's
        // text colour, which reads on the chip in either palette.
        chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 11px; }"
                                           " QLabel, QToolButton { color: %3; border: none; background: transparent; }"
                                           " QToolButton { border: 1px solid transparent; border-radius: 4px; }"
                                           " QToolButton:focus { border-color: %4; }")
                                .arg(chipName, Theme::withAlpha(colour, m_texts.fillOpacity).name(QColor::HexArgb),
                                     colour.name(), Theme::text().name()));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        auto *name = new QLabel(item.text, chip);
        // Without this QLabel guesses the format, and a record named "<b>x</b>" would show as a
        // bold x.
        name->setTextFormat(Qt::PlainText);
        name->setFont(Theme::font(Theme::TextStyle::Caption));
        row->addWidget(name);
        if (!item.detail.isEmpty()) {
            auto *detail = new QLabel(item.detail, chip);
            detail->setObjectName(m_texts.stem + QStringLiteral("ChipDetail"));
            detail->setTextFormat(Qt::PlainText);
            detail->setFont(Theme::font(Theme::TextStyle::Caption2));
            row->addWidget(detail);
        }
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("remove") + capitalised(m_texts.stem) + QStringLiteral("Button"));
        // The button has only an icon, so a screen reader needs these words to tell which chip it
        // removes.
        remove->setAccessibleName(tr("Remove %1").arg(item.text));
        remove->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), colour));
        remove->setIconSize(QSize(12, 12));
        // Copied because the click comes long after `item`, a reference into the caller's list,
        // has gone.
        const qint64 id = item.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { emit removed(id); });
        row->addWidget(remove);
        m_chips->layout()->addWidget(chip);
        // Tab meets the chips where they show: before the add button under them.
        FocusChain::placeBefore(chip, m_add);
        // A child made after its parent is on screen stays hidden until shown; in a hidden row
        // this takes effect when the row appears.
        chip->show();
    }
}

void ChipsField::setEmptyText(const QString &text)
{
    // Changes the words only; whether they show stays as the last setChips() left it.
    m_empty->setText(text);
}

// Built when it opens: rebuilding it on every change could delete the action being triggered.
void ChipsField::fillMenu()
{
    // Also deletes the actions of the last opening, and their connections with them, so entries do
    // not pile up.
    m_menu->clear();
    const QString actionName = QStringLiteral("add") + capitalised(m_texts.stem) + QStringLiteral("Action");
    for (const Entry &entry : m_addable()) {
        // A name is shown as written: "R&D" marks no shortcut.
        QAction *action = m_menu->addAction(withoutMnemonic(entry.text));
        action->setObjectName(actionName);
        action->setData(entry.id);
        const qint64 id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { emit added(id); });
    }
}
