#include "components/form/StyledTextFieldModifier.h"

#include "platform/PaletteWatcher.h"
#include "platform/Theme.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

namespace {

constexpr char followedProperty[] = "styledTextFieldFollowsPalette";

QString styleSheet(const QString &type = QStringLiteral("QLineEdit"))
{
    // A field that takes no typing (read-only while another editor holds the
    // row, or disabled) keeps the text background and shows it by its
    // receding text, still readable and selectable for copying.
    return QStringLiteral("%6 { background-color: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %4px; padding: 9px; }"
                          "%6:focus { border-color: %5; }"
                          "%6:read-only, %6:disabled { color: %7; }")
        .arg(Theme::textBackground().name(), Theme::text().name(),
             Theme::separator().name(QColor::HexArgb), QString::number(Theme::textFieldRadius),
             Theme::accent().name(), type, Theme::dimmed(Theme::text(), Theme::textBackground()).name());
}

} // namespace

void StyledTextFieldModifier::apply(QLineEdit *field)
{
    field->setFrame(false);
    field->setFont(Theme::font(Theme::TextStyle::Body));
    field->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field->setStyleSheet(styleSheet());
    // Applying twice must not follow the palette twice.
    if (!field->property(followedProperty).toBool()) {
        field->setProperty(followedProperty, true);
        PaletteWatcher::follow(field, [field] { field->setStyleSheet(styleSheet()); });
    }
}

void StyledTextFieldModifier::apply(QPlainTextEdit *field)
{
    const QString type = QStringLiteral("QPlainTextEdit");
    field->setFrameShape(QFrame::NoFrame);
    field->setFont(Theme::font(Theme::TextStyle::Body));
    field->setSizePolicy(QSizePolicy::Expanding, field->sizePolicy().verticalPolicy());
    field->setStyleSheet(styleSheet(type));
    if (!field->property(followedProperty).toBool()) {
        field->setProperty(followedProperty, true);
        PaletteWatcher::follow(field, [field, type] { field->setStyleSheet(styleSheet(type)); });
    }
}
