/*
 * Stacks a line edit over a message label and shows the label only while the edit's text fails the
 * slug rule. The text is held in the line edit alone, where slug() and isValid() read it. Typing
 * refreshes the message before slugEdited goes out; setSlug() refreshes it without emitting, so a
 * form can write a value back without a loop.
 */
#include "components/form/SlugField.h"

#include "components/form/StyledTextFieldModifier.h"
#include "models/Slug.h"
#include "platform/PaletteWatcher.h"
#include "platform/Theme.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SlugField::SlugField(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_message(new QLabel(Slug::invalidMessage(), this))
{
    setObjectName(QStringLiteral("slugField"));
    m_edit->setObjectName(QStringLiteral("slugLineEdit"));
    StyledTextFieldModifier::apply(m_edit);
    QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font may come in another size, so it takes that of body text.
    monospaced.setPointSizeF(Theme::font(Theme::TextStyle::Body).pointSizeF());
    m_edit->setFont(monospaced);

    m_message->setObjectName(QStringLiteral("slugMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(Theme::font(Theme::TextStyle::Caption));
    const auto colour = [this] {
        QPalette red = m_message->palette();
        red.setColor(QPalette::WindowText, Theme::red());
        m_message->setPalette(red);
    };
    colour();
    PaletteWatcher::follow(m_message, colour);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(m_edit);
    stack->addWidget(m_message);

    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        refreshMessage();
        emit slugEdited(text);
    });
    refreshMessage();
}

QString SlugField::slug() const
{
    return m_edit->text();
}

void SlugField::setSlug(const QString &slug)
{
    // setText() would move the cursor to the end, even for the same text.
    if (m_edit->text() != slug)
        m_edit->setText(slug);
    refreshMessage();
}

bool SlugField::isValid() const
{
    return Slug::isValid(m_edit->text());
}

void SlugField::refreshMessage()
{
    m_message->setVisible(!isValid());
}
