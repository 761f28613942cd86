/*
 * Stacks a symbol, a title, a description and a row of buttons in the middle of the widget. The
 * constructor builds the labels once, and setContent() fills them then and on every later change,
 * so one view can move between states. The search texts are static functions, which lets other
 * code use the same wording without a view. Buttons are added separately and stay when the content
 * changes.
 */
#include "components/widgets/EmptyStateView.h"

#include "platform/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

EmptyStateView::EmptyStateView(const QString &title, const QString &systemImage,
                               const QString &description, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("emptyStateView"));

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("emptyStateIcon"));
    m_iconLabel->setAlignment(Qt::AlignCenter);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("emptyStateTitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    // Titles can contain what the user typed in a search, so markup in them is shown as typed.
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    // Relative to the label's own font: 10 points become 14.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(titleFont);

    m_descriptionLabel = new QLabel(this);
    m_descriptionLabel->setObjectName(QStringLiteral("emptyStateDescription"));
    m_descriptionLabel->setAlignment(Qt::AlignCenter);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel->setForegroundRole(QPalette::PlaceholderText);

    m_actions = new QWidget(this);
    auto *actionsLayout = new QHBoxLayout(m_actions);
    actionsLayout->setContentsMargins(0, 8, 0, 0);
    // Two stretches centre the buttons between them. addAction() relies on the second one staying
    // last.
    actionsLayout->addStretch();
    actionsLayout->addStretch();
    // Hidden while it has no buttons, so its top margin and the spacing before it take no room.
    m_actions->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(m_iconLabel);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_descriptionLabel);
    layout->addWidget(m_actions);
    layout->addStretch();

    // Needs the labels created above, as it writes to them directly.
    setContent(title, systemImage, description);
}

QString EmptyStateView::searchResultsTitle(const QString &searchText)
{
    return tr("No Results for “%1”").arg(searchText);
}

QString EmptyStateView::searchResultsDescription()
{
    return tr("Check the spelling or try a new search.");
}

QString EmptyStateView::searchResultsSymbol()
{
    return QStringLiteral("magnifyingglass");
}

void EmptyStateView::setContent(const QString &title, const QString &systemImage,
                                const QString &description)
{
    m_title = title;
    m_systemImage = systemImage;
    m_description = description;
    m_titleLabel->setText(title);
    m_descriptionLabel->setText(description);
    // An empty description is hidden rather than left blank, so it leaves no gap above the
    // buttons.
    m_descriptionLabel->setVisible(!description.isEmpty());
    m_iconLabel->setPixmap(Symbols::icon(systemImage).pixmap(QSize(48, 48)));
}

void EmptyStateView::showSearchResults(const QString &searchText)
{
    setContent(searchResultsTitle(searchText), searchResultsSymbol(), searchResultsDescription());
}

QPushButton *EmptyStateView::addAction(const QString &label)
{
    auto *button = new QPushButton(label, m_actions);
    button->setDefault(true);
    auto *layout = static_cast<QHBoxLayout *>(m_actions->layout());
    // Inserts before the closing stretch: the first button goes to index 1 of 2 items, the next to
    // index 2 of 3, so buttons appear in the order they were added.
    layout->insertWidget(layout->count() - 1, button);
    m_actions->show();
    // The button belongs to m_actions and is deleted with the view; the caller must not delete it
    // as its own.
    return button;
}
