/*
 * Lays out the strip at the head of a form: an icon tile, a title above a subtitle, a button that
 * opens a web page, and the save button. The setters pass text and save settings straight to the
 * child widgets, and the save state goes to the save button alone. The icon's name and colour are
 * kept as well, because a palette change has to draw the icon again.
 */
#include "components/form/FormHeaderBar.h"

#include "components/widgets/ElidedLabel.h"
#include "components/form/SaveButton.h"
#include "platform/PaletteWatcher.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int tileSide = 44;
}

FormHeaderBar::FormHeaderBar(SaveState *state, QWidget *parent)
    : QWidget(parent)
    , m_iconTile(new QLabel(this))
    , m_title(new QLabel(this))
    , m_subtitle(new ElidedLabel(this))
    , m_viewOnWebsiteButton(new QPushButton(this))
    , m_saveButton(new SaveButton(state, this))
{
    setObjectName(QStringLiteral("formHeaderBar"));
    // A child QWidget leaves its background unpainted by default, so without this the parent would
    // show through.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_iconTile->setObjectName(QStringLiteral("formHeaderIcon"));
    m_iconTile->setFixedSize(tileSide, tileSide);
    m_iconTile->setAlignment(Qt::AlignCenter);

    m_title->setObjectName(QStringLiteral("formHeaderTitle"));
    m_title->setFont(Theme::font(Theme::TextStyle::Headline));
    // Markup characters in a title appear as typed instead of being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);

    m_subtitle->setObjectName(QStringLiteral("formHeaderSubtitle"));
    m_subtitle->setFont(Theme::font(Theme::TextStyle::Caption));

    m_viewOnWebsiteButton->setObjectName(QStringLiteral("viewOnWebsiteButton"));
    m_viewOnWebsiteButton->setIcon(Symbols::icon(QStringLiteral("arrow.up.right.square")));
    m_viewOnWebsiteButton->setToolTip(tr("View on website"));
    m_viewOnWebsiteButton->setAccessibleName(tr("View on website"));
    // Inside a dialog, push buttons are auto-default, and Enter could then open the browser.
    m_viewOnWebsiteButton->setAutoDefault(false);
    m_viewOnWebsiteButton->hide();
    // The address is read at click time, so one connection serves every later change of it.
    connect(m_viewOnWebsiteButton, &QPushButton::clicked, this, [this] {
        if (m_viewOnWebsiteURL.isValid())
            QDesktopServices::openUrl(m_viewOnWebsiteURL);
    });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(Theme::standardSpacing);
    row->addWidget(m_iconTile, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addStretch(0);
    row->addWidget(m_viewOnWebsiteButton, 0, Qt::AlignVCenter);
    row->addWidget(m_saveButton, 0, Qt::AlignVCenter);

    // Until setIcon has stored a name, this colours the subtitle only.
    refreshColors();
    PaletteWatcher::follow(this, [this] { refreshColors(); });
}

void FormHeaderBar::setIcon(const QString &systemName, const QColor &color)
{
    m_iconName = systemName;
    m_iconColor = color;
    // The symbol follows the height of the title font, not the tile's size; the label centres it.
    const int side = QFontMetrics(Theme::font(Theme::TextStyle::Title2)).height();
    m_iconTile->setPixmap(Symbols::icon(systemName, color).pixmap(side, side));
}

void FormHeaderBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

void FormHeaderBar::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
}

void FormHeaderBar::setSaveLabel(const QString &label)
{
    m_saveButton->setLabel(label);
}

void FormHeaderBar::setSaveDisabled(bool disabled)
{
    m_saveButton->setSaveDisabled(disabled);
}

void FormHeaderBar::setSaveAction(AsyncAction action)
{
    m_saveButton->setAction(std::move(action));
}

void FormHeaderBar::setViewOnWebsiteURL(const QUrl &url)
{
    // Addresses are built from backend data; refuse anything that is not a web page.
    const bool web = url.isValid() && !url.host().isEmpty()
                     && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    // A refused address, such as a file or mailto one, also clears the previous one, so the hidden
    // button keeps no stale target.
    m_viewOnWebsiteURL = web ? url : QUrl();
    m_viewOnWebsiteButton->setVisible(web);
}

void FormHeaderBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Theme::separator());
    // Rows count from 0, so a bar 68 high (the 44 tile plus two 12 margins) gets its line at y =
    // 67, inside the bottom margin where no child covers it.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void FormHeaderBar::refreshColors()
{
    QPalette subtitlePalette = m_subtitle->palette();
    subtitlePalette.setColor(QPalette::WindowText, Theme::secondaryText());
    m_subtitle->setPalette(subtitlePalette);
    // The tile holds a finished pixmap, which cannot follow the palette by itself.
    if (!m_iconName.isEmpty())
        setIcon(m_iconName, m_iconColor);
}
