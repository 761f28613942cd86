/*
 * Lays out a header row, with the title and a button for each callback given, above a notice that
 * takes the remaining height.
 */
#include "views/home/PlaceholderFormView.h"

#include "components/widgets/EmptyStateView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlaceholderFormView::PlaceholderFormView(const QString &title, std::optional<qint64> itemId,
                                         const FormCallbacks &callbacks, QWidget *parent)
    : QWidget(parent), m_itemId(itemId)
{
    setObjectName(QStringLiteral("placeholderFormView"));

    // The header has no parent until the outer layout adopts it below, so the label and buttons
    // are parented to this view explicitly.
    auto *header = new QHBoxLayout;
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("formTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setWeight(QFont::Bold);
    titleLabel->setFont(titleFont);
    header->addWidget(titleLabel, 1);

    // An empty callback adds no button, because calling an empty std::function would throw. With
    // only onCancel set, the header shows just Close.
    const auto addButton = [this, header](const QString &label, const QString &name, std::function<void()> action) {
        if (!action)
            return;
        auto *button = new QPushButton(label, this);
        button->setObjectName(name);
        // The lambda keeps its own copy of the action, since the callbacks reference may not
        // outlive the constructor.
        connect(button, &QPushButton::clicked, this, [action] { action(); });
        header->addWidget(button);
    };
    addButton(tr("Close"), QStringLiteral("closeButton"), callbacks.onCancel);
    addButton(tr("Delete"), QStringLiteral("deleteButton"), callbacks.onDelete);
    addButton(tr("Save"), QStringLiteral("saveButton"), callbacks.onSave);

    auto *notice = new EmptyStateView(tr("Not Available Yet"), QStringLiteral("questionmark.folder"),
                                      tr("This form cannot be shown in this version."), this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(notice, 1);
}
