/*
 * Collects images from a file dialog or a drop, reads them in the background and uploads them as
 * one batch. Both sources go through a coroutine that waits for the read and ends in
 * appendFiles(). Changes to the list, the error or the busy state are followed by refresh(), which
 * sets the widgets from m_batch, m_errorMessage, m_isUploading and m_readsUnderWay and emits
 * stateChanged() for the sheet's buttons. The view can be deleted while a coroutine waits, so each
 * one holds a QPointer to it and checks that after its co_await before touching a member.
 */
#include "components/media/upload/MediaUploadView.h"

#include "components/widgets/BusySpinner.h"
#include "components/widgets/DialogSheet.h"
#include "components/widgets/SheetPresentationModifier.h"
#include "models/BackendConfig.h"
#include "platform/BackgroundWork.h"
#include "platform/PaletteWatcher.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "components/form/DiscardChangesDialog.h"
#include "components/media/upload/MediaFileIntake.h"
#include "components/media/upload/MediaUploadDropZone.h"
#include "components/media/upload/MediaUploadFileRow.h"
#include "components/media/upload/MediaUploadRun.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace {

// A symbol and a wrapping text in one colour: the limit and error lines.
QWidget *makeNotice(const QString &name, QLabel *&text, QColor (*color)(const QPalette &))
{
    // The text label goes back through `text`, so the caller can fill it later; the notice itself
    // stays hidden until refresh() has a message for it.
    auto *notice = new QWidget;
    notice->setObjectName(name);
    auto *icon = new QLabel;
    icon->setAlignment(Qt::AlignTop);
    text = new QLabel;
    text->setObjectName(name + QStringLiteral("Text"));
    // An upload error carries the backend's own description, so any markup in it has to show as
    // typed characters.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The colour comes in as a function and is worked out anew on each call; a QColor captured
    // here would stay as it was when the notice was made. `text` is captured as a copy of the
    // pointer, not as a reference to the caller's variable.
    const auto tint = [icon, text, color] {
        const QColor colour = color(QPalette());
        icon->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle"), colour).pixmap(QSize(16, 16)));
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, colour);
        text->setPalette(palette);
    };
    tint();
    PaletteWatcher::follow(notice, tint);
    auto *row = new QHBoxLayout(notice);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    notice->hide();
    return notice;
}

QString imageNameFilter()
{
    // The patterns follow the formats this Qt installation can read: with only png and jpg the
    // result is "Images (*.png *.jpg *.heic *.heif)".
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
    // Offered so that choosing one explains why it cannot be read.
    patterns << QStringLiteral("*.heic") << QStringLiteral("*.heif");
    // An installed image plugin may already have listed heic or heif.
    patterns.removeDuplicates();
    return MediaUploadView::tr("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

} // namespace

// m_fileListLayout is built on m_fileList, so m_fileList must stay declared before it in the
// class: members are initialised in declaration order, whatever the order here.
MediaUploadView::MediaUploadView(const Website &website, OnUploadComplete onUploadComplete, QWidget *parent)
    : QWidget(parent)
    , m_website(website)
    , m_onUploadComplete(std::move(onUploadComplete))
    , m_form(new QWidget)
    , m_dropZone(new MediaUploadDropZone)
    , m_summary(new QLabel)
    , m_readingNotice(new QWidget)
    , m_readingSpinner(new BusySpinner(this))
    , m_fileList(new QWidget)
    , m_fileListLayout(new QVBoxLayout(m_fileList))
{
    setObjectName(QStringLiteral("mediaUploadView"));
    // window() is looked up when the action runs, not now, because the view has usually not been
    // placed in its window yet.
    m_dismiss = [this] { window()->close(); };

    connect(m_dropZone, &MediaUploadDropZone::clicked, this, &MediaUploadView::chooseFiles);
    connect(m_dropZone, &MediaUploadDropZone::filesDropped, this, &MediaUploadView::addFiles);
    connect(m_dropZone, &MediaUploadDropZone::imageDataDropped, this, &MediaUploadView::addImageData);

    m_summary->setObjectName(QStringLiteral("uploadSummary"));
    m_summary->setFont(Theme::font(Theme::TextStyle::Subheadline));
    m_summary->setForegroundRole(QPalette::PlaceholderText);
    m_summary->hide();

    // Files join the list only once read and decoded; until then Upload waits, and this says why.
    m_readingNotice->setObjectName(QStringLiteral("uploadReadingNotice"));
    auto *readingIcon = new QLabel;
    auto *readingText = new QLabel(tr("Reading images…"));
    readingText->setFont(Theme::font(Theme::TextStyle::Subheadline));
    readingText->setForegroundRole(QPalette::PlaceholderText);
    const auto drawSpinner = [this, readingIcon] {
        readingIcon->setPixmap(m_readingSpinner->icon(Theme::secondaryText(palette()), 16).pixmap(QSize(16, 16)));
    };
    drawSpinner();
    // The spinner only supplies pictures; the label has to fetch the new one at each frame.
    connect(m_readingSpinner, &BusySpinner::frameChanged, readingIcon, drawSpinner);
    auto *readingRow = new QHBoxLayout(m_readingNotice);
    readingRow->setContentsMargins(0, 0, 0, 0);
    readingRow->addWidget(readingIcon);
    readingRow->addWidget(readingText, 1);
    m_readingNotice->hide();

    m_fileList->setObjectName(QStringLiteral("uploadFileList"));
    m_fileListLayout->setContentsMargins(0, 0, 0, 0);
    m_fileListLayout->setSpacing(12);
    m_fileList->hide();

    // Both calls also set the label pointers m_limitText and m_errorText, which refresh() writes
    // to, so they must come before it.
    m_limitNotice = makeNotice(QStringLiteral("uploadLimitNotice"), m_limitText, &Theme::orange);
    m_errorNotice = makeNotice(QStringLiteral("uploadErrorNotice"), m_errorText, &Theme::red);

    m_form->setObjectName(QStringLiteral("uploadForm"));
    auto *sections = new QVBoxLayout(m_form);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(16);
    sections->addWidget(m_dropZone);
    sections->addWidget(m_readingNotice);
    sections->addWidget(m_summary);
    sections->addWidget(m_fileList);
    sections->addWidget(m_limitNotice);
    sections->addWidget(m_errorNotice);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);
    // Comes last because it uses all the widgets made above; it gives the empty view its first
    // state.
    refresh();
}

QDialog *MediaUploadView::present(QWidget *over, const Website &website, OnUploadComplete onUploadComplete)
{
    auto *view = new MediaUploadView(website, std::move(onUploadComplete));
    auto *sheet = new DialogSheet(tr("Upload Media"), view, over);
    sheet->setObjectName(QStringLiteral("mediaUploadSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setCancel(tr("Cancel"), [sheet] { sheet->dismiss(); });
    // A completed upload leaves its files in m_batch, so holdsChoices() is still true at that
    // point. dismiss() is the way Cancel takes, which closes without the question about dropping
    // them.
    view->setDismissAction([sheet] { sheet->dismiss(); });
    const auto syncButtons = [sheet, view] {
        sheet->setConfirm(view->batch().uploadButtonTitle(), [view] { view->startUpload(); });
        sheet->setConfirmDisabled(!view->canUpload());
        sheet->setLoading(view->isUploading());
    };
    connect(view, &MediaUploadView::stateChanged, sheet, syncButtons);
    // The view's constructor emitted stateChanged() before anything was connected, so the buttons
    // need this first call by hand.
    syncButtons();
    // The chosen files (those still being read too) and what was typed for
    // them: Escape and the sheet's close button ask before dropping them, and
    // they count as the window's unsaved edits for every way out of it;
    // "Cancel" still drops them as labelled.
    DiscardChangesDialog::guardSheet(sheet, [view] { return view->holdsChoices(); });
    SheetPresentationModifier::apply(sheet, {SheetDetent::Medium, SheetDetent::Large});
    sheet->open();
    return sheet;
}

bool MediaUploadView::holdsChoices() const
{
    // Files being read are not in m_batch yet: right after the first drop the list is empty but
    // m_readsUnderWay is 1, and closing would still lose something.
    return !m_batch.files().isEmpty() || isReading();
}

bool MediaUploadView::canUpload() const
{
    return !m_batch.files().isEmpty() && !m_batch.isOverLimit() && !m_isUploading && !isReading();
}

void MediaUploadView::setDismissAction(std::function<void()> dismiss)
{
    m_dismiss = std::move(dismiss);
}

void MediaUploadView::chooseFiles()
{
    // open() returns at once and the choice arrives through filesSelected; a cancelled dialog does
    // not emit it, so nothing changes.
    auto *dialog = new QFileDialog(this, tr("Choose Images"));
    dialog->setObjectName(QStringLiteral("uploadFileDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(imageNameFilter());
    // Pictures are where images usually wait; the home folder when there is no such folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The empty check is needed because a QDir made from an empty string means the current
    // directory, which would pass exists().
    dialog->setDirectory(!pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath());
    connect(dialog, &QFileDialog::filesSelected, this, &MediaUploadView::addFiles);
    dialog->open();
}

void MediaUploadView::addFiles(const QStringList &paths)
{
    // The returned task is not kept; the coroutine carries on by itself after this call has
    // returned.
    if (!paths.isEmpty())
        takeFiles(paths);
}

void MediaUploadView::addImageData(const QByteArray &bytes)
{
    if (!bytes.isEmpty())
        takeImageData(bytes);
}

QCoro::Task<void> MediaUploadView::takeFiles(QStringList paths)
{
    // `paths` is taken by value so that the coroutine owns it: a reference could dangle once the
    // caller has returned at the first suspension.
    QPointer<MediaUploadView> self(this);
    // The future gets a name of its own: g++ 12 destroys lambda temporaries
    // of a co_await expression twice.
    QFuture<MediaFileIntake::Result> reading =
        BackgroundWork::run([paths] { return MediaFileIntake::readFiles(paths); });
    // A count rather than a flag, since reads can overlap: after two drops it is 2, and when the
    // first finishes the remaining 1 keeps Upload waiting.
    ++m_readsUnderWay;
    refresh();
    MediaFileIntake::Result result = co_await reading;
    if (!self)
        co_return;
    // Lowered before appendFiles(), whose refresh() reads it; the other way round the reading
    // notice would stay up.
    --m_readsUnderWay;
    // A failed read replaces any earlier message; only an upload clears it.
    if (result.errorMessage)
        m_errorMessage = result.errorMessage;
    // Called even when no file was read, because its refresh() also hides the notice and shows the
    // error set above.
    appendFiles(std::move(result.files));
}

QCoro::Task<void> MediaUploadView::takeImageData(QByteArray bytes)
{
    QPointer<MediaUploadView> self(this);
    QFuture<std::optional<SelectedFile>> decoding =
        BackgroundWork::run([bytes] { return MediaFileIntake::fromImageData(bytes); });
    ++m_readsUnderWay;
    refresh();
    std::optional<SelectedFile> file = co_await decoding;
    if (!self)
        co_return;
    --m_readsUnderWay;
    QList<SelectedFile> files;
    // Without a decoded image the list stays empty and m_errorMessage is left alone; appendFiles()
    // still has to run to end the reading state.
    if (file)
        files.append(std::move(*file));
    appendFiles(std::move(files));
}

void MediaUploadView::appendFiles(QList<SelectedFile> files)
{
    // The size limit does not turn files away here. They join the list, refresh() shows the limit
    // notice, and canUpload() stays false until enough are removed.
    for (SelectedFile &file : files)
        m_batch.append(std::move(file));
    refresh();
}

void MediaUploadView::removeFile(const QUuid &id)
{
    m_batch.removeFile(id);
    refresh();
}

void MediaUploadView::setFileCaption(const QUuid &id, const QString &caption)
{
    // Writes into the batch's own entry, which the upload later copies. The row's field already
    // shows the text, so no refresh() follows; an id no longer in the list changes nothing.
    for (SelectedFile &file : m_batch.files())
        if (file.id == id)
            file.caption = caption;
}

void MediaUploadView::setFileDescription(const QUuid &id, const QString &description)
{
    for (SelectedFile &file : m_batch.files())
        if (file.id == id)
            file.description = description;
}

void MediaUploadView::startUpload()
{
    // Checked again here rather than relying on the button being disabled. As with the reads, the
    // task is not kept and the run continues by itself.
    if (canUpload())
        uploadFiles();
}

QCoro::Task<void> MediaUploadView::uploadFiles()
{
    if (m_batch.files().isEmpty() || m_isUploading)
        co_return;
    // Set before the first suspension, so a second call during the run returns at the check above.
    // The refresh() below also locks the form, since edits made now would not reach the copy of
    // the files being uploaded.
    m_isUploading = true;
    m_errorMessage.reset();
    refresh();

    QPointer<MediaUploadView> self(this);
    const MediaUploadOutcome outcome = co_await MediaUploadRun::run(backendClient(), m_website.id, m_batch.files());
    // The screen that presented the sheet went away with it; nobody is left to tell.
    if (!self)
        co_return;
    m_isUploading = false;
    if (outcome.completed) {
        // Copied into the coroutine because the callback may delete the view, and with it the
        // member functions that would still be executing.
        const OnUploadComplete onUploadComplete = m_onUploadComplete;
        const std::function<void()> dismiss = m_dismiss;
        refresh();
        if (onUploadComplete)
            onUploadComplete(outcome.lastRow);
        // The callback may have closed the sheet itself, so the view is checked a second time.
        if (self && dismiss)
            dismiss();
        co_return;
    }
    // What was stored leaves the list, so pressing Upload again does not store it twice.
    m_batch.removeFiles(outcome.storedFileIds);
    // If the second of three files fails, the first has just left the list and the second and
    // third remain, with their captions, for another try.
    m_errorMessage = outcome.errorMessage;
    refresh();
}

void MediaUploadView::syncRows()
{
    // Matches the rows to m_batch in two passes: rows whose file is gone are dropped, then missing
    // ones are created. Rows that stay are reused, so typed text, cursor and focus survive a
    // refresh.
    QSet<QUuid> present;
    for (const SelectedFile &file : m_batch.files())
        present.insert(file.id);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // The row's own remove button may be what is being handled right now.
        it.value()->hide();
        // Taken out of the layout now, as deleteLater() only acts once control is back in the
        // event loop and the row would keep its place until then.
        m_fileListLayout->removeWidget(it.value());
        it.value()->deleteLater();
        it = m_rows.erase(it);
    }
    // Files only ever join at the end, so new rows go there too.
    int position = 0;
    for (const SelectedFile &file : m_batch.files()) {
        // value() gives a null pointer for an id that has no row yet.
        MediaUploadFileRow *row = m_rows.value(file.id);
        if (!row) {
            row = new MediaUploadFileRow(file.id, file.preview);
            connect(row, &MediaUploadFileRow::captionEdited, this, &MediaUploadView::setFileCaption);
            connect(row, &MediaUploadFileRow::descriptionEdited, this, &MediaUploadView::setFileDescription);
            connect(row, &MediaUploadFileRow::removeRequested, this, &MediaUploadView::removeFile);
            m_fileListLayout->addWidget(row);
            m_rows.insert(file.id, row);
        }
        // Kept rows are renumbered too: when the second of three is removed, the former third gets
        // position 2.
        row->setPosition(++position);
    }
}

void MediaUploadView::refresh()
{
    // Works from the current state and not from what changed, so callers must set their members
    // first and may call it at any time.
    const bool hasFiles = !m_batch.files().isEmpty();
    m_dropZone->setHasFiles(hasFiles);
    m_summary->setVisible(hasFiles);
    m_summary->setText(m_batch.summary());
    syncRows();
    m_fileList->setVisible(hasFiles);
    m_readingNotice->setVisible(isReading());
    m_readingSpinner->setRunning(isReading());

    const std::optional<QString> limit = m_batch.sizeLimitMessage();
    m_limitText->setText(limit.value_or(QString()));
    m_limitNotice->setVisible(limit.has_value());
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_errorNotice->setVisible(m_errorMessage.has_value());

    // Locks the drop zone, the rows and their fields together. The sheet's own buttons lie outside
    // m_form and are set through stateChanged().
    m_form->setEnabled(!m_isUploading);
    // Emitted last, when the view's own widgets already match the state that listeners will ask
    // for.
    emit stateChanged();
}
