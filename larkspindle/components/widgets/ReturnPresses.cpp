#include "components/widgets/ReturnPresses.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// Whether Return on `button`, which has the keyboard, is left to no one but
// this filter: a push or tool button outside a dialog that Qt gives no
// Return of its own (a push button made default takes it already).
bool takesReturnHere(const QAbstractButton *button)
{
    if (!button->hasFocus() || qobject_cast<const QDialog *>(button->window()))
        return false;
    if (const auto *push = qobject_cast<const QPushButton *>(button))
        return !push->autoDefault() && !push->isDefault();
    return qobject_cast<const QToolButton *>(button) != nullptr;
}

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !takesReturnHere(button))
            return false;
        // A held key presses once; its repeats go nowhere, as Space's do.
        if (key->isAutoRepeat())
            return true;
        // A release whose press went elsewhere (Return in the field before)
        // clicks nothing.
        if (type == QEvent::KeyRelease && !button->isDown())
            return false;
        QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(button, &space);
        return true;
    }
};

} // namespace

void ReturnPresses::install()
{
    static Filter *filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}
