#pragma once

#include "models/Media.h"
#include "models/Website.h"
#include "components/media/upload/MediaUploadBatch.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class BusySpinner;
class DialogSheet;
class MediaUploadDropZone;
class MediaUploadFileRow;
class QDialog;
class QLabel;
class QVBoxLayout;

// The upload sheet's content: the drop zone, one row per chosen image with
// its caption and description, the batch size against the upload limit and
// the error of the last failed read or upload. Pressing Upload stores the
// files one after the other and, when all are stored, reports the row of the
// last one and closes the sheet.
class MediaUploadView : public QWidget
{
    Q_OBJECT
public:
    using OnUploadComplete = std::function<void(std::optional<Media>)>;

    MediaUploadView(const Website &website, OnUploadComplete onUploadComplete, QWidget *parent = nullptr);

    // Builds the sheet ("Upload Media", Cancel and the Upload button), presents
    // it window-modal over `over`'s window at the medium or large size and
    // returns it; it is deleted when closed.
    static QDialog *present(QWidget *over, const Website &website, OnUploadComplete onUploadComplete);

    const MediaUploadBatch &batch() const { return m_batch; }
    bool isUploading() const { return m_isUploading; }
    // Chosen or dropped files are still being read and decoded.
    bool isReading() const { return m_readsUnderWay > 0; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // Files chosen, within the limit, none still being read and no upload
    // under way: a run takes only the files that have joined the list.
    bool canUpload() const;
    // Anything the user chose or typed that closing the sheet would drop:
    // files in the list or still being read, with their captions.
    bool holdsChoices() const;

    // Local files, read and decoded away from the GUI thread; those that are
    // images join the end of the list when the read is done.
    void addFiles(const QStringList &paths);
    // Image bytes dropped without a file.
    void addImageData(const QByteArray &bytes);
    // Entries that passed the intake join the end of the list.
    void appendFiles(QList<SelectedFile> files);
    void removeFile(const QUuid &id);
    // Opens the file dialog (images, several at once).
    void chooseFiles();

    // Starts the upload run on its own; the Upload button calls this.
    void startUpload();
    QCoro::Task<void> uploadFiles();

    // What closes the sheet after a completed upload; the window by default.
    void setDismissAction(std::function<void()> dismiss);

signals:
    // Anything the sheet's buttons show changed: files, limit, upload state.
    void stateChanged();

private:
    QCoro::Task<void> takeFiles(QStringList paths);
    QCoro::Task<void> takeImageData(QByteArray bytes);
    void setFileCaption(const QUuid &id, const QString &caption);
    void setFileDescription(const QUuid &id, const QString &description);
    void syncRows();
    void refresh();

    Website m_website;
    OnUploadComplete m_onUploadComplete;
    std::function<void()> m_dismiss;

    MediaUploadBatch m_batch;
    bool m_isUploading = false;
    int m_readsUnderWay = 0;
    std::optional<QString> m_errorMessage;

    QWidget *m_form;
    MediaUploadDropZone *m_dropZone;
    QLabel *m_summary;
    QWidget *m_readingNotice;
    BusySpinner *m_readingSpinner;
    QWidget *m_fileList;
    QVBoxLayout *m_fileListLayout;
    QHash<QUuid, MediaUploadFileRow *> m_rows;
    QWidget *m_limitNotice;
    QLabel *m_limitText;
    QWidget *m_errorNotice;
    QLabel *m_errorText;
};
