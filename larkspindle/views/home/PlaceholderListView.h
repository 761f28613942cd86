#pragma once

#include <QWidget>

class SectionStateBase;

// Stands in the list column for a section whose list is not available yet. It is
// built like the real lists (website, the section's state, the environment) so the
// section can swap it for its own list without the home window noticing.
class PlaceholderListView : public QWidget
{
    Q_OBJECT
public:
    PlaceholderListView(const QString &title, SectionStateBase *state, QWidget *parent = nullptr);

    SectionStateBase *state() const { return m_state; }

private:
    SectionStateBase *m_state;
};
