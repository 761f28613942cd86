/*
 * Builds one image's box in the upload sheet: a preview, a remove button and two text fields. The
 * row removes nothing itself; it sends edits and the remove request out as signals carrying the
 * file's id. That id is fixed for the row's life, while the number in its title can be set anew
 * through setPosition.
 */
#include "components/media/upload/MediaUploadFileRow.h"

#include "components/form/FormField.h"
#include "components/widgets/GrowingTextEdit.h"
#include "components/form/StyledTextFieldModifier.h"
#include "platform/ImageDecoding.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int previewSide = 80;
constexpr qreal previewRadius = 8;

// The image scaled to fill a rounded square, cropped around its centre.
QPixmap roundedPreview(const QImage &image, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels: 80 at a ratio of 1.5 gives 120.
    const int side = qRound(previewSide * devicePixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), previewRadius * devicePixelRatio, previewRadius * devicePixelRatio);
    painter.setClipPath(clip);
    if (!image.isNull()) {
        const QImage filled = ImageDecoding::smoothScaled(image, QSize(side, side), Qt::KeepAspectRatioByExpanding);
        // A scaled image wider than the square gets a negative x: 320 × 160 on a side of 160
        // starts at -80, cutting 80 pixels from each side.
        painter.drawImage(QPoint((side - filled.width()) / 2, (side - filled.height()) / 2), filled);
    }
    painter.end();
    // Set only after painting, which worked in device pixels; it makes 120 pixels show as 80
    // logical ones.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

MediaUploadFileRow::MediaUploadFileRow(const QUuid &fileId, const QImage &image, QWidget *parent)
    : QGroupBox(parent)
    , m_fileId(fileId)
    , m_preview(new QLabel)
    , m_removeButton(new QToolButton)
    , m_caption(new QLineEdit)
    , m_description(new GrowingTextEdit(2, 4))
{
    setObjectName(QStringLiteral("uploadFileRow"));

    m_preview->setObjectName(QStringLiteral("uploadPreview"));
    m_preview->setFixedSize(previewSide, previewSide);
    m_preview->setPixmap(roundedPreview(image, devicePixelRatioF()));

    m_removeButton->setObjectName(QStringLiteral("removeFileButton"));
    m_removeButton->setAutoRaise(true);
    m_removeButton->setIcon(Symbols::icon(QStringLiteral("trash"), Theme::red()));
    m_removeButton->setToolTip(tr("Remove"));
    m_removeButton->setAccessibleName(tr("Remove"));
    connect(m_removeButton, &QToolButton::clicked, this, [this] { emit removeRequested(m_fileId); });

    m_caption->setObjectName(QStringLiteral("captionField"));
    StyledTextFieldModifier::apply(m_caption);
    // textEdited fires for typing, not for setText, so a caption filled in by code sends no
    // signal.
    connect(m_caption, &QLineEdit::textEdited, this,
            [this](const QString &text) { emit captionEdited(m_fileId, text); });

    m_description->setObjectName(QStringLiteral("descriptionField"));
    StyledTextFieldModifier::apply(m_description);
    // textChanged carries no text and also fires for changes made by code, so the slot reads the
    // field and emits in both cases.
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { emit descriptionEdited(m_fileId, m_description->text()); });

    auto *top = new QHBoxLayout;
    top->addWidget(m_preview, 0, Qt::AlignTop);
    top->addStretch(1);
    top->addWidget(m_removeButton, 0, Qt::AlignTop);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(12);
    // Here the preview and the button get this row as their parent, since top had none when they
    // were added.
    stack->addLayout(top);
    stack->addWidget(new FormField(tr("Caption"), false, m_caption));
    stack->addWidget(new FormField(tr("Description"), false, m_description));
}

void MediaUploadFileRow::setPosition(int position)
{
    // The number is shown as passed, with no offset: 1 gives "Image 1".
    setTitle(tr("Image %1").arg(position));
}

QPlainTextEdit *MediaUploadFileRow::descriptionField() const
{
    return m_description;
}
