#include "components/form/TagChipsField.h"

#include "components/FlowLayout.h"
#include "platform/ActivityIndicator.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

TagChipsField::TagChipsField(std::function<QList<Tag>()> addable, QWidget *parent)
    : QWidget(parent), m_addable(std::move(addable))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto *spinner = new ActivityIndicator(this, 16);
    spinner->setObjectName(QStringLiteral("tagsLoadingIndicator"));
    m_spinner = spinner;
    stack->addWidget(m_spinner, 0, Qt::AlignLeft);
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("tagChips"));
    new FlowLayout(6, m_chips);
    stack->addWidget(m_chips);
    m_noTags = new QLabel(tr("No tags selected"), this);
    m_noTags->setObjectName(QStringLiteral("noTagsLabel"));
    m_noTags->setFont(Theme::font(Theme::TextStyle::Subheadline));
    m_noTags->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::secondaryText().name()));
    stack->addWidget(m_noTags);

    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("addTagButton"));
    m_add->setText(tr("Add Tag"));
    m_add->setIcon(Symbols::icon(QStringLiteral("plus.circle")));
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_add);
    m_menu->setObjectName(QStringLiteral("addTagMenu"));
    m_add->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &TagChipsField::fillMenu);
    stack->addWidget(m_add, 0, Qt::AlignLeft);
}

void TagChipsField::setTags(const QList<Tag> &chips, bool loading, bool canAdd)
{
    m_spinner->setVisible(loading);
    m_chips->setVisible(!loading && !chips.isEmpty());
    m_noTags->setVisible(!loading && chips.isEmpty());
    m_add->setEnabled(canAdd);

    QList<qint64> ids;
    for (const Tag &tag : chips)
        ids.append(tag.id);
    if (ids == m_shownIds)
        return;
    m_shownIds = ids;
    // A chip may be the sender of this change (its remove button), so it goes later.
    for (QWidget *old : m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    for (const Tag &tag : chips) {
        auto *chip = new QFrame(m_chips);
        chip->setObjectName(QStringLiteral("tagChip"));
        chip->setProperty("tagId", tag.id);
        const QColor blue = Theme::blue();
        chip->setStyleSheet(QStringLiteral("#tagChip { background: %1; border-radius: 11px; }"
                                           " QLabel, QToolButton { color: %2; border: none; background: transparent; }")
                                .arg(Theme::withAlpha(blue, 0.15).name(QColor::HexArgb), blue.name()));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(4);
        auto *name = new QLabel(tag.tagName, chip);
        name->setTextFormat(Qt::PlainText);
        name->setFont(Theme::font(Theme::TextStyle::Caption));
        row->addWidget(name);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("removeTagButton"));
        remove->setAccessibleName(tr("Remove %1").arg(tag.tagName));
        remove->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), blue));
        remove->setIconSize(QSize(12, 12));
        const qint64 id = tag.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { emit tagRemoved(id); });
        row->addWidget(remove);
        m_chips->layout()->addWidget(chip);
        chip->show();
    }
}

// Built when it opens: rebuilding it on every change could delete the action being triggered.
void TagChipsField::fillMenu()
{
    m_menu->clear();
    for (const Tag &tag : m_addable()) {
        QAction *action = m_menu->addAction(tag.tagName);
        action->setObjectName(QStringLiteral("addTagAction"));
        action->setData(tag.id);
        const qint64 id = tag.id;
        connect(action, &QAction::triggered, this, [this, id] { emit tagAdded(id); });
    }
}
