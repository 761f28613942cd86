#include "components/editor/MarkdownFormattingToolbar.h"

#include "components/editor/TipTapEditorController.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"

#include <QFrame>
#include "components/widgets/FlowLayout.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QToolButton>
#include <QWheelEvent>

namespace {

struct SymbolCommand
{
    const char *name;
    const char *symbol;
    const char *help;
    const char *script;
};

} // namespace

MarkdownFormattingToolbar::MarkdownFormattingToolbar(TipTapEditorController *controller, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("markdownFormattingToolbar"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    auto *row = new QWidget(this);
    row->setAutoFillBackground(false);
    // The row is as tall as its lines at the width it has (the bar's own
    // height), not as tall as it would be at its narrowest: nothing is left
    // to scroll. Nor does the bar take the focus: the editor keeps it (see
    // setEditor()).
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    setFocusPolicy(Qt::NoFocus);
    // The buttons wrap onto a second line where the field is too narrow for one.
    m_layout = new FlowLayout(2, row);
    FlowLayout *layout = m_layout;
    layout->setContentsMargins(8, 4, 8, 4);

    auto addButton = [&](const QString &objectName, const QString &help) {
        auto *button = new QToolButton(row);
        button->setObjectName(objectName);
        button->setAutoRaise(true);
        button->setFixedSize(28, 28);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(help);
        // A screen reader names the button as its help text does.
        button->setAccessibleName(help);
        // The editor keeps the keyboard focus and its selection.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
        return button;
    };
    auto addSymbolButton = [&](const SymbolCommand &command) {
        QToolButton *button = addButton(QString::fromLatin1(command.name), tr(command.help));
        button->setIcon(Symbols::icon(QString::fromLatin1(command.symbol)));
        const QString script = QString::fromLatin1(command.script);
        connect(button, &QToolButton::clicked, this, [this, controller, script] {
            focusEditor();
            controller->runCommand(script);
        });
    };
    auto addDivider = [&] {
        // A 20-pixel line, centred on the buttons' height, with 4 pixels of space on each side.
        auto *slot = new QWidget(row);
        slot->setFixedSize(9, 28);
        auto *slotLayout = new QHBoxLayout(slot);
        slotLayout->setContentsMargins(4, 4, 4, 4);
        auto *divider = new QFrame(slot);
        divider->setFrameShape(QFrame::VLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setFixedSize(1, 20);
        slotLayout->addWidget(divider);
        layout->addWidget(slot);
    };

    addSymbolButton({"boldButton", "bold", QT_TR_NOOP("Bold"), "editorBridge.toggleBold()"});
    addSymbolButton({"italicButton", "italic", QT_TR_NOOP("Italic"), "editorBridge.toggleItalic()"});
    addSymbolButton({"strikethroughButton", "strikethrough", QT_TR_NOOP("Strikethrough"), "editorBridge.toggleStrike()"});
    addDivider();
    for (int level = 1; level <= 3; ++level) {
        QToolButton *button = addButton(QStringLiteral("heading%1Button").arg(level), tr("Heading %1").arg(level));
        button->setText(QStringLiteral("H%1").arg(level));
        button->setFont(Theme::font(Theme::TextStyle::Subheadline, QFont::Bold));
        connect(button, &QToolButton::clicked, this, [this, controller, level] {
            focusEditor();
            controller->runCommand(QStringLiteral("editorBridge.toggleHeading(%1)").arg(level));
        });
    }
    addDivider();
    addSymbolButton({"bulletListButton", "list.bullet", QT_TR_NOOP("Bullet list"), "editorBridge.toggleBulletList()"});
    addSymbolButton({"orderedListButton", "list.number", QT_TR_NOOP("Ordered list"), "editorBridge.toggleOrderedList()"});
    addDivider();
    addSymbolButton({"inlineCodeButton", "chevron.left.forwardslash.chevron.right", QT_TR_NOOP("Inline code"),
                     "editorBridge.toggleCode()"});
    addSymbolButton({"codeBlockButton", "curlybraces", QT_TR_NOOP("Code block"), "editorBridge.toggleCodeBlock()"});
    addDivider();
    addSymbolButton({"blockquoteButton", "text.quote", QT_TR_NOOP("Blockquote"), "editorBridge.toggleBlockquote()"});
    addSymbolButton({"horizontalRuleButton", "minus", QT_TR_NOOP("Horizontal rule"),
                     "editorBridge.insertHorizontalRule()"});
    QToolButton *link = addButton(QStringLiteral("linkButton"), tr("Link"));
    link->setIcon(Symbols::icon(QStringLiteral("link")));
    connect(link, &QToolButton::clicked, this, [this] {
        // The alert gives the keyboard back to what had it in the window.
        focusEditor();
        emit linkRequested();
    });

    setWidget(row);
    fitHeight();
}

void MarkdownFormattingToolbar::setEditor(QWidget *editor)
{
    m_editor = editor;
    // A click on the bar finds the editor's focus where it looks for what
    // takes the click's focus, and leaves it there instead of handing it on
    // to the form around.
    setFocusProxy(editor);
}

void MarkdownFormattingToolbar::focusEditor()
{
    if (m_editor && !m_editor->hasFocus())
        m_editor->setFocus(Qt::MouseFocusReason);
}

void MarkdownFormattingToolbar::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
}

void MarkdownFormattingToolbar::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void MarkdownFormattingToolbar::fitHeight()
{
    const int height = m_layout->heightForWidth(qMax(1, viewport()->width()));
    if (height != this->height())
        setFixedHeight(height);
}
