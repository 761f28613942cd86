#pragma once

#include "components/form/ContentFormView.h"
#include "models/Post.h"

class PostFormController;

// The editor of one blog post, creating (no post given) or editing: title,
// slug, excerpt, featured image, video link, Markdown body, tags and the
// publish options, under the post's edit lock.
class PostFormView : public ContentFormView
{
    Q_OBJECT
public:
    PostFormView(const Website &website, const std::optional<Post> &post, const FormCallbacks &callbacks,
                 const ViewEnvironment &environment, QWidget *parent = nullptr);

    PostFormController *controller() const { return m_controller; }

protected:
    QString subtitle() const override;

private:
    PostFormController *m_controller;
};
