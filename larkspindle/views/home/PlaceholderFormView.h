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

