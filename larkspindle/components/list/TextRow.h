#pragma once

#include "components/list/RowThumbnail.h"
#include "platform/Theme.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QString>

#include <optional>

class QPainter;
class QPalette;
class QRect;

// What a row is described for. Its height follows the texts of lines that may
// wrap and only whether each other line is there, so a row described for
// measuring may leave such a line's text unformatted (see TextRow::oneLineText).
enum class RowUse { Painting, Measuring };

// One row of a section's list as stacked lines of text, with an optional line
// of badges on top: what the tag, testimonial and other simple lists show.
// Painted by the list's delegate; no widget per row.
struct TextRow
{
    struct Line {
        QString text;
        Theme::TextStyle style = Theme::TextStyle::Body;
        bool secondary = false;
        // A line wraps to at most this many lines; the last one is cut with an ellipsis.
        int maxLines = 1;
        QFont::Weight weight = QFont::Normal;
        // Below 1 the line is drawn faded (a row someone else is editing).
        qreal opacity = 1.0;
        // Fainter still than a secondary line (a date under other details).
        bool tertiary = false;
    };
    struct BadgeItem {
        QString text;
        QColor color;
        // Keeps its plain look on a selected row too.
        bool neverSelected = false;
    };

    // The badge line: a caption text first, then the badges, then who edits the row.
    QString badgeLineText;
    QList<BadgeItem> badges;
    // A badge at the trailing end of the first text line (an order's payment status).
    std::optional<BadgeItem> trailingBadge;
    // The initials of someone editing the row: the editing badge ends the badge line.
    std::optional<QString> editingInitials;
    // The editor's picture in the editing badge (drawn when loaded; else the initials).
    std::optional<QUrl> editingAvatarUrl;
    QImage editingAvatar;
    // A picture at the leading edge; the text stands beside it.
    std::optional<RowThumbnail> thumbnail;
    QList<Line> lines;
    bool isSelected = false;
    // How far the badges have moved to their selected look (see
    // SelectionSprings); none: as far as isSelected says.
    std::optional<qreal> badgeSelection;

    bool hasBadgeLine() const { return !badgeLineText.isEmpty() || !badges.isEmpty() || editingInitials; }

    // The text of a line that never wraps, formatted by `format` only for
    // painting (a list measures thousands of rows, and formatting a date or an
    // amount costs more than measuring): `hasText` says whether it has any.
    template<class Format>
    static QString oneLineText(RowUse use, bool hasText, Format format)
    {
        if (use == RowUse::Painting)
            return format();
        return hasText ? QStringLiteral("-") : QString();
    }

    // The row's picture; measuring needs only to know that there is one, not
    // where it loads from.
    static RowThumbnail thumbnailOf(RowUse use, const std::optional<Media> &media, const QString &placeholderSymbol)
    {
        return use == RowUse::Painting ? RowThumbnail::of(media, placeholderSymbol) : RowThumbnail();
    }

    static constexpr int padding = 4;
    static constexpr int badgeSpacing = 6;
    // Between the badge line and the text lines, and between text lines.
    int lineSpacing = 4;

    // Height for a row `width` wide; texts are measured, not laid out.
    int height(int width) const;
    // Looks up the row's pictures, starting the loads of those not loaded yet.
    void resolveImages(RowImages &images, const QPalette &palette);
    // What the row loads, for the loads of rows out of view to be dropped.
    QList<QUrl> imageUrls() const;
    void paint(QPainter *painter, const QRect &rect, const QPalette &palette) const;

    // The font of a text style and its metrics, kept per style and weight for
    // the application font of the moment: a list asks for thousands of row
    // heights at once, and paints dozens of rows at each scroll step.
    struct LineFont
    {
        QFont font;
        QFontMetrics metrics;
    };
    static const LineFont &fontOf(Theme::TextStyle style, QFont::Weight weight = QFont::Normal);

    // What a row is painted on, and its text colours on it: the primary one,
    // or the receding one of descriptions and dates.
    static QColor groundColor(const QPalette &palette, bool isSelected);
    static QColor textColor(const QPalette &palette, bool isSelected, bool secondary);
    // The faintest text that still reads on the row: further from the primary
    // colour than the secondary one, where legibility leaves room.
    static QColor tertiaryTextColor(const QPalette &palette, bool isSelected);

    // Draws one line of `text` at the left of `rect`, centred in its height,
    // where drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text) would, without
    // the text layout that builds: rows draw several lines each, the text
    // already cut to fit.
    static void drawLine(QPainter *painter, const QRect &rect, const QString &text);
    // Draws `text` wrapped onto `lineCount` lines from the top of `rect`, in the
    // painter's font and pen; the last line takes the rest, cut with an ellipsis.
    static void paintWrapped(QPainter *painter, const QRect &rect, const QString &text, int lineCount);
};
