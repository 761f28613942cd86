#include "components/widgets/FocusedWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

namespace {

// The spin box or combo box `widget` is, or whose line edit it is.
QWidget *valueField(QWidget *widget)
{
    for (QWidget *candidate : {widget, widget->isWindow() ? nullptr : widget->parentWidget()}) {
        if (qobject_cast<QAbstractSpinBox *>(candidate) || qobject_cast<QComboBox *>(candidate))
            return candidate;
    }
    return nullptr;
}

// The nearest view around `field` that scrolls, within its window.
QAbstractScrollArea *scrollingView(QWidget *field)
{
    for (QWidget *widget = field; !widget->isWindow();) {
        widget = widget->parentWidget();
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
            return area;
    }
    return nullptr;
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Wheel && type != QEvent::Show) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (type == QEvent::Show) {
            // The wheel would hand them the focus before anyone could ask
            // whether they had it. Where they are is known once they show.
            if ((qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget))
                && widget->focusPolicy() == Qt::WheelFocus && scrollingView(widget))
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        // A disabled field takes no wheel either: it goes on to the view too.
        QWidget *field = valueField(widget);
        if (!field || field->hasFocus())
            return false;
        QAbstractScrollArea *area = scrollingView(field);
        if (!area)
            return false;
        // To the view itself, as a wheel over its empty space would go.
        auto *wheel = static_cast<QWheelEvent *>(event);
        QWidget *viewport = area->viewport();
        QWheelEvent forwarded(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                              wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                              wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QCoreApplication::sendEvent(viewport, &forwarded);
        wheel->setAccepted(forwarded.isAccepted());
        return true;
    }
};

} // namespace

void FocusedWheel::install()
{
    static Filter *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}
