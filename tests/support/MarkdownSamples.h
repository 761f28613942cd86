#pragma once

#include <QList>
#include <QString>

// Posts written the way people write them by hand, for tests and benchmarks of
// the editor page: each must open in the rich editor and read back unchanged.
namespace MarkdownSamples {

struct Sample
{
    const char *name;
    QString markdown;
};

QList<Sample> realisticPosts();

// A long post of about `bytes` bytes made of the realistic posts, each with
// its own reference labels.
QString longPost(qsizetype bytes);

} // namespace MarkdownSamples
