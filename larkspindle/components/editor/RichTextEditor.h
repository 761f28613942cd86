#pragma once

#include <QMetaObject>
#include <QRect>
#include <QString>
#include <QtPlugin>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QObject;
class QPoint;
class QVariant;
class QWidget;
class TipTapEditorController;

// The rich editor of a Markdown field as the rest of the application sees it: a
// widget kept in step with one Markdown text. It is built on Qt WebEngine in a
// library of its own (RichTextEditorLibrary), so code that knows the editor only
// through this header never maps the web engine.
class RichTextEditor
{
public:
    virtual ~RichTextEditor() = default;

    // Why the page tells where its caret is: the caret moved (a key, typing,
    // a click); the page put it where startCaretAt() asked; the page's size
    // changed (the text reflowed under it); or the page scrolled its own text
    // (the wheel, its scroll bar).
    enum class CaretChange { Moved, Placed, Resized, Scrolled };

    // How the page was laid out as it told of its caret: at the widget's
    // size, and with all its text within that size (a page as tall as its
    // text does not scroll it), or not yet; and where the line that
    // startCaretAt() asked to keep stood then, in the widget's coordinates.
    struct CaretLayout
    {
        bool atWidgetSize = false;
        bool textFits = false;
        std::optional<QRect> keptLine;
    };

    virtual QWidget *widget() = 0;
    virtual QString markdown() const = 0;
    // The text changing outside the page.
    virtual void setMarkdown(const QString &markdown) = 0;
    virtual bool isReady() const = 0;
    // Runs a script in the editor page once it is ready; dropped otherwise.
    virtual void evaluate(const QString &script, const std::function<void(const QVariant &)> &resultCallback = {}) = 0;
    virtual void sendContent(const QString &markdown) = 0;
    // A formatting command of the toolbar or the link alert, as a script of
    // the page's bridge. The ready page runs it at once; one that takes no
    // input yet has it held with the keys, in the order the user gave them.
    virtual void runCommand(const QString &script) = 0;
    // Counts what was given to the ready page that may change its text: keys,
    // text input, drops, clicks and formatting commands. The page's edit
    // reaches markdown() a moment after each. Keys, text input and clicks
    // given to a page that is not ready yet are held back for it, and given
    // to it (and counted) in order once it is ready and holds its text.
    virtual quint64 inputsGiven() const = 0;
    // Input is held back for the page: it is still on its way.
    virtual bool holdsInput() const = 0;
    // The form set its values anew ("Discard", "Load Stored Version"): what
    // was typed against the ones before is dropped, even where the text stays.
    virtual void dropHeldInput() = 0;
    // Input typed for `receiver` (the widget of the editor that takes keys)
    // while the form around it took none: held as input typed while the page
    // loads is, behind what is held already, and given to the page in order
    // once it takes input, its editor asked to take the focus first.
    virtual void holdInput(QWidget *receiver, std::vector<std::unique_ptr<QEvent>> input) = 0;
    virtual void noteInput() = 0;
    // Where the caret starts once the page shows the text: before the
    // character `offset` characters (UTF-16 code units) into its Markdown, or
    // as near it as the text shown has a place. Given before the page is ready.
    // With `keptLine`, the character of the line the form keeps in view
    // instead of the caret's (the first line it showed): the page scrolls
    // that line into what it shows, if anything, and tells where it stands
    // with each report of the caret until the text changes.
    virtual void startCaretAt(qsizetype offset, std::optional<qsizetype> keptLine = std::nullopt) = 0;
    // Passes a marker on to the ready page behind every input given so far and
    // returns its number, which the page names back once it handled it (see
    // editorBridge.getMarkdownAfterInputs()); 0 when there is no page to mark.
    virtual quint64 sendInputMarker() = 0;

    // The editor's signals, for code that cannot name its class.
    virtual QMetaObject::Connection onMarkdownChanged(QObject *context, std::function<void(const QString &)> slot) = 0;
    virtual QMetaObject::Connection onContentHeightChanged(QObject *context, std::function<void(double)> slot) = 0;
    virtual QMetaObject::Connection onContentRoundTripChecked(QObject *context, std::function<void(bool)> slot) = 0;
    // The page's process ended: the editor is no longer ready and answers
    // nothing. `inputLost`: it stopped holding input of the user's it never got.
    virtual QMetaObject::Connection onPageStopped(QObject *context, std::function<void(bool inputLost)> slot) = 0;
    // Where the caret stands, in the editor widget's coordinates, why that
    // is told, and how the page was laid out then, while it has the focus.
    virtual QMetaObject::Connection
    onCaretMoved(QObject *context, std::function<void(const QRect &, CaretChange, const CaretLayout &)> slot) = 0;
};

// What the editor library provides.
class RichTextEditorPlugin
{
public:
    virtual ~RichTextEditorPlugin() = default;
    // A new editor, which the controller sends its commands to from then on.
    virtual RichTextEditor *createEditor(TipTapEditorController *controller, QWidget *parent) = 0;
};

#define RichTextEditorPlugin_iid "org.larkspindle.RichTextEditorPlugin/1"
Q_DECLARE_INTERFACE(RichTextEditorPlugin, RichTextEditorPlugin_iid)
