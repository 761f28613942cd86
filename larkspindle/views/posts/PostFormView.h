#pragma once

#include "app/ViewEnvironment.h"
#include "models/Post.h"
#include "models/Website.h"
#include "views/home/HomeSection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class FormHeaderBarModifier;
class GrowingTextEdit;
class MarkdownEditorField;
class MediaPreview;
class PostFormController;
class PostFormState;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;
class QToolButton;
class SlugField;

// The editor of one blog post, creating (no post given) or editing. It shows the
// controller's state, hands every edit back to it, and is disabled while a save
// or delete runs or while another user holds the post's edit lock.
class PostFormView : public QWidget
{
    Q_OBJECT
public:
    PostFormView(const Website &website, const std::optional<Post> &post, const FormCallbacks &callbacks,
                 const ViewEnvironment &environment, QWidget *parent = nullptr);
    ~PostFormView() override;

    PostFormController *controller() const { return m_controller; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildToolbar(const FormCallbacks &callbacks);
    QWidget *buildSections();
    QWidget *buildImageField();
    QWidget *buildTagsField();
    void connectEdits();

    // State to widgets. Widget signals raised meanwhile are not edits.
    void refresh();
    void refreshImage();
    void refreshTags();
    void fillAddTagMenu();
    void refreshEnabled();
    void edit(const std::function<void(PostFormState &)> &change);

    void chooseImage();
    void confirmDelete();

    PostFormController *m_controller;
    QWidget *m_content = nullptr;
    FormHeaderBarModifier *m_chrome = nullptr;
    QLineEdit *m_title = nullptr;
    SlugField *m_slug = nullptr;
    GrowingTextEdit *m_excerpt = nullptr;
    QWidget *m_previewBox = nullptr;
    MediaPreview *m_preview = nullptr;
    QPushButton *m_chooseImage = nullptr;
    QLineEdit *m_videoUrl = nullptr;
    MarkdownEditorField *m_body = nullptr;
    QWidget *m_tagsSpinner = nullptr;
    QWidget *m_tagChips = nullptr;
    QLabel *m_noTags = nullptr;
    QToolButton *m_addTag = nullptr;
    QMenu *m_addTagMenu = nullptr;
    QList<qint64> m_shownChipIds;
    QDateTimeEdit *m_publishDate = nullptr;
    QCheckBox *m_draft = nullptr;
    QWidget *m_errorSection = nullptr;
    QLabel *m_errorText = nullptr;
    QPointer<QMessageBox> m_deleteConfirmation;
    bool m_refreshing = false;
};
