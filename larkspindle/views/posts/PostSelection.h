#pragma once

#include "models/Post.h"

#include <QHashFunctions>

// What the form column of the posts view shows: the form for a new post, or
// the form editing one post. "Nothing chosen" is an absent selection.
struct PostSelection
{
    enum class Kind { Create, Edit };

    Kind kind = Kind::Create;
    // The post being edited; unused while creating.
    Post post;

    static PostSelection create() { return {}; }
    static PostSelection edit(const Post &post) { return {Kind::Edit, post}; }

    bool isEdit() const { return kind == Kind::Edit; }

    friend bool operator==(const PostSelection &a, const PostSelection &b)
    {
        return a.kind == b.kind && (a.kind == Kind::Create || a.post == b.post);
    }
    friend size_t qHash(const PostSelection &selection, size_t seed = 0)
    {
        return selection.kind == Kind::Create ? qHashMulti(seed, 0)
                                              : qHashMulti(seed, 1, qHash(selection.post, seed));
    }
};
