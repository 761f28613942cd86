// A list paints its rows' picture placeholders from a pixmap drawn once and
// their lines of text without a text layout; on screen they must look as drawn
// directly, in both palettes and on a selected row.
#include "components/list/RowThumbnail.h"
#include "components/list/TextRow.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QtTest>

namespace {

QPalette paletteOf(bool dark)
{
    QPalette palette = QApplication::palette();
    if (dark) {
        palette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
        palette.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::WindowText, Qt::white);
    }
    return palette;
}

// The largest difference of one colour channel between two images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// `draw` on a ground of `ground`, through a painter moved by `offset`.
template<class Draw>
QImage painted(const QColor &ground, QPointF offset, Draw draw)
{
    QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    QPainter painter(&image);
    painter.translate(offset);
    draw(painter);
    painter.end();
    return image;
}

} // namespace

class RowPaintingTest : public QObject
{
    Q_OBJECT

private slots:
    void placeholders_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("selected");
        for (const bool dark : {false, true}) {
            for (const bool selected : {false, true}) {
                const QByteArray look = QByteArray(dark ? "dark" : "light") + (selected ? ", selected" : "");
                QTest::newRow("no image, " + look) << int(RowThumbnail::Phase::NoImage) << dark << selected;
                QTest::newRow("failed, " + look) << int(RowThumbnail::Phase::Failure) << dark << selected;
                QTest::newRow("loading, " + look) << int(RowThumbnail::Phase::Loading) << dark << selected;
            }
        }
    }
    // A whole-pixel translation takes the pixmap; a fraction of a pixel the
    // direct drawing. Moved back by the fraction, both must match.
    void placeholders()
    {
        QFETCH(int, phase);
        QFETCH(bool, dark);
        QFETCH(bool, selected);
        const QPalette palette = paletteOf(dark);
        RowThumbnail thumbnail;
        thumbnail.placeholderSymbol = QStringLiteral("mic");
        thumbnail.phase = RowThumbnail::Phase(phase);
        if (thumbnail.phase == RowThumbnail::Phase::Loading) {
            thumbnail.spinner = QPixmap(16, 16);
            thumbnail.spinner.fill(Qt::red);
        }
        const QColor ground = TextRow::groundColor(palette, selected);
        const QRect rect(20, 10, RowThumbnail::side, RowThumbnail::side);
        const auto draw = [&](QPainter &painter) { thumbnail.paint(&painter, rect, palette, selected); };
        const QImage fromPixmap = painted(ground, QPointF(0, 0), draw);
        // A translation of one pixel minus a sliver lands on the same pixels.
        const QImage direct = painted(ground, QPointF(1 - 1.0 / 1024, 0), draw).copy(1, 0, 119, 90);
        QVERIFY(fromPixmap != painted(ground, QPointF(0, 0), [](QPainter &) {}));   // something was drawn
        QVERIFY2(largestDifference(fromPixmap.copy(0, 0, 119, 90), direct) <= 8,
                 qPrintable(QString::number(largestDifference(fromPixmap.copy(0, 0, 119, 90), direct))));
    }

    // A line drawn without layout lands on the very pixels the rectangle's
    // left-aligned, vertically centred text would, for the styles rows use,
    // rectangles taller than the line, non-Latin and right-to-left text. (The
    // rectangle's text is cut at its edges; an accent above a capital that
    // reaches past them is now drawn whole, so only the inside is compared.)
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("extraHeight");
        const QList<std::pair<QByteArray, Theme::TextStyle>> styles{{"headline", Theme::TextStyle::Headline},
                                                                      {"caption", Theme::TextStyle::Caption},
                                                                      {"body", Theme::TextStyle::Body}};
        for (const auto &[name, style] : styles) {
            for (const int extra : {0, 3, 8}) {
                const QByteArray tag = name + " +" + QByteArray::number(extra);
                QTest::newRow(tag + " latin") << QStringLiteral("Episode 12 — Rye, gjq") << int(style) << extra;
                QTest::newRow(tag + " accents") << QStringLiteral("Crème brûlée Ångström") << int(style) << extra;
                QTest::newRow(tag + " hebrew") << QStringLiteral("לחם שאור") << int(style) << extra;
                QTest::newRow(tag + " empty") << QString() << int(style) << extra;
            }
        }
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(int, style);
        QFETCH(int, extraHeight);
        const QFont font = Theme::font(Theme::TextStyle(style));
        const QRect rect(6, 5, 200, QFontMetrics(font).lineSpacing() + extraHeight);
        const auto draw = [&](bool direct) {
            return painted(Qt::white, QPointF(0, 0), [&](QPainter &painter) {
                painter.setFont(font);
                painter.setPen(Qt::black);
                if (direct)
                    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
                else
                    TextRow::drawLine(&painter, rect, text);
            });
        };
        QCOMPARE(draw(false).copy(rect), draw(true).copy(rect));
    }
};

QTEST_MAIN(RowPaintingTest)
#include "tst_rowpainting.moc"
