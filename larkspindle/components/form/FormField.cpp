#include "components/form/FormField.h"

#include "components/form/FieldLabel.h"
#include "platform/PaletteWatcher.h"
#include "platform/Theme.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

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
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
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
