#pragma once

#include "components/editor/TipTapEditorController.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class InsertLinkDialog;
class KeysWhileBusy;
class MarkdownSourceEditor;
class QLabel;
class QTabBar;
class QVBoxLayout;

// The form field for long Markdown texts: a label, an "Edit"/"Source" switch
// and either the rich editor with its formatting toolbar or the plain source
// editor, with an optional caption. Both modes edit the one text the form reads
// through text()/textChanged() and sets with setText().
class MarkdownEditorField : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    enum class EditorTab { Edit, Source };

    explicit MarkdownEditorField(const QString &label, bool isRequired = false,
                                 const std::optional<QString> &description = std::nullopt, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    // Read-only: the text takes no edits but can still be selected in the
    // source editor; the rich editor and its toolbar are disabled.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    EditorTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(EditorTab tab);

    TipTapEditorController &editorController() { return m_editorController; }
    // The current rich editor; none in source mode or without the editor library.
    RichTextEditor *webView() const { return m_editorController.webView(); }
    // The height of the rich editor's text as its page reports it.
    double webViewHeight() const { return m_webViewHeight; }

    // An edit typed in the rich editor reaches text() a moment after the
    // keystroke, on its way from the page. Takes the page's current text into
    // the field once the page has handled every input passed on to it (input
    // held back for a page still loading once the page has it), whenever it
    // differs from the field's; whatever reads the field to keep it (a switch
    // to source, a save, leaving the form) waits for this first. At once
    // without a rich editor; within a fraction of a second in any case: a page
    // that does not answer in time leaves the field with the text it holds,
    // and its inputs on their way.
    QCoro::Task<void> takePageText();
    // Whether the rich editor was given input that no take has seen the page
    // handle, or holds input back for a page still loading: an edit may still
    // be on its way. A page that stopped has nothing on its way. Told without
    // asking the page.
    bool hasTextOnItsWay() const;
    // The form set its values anew ("Discard", "Load Stored Version"): input
    // held for the rich editor's page, typed against the values before, is
    // dropped, also where the text itself stays the same.
    void dropHeldInput();

    static constexpr int minimumEditorHeight = 150;
    // The rich editor is as tall as its text, so the form around it scrolls,
    // up to this many points on a screen of scale 1; a taller text scrolls in
    // the page itself. Drawing the page costs by its device pixels: past about
    // eight million (this height in the widest form) each key holds up the
    // whole application several times as long, and an editor more than 16,384
    // of them tall is not drawn at all.
    static constexpr int editorHeightLimit = 10000;
    // That limit on the screen the field is on, in as many device pixels: at
    // a scale of 2, a quarter of the points.
    int maximumEditorHeight() const;

signals:
    void textChanged(const QString &text);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A switch the user did not ask for (a text the rich editor cannot keep,
    // a page that stopped) takes nothing from the page.
    void switchTab(EditorTab tab, bool takingPageText);
    void applyEdit(const QString &text);
    // The switch to source found inputs still on their way: "Discard" leaves
    // the page and them, "Cancel" stays in the rich editor.
    void askBeforeLeavingPage();
    // Waits, until `deadline`, while the rich editor holds input back for its
    // page still loading; at once when the field shows another page or none.
    QCoro::Task<void> awaitHeldInput(QDeadlineTimer deadline);
    void showEditor();
    // Puts `content` (an editor, with all it is made of) in the field's place in the Tab chain.
    void placeInTabOrder(QWidget *content);
    // Lays out the window now, rather than over the turns of the event loop
    // to come: a new editor stands where it is shown, its text laid out at its width.
    void layOutNow();
    // Gives the keyboard to the editor of the mode shown.
    void focusEditorShown();
    // The editor of the mode shown: the source text or the rich editor's view.
    QWidget *editorShown() const;
    // Types what was typed while a switch of modes waited into the editor
    // shown, which takes the keyboard where the keys rested.
    void giveKeysKeptWhileSwitching();
    void applyReadOnly();
    void showRichTextFallback(bool roundTrips);
    void showRichEditorStopped(bool inputLost);
    void showLinkAlert();
    // The height the rich editor is given for the text its page reports.
    int webViewHeightShown() const;
    // Gives the rich editor that height.
    void fitWebView();
    // Brings the caret of the editor shown into the form's view once the
    // layout has followed the move and the mouse has settled: a caret that
    // moved always; one that the text's reflow shifted only while the user
    // kept it in view; one that the rich editor's page scrolled never. The
    // rich editor's caret is where its page said last; the source editor's
    // is read then.
    void followCaret(RichTextEditor::CaretChange change);
    void bringCaretIntoView(int turn);
    // The editor shown, with the keyboard, and where its caret stands in its
    // coordinates; null when no editor shown has the keyboard. Without
    // `withKeyboard`, whether it has the keyboard or not.
    QWidget *editorCaret(QRect *caret, bool withKeyboard = true) const;
    // Where the user reads, in the coordinates of the editor shown with all
    // it is made of (the rich editor's pane with its toolbar): the line of
    // its caret, where the form shows that line; otherwise the first line of
    // its text the form shows, or the text's first line when the form shows
    // none of it. A switch of modes puts the new editor's caret on the same
    // character of the text as the old one's, in view or not, and keeps the
    // line read here where it stood in the form.
    // `atCaret`: the place is the caret's.
    std::optional<QPoint> readingPlace(bool *atCaret = nullptr) const;
    // Notes where the user reads as the mode changes: the character of the
    // caret and, with the caret out of the form's view, that of the first
    // line shown (at once from the source editor; the rich editor's page is
    // asked once it gave its text), and where that line stands in the form's view.
    void noteReadingPlace();
    // Asks the rich editor's page which character of its text its caret is
    // before, and that of the line shown at the reading place, once the field
    // holds the page's text; none when the page does not answer in time or
    // answers about another text.
    QCoro::Task<void> takeReadingOffset();
    // Where the line a switch of modes keeps stands now, in the coordinates
    // of the editor shown, `caret` being that editor's caret; none while the
    // rich editor's page has still to tell of it, laid out at its size.
    std::optional<QRect> keptLineNow(const QRect &caret) const;
    // Watches the forms around the field for a change of size.
    void watchFormAreas();
    // A form around the field is about to change size: a caret in its view
    // stays there, one the user scrolled away from is left where it is.
    void formAboutToResize();

    QString m_text;
    // Counts texts set from outside, so a page's answer older than one is not applied.
    quint64 m_textsSet = 0;
    // The rich editor's inputs whose edits the field is known to hold.
    quint64 m_inputsTaken = 0;
    EditorTab m_selectedTab = EditorTab::Edit;
    bool m_tabChosenByUser = false;
    // A click chose the mode being switched to: its editor takes the keyboard once shown.
    bool m_focusEditorShown = false;
    // Where the keyboard rests while a click's switch to the source editor
    // waits for the rich editor's text: what is typed meanwhile goes to the
    // editor shown once the switch is over.
    KeysWhileBusy *m_keysWhileSwitching;
    bool m_readOnly = false;
    TipTapEditorController m_editorController;
    double m_webViewHeight = minimumEditorHeight;

    QTabBar *m_modePicker;
    QLabel *m_notice;
    QLabel *m_stoppedNotice;
    QVBoxLayout *m_contentLayout;
    QPointer<QWidget> m_editPane;
    MarkdownSourceEditor *m_sourceEditor = nullptr;
    InsertLinkDialog *m_linkDialog = nullptr;
    std::optional<QRect> m_caretInRichEditor;
    // Where the user read as the mode last changed, in the coordinates of the
    // editor left with all it is made of, and whether that was its caret.
    std::optional<QPoint> m_readingPlace;
    bool m_readingAtCaret = false;
    // The character of the caret there, as the number of characters before
    // it: the new editor's caret goes before it.
    std::optional<qsizetype> m_readingOffset;
    // The line the new editor keeps where the user read it in the form's
    // view, once its caret is known: the caret's line, or, the caret being
    // out of the form's view, the first line the form showed, which stays
    // first while the caret stays where it is (out of view until it moves).
    struct KeptLine
    {
        // Where the middle of the line stood in the form's view.
        int middle = 0;
        bool atCaret = true;
        // The character of the first line shown, as the number of characters
        // before it; none while the page has still to tell it, or when it could not.
        std::optional<qsizetype> shownOffset;
    };
    std::optional<KeptLine> m_keptLine;
    // The rich editor's page was laid out at the view's size, with its text
    // within it unless the view is as tall as it may be, as it told of its
    // caret last: where it told of its caret and the kept line is where they
    // stay. A page told its size a moment ago may still show its text at another.
    bool m_richEditorLaidOut = false;
    // Where the rich editor's page told the kept line stood, in its view's coordinates.
    std::optional<QRect> m_keptLineInRichEditor;
    // The source editor's caret is being put where a switch of modes asked: no move of the user's.
    bool m_placingCaret = false;
    bool m_followingCaret = false;
    // The caret's follow waits for the mouse to settle.
    bool m_awaitingPointer = false;
    // The caret moved since the user last scrolled it out of view, as the
    // last change of the form's size, or of the rich editor's page, saw: a
    // reflow of the text keeps it in view.
    bool m_keepCaretInView = true;
    // A change of the form's size is being followed.
    bool m_followingResize = false;
};
