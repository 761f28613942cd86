#pragma once

#include "components/editor/RichTextEditor.h"

#include <QEvent>
#include <QPointer>
#include <QWebEngineView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QJsonObject;
class QKeyEvent;
class QWheelEvent;
class TipTapEditorController;
class TipTapWebViewCoordinator;

// A web view showing the bundled rich-text editor page, kept in step with one
// Markdown text in both directions. setMarkdown() is the text changing outside
// the page; markdownChanged() is the page's edit. The page's own edits are never
// echoed back to it.
class TipTapWebView : public QWebEngineView, public RichTextEditor
{
    Q_OBJECT
public:
    explicit TipTapWebView(TipTapEditorController *controller, QWidget *parent = nullptr);

    QWidget *widget() override { return this; }
    QString markdown() const override { return m_markdown; }
    void setMarkdown(const QString &markdown) override;
    double contentHeight() const { return m_contentHeight; }
    bool isReady() const override;
    // Whether the last document sent to the page reads back as exactly the same Markdown.
    bool contentRoundTrips() const { return m_contentRoundTrips; }

    // Runs a script in the editor page once it is ready; dropped otherwise.
    void evaluate(const QString &script, const std::function<void(const QVariant &)> &resultCallback = {}) override;
    void sendContent(const QString &markdown) override;
    void runCommand(const QString &script) override;
    // Texts sent to the page; the page names the number of the one its reports are about.
    quint64 contentsSent() const { return m_contentsSent; }
    quint64 inputsGiven() const override { return m_inputsGiven; }
    // Only what may change the text counts: a focus request, a modifier, or
    // the shortcut step and release of a key held alone (a shortcut the
    // window took, Ctrl+W) is given all the same, but is no edit.
    bool holdsInput() const override;
    void dropHeldInput() override;
    void holdInput(QWidget *receiver, std::vector<std::unique_ptr<QEvent>> input) override;
    void noteInput() override;
    void startCaretAt(qsizetype offset, std::optional<qsizetype> keptLine = std::nullopt) override
    {
        m_caretStart = CaretStart{offset, keptLine};
    }
    quint64 sendInputMarker() override;

    QMetaObject::Connection onMarkdownChanged(QObject *context, std::function<void(const QString &)> slot) override
    {
        return connect(this, &TipTapWebView::markdownChanged, context, std::move(slot));
    }
    QMetaObject::Connection onContentHeightChanged(QObject *context, std::function<void(double)> slot) override
    {
        return connect(this, &TipTapWebView::contentHeightChanged, context, std::move(slot));
    }
    QMetaObject::Connection onContentRoundTripChecked(QObject *context, std::function<void(bool)> slot) override
    {
        return connect(this, &TipTapWebView::contentRoundTripChecked, context, std::move(slot));
    }
    QMetaObject::Connection onPageStopped(QObject *context, std::function<void(bool)> slot) override
    {
        return connect(this, &TipTapWebView::pageStopped, context, std::move(slot));
    }
    QMetaObject::Connection
    onCaretMoved(QObject *context, std::function<void(const QRect &, CaretChange, const CaretLayout &)> slot) override
    {
        return connect(this, &TipTapWebView::caretMoved, context, std::move(slot));
    }

    static QString heightReporterScript();
    // Gives the page the text, link, selection and code colours of a palette.
    static QString paletteScript(const QPalette &palette);

protected:
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void markdownChanged(const QString &markdown);
    void contentHeightChanged(double height);
    void pageReady();
    void contentSent(const QString &markdown);
    void contentRoundTripChecked(bool exact);
    void pageStopped(bool inputLost);
    void caretMoved(const QRect &caret, RichTextEditor::CaretChange change, const RichTextEditor::CaretLayout &layout);

private:
    friend class TipTapWebViewCoordinator;
    void applyPageMarkdown(const QString &markdown);
    void applyContentHeight(double height);
    void applyPalette();
    bool passWheelOn(QWheelEvent *event);
    // Whether the page can scroll its text further the way a wheel turned by
    // `wheelDelta` goes (up when positive).
    bool pageScrollsOn(int wheelDelta) const;
    // The page says how far its text scrolls up and down from where it stands.
    void applyPageScroll(double above, double below);
    // The page says where its caret stands, in its own pixels from the top
    // left of what it shows, why it says so ("moved", "placed", "resized",
    // "scrolled"), and how it was laid out then (its report's other keys).
    void applyCaret(const QJsonObject &report);
    // Tells the page how far PageUp and PageDown move its caret: what the
    // form around the editor shows, not the page's own height.
    void sendPageStep();
    // PageUp or PageDown given to the page: the form moves a page with the
    // caret, so the caret keeps its place on the screen, but no further than
    // brings the editor's end (its start) into view.
    void followPageKey(const QKeyEvent *key);
    // Whether input goes on to the page now: it is ready, holds its text and
    // has been given what was held back for it.
    bool takesInput() const;
    // Notes an input bound for the page; true when it is held back from a page
    // that does not take input yet, which would lose it when it gets its text.
    // What `receiver` is given then is kept for it.
    bool holdsBackInput(QObject *receiver, QEvent *event);
    // Gives the page, in order, what was held back for it.
    void giveHeldInput();
    // Hands the page the addresses of the links held for it; true while it
    // waits for the page to have them.
    bool stagesLinks();
    // The view took the keyboard focus by Tab or Shift+Tab: the page's editor
    // is asked to take it ahead of the keys that follow.
    void giveEditorFocus();
    // Key releases that only the page reads (see sendInputMarker()), passed
    // on to `input` without being taken for the user's input.
    void sendMarkerKeys(QWidget *input, const QList<int> &keys);

    TipTapEditorController *m_controller;
    TipTapWebViewCoordinator *m_coordinator;
    QString m_markdown;
    double m_contentHeight = 0;
    struct PageScroll
    {
        double above = 0;
        double below = 0;
    };
    PageScroll m_pageScroll;
    // The step the page was told last; -1 before the page was told any.
    int m_pageStepSent = -1;
    bool m_contentRoundTrips = true;
    // Where the caret starts once the page shows the text: a character of
    // its Markdown, and that of the line the form keeps in view.
    struct CaretStart
    {
        qsizetype offset = 0;
        std::optional<qsizetype> keptLine;
    };
    std::optional<CaretStart> m_caretStart;
    quint64 m_contentsSent = 0;
    quint64 m_inputsGiven = 0;
    // The marker's own key releases are not inputs.
    bool m_sendingMarker = false;
    struct HeldInput
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        // Asks the page's editor to take the focus (the event only stands in
        // for it); no input of the user's.
        bool focusRequest = false;
        // A formatting command (the event stands in for it), given in its
        // place among the keys.
        QString command;
        qsizetype commandNumber = 0;
        // A link's address, handed to the page under this number (from 1)
        // before the keys that name it.
        quint64 link = 0;
        QString address;
        bool linkStaged = false;
    };
    std::vector<HeldInput> m_heldInput;
    bool m_givingHeldInput = false;
    // The view took the focus back for the input held for it, and waits for
    // the page's editor to have it too; once it has, the input is given.
    bool m_refocusing = false;
    bool m_refocused = false;
    quint64 m_refocusRound = 0;
    static constexpr std::chrono::milliseconds refocusWait{500};
    bool m_stagingLinks = false;
    quint64 m_stagingRound = 0;
    // A mouse button's press is held: the moves until its release are held
    // with it, so a drag is given whole.
    bool m_pressHeld = false;
};
