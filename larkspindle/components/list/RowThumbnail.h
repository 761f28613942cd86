#pragma once

#include "models/Media.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class BusySpinner;
class QListView;
class QPainter;
class QPalette;
class QRect;
class ThumbnailImageSource;

// The square picture at the leading edge of a list row: the row's image once
// loaded, a spinner while it loads, and a symbol on a tinted square without one
// ("photo" when it failed to load).
struct RowThumbnail
{
    enum class Phase { NoImage, Loading, Image, Failure };

    // What to load; none shows the placeholder symbol.
    std::optional<QUrl> url;
    QString placeholderSymbol;
    // Filled in for painting by RowImages.
    Phase phase = Phase::NoImage;
    QImage image;
    QPixmap spinner;

    static constexpr int side = 60;
    static constexpr int radius = 8;
    static constexpr int spacing = 12;

    // The resized rendition of the file, or the file itself when no rendition
    // address can be formed; none without a media row or a public address.
    static std::optional<QUrl> urlOf(const std::optional<Media> &media);
    static RowThumbnail of(const std::optional<Media> &media, const QString &placeholderSymbol);

    // On a selected row the placeholder takes the selection's text colour.
    void paint(QPainter *painter, const QRect &rect, const QPalette &palette, bool isSelected = false) const;
};

// The images of one list's rows, loaded only for rows that get painted, with
// the spinner shown while they load. The list repaints on changed().
class RowImages : public QObject
{
    Q_OBJECT
public:
    explicit RowImages(QObject *parent = nullptr);

    // Fills in the phase and image of `thumbnail` (a miss starts its load).
    void resolve(RowThumbnail &thumbnail, const QPalette &palette);
    // A loaded image at `url`, or a null image (a miss starts its load).
    QImage loaded(const QUrl &url);
    // The spinner's current frame (16 by 16) for a picture still loading,
    // drawn in the secondary colour of `palette`.
    QPixmap loadingSpinner(const QPalette &palette);

    // Repaints `view` as images arrive, and drops the loads of rows that
    // scrolled out of it, so the rows on screen load first. `urlsOf` gives
    // the addresses a shown row paints.
    void follow(QListView *view, std::function<QList<QUrl>(int row)> urlsOf);

    ThumbnailImageSource *source() const { return m_source; }

signals:
    void changed();

private:
    QPixmap spinnerFrame(const QColor &color);

    ThumbnailImageSource *m_source;
    BusySpinner *m_spinner;
    // The spinner's current frame, for the colour it was drawn in.
    QPixmap m_spinnerFrame;
    QRgb m_spinnerColor = 0;
};
