#pragma once

#include "models/Media.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

// What both media pickers hold besides their selection: the loaded rows
// (newest first), the load's progress and error, and the search text; and
// what follows from them: the rows shown and which of four contents shows.
class MediaPickerStateBase
{
    Q_DECLARE_TR_FUNCTIONS(MediaPickerView)
public:
    enum class Content { Loading, Error, Grid, Empty };

    virtual ~MediaPickerStateBase() = default;

    QList<Media> media;
    bool isLoading = true;
    std::optional<QString> errorMessage;
    QString searchText;

    // The rows of the picker's kind that match the search, in load order.
    QList<Media> filteredMedia() const;
    Content content() const;
    bool isSelected(qint64 mediaId) const { return isMarked(mediaId); }

    // A failed load keeps the rows there were.
    void loadStarted();
    void loadFinished(QList<Media> rows);
    void loadFailed(const QString &message);

    // The row the upload sheet reports joins the front of the list (no reload)
    // and is marked.
    void uploadCompleted(const std::optional<Media> &row);

    virtual QString emptyTitle() const = 0;
    virtual QString emptyDescription() const = 0;

    static bool isImageFile(const Media &media);
    static bool isVideoFile(const Media &media);

protected:
    virtual bool offers(const Media &media) const = 0;
    virtual bool isMarked(qint64 mediaId) const = 0;
    virtual void mark(qint64 mediaId) = 0;
    // "No images matching "…"" and the like.
    static QString quoted(const QString &searchText) { return QStringLiteral("\"%1\"").arg(searchText); }
};
