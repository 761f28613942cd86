#include "platform/ApplicationStyle.h"
#include "platform/Theme.h"
#include "support/TestPalettes.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

namespace {

// Whether this process has mapped one of Qt's image format plugins.
bool imageFormatPluginMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

QImage imageOf(const QIcon &icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(16, 16), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A scroll bar whose drawing option the test can read.
class OpenScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;
    QStyleOptionSlider option() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        // As the scroll bar paints itself: every part.
        option.subControls = QStyle::SC_All;
        return option;
    }
};

// `bar` as `style` draws it at `ratio` device pixels per pixel, on an opaque ground.
QImage drawn(const QStyle *style, const OpenScrollBar &bar, const QStyleOptionSlider &option, qreal ratio)
{
    QImage image((QSizeF(bar.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    style->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &bar);
    painter.end();
    return image;
}

// `palette` with the window, its text and the text fields' ground as given.
QPalette paletteOf(QRgb window, QRgb windowText, QRgb base)
{
    QPalette palette(QColor::fromRgb(window));
    palette.setColor(QPalette::WindowText, QColor::fromRgb(windowText));
    palette.setColor(QPalette::Text, QColor::fromRgb(windowText));
    palette.setColor(QPalette::Base, QColor::fromRgb(base));
    return palette;
}

// A check box's box, or a date field's frame, as `style` draws it on the text
// fields' ground; `state` adds to its own (the keyboard).
QImage boxOn(const QStyle *style, const QPalette &palette, const QString &box, QStyle::State state = {})
{
    QImage image(QSize(120, 32), QImage::Format_ARGB32_Premultiplied);
    image.fill(palette.color(QPalette::Base));
    QPainter painter(&image);
    if (box == u"check box") {
        QStyleOptionButton option;
        option.palette = palette;
        option.state = QStyle::State_Enabled | QStyle::State_Off | state;
        option.rect = QRect(8, 8, 16, 16);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
    } else {
        QStyleOptionSpinBox option;
        option.palette = palette;
        option.state = QStyle::State_Enabled;
        option.frame = true;
        option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
        option.rect = QRect(4, 2, 112, 28);
        style->drawComplexControl(QStyle::CC_SpinBox, &option, &painter);
    }
    painter.end();
    return image;
}

// The most the left edge of the box `boxOn` drew stands out from `ground`, half way down.
qreal leftEdge(const QImage &image, const QColor &ground)
{
    qreal strongest = 1;
    for (int x = 0; x < 12; ++x)
        strongest = std::max(strongest, Theme::contrastRatio(QColor::fromRgb(image.pixel(x, 16)), ground));
    return strongest;
}

// The style named `base`, inside `proxies` proxies: a platform theme's own
// style (qt6ct's) is a proxy around the style it is set to.
QStyle *wrapped(const QString &base, int proxies)
{
    QStyle *style = QStyleFactory::create(base);
    for (int i = 0; i < proxies; ++i)
        style = new QProxyStyle(style);
    return style;
}

} // namespace

class TestApplicationStyle : public QObject
{
    Q_OBJECT

private slots:
    // First, while this process has read no picture yet.
    void aMenuBarReadsNoPictureUntilItsExtensionButtonIsDrawn()
    {
        ApplicationStyle::install();
        QVERIFY(!imageFormatPluginMapped());
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("File"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!imageFormatPluginMapped());

        // Too narrow for its menus, the bar shows the button and its icon.
        for (int i = 0; i < 20; ++i)
            window.menuBar()->addMenu(QStringLiteral("Menu %1").arg(i));
        window.resize(120, 200);
        auto *extension = window.menuBar()->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(extension);
        QTRY_VERIFY(extension->isVisible());
        QVERIFY(!extension->icon().isNull());
        QVERIFY(!extension->grab().isNull());
    }

    void installingAgainKeepsOneWrapperAroundTheStyleInUse()
    {
        ApplicationStyle::install();
        auto *style = qobject_cast<ApplicationStyle *>(QApplication::style());
        QVERIFY(style);
        QPointer<QStyle> base(style->baseStyle());
        ApplicationStyle::install();
        QCOMPARE(QApplication::style(), style);
        QCOMPARE(style->baseStyle(), base.data());
        QVERIFY(!qobject_cast<ApplicationStyle *>(base.data()));
    }

    void deferredIconsDrawAsTheStylesOwn_data()
    {
        QTest::addColumn<int>("standardIcon");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("horizontal") << int(QStyle::SP_ToolBarHorizontalExtensionButton) << false;
        QTest::newRow("horizontal, right to left") << int(QStyle::SP_ToolBarHorizontalExtensionButton) << true;
        QTest::newRow("vertical") << int(QStyle::SP_ToolBarVerticalExtensionButton) << false;
        QTest::newRow("another icon, as it is") << int(QStyle::SP_MessageBoxWarning) << false;
    }

    void deferredIconsDrawAsTheStylesOwn()
    {
        QFETCH(int, standardIcon);
        QFETCH(bool, rightToLeft);
        ApplicationStyle::install();
        auto *style = qobject_cast<ApplicationStyle *>(QApplication::style());
        QVERIFY(style);
        QWidget asker;
        asker.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const auto which = QStyle::StandardPixmap(standardIcon);
        const QIcon deferred = style->standardIcon(which, nullptr, &asker);
        const QIcon own = style->baseStyle()->standardIcon(which, nullptr, &asker);
        QVERIFY(!own.isNull());
        QVERIFY(!deferred.isNull());
        QCOMPARE(imageOf(deferred), imageOf(own));
        QCOMPARE(imageOf(deferred, QIcon::Disabled), imageOf(own, QIcon::Disabled));
        // A copy made before the first use draws the same.
        const QIcon copy = style->standardIcon(which, nullptr, &asker);
        const QIcon copied(copy);
        QCOMPARE(imageOf(copied), imageOf(own));
        QCOMPARE(deferred.availableSizes(), own.availableSizes());
        QCOMPARE(deferred.actualSize(QSize(64, 64)), own.actualSize(QSize(64, 64)));
    }

    // On a dark palette a form's check boxes and date fields lie on the text
    // fields' ground, as dark as the edge Fusion makes of the window colour:
    // their outline is drawn so that it shows. A palette whose edges show
    // draws them as Fusion does.
    // So does Fusion inside a proxy, as a platform theme's style (qt6ct's)
    // wraps it.
    void boxesShowTheirEdgesOnTheFieldsGround_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("proxies");
        QTest::addColumn<bool>("asFusion");
        const QPalette darkerFields = paletteOf(0x323232, 0xffffff, 0x242424);
        const QPalette lighterFields = paletteOf(0x1e1e1e, 0xf0f0f0, 0x2a2a2a);
        // qt6ct's dark palette: the fields a little lighter than the window.
        const QPalette qt6ctDark = paletteOf(0x353535, 0xffffff, 0x2d2d2d);
        const QPalette light = paletteOf(0xefefef, 0x000000, 0xffffff);
        for (const QString box : {QStringLiteral("check box"), QStringLiteral("date field")}) {
            for (const int proxies : {0, 1, 2}) {
                const QByteArray style = proxies == 0 ? "Fusion" : proxies == 1 ? "a proxy over Fusion"
                                                                                 : "a proxy over a proxy over Fusion";
                QTest::addRow("%s, %s, dark, fields darker than the window", qPrintable(box), style.constData())
                    << darkerFields << box << proxies << false;
                QTest::addRow("%s, %s, dark, fields lighter than the window", qPrintable(box), style.constData())
                    << lighterFields << box << proxies << false;
                QTest::addRow("%s, %s, dark, fields #2d2d2d on a #353535 window", qPrintable(box), style.constData())
                    << qt6ctDark << box << proxies << false;
                QTest::addRow("%s, %s, light", qPrintable(box), style.constData()) << light << box << proxies << true;
            }
        }
    }

    void boxesShowTheirEdgesOnTheFieldsGround()
    {
        QFETCH(QPalette, palette);
        QFETCH(QString, box);
        QFETCH(int, proxies);
        QFETCH(bool, asFusion);
        ApplicationStyle style(wrapped(QStringLiteral("Fusion"), proxies));
        const QImage drawn = boxOn(&style, palette, box);
        if (asFusion)
            QCOMPARE(drawn, boxOn(style.baseStyle(), palette, box));
        const qreal edge = leftEdge(drawn, palette.color(QPalette::Base));
        QVERIFY2(edge >= 1.8, qPrintable(QString::number(edge)));
    }

    // Fusion draws the edge of a check box with the keyboard in the
    // highlight, darkened; a desktop's dark theme often has a deep
    // highlight, which that darkens nearly to the fields' ground. The box
    // with the keyboard shows its edge at least as plainly as one without,
    // and at 3:1 at least. A light palette's is drawn as Fusion draws it.
    void aBoxWithTheKeyboardKeepsItsEdge_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<int>("proxies");
        QTest::addColumn<bool>("asFusion");
        const auto withHighlight = [](QPalette palette, QRgb highlight) {
            palette.setColor(QPalette::Highlight, QColor::fromRgb(highlight));
            return palette;
        };
        // A desktop's dark theme: a deep blue highlight, the fields a little
        // lighter or darker than the window.
        const QPalette deep = withHighlight(paletteOf(0x353535, 0xffffff, 0x2d2d2d), 0x15539e);
        const QPalette deepOnDarkerFields = withHighlight(paletteOf(0x323232, 0xffffff, 0x242424), 0x1f4f8f);
        const QPalette light = withHighlight(paletteOf(0xefefef, 0x000000, 0xffffff), 0x308cc6);
        for (const int proxies : {0, 1}) {
            const char *const style = proxies == 0 ? "Fusion" : "a proxy over Fusion";
            QTest::addRow("%s, dark, a deep highlight", style) << deep << proxies << false;
            QTest::addRow("%s, dark, a deep highlight, fields darker than the window", style)
                << deepOnDarkerFields << proxies << false;
            QTest::addRow("%s, dark, a highlight that reads", style) << TestPalettes::dark() << proxies << false;
            QTest::addRow("%s, light", style) << light << proxies << true;
        }
    }

    void aBoxWithTheKeyboardKeepsItsEdge()
    {
        QFETCH(QPalette, palette);
        QFETCH(int, proxies);
        QFETCH(bool, asFusion);
        const QString box = QStringLiteral("check box");
        ApplicationStyle style(wrapped(QStringLiteral("Fusion"), proxies));
        const QStyle::State keyboard = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        const QImage focused = boxOn(&style, palette, box, keyboard);
        if (asFusion)
            QCOMPARE(focused, boxOn(style.baseStyle(), palette, box, keyboard));
        const QColor ground = palette.color(QPalette::Base);
        const qreal plain = leftEdge(boxOn(&style, palette, box), ground);
        const qreal marked = leftEdge(focused, ground);
        QVERIFY2(marked >= plain, qPrintable(QStringLiteral("%1 with the keyboard, %2 without").arg(marked).arg(plain)));
        if (!asFusion)
            QVERIFY2(marked >= 3, qPrintable(QString::number(marked)));
    }

    // Fusion keeps the pictures of its fields, keyed by their palette, in the
    // application's picture cache. The palette it is handed for edges that
    // show must be the same each time a field is drawn again: a new one would
    // draw it anew every time and push every other picture out of the cache.
    void fieldsDrawnAgainKeepTheCacheFull_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("proxies");
        const QPalette dark = paletteOf(0x323232, 0xf0f0f0, 0x242424);
        const QPalette light = paletteOf(0xefefef, 0x000000, 0xffffff);
        for (const QString field : {QStringLiteral("number field"), QStringLiteral("choice field"),
                                    QStringLiteral("date field")}) {
            QTest::addRow("%s, dark", qPrintable(field)) << dark << field << 0;
            QTest::addRow("%s, light", qPrintable(field)) << light << field << 0;
            QTest::addRow("%s, dark, a proxy over Fusion", qPrintable(field)) << dark << field << 1;
        }
    }

    void fieldsDrawnAgainKeepTheCacheFull()
    {
        QFETCH(QPalette, palette);
        QFETCH(QString, field);
        QFETCH(int, proxies);
        ApplicationStyle style(wrapped(QStringLiteral("Fusion"), proxies));
        const int limit = QPixmapCache::cacheLimit();
        const auto restore = qScopeGuard([limit] {
            QPixmapCache::setCacheLimit(limit);
            QPixmapCache::clear();
        });
        QPixmapCache::clear();
        QPixmapCache::setCacheLimit(1024);
        QPixmap kept(16, 16);
        kept.fill(Qt::red);
        const QPixmapCache::Key key = QPixmapCache::insert(kept);

        // A window's worth of frames of the same field: many times the cache's room if each drew anew.
        QImage image(QSize(300, 36), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        for (int frame = 0; frame < 200; ++frame) {
            QStyleOptionSpinBox number;
            QStyleOptionComboBox choice;
            QStyleOptionComplex &option = field == u"number field" ? static_cast<QStyleOptionComplex &>(number) : choice;
            option.palette = palette;
            option.state = QStyle::State_Enabled;
            option.rect = image.rect();
            number.frame = true;
            number.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp
                                 | QStyle::SC_SpinBoxDown;
            choice.subControls = QStyle::SC_All;
            // A date field that opens a calendar is drawn as an editable choice field.
            choice.editable = field == u"date field";
            style.drawComplexControl(field == u"number field" ? QStyle::CC_SpinBox : QStyle::CC_ComboBox, &option,
                                     &painter);
        }
        painter.end();
        QPixmap found;
        QVERIFY(QPixmapCache::find(key, &found));
    }

    // Drawn in bands, a scroll bar is the very picture the style in use draws
    // in one go: no seam at a band's edge, no part left out, at any ratio.
    void scrollBarsDrawAsTheStylesOwn_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("long list, at the top") << 761 << 0 << false << true << 1.0;
        QTest::newRow("long list, midway, slider pressed") << 761 << 500 << true << true << 1.0;
        QTest::newRow("long list, at the end, twice the pixels") << 761 << 1000 << false << true << 2.0;
        QTest::newRow("one and a half pixels a pixel") << 413 << 250 << false << true << 1.5;
        QTest::newRow("shorter than a band") << 60 << 10 << false << true << 1.0;
        QTest::newRow("horizontal") << 600 << 300 << false << false << 1.0;
    }

    void scrollBarsDrawAsTheStylesOwn()
    {
        QFETCH(int, length);
        QFETCH(int, value);
        QFETCH(bool, pressed);
        QFETCH(bool, vertical);
        QFETCH(qreal, ratio);
        ApplicationStyle::install();
        auto *style = qobject_cast<ApplicationStyle *>(QApplication::style());
        QVERIFY(style);
        OpenScrollBar bar(vertical ? Qt::Vertical : Qt::Horizontal);
        bar.setRange(0, 1000);
        bar.setPageStep(40);
        bar.setValue(value);
        const int thickness = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &bar);
        bar.resize(vertical ? QSize(thickness, length) : QSize(length, thickness));
        QStyleOptionSlider option = bar.option();
        if (pressed) {
            option.activeSubControls = QStyle::SC_ScrollBarSlider;
            option.state |= QStyle::State_Sunken;
        }
        const QImage banded = drawn(style, bar, option, ratio);
        const QImage whole = drawn(style->baseStyle(), bar, option, ratio);
        // A scroll bar was drawn at all: groove, slider and edges in several colours.
        QSet<QRgb> colours;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                colours.insert(whole.pixel(x, y));
        QVERIFY(colours.size() > 3);
        QCOMPARE(banded, whole);
    }
};

QTEST_MAIN(TestApplicationStyle)
#include "tst_applicationstyle.moc"
