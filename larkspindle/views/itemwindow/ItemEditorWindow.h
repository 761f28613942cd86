#pragma once

#include "components/ViewEnvironment.h"
#include "models/ItemWindowData.h"
#include "models/Website.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class DiscardChangesDialog;
class QMessageBox;
class QVBoxLayout;
class UnsavedChangesManager;
struct ItemEditorKind;

// What a pop-out window or its contents show: one of their states or the contents.
class StatefulHost : public QWidget
{
    Q_OBJECT
public:
    enum class State { Loading, Error, NotFound, Contents };
    Q_ENUM(State)

    explicit StatefulHost(QWidget *parent = nullptr);
    ~StatefulHost() override;

    State state() const { return m_state; }
    // The widget shown now: a loading or empty-state view, or the contents.
    QWidget *shown() const { return m_shown; }

signals:
    void stateChanged(StatefulHost::State state);

protected:
    void showLoading(const QString &text);
    void showEmptyState(State state, const QString &title, const QString &symbol, const QString &description);
    void showContents(QWidget *contents);

private:
    void replace(State state, QWidget *widget);

    QVBoxLayout *m_layout;
    State m_state = State::Loading;
    QPointer<QWidget> m_shown;
};

// The contents of a pop-out window once its website is known: reads the item
// by id within that website and hosts its type's form in edit mode, or says
// why it cannot. The form reports only a deletion, which closes the window.
class EditorWindowContents : public StatefulHost
{
    Q_OBJECT
public:
    EditorWindowContents(const Website &website, const ItemWindowData &windowData, const ViewEnvironment &environment,
                         QWidget *parent = nullptr);

    // The hosted form once the item has been read.
    QWidget *form() const { return state() == State::Contents ? shown() : nullptr; }

signals:
    // The form deleted the item.
    void itemDeleted();

private:
    QCoro::Task<> loadItem();

    Website m_website;
    ItemWindowData m_windowData;
    ViewEnvironment m_environment;
    const ItemEditorKind *m_kind;
};

// The root of one pop-out editor window: the item named by its window value.
// It tells the tracker the item is open for as long as it exists, keeps an
// unsaved-changes guard and "Discard Changes?" dialog of its own, and shows
// the item only while the session is signed in and the window's website is
// one the signed-in user administers ("Not Found" otherwise), whichever
// website the main window shows or whether it still asks for one.
class ItemEditorWindow : public StatefulHost
{
    Q_OBJECT
public:
    ItemEditorWindow(const ViewEnvironment &environment, const ItemWindowData &windowData,
                     QWidget *parent = nullptr);
    ~ItemEditorWindow() override;

    const ItemWindowData &windowData() const { return m_windowData; }
    UnsavedChangesManager *unsavedChangesManager() const { return m_unsavedChangesManager; }
    std::optional<Website> website() const { return m_website; }
    EditorWindowContents *contents() const;
    // The window's "Discard Changes?" dialog while it is shown, else null.
    QMessageBox *discardDialog() const;

private:
    void followSession();
    void showNotFound();
    QCoro::Task<> loadWebsite();
    void itemDeleted();

    ViewEnvironment m_environment;
    ItemWindowData m_windowData;
    UnsavedChangesManager *m_unsavedChangesManager;
    DiscardChangesDialog *m_discardDialog;
    std::optional<Website> m_website;
    // The signed-in user the shown website was loaded for.
    std::optional<qint64> m_loadedForUser;
    quint64 m_loadGeneration = 0;
};
