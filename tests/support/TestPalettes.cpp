/*
 * Supplies fixed palettes so that widgets can be tested in known colours whatever the desktop's
 * theme. light() takes Fusion's standard palette with each role set by hand, and the other
 * palettes start from it and replace some colours. A running QApplication is needed, as a style is
 * created on the way.
 */
#include "support/TestPalettes.h"

#include <QStyle>
#include <QStyleFactory>

namespace TestPalettes {

namespace {

// Every role set explicitly, so the palette is used as given rather than
// taken for "the application's".
QPalette filled(const QPalette &from)
{
    QPalette palette;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = QPalette::ColorGroup(group);
            const auto r = QPalette::ColorRole(role);
            // setColor marks the role as set in this palette; a widget fills roles that are not
            // marked from its parent or the application.
            palette.setColor(g, r, from.color(g, r));
        }
    }
    return palette;
}

} // namespace

QPalette light()
{
    // The factory hands over ownership, and the palette is a copy, so the style can be deleted
    // once it has been read.
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    const QPalette palette = filled(fusion->standardPalette());
    delete fusion;
    return palette;
}

QPalette dark()
{
    QPalette palette = light();
    const auto set = [&](QPalette::ColorRole role, QRgb value) {
        // The disabled group is left out here and gets its own text colours below. In the values
        // the leading ff is alpha, which fromRgb ignores: 0xff2a82da is red 2a, green 82, blue da.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, role, QColor::fromRgb(value));
    };
    set(QPalette::Window, 0xff353535);
    set(QPalette::WindowText, 0xffffffff);
    set(QPalette::Base, 0xff2a2a2a);
    set(QPalette::AlternateBase, 0xff424242);
    set(QPalette::Text, 0xffffffff);
    set(QPalette::PlaceholderText, 0xff9a9a9a);
    set(QPalette::Button, 0xff353535);
    set(QPalette::ButtonText, 0xffffffff);
    set(QPalette::BrightText, 0xffff5555);
    set(QPalette::Light, 0xff505050);
    set(QPalette::Midlight, 0xff404040);
    set(QPalette::Mid, 0xff2a2a2a);
    set(QPalette::Dark, 0xff202020);
    set(QPalette::Shadow, 0xff141414);
    set(QPalette::Highlight, 0xff2a82da);
    set(QPalette::HighlightedText, 0xffffffff);
    set(QPalette::Link, 0xff5aa2ea);
    set(QPalette::ToolTipBase, 0xff2a2a2a);
    set(QPalette::ToolTipText, 0xffffffff);
    // One mid grey marks disabled text; the group's other roles stay as light() gave them.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

QPalette paleHighlight()
{
    QPalette palette = light();
    // Only the highlight changes, so the text on it keeps the colour from light().
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    return palette;
}

std::vector<std::pair<QString, QPalette>> all()
{
    // Built anew on each call, with a name to tell the palettes apart.
    return {{QStringLiteral("light"), light()},
            {QStringLiteral("dark"), dark()},
            {QStringLiteral("pale highlight"), paleHighlight()}};
}

} // namespace TestPalettes
