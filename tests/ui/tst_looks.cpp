// Symbols drawn at the size of their text style (the upload sheet's drop zone,
// the placeholder of an SVG file), and pictures of the badges, the media
// picker's search bar, the drop zone and the placeholder in both palettes at
// a small and a large text size.
#include "components/list/TextRow.h"
#include "components/media/images/MediaPreview.h"
#include "components/media/images/MediaThumbnail.h"
#include "components/media/images/MediaThumbnailPainter.h"
#include "components/media/picker/MediaPickerPanel.h"
#include "components/media/picker/MediaPickerState.h"
#include "components/media/upload/MediaUploadDropZone.h"
#include "components/media/upload/MediaUploadView.h"
#include "components/form/FieldLabel.h"
#include "components/form/SlugField.h"
#include "components/widgets/Badge.h"
#include "components/widgets/IconBadge.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "support/DarkPalette.h"
#include "support/ScreenPictures.h"
#include "support/TestMain.h"
#include "views/login/WebsiteIcon.h"
#include "views/media/MediaEditSheet.h"
#include "views/orders/OrderRelations.h"
#include "views/products/ProductFilterPopover.h"
#include "models/BackendConfig.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The application font at `points` while the returned guard lives.
auto applicationFontAt(int points)
{
    // The guard holds its own copy of the earlier font. The caller must keep it in a named
    // variable: an unnamed result would restore the font at once.
    const QFont usual = QApplication::font();
    QFont font = usual;
    font.setPointSize(points);
    QApplication::setFont(font);
    return qScopeGuard([usual] { QApplication::setFont(usual); });
}

// The rows, from the top, of the first run of rows in which something other
// than `ground` is painted inside `columns`.
std::pair<int, int> firstPaintedRun(const QImage &image, const QColor &ground, int left, int right)
{
    // The four channel differences are added up and must exceed 24, so faint antialiasing does not
    // count as paint. A difference of 8 in red, green and blue gives exactly 24 and is ignored;
    // one step more counts.
    const auto paintedRow = [&](int y) {
        for (int x = left; x <= right; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - ground.red()) + qAbs(pixel.green() - ground.green())
                    + qAbs(pixel.blue() - ground.blue()) + qAbs(pixel.alpha() - ground.alpha()) > 24)
                return true;
        }
        return false;
    };
    // When nothing is painted, top runs to the image height and the result is {height, height},
    // which callers would read as a run one row tall.
    int top = 0;
    while (top < image.height() && !paintedRow(top))
        ++top;
    int bottom = top;
    while (bottom + 1 < image.height() && paintedRow(bottom + 1))
        ++bottom;
    // Both rows belong to the run, so its height is bottom - top + 1: rows 10 to 29 are 20 pixels.
    return {top, bottom};
}

// How tall the symbol shows when painted into a square of `side` on `ground`.
int symbolHeight(const QString &name, int side, const QColor &ground)
{
    // A margin of 10 pixels on each side keeps the edges of the symbol clear of the image border.
    QImage image(side + 20, side + 20, QImage::Format_ARGB32);
    image.fill(ground);
    QPainter painter(&image);
    Symbols::icon(name, Theme::secondaryText()).paint(&painter, QRect(10, 10, side, side));
    // Painting must be finished before the pixels are read.
    painter.end();
    const auto [top, bottom] = firstPaintedRun(image, ground, 0, image.width() - 1);
    return bottom - top + 1;
}

// A few list rows with their badges, unselected and selected, as the lists paint them.
class BadgeRows : public QWidget
{
public:
    // Two blocks, unselected and selected, each two row heights tall.
    BadgeRows() { resize(420, 4 * rowHeight()); }

protected:
    // Follows the application font, so the font has to be set before a BadgeRows is constructed;
    // its size is not worked out again.
    static int rowHeight() { return QFontMetrics(QApplication::font()).height() * 3; }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette colours = QApplication::palette();
        int y = 0;
        for (const bool selected : {false, true}) {
            painter.fillRect(QRect(0, y, width(), 2 * rowHeight()), TextRow::groundColor(colours, selected));
            int x = 8;
            // Returns the place of the next badge and moves x past it, so the order of the paint
            // calls below is the order from left to right.
            const auto place = [&](const QSize &size) {
                const QRect rect(QPoint(x, y + 8), size);
                x += size.width() + TextRow::badgeSpacing;
                return rect;
            };
            const QString draft = QStringLiteral("Draft");
            Badge::paint(&painter, place(Badge::sizeFor(draft)), draft, Theme::orange(colours), selected);
            IconBadge::paint(&painter, place(IconBadge::sizeFor(3)), QStringLiteral("tag.fill"), 3,
                             Theme::blue(colours), selected);
            const QString admin = QStringLiteral("Admin");
            Badge::paint(&painter, place(Badge::sizeFor(admin)), admin, Theme::purple(colours), selected);
            const QString paid = QStringLiteral("Paid");
            Badge::paint(&painter, place(Badge::sizeFor(paid)), paid, Theme::green(colours), selected);
            // An order whose payment is pending, as the orders list draws it.
            Order order;
            order.paymentStatus = QStringLiteral("pending");
            order.customerEmail = QStringLiteral("ada@example.com");
            const OrderRelations relations([]() -> BackendClient & { return backendClient(); });
            const TextRow row = relations.row(order, selected);
            // The row starts 8 pixels above the block's second half and is 8 pixels taller than
            // it, so it ends exactly at the bottom of the block.
            row.paint(&painter, QRect(8, y + rowHeight() - 8, width() - 16, rowHeight() + 8), colours);
            y += 2 * rowHeight();
        }
    }
};

} // namespace

// The first two tests compare measured pixels. pictures() checks just that each image was saved;
// whether it looks right is for a person to judge.
class LooksTest : public QObject
{
    Q_OBJECT
private slots:
    // The drop zone's symbol is as large as the large title's text, at any
    // text size.
    void dropZoneSymbolFollowsTheLargeTitle_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("usual text") << 9;
        QTest::newRow("large text") << 20;
    }

    void dropZoneSymbolFollowsTheLargeTitle()
    {
        QFETCH(int, points);
        // Set before the zone is built, so that the zone takes its fonts from the changed
        // application font.
        const auto font = applicationFontAt(points);
        MediaUploadDropZone zone;
        zone.resize(400, zone.sizeHint().height());
        // Inside the zone's rounded edge.
        const QImage image = zone.grab().toImage().copy(zone.rect().adjusted(10, 4, -10, -4));
        // Sampled at the left edge, halfway down, where only the zone's fill is painted.
        const QColor fill = image.pixelColor(0, image.height() / 2);
        // The symbol is the topmost thing in the zone, so the first painted run is the symbol, as
        // long as a clear row separates it from the text below.
        const auto [top, bottom] = firstPaintedRun(image, fill, 0, image.width() - 1);
        const int side = QFontInfo(Theme::font(Theme::TextStyle::LargeTitle)).pixelSize();
        // The reference is the same symbol painted at the large title's pixel size on the same
        // fill, so empty space inside the symbol's square cancels out.
        const int expected = symbolHeight(QStringLiteral("photo.badge.plus"), side, fill);
        // One pixel of difference is allowed, for rounding when the symbol is placed.
        QVERIFY2(qAbs(bottom - top + 1 - expected) <= 1,
                 qPrintable(QStringLiteral("%1 px tall, expected %2").arg(bottom - top + 1).arg(expected)));
    }

    // The placeholder of an SVG file shows its symbol in the title style.
    void svgPlaceholderSymbolInTheTitleStyle_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("usual text") << 9;
        QTest::newRow("large text") << 20;
    }

    void svgPlaceholderSymbolInTheTitleStyle()
    {
        QFETCH(int, points);
        const auto font = applicationFontAt(points);
        // On a transparent ground the alpha difference alone is enough to mark a pixel as painted.
        const QColor ground(Qt::transparent);
        QImage image(400, 300, QImage::Format_ARGB32);
        image.fill(ground);
        QPainter painter(&image);
        MediaThumbnailPainter::paintSVGPlaceholder(&painter, QRectF(image.rect()));
        painter.end();
        const auto [top, bottom] = firstPaintedRun(image, ground, 0, image.width() - 1);
        // The side is the line height of the title font, not its pixel size as in the drop zone
        // test, and the fraction is cut off: 27.8 would give 27.
        const int side = int(QFontMetricsF(Theme::font(Theme::TextStyle::Title)).height());
        const int expected = symbolHeight(QStringLiteral("doc.richtext"), side, ground);
        QVERIFY2(qAbs(bottom - top + 1 - expected) <= 1,
                 qPrintable(QStringLiteral("%1 px tall, expected %2").arg(bottom - top + 1).arg(expected)));
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("points");
        // Gives four rows, from "light-small" to "dark-large".
        for (const bool dark : {false, true}) {
            for (const int points : {9, 16})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(dark ? u"dark" : u"light",
                                                                     points > 9 ? u"large" : u"small")))
                    << dark << points;
        }
    }

    void pictures()
    {
        QFETCH(bool, dark);
        QFETCH(int, points);
        // Palette and font are both in place before the first widget is built. As locals declared
        // first they are also undone last, after the widgets are gone.
        const PaletteScope palette(dark);
        const auto font = applicationFontAt(points);
        // For the dark row at 16 points the suffix is "-dark-large.png", so the badges go to
        // "badges-dark-large.png".
        const QString suffix = QStringLiteral("-%1-%2.png").arg(dark ? u"dark" : u"light", points > 9 ? u"large" : u"small");

        BadgeRows badges;
        QVERIFY(ScreenPictures::save(badges, QStringLiteral("badges") + suffix));

        // The picker is not shown, so it loads nothing: its search bar over the loading state.
        Website website;
        website.id = 1;
        MediaPickerState state(MediaPickerState::MediaType::Image, std::nullopt);
        MediaPickerPanel picker(website, state);
        picker.resize(520, 260);
        QVERIFY(ScreenPictures::save(picker, QStringLiteral("media-picker-search") + suffix));

        // The callback does nothing, because no upload is finished here.
        MediaUploadView upload(website, [](std::optional<Media>) {});
        upload.resize(520, 300);
        QVERIFY(ScreenPictures::save(upload, QStringLiteral("upload-drop-zone") + suffix));

        // The texts drawn in red, orange or the accent as they are.
        QWidget named;
        auto *column = new QVBoxLayout(&named);
        column->addWidget(new FieldLabel(QStringLiteral("Title"), true));
        auto *slug = new SlugField;
        slug->setSlug(QStringLiteral("Not A Slug"));
        column->addWidget(slug);
        // Built only to supply its two notices, which are filled with text and moved into the
        // picture. This way the real widgets are drawn without an upload having to fail.
        auto *notices = new MediaUploadView(website, [](std::optional<Media>) {});
        for (const auto &[name, text] :
             {std::pair{"uploadLimitNotice", QStringLiteral("Total size (425 MB) exceeds the 424.7 MB limit.")},
              std::pair{"uploadErrorNotice", QStringLiteral("Failed to upload: The network connection was lost.")}}) {
            auto *notice = notices->findChild<QWidget *>(QLatin1String(name));
            // The label carries the notice's name with "Text" added, such as
            // "uploadLimitNoticeText".
            notice->findChild<QLabel *>(QLatin1String(name) + QStringLiteral("Text"))->setText(text);
            // Moving a widget to another parent hides it, hence the show() that follows.
            notice->setParent(&named);
            notice->show();
            column->addWidget(notice);
        }
        // Must come after both notices have moved out: deleting the view also deletes whatever
        // children it still has.
        delete notices;
        auto *sheet = new MediaEditSheet(Media(), [] {});
        auto *sheetError = sheet->findChild<QWidget *>(QStringLiteral("errorRow"));
        sheetError->findChild<QLabel *>(QStringLiteral("errorLabel"))->setText(QStringLiteral("Could not save."));
        // The error row leaves the sheet before the sheet is deleted, for the same reason as the
        // notices above.
        sheetError->setParent(&named);
        sheetError->show();
        column->addWidget(sheetError);
        delete sheet;
        auto *tiles = new QHBoxLayout;
        // A lower-case, a capital and an accented first letter, to see how the tile draws each.
        for (const QString &title : {QStringLiteral("alpha"), QStringLiteral("Wide"), QStringLiteral("émile")})
            tiles->addWidget(new WebsiteIcon(std::nullopt, title));
        Tag tag;
        tag.tagName = QStringLiteral("News");
        tiles->addWidget(new FilterTagButton(tag, FilterTagButton::Kind::Chip));
        auto *chosen = new FilterTagButton(tag, FilterTagButton::Kind::Toggle);
        chosen->setChosen(true);
        tiles->addWidget(chosen);
        tiles->addWidget(new FilterTagButton(tag, FilterTagButton::Kind::Toggle));
        tiles->addStretch();
        column->addLayout(tiles);
        // The height is taken from the hint once everything has been added, so that no row is
        // squeezed.
        named.resize(560, named.sizeHint().height());
        QVERIFY(ScreenPictures::save(named, QStringLiteral("named-colours") + suffix));

        QWidget svg;
        auto *row = new QHBoxLayout(&svg);
        Media logo;
        // The .svg ending is all this media has, and it is what the picture is about: both widgets
        // below show their placeholder for it.
        logo.filename = QStringLiteral("1/logo.svg");
        row->addWidget(new MediaPreview(logo), 2);
        auto *tile = new MediaThumbnail(logo, false);
        tile->setFixedSize(160, 160);
        row->addWidget(tile);
        svg.resize(560, 220);
        QVERIFY(ScreenPictures::save(svg, QStringLiteral("svg-placeholder") + suffix));
    }
};

LARKSPINDLE_TEST_MAIN(LooksTest)
#include "tst_looks.moc"
