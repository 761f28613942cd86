/*
 * Styles a line edit with a sheet built from the current theme colours, and rebuilds that sheet
 * when the palette watcher calls back. A property on the field itself records that it is already
 * being followed.
 */
#include "components/StyledTextFieldModifier.h"

#include "platform/PaletteWatcher.h"
#include "platform/Theme.h"

#include <QLineEdit>
#include <QVariant>

namespace {

constexpr char followedProperty[] = "styledTextFieldFollowsPalette";

// The colours are written into the sheet as fixed text, so a new palette needs a new sheet. The
// separator is written with its alpha, which the plain name() would drop. Padding of 9 plus the
// 1-pixel border makes the 10-pixel inset.
QString styleSheet()
{
    return QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
                          " border-radius: %4px; padding: 9px; }"
                          "QLineEdit:focus { border-color: %5; }")
        .arg(Theme::textBackground().name(), Theme::text().name(),
             Theme::separator().name(QColor::HexArgb), QString::number(Theme::textFieldRadius),
             Theme::accent().name());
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
