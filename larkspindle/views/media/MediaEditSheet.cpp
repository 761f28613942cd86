/*
 * Builds the edit form for one media row, hosts it in a dialog and writes the two texts back to
 * the backend. present() creates the form and the dialog, and attach() links them before the
 * dialog opens. Text edits, the saving flag and the error message all lead to refresh(), which
 * updates the dialog's buttons and emits stateChanged(). save() and fetchFileSize() are coroutines
 * that the widget may not outlive, so each holds a QPointer to it and checks that after its
 * co_await before touching members.
 */
#include "views/media/MediaEditSheet.h"

#include "backend/BackendClient.h"
#include "backend/BackendError.h"
#include "components/AsyncAction.h"
#include "components/form/DiscardChangesDialog.h"
#include "components/widgets/DialogSheet.h"
#include "components/form/FormField.h"
#include "components/widgets/SheetPresentationModifier.h"
#include "components/form/StyledTextFieldModifier.h"
#include "components/widgets/GrowingTextEdit.h"
#include "models/BackendConfig.h"
#include "platform/ImageNetwork.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "views/media/MediaEditPayload.h"
#include "views/media/MediaFileSize.h"
#include "components/media/images/MediaPreview.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *sectionHeader(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Theme::font(Theme::TextStyle::Headline));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *valueLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A label's default format guesses rich text from the content; plain text shows a filename
    // with markup characters literally.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

MediaEditSheet::MediaEditSheet(const Media &media, std::function<void()> onSave, QWidget *parent)
    : QWidget(parent), m_media(media), m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("mediaEditSheet"));

    auto *preview = new MediaPreview(media, this);
    preview->setObjectName(QStringLiteral("mediaPreview"));

    m_captionField = new QLineEdit(media.caption.value_or(QString()), this);
    m_captionField->setObjectName(QStringLiteral("captionField"));
    m_captionField->setPlaceholderText(tr("Add a caption"));
    StyledTextFieldModifier::apply(m_captionField);

    // Grows with its text between two and four lines, then scrolls.
    m_descriptionField = new GrowingTextEdit(2, 4, this);
    m_descriptionField->setObjectName(QStringLiteral("descriptionField"));
    m_descriptionField->showText(media.description.value_or(QString()));
    m_descriptionField->setPlaceholderText(tr("Add a description"));
    StyledTextFieldModifier::apply(m_descriptionField);

    auto *details = new QVBoxLayout;
    details->setSpacing(Theme::standardSpacing);
    details->addWidget(sectionHeader(tr("Details"), this));
    details->addWidget(new FormField(tr("Caption"), false, m_captionField, std::nullopt, this));
    details->addWidget(new FormField(tr("Description"), false, m_descriptionField, std::nullopt, this));

    // Kept in a member because fetchFileSize() reveals the size row later.
    auto *info = m_info = new QFormLayout;
    info->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto *filename = valueLabel(media.filename, this);
    filename->setObjectName(QStringLiteral("filenameValue"));
    info->addRow(tr("Filename"), filename);
    m_fileSizeValue = valueLabel({}, this);
    m_fileSizeValue->setObjectName(QStringLiteral("fileSizeValue"));
    auto *sizeLabel = new QLabel(tr("File Size"), this);
    info->addRow(sizeLabel, m_fileSizeValue);
    auto *uploaded = valueLabel(media.formattedDate(), this);
    uploaded->setObjectName(QStringLiteral("uploadedValue"));
    info->addRow(tr("Uploaded"), uploaded);
    // Without a public URL there is no button at all. The lambda holds its own copy of the
    // optional, which is known to be set in this branch.
    if (const std::optional<QUrl> url = media.publicURL()) {
        auto *open = new QPushButton(Symbols::icon(QStringLiteral("arrow.up.right.square")), tr("Open in Browser"), this);
        open->setObjectName(QStringLiteral("openInBrowserButton"));
        open->setFlat(true);
        connect(open, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(*url); });
        info->addRow(open);
    }
    // The row is looked up by its field widget, so this has to come after addRow(); it hides the
    // label along with the value.
    info->setRowVisible(m_fileSizeValue, false);   // shown once the size is known

    // The icon and the label share one parent, so setErrorMessage() shows or hides both with a
    // single call.
    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(QStringLiteral("errorRow"));
    auto *errorIcon = new QLabel(m_errorRow);
    errorIcon->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle"), Theme::red()).pixmap(16, 16));
    m_errorLabel = new QLabel(m_errorRow);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    QPalette red = m_errorLabel->palette();
    red.setColor(QPalette::WindowText, Theme::red());
    m_errorLabel->setPalette(red);
    auto *errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    errorLayout->addWidget(m_errorLabel, 1);
    m_errorRow->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Theme::contentInset);
    layout->addWidget(preview);
    layout->addLayout(details);
    layout->addWidget(sectionHeader(tr("File Info"), this));
    layout->addLayout(info);
    layout->addWidget(m_errorRow);

    // Connected only after the fields hold the row's texts, so filling them in does not run
    // refresh().
    connect(m_captionField, &QLineEdit::textChanged, this, &MediaEditSheet::refresh);
    connect(m_descriptionField, &QPlainTextEdit::textChanged, this, &MediaEditSheet::refresh);
}

DialogSheet *MediaEditSheet::present(QWidget *over, const Media &media, std::function<void()> onSave)
{
    auto *content = new MediaEditSheet(media, std::move(onSave));
    // Owned by the view it is about, so it goes when that view goes (a sign-out).
    auto *sheet = new DialogSheet(tr("Edit Media"), content, over);
    sheet->setObjectName(QStringLiteral("mediaEditDialog"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Done before open(), so the dialog first appears with its handlers set and Save disabled, as
    // nothing has been edited yet.
    content->attach(sheet);
    // "Cancel" drops typed changes as labelled; Escape and the close button ask first.
    DiscardChangesDialog::guardSheet(sheet, [content] { return content->hasChanges(); });
    SheetPresentationModifier::apply(sheet, {SheetDetent::Medium, SheetDetent::Large});
    sheet->open();
    return sheet;
}

void MediaEditSheet::attach(DialogSheet *sheet)
{
    // Has to be set before refresh() below, which leaves the dialog alone while this pointer is
    // null.
    m_sheet = sheet;
    // The handler is stored in the dialog itself, so it captures a pointer that turns null when
    // the dialog is destroyed.
    QPointer<DialogSheet> guarded(sheet);
    sheet->setCancel(tr("Cancel"), [guarded] {
        if (guarded)
            guarded->dismiss();
    });
    sheet->setConfirm(tr("Save"), [this] { startAsyncAction(this, [this] { return save(); }); });
    refresh();
}

QString MediaEditSheet::caption() const
{
    return m_captionField->text();
}

QString MediaEditSheet::description() const
{
    return m_descriptionField->text();
}

bool MediaEditSheet::hasChanges() const
{
    // The baseline is the const copy taken at construction, so typing a text back to its original
    // value makes this false and disables Save again.
    return MediaEditPayload::hasChanges(m_media, caption(), description());
}

QCoro::Task<> MediaEditSheet::save()
{
    // A second call while one is under way, or a call with nothing changed, ends here without a
    // request.
    if (m_isSaving || !hasChanges())
        co_return;
    QPointer<MediaEditSheet> self(this);
    // Set before the request is awaited: refresh() then disables the form, so the texts cannot be
    // edited while they are being stored, and the check above turns away a second save.
    setSaving(true);
    setErrorMessage(std::nullopt);
    // Taken before the coroutine suspends, so the request carries the texts as they were when the
    // save began.
    const QJsonObject payload = MediaEditPayload::update(caption(), description());
    std::optional<QString> failure;
    try {
        const QJsonValue changedRows = co_await backendClient()
                                           .from(QStringLiteral("media"))
                                           .update(payload)
                                           .eq(QStringLiteral("id"), m_media.id)
                                           .returning(QStringLiteral("id"))
                                           .execute();
        // No row changed: the file is gone, or the backend does not let this user change it.
        if (changedRows.toArray().isEmpty())
            failure = tr("The file could not be saved: it no longer exists, or you are not allowed to change it.");
    } catch (const BackendError &error) {
        // Only the local is written here, because the widget may have been destroyed during the
        // wait; its members are touched after the check below.
        failure = error.description();
    }
    if (!self)
        co_return;
    // The typed texts are left alone and the form is enabled again, so the user can retry from the
    // same state.
    if (failure) {
        setErrorMessage(failure);
        setSaving(false);
        co_return;
    }
    // The callback may be empty. It is outside code that can end up destroying this widget, hence
    // the second check after it.
    if (m_onSave)
        m_onSave();
    if (!self)
        co_return;
    // Null when the form was never attached to a dialog, or when the dialog is already gone.
    if (m_sheet)
        m_sheet->dismiss();
    setSaving(false);
}

void MediaEditSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once, for example after being hidden; the flag limits this
    // to one size request per form.
    if (!m_sizeRequested) {
        m_sizeRequested = true;
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle.
        fetchFileSize();
    }
}

QCoro::Task<> MediaEditSheet::fetchFileSize()
{
    QPointer<MediaEditSheet> self(this);
    const std::optional<QString> size = co_await MediaFileSize::fetch(imageNetworkAccessManager(), m_media);
    // With no size the row simply stays hidden; no error is shown, since editing does not depend
    // on it.
    if (!self || !size)
        co_return;
    m_fileSize = size;
    m_fileSizeValue->setText(*size);
    m_info->setRowVisible(m_fileSizeValue, true);
    // Emitted directly rather than through refresh(), as the size affects neither the Save button
    // nor the loading state.
    emit stateChanged();
}

void MediaEditSheet::setSaving(bool saving)
{
    m_isSaving = saving;
    refresh();
}

void MediaEditSheet::setErrorMessage(std::optional<QString> message)
{
    // The label text and the row's visibility both follow this value: nullopt empties the label
    // and hides the row.
    m_errorMessage = std::move(message);
    m_errorLabel->setText(m_errorMessage.value_or(QString()));
    m_errorRow->setVisible(m_errorMessage.has_value());
    refresh();
}

void MediaEditSheet::refresh()
{
    // Disables the whole form, and with it all child fields, for as long as a save runs.
    setEnabled(!m_isSaving);
    if (m_sheet) {
        m_sheet->setConfirmDisabled(!hasChanges());
        m_sheet->setLoading(m_isSaving);
    }
    // Emitted on every run, even if nothing differs from before, so receivers should read the
    // current state from the getters.
    emit stateChanged();
}
