#include "components/form/FieldLabel.h"

#include "platform/PaletteWatcher.h"
#include "platform/Theme.h"

#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QtMath>

#include <algorithm>

FieldLabel::FieldLabel(const QString &text, bool isRequired, QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(text, this))
    , m_asterisk(new QLabel(QStringLiteral("*"), this))
    , m_isRequired(isRequired)
{
    setObjectName(QStringLiteral("fieldLabel"));
    m_text->setObjectName(QStringLiteral("fieldLabelText"));
    m_asterisk->setObjectName(QStringLiteral("fieldLabelAsterisk"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // The asterisk shares the label's size and weight.
    setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::Medium));
    // A wrapping label asks for less width than its line needs; a label of a
    // few words keeps its one line, a long one still wraps in a narrow form.
    const int lineWidth = qCeil(QFontMetricsF(m_text->font()).horizontalAdvance(text)) + 4;
    m_text->setMinimumWidth(std::min(lineWidth, 320));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addWidget(m_asterisk, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_asterisk->setVisible(isRequired);
    refreshColors();
    PaletteWatcher::follow(this, [this] { refreshColors(); });
}

QString FieldLabel::text() const
{
    return m_text->text();
}

void FieldLabel::setRequired(bool required)
{
    m_isRequired = required;
    m_asterisk->setVisible(required);
}

void FieldLabel::refreshColors()
{
    QPalette red = m_asterisk->palette();
    red.setColor(QPalette::WindowText, Theme::red());
    m_asterisk->setPalette(red);
}
