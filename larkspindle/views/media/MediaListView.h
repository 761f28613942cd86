#pragma once

#include "models/Media.h"
#include "models/Website.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class EmptyStateView;
class MediaCardGridView;
class QLineEdit;
class QMessageBox;
class QStackedWidget;

// The website's media library: every uploaded file as a card in a grid, with
// search, upload, an edit sheet for caption and description, and delete. It
// keeps its list current itself (a reload after an upload or an edit, a local
// removal after a delete) and reports nothing to its parent. With
// `hasSearch` false it is the library without search or refresh button,
// where an upload puts the reported row first instead of reloading.
class MediaListView : public QWidget
{
    Q_OBJECT
public:
    enum class Content { Loading, Error, Empty, NoResults, Grid };
    Q_ENUM(Content)

    explicit MediaListView(const Website &website, QWidget *parent = nullptr);
    MediaListView(const Website &website, bool hasSearch, QWidget *parent = nullptr);

    // The first that holds wins: a running load hides everything, an error
    // hides the grid until the next load.
    static Content contentFor(bool isLoading, bool hasError, bool mediaEmpty, bool filteredEmpty);

    Content content() const;
    const QList<Media> &media() const { return m_media; }
    QList<Media> filteredMedia() const;
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    MediaCardGridView *grid() const { return m_grid; }

    QCoro::Task<> loadMedia();
    // Row first, then the stored object (see MediaDeletion).
    QCoro::Task<> deleteMedia(Media media);

    // What the cards and buttons do.
    void openEditSheet(qint64 mediaId);
    void requestDelete(qint64 mediaId);
    void showUploadSheet();
    // The upload sheet's report: a reload, or without search the row put first.
    void uploadCompleted(const std::optional<Media> &media);

signals:
    void contentChanged(MediaListView::Content content);
    void loadFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateContent();
    // Gives the keyboard focus back to the item whose sheet closed, once the
    // grid shows it (after the reload that follows a save).
    void returnFocus();

    const Website m_website;
    const bool m_hasSearch;
    QList<Media> m_media;
    bool m_isLoading = true;
    bool m_loadStarted = false;
    std::optional<QString> m_errorMessage;
    QString m_searchText;
    std::optional<Media> m_mediaToDelete;
    // Items whose delete is under way: they take no second one.
    QSet<qint64> m_deletingIds;
    std::optional<qint64> m_returnFocusTo;

    QLineEdit *m_searchField = nullptr;
    QStackedWidget *m_stack;
    EmptyStateView *m_errorView;
    EmptyStateView *m_emptyView;
    EmptyStateView *m_noResultsView;
    MediaCardGridView *m_grid;
    QPointer<QMessageBox> m_deleteConfirmation;
};
