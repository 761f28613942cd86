#include "components/form/FormField.h"

#include "components/form/FieldLabel.h"
#include "platform/PaletteWatcher.h"
#include "platform/Theme.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// What a screen reader meets of `control`: the control itself when it takes
// the keyboard, or the one text field it holds (a field with its message
// under it, the slug's field); otherwise the control, which names its parts.
QWidget *namedControl(QWidget *control)
{
    if (control->focusPolicy() != Qt::NoFocus)
        return control;
    QWidget *field = nullptr;
    for (auto *line : control->findChildren<QLineEdit *>()) {
        // A date's or a menu's own text is part of it, not a field of its own.
        if (qobject_cast<QAbstractSpinBox *>(line->parentWidget()) || qobject_cast<QComboBox *>(line->parentWidget()))
            continue;
        if (field)
            return control;
        field = line;
    }
    return field ? field : control;
}

} // namespace

FormField::FormField(const QString &label, bool isRequired, QWidget *control,
                     std::optional<QString> description, QWidget *parent)
    : QWidget(parent)
    , m_label(new FieldLabel(label, isRequired, this))
    , m_control(control)
{
    setObjectName(QStringLiteral("formField"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addWidget(m_label);

    if (auto *checkBox = qobject_cast<QCheckBox *>(control))
        checkBox->setText({});
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setTitle({});
    QWidget *named = namedControl(control);
    if (named->accessibleName().isEmpty())
        named->setAccessibleName(label);
    // Narrow controls keep their size at the leading edge; the rest span the width.
    stack->addWidget(control);

    if (description) {
        m_description = new QLabel(*description, this);
        m_description->setObjectName(QStringLiteral("formFieldDescription"));
        m_description->setTextFormat(Qt::PlainText);
        m_description->setWordWrap(true);
        m_description->setFont(Theme::font(Theme::TextStyle::Caption));
        stack->addWidget(m_description);
        refreshColors();
        PaletteWatcher::follow(this, [this] { refreshColors(); });
    }
}

void FormField::refreshColors()
{
    if (!m_description)
        return;
    QPalette grey = m_description->palette();
    grey.setColor(QPalette::WindowText, Theme::secondaryText());
    m_description->setPalette(grey);
}
