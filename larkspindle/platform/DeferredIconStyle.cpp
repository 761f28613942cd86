#include "platform/DeferredIconStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QWidget>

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

} // namespace

void DeferredIconStyle::install()
{
    if (qobject_cast<DeferredIconStyle *>(QApplication::style()))
        return;
    // The proxy adopts the style in use (one chosen with -style included);
    // QApplication leaves it alone, as it no longer owns it.
    QApplication::setStyle(new DeferredIconStyle(QApplication::style()));
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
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
