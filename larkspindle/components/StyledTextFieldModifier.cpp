#include "components/StyledTextFieldModifier.h"

#include "platform/Theme.h"

#include <QEvent>
#include <QLineEdit>

namespace {

QString styleSheet()
{
    return QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %4px; padding: 9px; }"
                          "QLineEdit:focus { border-color: %5; }")
        .arg(Theme::textBackground().name(), Theme::text().name(),
             Theme::separator().name(QColor::HexArgb), QString::number(Theme::textFieldRadius),
             Theme::accent().name());
}

// Re-applies the look when the application palette changes (light/dark switch).
class PaletteFollower : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            static_cast<QLineEdit *>(watched)->setStyleSheet(styleSheet());
        return false;
    }
};

} // namespace

void StyledTextFieldModifier::apply(QLineEdit *field)
{
    field->setFrame(false);
    field->setFont(Theme::font(Theme::TextStyle::Body));
    field->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field->setStyleSheet(styleSheet());
    if (!field->findChild<PaletteFollower *>(QString(), Qt::FindDirectChildrenOnly))
        field->installEventFilter(new PaletteFollower(field));
}
