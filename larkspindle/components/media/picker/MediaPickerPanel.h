#pragma once

#include "models/Media.h"
#include "models/Website.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class EmptyStateView;
class MediaGridView;
class MediaPickerStateBase;
class QLineEdit;
class QStackedWidget;

// The body both media pickers share: the search bar pinned on top and under
// it the loading indicator, the error or empty state, or the grid of the
// website's media. It loads the media when first shown and presents the
// upload sheet; the picker that owns it holds the state and the marking.
class MediaPickerPanel : public QWidget
{
    Q_OBJECT
public:
    MediaPickerPanel(const Website &website, MediaPickerStateBase &state, QWidget *parent = nullptr);

    MediaGridView *grid() const { return m_grid; }
    // Shows what the state holds now.
    void refresh();

    QCoro::Task<void> loadMedia();
    // The upload sheet, over this picker; its reported row joins the front of
    // the list and is marked.
    void showUploadSheet();

signals:
    void itemTapped(qint64 mediaId);
    // The marking changed without a tap (an upload was reported).
    void selectionChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Website m_website;
    MediaPickerStateBase &m_state;
    bool m_loadStarted = false;
    QLineEdit *m_search;
    QStackedWidget *m_pages;
    QWidget *m_loading;
    EmptyStateView *m_emptyState;
    MediaGridView *m_grid;
};
