#pragma once

#include "views/home/HomeSection.h"

#include <QWidget>

#include <optional>

// Stands in the detail column for a form that is not available yet. It takes the
// same values as the real forms (the item's id, absent while creating, and the
// three callbacks) and offers a button for each callback it was given.
class PlaceholderFormView : public QWidget
{
    Q_OBJECT
public:
    PlaceholderFormView(const QString &title, std::optional<qint64> itemId, const FormCallbacks &callbacks,
                        QWidget *parent = nullptr);

    std::optional<qint64> itemId() const { return m_itemId; }

private:
    std::optional<qint64> m_itemId;
};

// The same, built like a section's real form (website, item, callbacks,
// environment), so a section can name it where its form will go.
template<class Item>
class PlaceholderFormFor : public PlaceholderFormView
{
public:
    PlaceholderFormFor(const Website &, const std::optional<Item> &item, const FormCallbacks &callbacks,
                       const ViewEnvironment &, QWidget *parent = nullptr)
        : PlaceholderFormView(QString::fromLatin1(Item::recordName),
                              item ? std::optional<qint64>(item->id) : std::nullopt, callbacks, parent)
    {
    }
};
