#pragma once

#include <QGroupBox>
#include <QUuid>

class QImage;
class QLabel;
class QLineEdit;
class GrowingTextEdit;
class QPlainTextEdit;
class QToolButton;

// One chosen file in the upload sheet: "Image N", its preview, a remove
// button, and the caption and description the file is stored with. The row
// edits nothing itself; it reports the changes for the file it names.
class MediaUploadFileRow : public QGroupBox
{
    Q_OBJECT
public:
    MediaUploadFileRow(const QUuid &fileId, const QImage &image, QWidget *parent = nullptr);

    QUuid fileId() const { return m_fileId; }
    void setPosition(int position);   // counted from 1

    QLineEdit *captionField() const { return m_caption; }
    QPlainTextEdit *descriptionField() const;

signals:
    void captionEdited(const QUuid &fileId, const QString &caption);
    void descriptionEdited(const QUuid &fileId, const QString &description);
    void removeRequested(const QUuid &fileId);

private:
    QUuid m_fileId;
    QLabel *m_preview;
    QToolButton *m_removeButton;
    QLineEdit *m_caption;
    GrowingTextEdit *m_description;
};
