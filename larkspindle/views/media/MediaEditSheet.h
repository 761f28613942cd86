#pragma once

#include "models/Media.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class DialogSheet;
class GrowingTextEdit;
class MediaPreview;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The sheet in which an editor changes one file's caption and description
// and sees its details: preview, name, size, upload date and a link to open
// it in the browser. `onSave` runs after a successful save, before it closes.
class MediaEditSheet : public QWidget
{
    Q_OBJECT
public:
    MediaEditSheet(const Media &media, std::function<void()> onSave, QWidget *parent = nullptr);

    // Builds the sheet ("Edit Media", Cancel, Save) window-modal over `over`'s
    // window at the medium size (resizable to large) and opens it; it is
    // deleted when closed, or with `over`.
    static DialogSheet *present(QWidget *over, const Media &media, std::function<void()> onSave);

    const Media &media() const { return m_media; }
    QString caption() const;
    QString description() const;
    bool hasChanges() const;
    bool isSaving() const { return m_isSaving; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<QString> fileSize() const { return m_fileSize; }

    // Stores the caption and description; on failure shows the error and keeps the edits.
    QCoro::Task<> save();

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void attach(DialogSheet *sheet);
    void setSaving(bool saving);
    void setErrorMessage(std::optional<QString> message);
    void refresh();
    QCoro::Task<> fetchFileSize();

    const Media m_media;
    std::function<void()> m_onSave;
    QPointer<DialogSheet> m_sheet;
    bool m_isSaving = false;
    bool m_sizeRequested = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_fileSize;

    QLineEdit *m_captionField;
    GrowingTextEdit *m_descriptionField;
    QFormLayout *m_info;
    QLabel *m_fileSizeValue;
    QWidget *m_errorRow;
    QLabel *m_errorLabel;
};
