#include "components/form/ImageField.h"

#include "components/form/FormWidgets.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "components/media/images/MediaPreview.h"

#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ImageField::ImageField(const QString &noun, const QString &previewName, QWidget *parent)
    : QWidget(parent), m_noun(noun)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    m_previewBox = new QWidget(this);
    m_previewBox->setObjectName(previewName);
    auto *overlay = new QGridLayout(m_previewBox);
    overlay->setContentsMargins(0, 0, 0, 0);
    m_preview = new MediaPreview(m_previewBox);
    overlay->addWidget(m_preview, 0, 0);
    auto *remove = new QToolButton(m_previewBox);
    remove->setObjectName(QStringLiteral("removeImageButton"));
    remove->setAccessibleName(tr("Remove %1").arg(noun));
    remove->setAutoRaise(true);
    remove->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), Theme::red()));
    remove->setIconSize(QSize(22, 22));
    remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; margin: 4px; }"));
    overlay->addWidget(remove, 0, 0, Qt::AlignTop | Qt::AlignRight);
    connect(remove, &QToolButton::clicked, this, &ImageField::removeClicked);
    stack->addWidget(m_previewBox);

    m_choose = FormWidgets::largeButton(QStringLiteral("chooseImageButton"), tr("Select %1").arg(noun),
                                        QStringLiteral("photo.on.rectangle"), QColor(), this);
    connect(m_choose, &QPushButton::clicked, this, &ImageField::chooseClicked);
    stack->addWidget(m_choose);
    setMedia(std::nullopt);
}

void ImageField::setMedia(const std::optional<Media> &media)
{
    m_media = media;
    m_previewBox->setVisible(media.has_value());
    if (media && m_preview->url() != media->publicURL())
        m_preview->setMedia(*media);
    m_choose->setText(media ? tr("Change %1").arg(m_noun) : tr("Select %1").arg(m_noun));
}
