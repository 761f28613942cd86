#pragma once

#include "components/form/FormController.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class FormHeaderBar;
class FormHeaderBarModifier;
class GrowingTextEdit;
class ImageField;
class KeysWhileBusy;
class MarkdownEditorField;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMessageBox;
class QStackedWidget;
class QVBoxLayout;
class SegmentedControl;
class SlugField;

// The window of a content form, whatever it edits: the navigation row (with
// "Close" when the host offers it), the header bar with the save button, the
// error banner under it, a loading view until an edited row is in, the page
// of sections, the delete button with its confirmation, the lock banner, the
// form disabled while it saves or deletes, its fields read-only while
// someone else holds the lock or the lock could not be taken, its navigation
// row and header bar disabled while someone else holds it, and the question
// asked when the row was changed elsewhere while the lock was out of hand.
// A section adds its sections of fields and binds each field to its values;
// bound fields follow the values and hand every edit back.
class ContentFormView : public QWidget
{
    Q_OBJECT
public:
    struct Texts {
        QString objectName;    // "postFormView"
        QString icon;          // "doc.text.fill"
        QColor iconColor;
        QString createTitle;   // "New Post"
        QString editTitle;     // "Edit Post"
        QString deleteLabel;   // "Delete Post"; empty: the form has no delete command
        QString deleteMessage; // "Are you sure you want to delete this post? This action cannot be undone."
        // Whether the host's onCancel gets a "Close" button.
        bool offersClose = false;
        // Shown in a sheet whose own title bar carries the title and the save
        // button: the form leaves out its navigation row and its header bar.
        bool inSheet = false;
    };

    ContentFormView(FormController *controller, Texts texts, QWidget *parent = nullptr);
    ~ContentFormView() override;

    FormController *formController() const { return m_form; }

    // Typing in a rich editor reaches the values a moment later, on its way
    // from the editor's page. Whether any is on its way; and taking it, which
    // a save and every way out do before they read the values.
    bool hasEditorTextsOnTheirWay() const;
    QCoro::Task<void> takeEditorTexts();
    // Reads what is still being typed into the form's date fields: why the
    // first that cannot be read stops a save (the keyboard goes there), or none.
    std::optional<QString> readTyping();
    // Why the typing of `field` was refused, with the field's name, as the error row says it.
    static QString refusalWords(const QDateTimeEdit *field);

    // What is typed while the form takes no input.
    KeysWhileBusy *keysWhileBusy() const { return m_keysWhileBusy; }
    // A create form whose Create went through while the user typed on (words
    // kept while it ran, or typed into a field meanwhile) becomes the created
    // row's edit form where it stands, with `callbacks`: the same fields, the
    // same editor page and caret, the words an unsaved edit. Keys that change
    // no text leave it a create form: false.
    bool becomeFormOfCreated(const FormCallbacks &callbacks);

protected:
    // Where sections go, in order; the error and delete sections follow them.
    QWidget *page() const { return m_page; }
    // For what a section sets beyond the title and save label (the "View on website" address).
    FormHeaderBar *headerBar() const;
    QWidget *addSection(const QString &header, const QList<QWidget *> &fields, const QString &objectName = {});
    // A widget that lays out sections of its own, placed between the others.
    void addToPage(QWidget *widget);
    // Call at the end of the section's constructor: adds the delete section and shows the state.
    void finishLayout();

    // The header's subtitle for the current values ("Untitled" is the section's to give).
    virtual QString subtitle() const = 0;
    // State to widgets beyond the bound fields.
    virtual void refreshFields() {}
    // Edits raised by widgets while the form shows its state are not edits.
    bool acceptsEdits() const { return !m_refreshing; }

    // Two-way bindings: `read` gives the value to show, `write` takes the user's edit.
    void bind(QLineEdit *field, std::function<QString()> read, std::function<void(const QString &)> write);
    void bind(SlugField *field, std::function<QString()> read, std::function<void(const QString &)> write);
    void bind(GrowingTextEdit *field, std::function<QString()> read, std::function<void(const QString &)> write);
    void bind(MarkdownEditorField *field, std::function<QString()> read, std::function<void(const QString &)> write);
    void bind(SegmentedControl *field, std::function<QString()> read, std::function<void(const QString &)> write);
    void bind(QCheckBox *field, std::function<bool()> read, std::function<void(bool)> write);
    void bind(QDateTimeEdit *field, std::function<QDateTime()> read, std::function<void(const QDateTime &)> write);
    // An image chosen in the media picker: `read` gives the chosen id and its
    // loaded row; `write` takes the picked row, or none when removed.
    void bind(ImageField *field, std::function<std::optional<qint64>()> readId,
              std::function<std::optional<Media>()> readMedia, std::function<void(const std::optional<Media> &)> write);
    // Runs `refresh` with the other bound fields.
    void addRefresher(std::function<void()> refresh);

    void refresh();

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The rich editors' texts on their way from their pages, dates left as they are typed.
    QCoro::Task<void> takePageTexts();
    void settleTyping();
    bool hasDateTyping() const;
    // Hands what `signal` carries to `write`, unless the form itself is showing its state.
    template<class Field, class Signal, class Write>
    void forwardEdits(Field *field, Signal signal, Write write)
    {
        connect(field, signal, this, [this, write](const auto &value) {
            if (acceptsEdits())
                write(value);
        });
    }

    // "Close": leaves through the unsaved-changes guard.
    QCoro::Task<void> leave(std::function<void()> onCancel);
    QWidget *buildToolbar();
    void refreshEnabled();
    // Whether the form takes input where `widget` is.
    bool takesInput(const QWidget *widget) const;
    // Gives the keyboard back once the form takes input again; `before` had it before the last change.
    void followKeyboard(QWidget *before);
    // Save pressed from the keyboard: the keyboard rests with what is typed until the save is over.
    void keepKeysFromSave();
    void showBlockedByLock(bool blocked);
    // The room under the header bar takes the lock banner's height while it lies there.
    void fitLockBannerRoom();
    void confirmDelete();
    // The delete section of a form that edits a row, once it does.
    void addDeleteSection();
    // The row was changed elsewhere while the user has edits: load it, or save over it.
    void askAboutStoredRow();

    FormController *m_form;
    Texts m_texts;
    QWidget *m_content = nullptr;
    QWidget *m_toolbar = nullptr;
    QPointer<QWidget> m_lockBanner;
    QWidget *m_lockBannerRoom = nullptr;
    bool m_lockBannerInRoom = false;
    QLabel *m_navigationTitle = nullptr;
    FormHeaderBarModifier *m_chrome = nullptr;
    QWidget *m_errorSection = nullptr;
    QWidget *m_deleteSection = nullptr;
    QLabel *m_errorText = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_page = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
    QList<std::function<void()>> m_refreshers;
    QPointer<QMessageBox> m_deleteConfirmation;
    QPointer<QMessageBox> m_storedRowQuestion;
    bool m_refreshing = false;
    bool m_focusedFirstField = false;
    bool m_blockedByLock = false;
    // The keyboard the form took away: who had it, and where it went then.
    bool m_keyboardTaken = false;
    QPointer<QWidget> m_keyboardOwner;
    QPointer<QWidget> m_keyboardLeftOn;
    // The field of the page typed in last.
    QPointer<QWidget> m_fieldTypedInLast;
    // Where the keyboard rests while the form takes no input, and what is typed meanwhile.
    KeysWhileBusy *m_keysWhileBusy = nullptr;
    bool m_keysBackDue = false;
    bool m_givingKeysBack = false;
    QMetaObject::Connection m_focusFollower;
};
