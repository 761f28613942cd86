/*
 * Turns the base view's search flag off and adds nothing else.
 */
#include "views/media/MediaView.h"

MediaView::MediaView(const Website &website, QWidget *parent)
    : MediaListView(website, false, parent)
{
}
