#pragma once

#include "models/ItemWindowData.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class UnsavedChangesManager;

// Which content items have an edit form open: in pop-out editor windows, and
// in the main windows' detail columns. A main window shows a notice instead of
// a second form for the same item, so two forms never save over each other or
// share one edit lock. One per process.
class PopoutWindowTracker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QSet<QString> openPopoutItems READ openPopoutItems NOTIFY openPopoutItemsChanged)

public:
    explicit PopoutWindowTracker(QObject *parent = nullptr);

    // The key of an item: its item type's raw value ("post", "podcastEpisode",
    // ...), a colon and the id in decimal ("post:42").
    static QString popoutKey(const QString &itemType, qint64 itemId);
    static QString popoutKey(ItemType itemType, qint64 itemId);

    QSet<QString> openPopoutItems() const { return m_openPopoutItems; }
    bool isOpen(const QString &itemType, qint64 itemId) const;
    bool isOpen(ItemType itemType, qint64 itemId) const;

    // Every call notifies, whether or not the set changed; the set holds a key
    // at most once and does not count windows.
    void markOpen(const QString &itemType, qint64 itemId);
    void markClosed(const QString &itemType, qint64 itemId);
    void markOpen(ItemType itemType, qint64 itemId);
    void markClosed(ItemType itemType, qint64 itemId);

    // The edit forms of the main windows: each holder (a home window's detail
    // column) shows the form of one item at most. The holder's item, or none;
    // notifies only on a real change.
    void setFormItem(const QObject *holder, const QString &itemType, qint64 itemId);
    void clearFormItem(const QObject *holder);
    // The keys of the items whose form another holder shows (pop-out windows
    // are in `openPopoutItems`).
    QSet<QString> formItemsElsewhere(const QObject *holder) const;

    // A form deleted its item: windows that list it reload, and a window that
    // has it selected lets it go. Told while the deleting form still holds the
    // item, so no other window builds a form for it meanwhile.
    void reportDeleted(const QString &itemType, qint64 itemId);
    void reportDeleted(ItemType itemType, qint64 itemId);

    // Before something that takes the forms of several windows away (signing
    // out, switching the website): runs `proceed` once every window concerned
    // that holds unsaved edits was answered "Discard", asking `own` (the asking
    // window's guard) first; a "Cancel" anywhere keeps every form as it was.
    // The main windows are always concerned, the pop-out windows when
    // `includingPopouts`. Without an owner of the windows only `own` is asked.
    void settleUnsavedEdits(UnsavedChangesManager *own, bool includingPopouts, std::function<void()> proceed) const;
    // Set by whoever owns the windows.
    using EditsCheck = std::function<void(UnsavedChangesManager *own, bool includingPopouts, std::function<void()>)>;
    void setUnsavedEditsCheck(EditsCheck check) { m_settleUnsavedEdits = std::move(check); }

signals:
    void openPopoutItemsChanged(const QSet<QString> &openPopoutItems);
    // A main window's form came or went.
    void openFormItemsChanged();
    // The item type's raw value and the id of an item a form deleted.
    void itemDeleted(const QString &itemType, qint64 itemId);

private:
    QSet<QString> m_openPopoutItems;
    QHash<const QObject *, QString> m_formItems;
    EditsCheck m_settleUnsavedEdits;
};
