#pragma once

#include "models/Link.h"
#include "models/Tag.h"
#include "models/Website.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class BackendClient;
class BusySpinner;
class FormController;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QVBoxLayout;
class TagChipsField;
class UnsavedChangesManager;

// A person's social links and their tags on a website, as both the profile
// sheet and the user form show them. Links are written at once ("Add Link",
// a link's delete); the tag selection is edited locally and written only by
// "Save Tags", which sends the difference: the added tags first, then the
// removed ones, so a failure between the two never leaves the person with
// fewer of their tags than they kept. Nothing here counts as a change of the
// host form; failures go to the host's error row through errorOccurred().
class LinksAndTagsEditor : public QWidget
{
    Q_OBJECT
public:
    struct Options {
        qint64 userId = 0;
        Website website;
        // Whether the "User Tags" section is there (and its two reads are sent).
        bool showsTags = false;
        QString tagsDescription;
        // Empty: the application's client. Asked for at each request.
        std::function<BackendClient &()> client;
    };

    explicit LinksAndTagsEditor(Options options, QWidget *parent = nullptr);
    ~LinksAndTagsEditor() override;

    // An editor on a form's page: it reads with the form's client, after the
    // form's own loads of each opening, and its failures show in the form's
    // error row.
    static LinksAndTagsEditor *forForm(FormController *form, Options options, QWidget *parent);

    // The reads of an opening, one after another: the links, then (when the
    // tags are shown) the website's tags and the person's. An answer that
    // comes once `current` says false (a newer load of the form began) sets nothing.
    QCoro::Task<> load(std::function<bool()> current = {});
    QCoro::Task<> loadLinks(std::function<bool()> current = {});
    QCoro::Task<> loadTags(std::function<bool()> current = {});
    QCoro::Task<> loadUserTags(std::function<bool()> current = {});
    QCoro::Task<> addLink();
    QCoro::Task<> deleteLink(Link link);
    QCoro::Task<> saveUserTags();

    bool showsTags() const { return m_options.showsTags; }
    const QList<Link> &links() const { return m_links; }
    bool isLoadingLinks() const { return m_isLoadingLinks; }
    bool isAddingLink() const { return m_isAddingLink; }
    const QList<Tag> &allTags() const { return m_allTags; }
    const QSet<qint64> &selectedTagIds() const { return m_selectedTagIds; }
    const QSet<qint64> &originalTagIds() const { return m_originalTagIds; }
    // The person's tags arrived: until then (and after a failed read) the
    // editor takes no change, so an empty selection never replaces stored tags.
    // Nor while its form reads its values again (after "Discard"): the
    // person's tags, read last, would replace a pick made meanwhile.
    bool canEditTags() const { return m_userTagsLoaded && !(m_formIsLoading && m_formIsLoading()); }
    // The tags take no pick because a read is on its way (not after a failed
    // read): the chips say they are loading.
    bool isBusyWithTags() const;
    // The selection differs from what is stored, or a tag whose insert lost
    // its answer was unticked and may still be stored.
    bool tagsChanged() const;
    // The selection back to what is stored: the pick is dropped, tags whose
    // insert lost its answer with it.
    void dropTagEdits();

    void selectTag(qint64 tagId);
    void deselectTag(qint64 tagId);

signals:
    void errorOccurred(const QString &message);

private:
    BackendClient &client() const;
    QWidget *buildLinksSection();
    QWidget *buildTagsSection();
    QWidget *linkRow(const Link &link);
    void confirmDelete(const Link &link);
    void refresh();
    void refreshLinks();
    void refreshDeleteButtons();
    // Tells the window's guard when whether a pick waits for "Save Tags" changed.
    void reportTagEdits();
    // After a pick showed the "Save Tags" row: the form scrolls as little as
    // shows it whole, once the layout has made room for it.
    void followSaveTagsRow(bool rowWasShown);
    void bringSaveTagsRowIntoView();
    // After a "Save Tags" given from the keyboard: the keyboard into the tags' section.
    void keyboardBackToTags();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The names of the tags of `ids`, in the order of the website's tags.
    QString tagNames(QSet<qint64> ids) const;

    Options m_options;
    std::function<bool()> m_formIsLoading;
    // The window's guard of the form this editor is part of; none in a sheet.
    QPointer<UnsavedChangesManager> m_guard;
    bool m_reportedTagEdits = false;
    bool m_followingSaveTagsRow = false;
    QList<Link> m_links;
    bool m_isLoadingLinks = true;
    bool m_isAddingLink = false;
    std::optional<Link> m_linkToDelete;
    // Links whose delete runs: their delete buttons are disabled.
    QSet<qint64> m_deletingLinkIds;
    QList<Tag> m_allTags;
    QSet<qint64> m_selectedTagIds;
    QSet<qint64> m_originalTagIds;
    // Tags whose insert lost its answer: looked up before they are sent again.
    QSet<qint64> m_unsureTagIds;
    // Such tags a "Discard" dropped with the pick: no edit, yet they may be
    // stored until a reading of the person's tags tells, so a later
    // "Save Tags" settles them as it does the tags shown.
    QSet<qint64> m_droppedUnsureTagIds;
    bool m_isLoadingTags = false;
    bool m_isSavingTags = false;
    bool m_userTagsLoaded = false;
    // The read of the person's tags failed.
    bool m_userTagsFailed = false;

    QLineEdit *m_newLinkTitle = nullptr;
    QLineEdit *m_newLinkUrl = nullptr;
    QPushButton *m_addLinkButton = nullptr;
    QWidget *m_linksLoading = nullptr;
    QLabel *m_noLinks = nullptr;
    QWidget *m_linkRows = nullptr;
    QVBoxLayout *m_linkRowsLayout = nullptr;
    QList<Link> m_shownLinks;
    TagChipsField *m_tagChips = nullptr;
    QPushButton *m_saveTagsButton = nullptr;
    QWidget *m_saveTagsRow = nullptr;
    QWidget *m_tagsLoading = nullptr;
    BusySpinner *m_spinner = nullptr;
    QPointer<QMessageBox> m_deleteConfirmation;
};
