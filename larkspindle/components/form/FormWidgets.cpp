/*
 * Builds the pieces a form is laid out from, as plain Qt widgets owned by their parents. Section
 * panels and field messages write theme colours into style sheets as fixed text, so the code that
 * does it runs once at creation and is also handed to PaletteWatcher. A field and its message are
 * made apart and joined by withMessage, and the result can go into a section as one field.
 */
#include "components/form/FormWidgets.h"

#include "components/form/StyledTextFieldModifier.h"
#include "platform/PaletteWatcher.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace FormWidgets {

QWidget *section(const QString &header, const QList<QWidget *> &fields, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(6);
    if (!header.isEmpty()) {
        auto *title = new QLabel(header, block);
        title->setObjectName(QStringLiteral("sectionHeader"));
        title->setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::DemiBold));
        title->setContentsMargins(12, 0, 0, 0);
        blockLayout->addWidget(title);
    }
    auto *panel = new QFrame(block);
    panel->setObjectName(QStringLiteral("formSection"));
    const auto paint = [panel] {
        // The id selector keeps the background and corners to the panel; without it the fields
        // inside would take them too.
        panel->setStyleSheet(QStringLiteral("#formSection { background: %1; border-radius: %2px; }")
                                 .arg(Theme::textBackground().name())
                                 .arg(Theme::panelRadius));
    };
    paint();
    PaletteWatcher::follow(panel, paint);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 14, 16, 14);
    panelLayout->setSpacing(16);
    // Adding a field makes the panel its parent, so it is deleted with the panel.
    for (QWidget *field : fields)
        panelLayout->addWidget(field);
    blockLayout->addWidget(panel);
    return block;
}

QLineEdit *lineEdit(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    StyledTextFieldModifier::apply(edit);
    return edit;
}

QWidget *withMessage(QWidget *field, QLabel *message, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(field);
    layout->addWidget(message);
    return box;
}

QLabel *fieldMessage(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *message = new QLabel(text, parent);
    message->setObjectName(objectName);
    message->setFont(Theme::font(Theme::TextStyle::Caption));
    message->setWordWrap(true);
    const auto paint = [message] {
        message->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(Theme::red().name()));
    };
    paint();
    PaletteWatcher::follow(message, paint);
    // Hidden explicitly, it stays so when the form is shown, and in withMessage it takes neither
    // height nor spacing.
    message->hide();
    return message;
}

void swapKeepingKeyboard(QWidget *pressed, QWidget *shown, const std::function<void()> &swap)
{
    // Read before the swap, since hiding the button takes the focus from it.
    const bool hadKeyboard = pressed->hasFocus();
    swap();
    // If the swap left the button visible, the keyboard stays where it is.
    if (hadKeyboard && !pressed->isVisible() && shown->isVisible() && shown->isEnabled())
        shown->setFocus(Qt::OtherFocusReason);
}

QPushButton *largeButton(const QString &objectName, const QString &text, const QString &symbol, const QColor &tint,
                         QWidget *parent)
{
    auto *button = new QPushButton(Symbols::icon(symbol, tint), text, parent);
    button->setObjectName(objectName);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(34);
    // An invalid colour's name() is "#000000": without this test an untinted button would get
    // black text under any palette.
    if (tint.isValid())
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(tint.name()));
    return button;
}

} // namespace FormWidgets
