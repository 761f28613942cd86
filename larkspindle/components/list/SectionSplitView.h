#pragma once

#include "components/ViewEnvironment.h"
#include "components/widgets/EmptyStateView.h"
#include "components/list/ListColumn.h"
#include "components/list/SectionState.h"
#include "services/UnsavedChangesManager.h"
#include "components/form/FormCallbacks.h"
#include "platform/Theme.h"

#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

// A section's screen on its own: its list column on the left and its form on
// the right, with a selection of its own and no unsaved-changes guard (the
// home window's sections are the guarded ones). The list is the section's
// ListColumn; the form is rebuilt whenever another row (or "New") is chosen.
// Choosing rows, "New" and "Close" read nothing again; a save or a delete in
// the form closes it and reloads the list, which stays where it was. No column
// width is set. The list has no refresh button here; a screen that has one
// shows it again.
template<class Item>
class SectionSplitView : public QWidget
{
public:
    // Builds the form for a row, or the create form for none.
    using FormFactory = std::function<QWidget *(const std::optional<Item> &, const FormCallbacks &, QWidget *parent)>;
    // Builds the list for the view's state and guard: the widget, and the ListColumn in it.
    using ListFactory = std::function<QWidget *(SectionState<Item> &, UnsavedChangesManager &, QWidget *parent,
                                                ListColumn<Item> *&column)>;

    SectionSplitView(const QString &objectName, ListFactory makeList, EmptyStateText nothingChosen,
                     FormFactory makeForm, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_state(new SectionState<Item>(this))
        , m_guard(new UnsavedChangesManager(this))
        , m_nothingChosen(std::move(nothingChosen))
        , m_makeForm(std::move(makeForm))
    {
        setObjectName(objectName);
        QWidget *list = makeList(*m_state, *m_guard, this, m_column);
        ListColumnBase::unsetColumnWidth(m_column);
        ListColumnBase::unsetColumnWidth(list);
        m_column->setKeepsSelectionWhenCleared(true);
        m_column->setRefreshButtonShown(false);
        m_column->presentAsScreen();

        auto *detailColumn = new QWidget(this);
        detailColumn->setObjectName(QStringLiteral("detailColumn"));
        m_detailLayout = new QVBoxLayout(detailColumn);
        m_detailLayout->setContentsMargins(0, 0, 0, 0);

        auto *splitter = new QSplitter(Qt::Horizontal, this);
        splitter->setObjectName(QStringLiteral("splitter"));
        splitter->setChildrenCollapsible(false);
        splitter->addWidget(list);
        splitter->addWidget(detailColumn);
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        // No limits, only where the list opens: near the home window's list width.
        splitter->setSizes({Theme::listColumnIdealWidth, 3 * Theme::listColumnIdealWidth});
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(splitter);

        QObject::connect(m_state, &SectionStateBase::selectionChanged, this, [this] { updateDetail(); });
        QObject::connect(m_state, &SectionStateBase::creatingChanged, this, [this] { updateDetail(); });
        updateDetail();
    }

    // The environment of a form inside such a screen: it mirrors no guard.
    static ViewEnvironment unguarded(ViewEnvironment environment)
    {
        environment.unsavedChangesManager = nullptr;
        return environment;
    }

    // What the form's callbacks do, for a screen whose form reacts otherwise;
    // by default each of them closes the form.
    using CallbacksFactory = std::function<FormCallbacks(bool creating)>;
    void setFormCallbacks(CallbacksFactory makeCallbacks) { m_makeCallbacks = std::move(makeCallbacks); }
    // What the form's "Close" does besides closing it (by default nothing).
    void setAfterClose(std::function<void()> afterClose) { m_afterClose = std::move(afterClose); }

    // Leaves the form: nothing chosen, no create mode.
    void closeForm()
    {
        m_state->setSelected(std::nullopt);
        m_state->setCreating(false);
    }

    ListColumn<Item> *column() const { return m_column; }
    SectionState<Item> &state() const { return *m_state; }
    // What the form column shows: a form, or the "nothing chosen" view.
    QWidget *detail() const { return m_detail; }

private:
    void updateDetail()
    {
        QString key = QStringLiteral("none");
        // The create form lives while create mode lasts, after its saves too.
        if (m_state->isCreating())
            key = QStringLiteral("create");
        else if (const std::optional<qint64> id = m_state->selectedId())
            key = QStringLiteral("edit:%1").arg(*id);
        // A re-read copy of the same row keeps its form.
        if (m_detail && key == m_detailKey)
            return;
        m_detailKey = key;
        if (m_detail) {
            // A callback of the old form may still be on the stack.
            m_detail->hide();
            m_detailLayout->removeWidget(m_detail);
            m_detail->deleteLater();
        }
        m_detail = buildDetail();
        m_detailLayout->addWidget(m_detail);
    }

    QWidget *buildDetail()
    {
        QWidget *host = m_detailLayout->parentWidget();
        if (!m_state->isCreating() && !m_state->selected()) {
            auto *empty = new EmptyStateView(m_nothingChosen.title, m_nothingChosen.symbol,
                                             m_nothingChosen.description, host);
            empty->setObjectName(QStringLiteral("detailEmptyState"));
            return empty;
        }
        const bool creating = m_state->isCreating();
        if (m_makeCallbacks)
            return m_makeForm(creating ? std::nullopt : m_state->selected(), m_makeCallbacks(creating), host);
        // "Close" leaves the form: nothing chosen. A save leaves it too and
        // reads the list again, with the saved row; so does a delete, whose
        // row must not stay open.
        QPointer<QWidget> self(this);
        const auto close = [self, this] {
            if (!self)
                return;
            closeForm();
            if (m_afterClose)
                m_afterClose();
        };
        const auto closeAndReload = [self, this] {
            if (!self)
                return;
            closeForm();
            m_column->reload();
        };
        FormCallbacks callbacks{closeAndReload, close, closeAndReload};
        return m_makeForm(creating ? std::nullopt : m_state->selected(), callbacks, host);
    }

    SectionState<Item> *m_state;
    UnsavedChangesManager *m_guard;
    EmptyStateText m_nothingChosen;
    FormFactory m_makeForm;
    CallbacksFactory m_makeCallbacks;
    std::function<void()> m_afterClose;
    ListColumn<Item> *m_column = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QPointer<QWidget> m_detail;
    QString m_detailKey;
};
