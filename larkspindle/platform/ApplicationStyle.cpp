#include "platform/ApplicationStyle.h"

#include "platform/Theme.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>
#include <QtMath>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// An icon made on first use; until then it costs nothing.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_state(std::make_shared<State>(State{std::move(make), {}}))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString iconName() override { return icon().name(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    // Copies share the icon, made once for all of them.
    QIconEngine *clone() const override { return new DeferredIconEngine(m_state); }

private:
    struct State
    {
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };

    explicit DeferredIconEngine(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    const QIcon &icon()
    {
        if (!m_state->icon) {
            m_state->icon = m_state->make();
            m_state->make = nullptr;
        }
        return *m_state->icon;
    }

    std::shared_ptr<State> m_state;
};

// Whether `style` draws as Fusion does: Fusion itself, or a proxy around it
// at any depth (a platform theme's own, as qt6ct's, wraps the style it is set to).
bool drawsAsFusion(const QStyle *style)
{
    while (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
        style = proxy->baseStyle();
    return style && style->inherits("QFusionStyle");
}

// Fusion draws the edge of a box (check box, radio button, a date, number,
// choice or plain field) in the window colour, darkened. On a dark palette
// the forms lay those boxes on the text fields' ground, which is often as
// dark as that edge or darker, and the box loses its outline. There Fusion
// is handed a window colour whose darkened edge is the separator colour; a
// palette whose edges read keeps them as they are.
std::optional<QPalette> withReadableEdges(const QStyle *base, const QPalette &palette)
{
    constexpr qreal faintestEdge = 1.5;
    // Fusion's edge: the window colour darkened by this much.
    constexpr int fusionEdgeDarkening = 140;
    if (!drawsAsFusion(base) || !Theme::isDark(palette))
        return std::nullopt;
    const QColor edge = palette.color(QPalette::Window).darker(fusionEdgeDarkening);
    if (Theme::contrastRatio(edge, palette.color(QPalette::Base)) >= faintestEdge)
        return std::nullopt;
    QPalette edged = palette;
    edged.setColor(QPalette::Window, Theme::separator(palette).lighter(fusionEdgeDarkening));
    return edged;
}

// The edge Fusion draws around a check box without the keyboard (the window colour darkened, a little lightened again), and the
// one it draws with it (the highlight darkened, and kept from growing light).
QColor fusionBoxEdge(const QPalette &palette)
{
    return palette.color(QPalette::Window).darker(140).lighter(110);
}

QColor fusionFocusedBoxEdge(const QPalette &palette)
{
    QColor edge = palette.color(QPalette::Highlight).darker(125);
    if (edge.value() > 160)
        edge.setHsl(edge.hue(), edge.saturation(), 160);
    return edge;
}

// A dark palette's highlight is often deep (a desktop's dark theme gives one
// that Fusion darkens to nearly the fields' ground): a box with the keyboard
// would show its edge fainter than one without. There Fusion is handed a
// highlight lightened until the edge it makes of it stands out from the
// fields' ground as well as the plain edge does, and at 3:1 at least, the
// least a mark that is no text needs to be seen.
std::optional<QPalette> withVisibleFocus(const QStyle *base, const QPalette &palette)
{
    constexpr qreal plainMark = 3.0;
    constexpr int steps = 20;
    if (!drawsAsFusion(base) || !Theme::isDark(palette))
        return std::nullopt;
    const QColor ground = palette.color(QPalette::Base);
    const qreal wanted = std::max(plainMark, Theme::contrastRatio(fusionBoxEdge(palette), ground));
    if (Theme::contrastRatio(fusionFocusedBoxEdge(palette), ground) >= wanted)
        return std::nullopt;
    const QColor highlight = palette.color(QPalette::Highlight);
    QPalette lifted = palette;
    for (int step = 1; step <= steps; ++step) {
        lifted.setColor(QPalette::Highlight, Theme::blend(highlight, Qt::white, qreal(step) / steps));
        if (Theme::contrastRatio(fusionFocusedBoxEdge(lifted), ground) >= wanted)
            break;
    }
    return lifted;
}

// `draw` called with `option`, or with a copy of it in `palette` when it is of
// one of the kinds `Options` (the copy keeps what the kind holds).
template <typename... Options, typename Draw>
void drawIn(const QStyleOption *option, const std::optional<QPalette> &palette, const Draw &draw)
{
    const auto asCopy = [&]<typename Option>() {
        const auto *typed = qstyleoption_cast<const Option *>(option);
        if (!typed)
            return false;
        Option copy(*typed);
        copy.palette = *palette;
        draw(&copy);
        return true;
    };
    if (!palette || !(asCopy.template operator()<Options>() || ...))
        draw(option);
}

// The most lines of device pixels one band of a scroll bar covers: the
// raster painter keeps a fill of fewer than 96 lines on the painting thread.
constexpr int bandLines = 80;

} // namespace

void ApplicationStyle::install()
{
    if (qobject_cast<ApplicationStyle *>(QApplication::style()))
        return;
    // The proxy adopts the style in use (one chosen with -style included);
    // QApplication leaves it alone, as it no longer owns it.
    QApplication::setStyle(new ApplicationStyle(QApplication::style()));
}

void ApplicationStyle::polish(QPalette &palette)
{
    QProxyStyle::polish(palette);
    // A palette that names no colours reads the application's, which changes now.
    m_edgePalettes.clear();
    // A platform palette that names no placeholder or link colour gets the
    // style's, made for a light window: on a dark one they hardly show. Such
    // a placeholder, and every description drawn in it, takes the secondary
    // text colour; such a link keeps its hue, lightened until it reads. A
    // colour that reads is left as the platform gave it.
    constexpr qreal faintest = 3.0;
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const auto replaceFaint = [&](QPalette::ColorRole role, const QColor &readable) {
        if (Theme::contrastRatio(palette.color(QPalette::Active, role), base) >= faintest)
            return;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, readable);
    };
    replaceFaint(QPalette::PlaceholderText, Theme::secondaryTextIn(palette));
    for (const QPalette::ColorRole link : {QPalette::Link, QPalette::LinkVisited})
        replaceFaint(link, Theme::readable(palette.color(QPalette::Active, link), base));
}

QIcon ApplicationStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                      const QWidget *widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // The option is not kept; the widget only tells the direction, and the
    // application's serves once it has gone (watched only, hence the casts).
    QPointer<QWidget> asker(const_cast<QWidget *>(widget));
    QPointer<QStyle> base(baseStyle());
    return QIcon(new DeferredIconEngine([base, standardIcon, asker]() -> QIcon {
        if (!base)
            return {};
        return base->standardIcon(standardIcon, nullptr, asker.data());
    }));
}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    const auto draw = [&](const QStyleOption *drawn) { QProxyStyle::drawPrimitive(element, drawn, painter, widget); };
    if (!option || (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton && element != PE_FrameLineEdit))
        return draw(option);
    std::optional<QPalette> palette = edgesIn(option->palette);
    const bool keyboardFocus = (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
    if (keyboardFocus && element == PE_IndicatorCheckBox) {
        if (std::optional<QPalette> lifted = withVisibleFocus(baseStyle(), palette.value_or(option->palette)))
            palette = std::move(lifted);
    }
    drawIn<QStyleOptionButton, QStyleOptionViewItem, QStyleOptionFrame>(option, palette, draw);
}

void ApplicationStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // Fusion marks the keyboard on a push button's panel, which a flat button
    // (a symbol alone, as a date's remove button) does without: there the
    // mark is a ring in the window's text colour, as the app's own buttons have.
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (element != CE_PushButton || !button || !(button->features & QStyleOptionButton::Flat)
        || !(button->state & State_HasFocus) || !(button->state & State_KeyboardFocusChange)
        || !drawsAsFusion(baseStyle()))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(button->palette.color(QPalette::WindowText), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(button->rect).adjusted(0.5, 0.5, -0.5, -0.5), Theme::buttonRadius,
                             Theme::buttonRadius);
    painter->restore();
}

void ApplicationStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                          QPainter *painter, const QWidget *widget) const
{
    const auto draw = [&](const QStyleOption *drawn) {
        QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex *>(drawn), painter, widget);
    };
    if (control == CC_SpinBox || control == CC_ComboBox) {
        drawIn<QStyleOptionSpinBox, QStyleOptionComboBox>(option, edgesIn(option->palette), draw);
        return;
    }
    if (control != CC_ScrollBar || !drawInBands(option, painter, widget))
        draw(option);
}

std::optional<QPalette> ApplicationStyle::edgesIn(const QPalette &palette) const
{
    // Fusion keeps the pictures of its fields under their palette's cache
    // key. Handed a new copy at every paint, it would draw every field anew
    // and push every other picture out of the application's cache: the copy
    // made for a palette is kept, and handed over again.
    constexpr qsizetype mostKept = 64;
    const std::pair key(palette.cacheKey(), int(palette.currentColorGroup()));
    if (const auto kept = m_edgePalettes.constFind(key); kept != m_edgePalettes.cend())
        return *kept;
    if (m_edgePalettes.size() >= mostKept)
        m_edgePalettes.clear();
    return *m_edgePalettes.insert(key, withReadableEdges(baseStyle(), palette));
}

bool ApplicationStyle::drawInBands(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    QPaintDevice *device = painter->device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    const QRect whole = option->rect;
    const int lines = qCeil(whole.height() * ratio);
    // A horizontal bar is a few lines high; a painter that turns or scales
    // what it draws would not take the bands back pixel for pixel.
    if (!device || lines <= bandLines || whole.width() <= 0 || painter->worldTransform().type() > QTransform::TxTranslate)
        return false;
    // Each band is drawn where nothing can reach past its edges, whatever
    // clip the style sets: on a picture of its own, then laid in place. The
    // style paints the groove opaque first, so the picture holds the pixels
    // it would have painted in place.
    QImage band(qCeil(whole.width() * ratio), bandLines, QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    for (int top = 0; top < lines; top += bandLines) {
        band.fill(Qt::transparent);
        // A band starts on a whole device pixel, wherever that falls in the bar's own units.
        const QPointF origin(whole.left(), whole.top() + top / ratio);
        QPainter bandPainter(&band);
        bandPainter.setRenderHints(painter->renderHints());
        bandPainter.setPen(painter->pen());
        bandPainter.setBrush(painter->brush());
        bandPainter.setFont(painter->font());
        bandPainter.setBackground(painter->background());
        bandPainter.setLayoutDirection(painter->layoutDirection());
        bandPainter.translate(-origin);
        QProxyStyle::drawComplexControl(CC_ScrollBar, option, &bandPainter, widget);
        bandPainter.end();
        painter->drawImage(origin, band, QRect(0, 0, band.width(), std::min(bandLines, lines - top)));
    }
    return true;
}
