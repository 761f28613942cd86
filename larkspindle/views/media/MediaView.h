#pragma once

#include "views/media/MediaListView.h"

// The media library without search and without refresh button: an upload
// puts the reported row first instead of reloading. No screen shows it.
class MediaView : public MediaListView
{
    Q_OBJECT
public:
    explicit MediaView(const Website &website, QWidget *parent = nullptr);
};
