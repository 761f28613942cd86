#pragma once

#include "components/ViewEnvironment.h"
#include "backend/BackendClient.h"
#include "backend/Query.h"
#include "models/ItemWindowData.h"
#include "models/Website.h"
#include "views/home/HomeSection.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// How a pop-out window reads one type of item and edits it: the texts of its
// states, the read of the row, and the type's form in edit mode.
struct ItemEditorKind {
    // Makes the form of the row that was read, in edit mode.
    using FormMaker =
        std::function<QWidget *(const Website &, const FormCallbacks &, const ViewEnvironment &, QWidget *parent)>;

    QString loadingText;    // "Loading post..."
    QString notFoundSymbol; // "doc.text"
    QString notFoundText;   // "Post not found"
    // Reads the item by id within the window's website; an empty maker when no
    // such row exists there. Throws on failure.
    std::function<QCoro::Task<FormMaker>(BackendClient &, qint64 websiteId, qint64 itemId)> load;

    // The kind of items kept as Record rows in `table`, edited by Form (a form
    // view taking the website, the row, the callbacks and the environment).
    template<class Record, class Form>
    static ItemEditorKind of(QString table, QString loadingText, QString notFoundSymbol, QString notFoundText)
    {
        ItemEditorKind kind{std::move(loadingText), std::move(notFoundSymbol), std::move(notFoundText), {}};
        kind.load = [table](BackendClient &client, qint64 websiteId, qint64 itemId) -> QCoro::Task<FormMaker> {
            Query query = client.from(table);
            query.select(QStringLiteral("*")).eq(QStringLiteral("id"), itemId).eq(QStringLiteral("website_id"), websiteId);
            const QList<Record> rows = co_await query.fetch<Record>();
            if (rows.isEmpty())
                co_return FormMaker{};
            const Record row = rows.first();
            co_return [row](const Website &website, const FormCallbacks &callbacks, const ViewEnvironment &environment,
                            QWidget *parent) -> QWidget * {
                return new Form(website, std::optional<Record>(row), callbacks, environment, parent);
            };
        };
        return kind;
    }
};

namespace ItemEditorKinds {

// The kind of an item type; null for a type whose form has not landed yet.
const ItemEditorKind *find(ItemType type);

} // namespace ItemEditorKinds
