#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QStringList>

class QMimeData;

// The upload sheet's drop zone: a borderless button that opens the file
// dialog when clicked and takes local files or raw image data dropped on it.
// While a drag that carries either hovers over it, it reads "Drop images here"
// in the accent colour inside an accent outline.
class MediaUploadDropZone : public QAbstractButton
{
    Q_OBJECT
public:
    explicit MediaUploadDropZone(QWidget *parent = nullptr);

    // Whether the list it adds to holds files already (changes the prompt).
    void setHasFiles(bool hasFiles);
    bool isDropTargeted() const { return m_dropTargeted; }
    QString prompt() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The side of its symbol: the size of the large title's text.
    static int symbolSide();

signals:
    void filesDropped(const QStringList &paths);
    // Image bytes exactly as the drag delivered them.
    void imageDataDropped(const QByteArray &bytes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    static bool carriesUsableData(const QMimeData *mime);
    void setDropTargeted(bool targeted);

    bool m_hasFiles = false;
    bool m_dropTargeted = false;
};
