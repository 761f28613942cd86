/*
 * Checks that the style installed around the application's own hands out toolbar extension icons
 * without loading an image plugin before they are drawn, and that they then look exactly like the
 * wrapped style's icons. The tests share one process and one application style, and Qt Test runs
 * them in declaration order, so the plugin check must stay ahead of the tests that draw icons.
 * Each test calls install() itself and can therefore also run alone.
 */
#include "platform/DeferredIconStyle.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

// Whether this process has mapped one of Qt's image format plugins.
bool imageFormatPluginMapped()
{
    // The kernel lists each mapped file with its path here, so a loaded plugin shows up by its
    // directory name. If the list can't be opened, the answer is false.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// Images of different formats do not compare equal, so both sides of a comparison are brought to
// one size and one format.
QImage imageOf(const QIcon &icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(16, 16), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestDeferredIconStyle : public QObject
{
    Q_OBJECT

private slots:
    // First, while this process has read no picture yet.
    void aMenuBarReadsNoPictureUntilItsExtensionButtonIsDrawn()
    {
        DeferredIconStyle::install();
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
        // Grabbing paints the button, which forces the deferred icon to produce its picture.
        QVERIFY(!extension->grab().isNull());
    }

    void installingAgainKeepsOneWrapperAroundTheStyleInUse()
    {
        DeferredIconStyle::install();
        auto *style = qobject_cast<DeferredIconStyle *>(QApplication::style());
        QVERIFY(style);
        // The guarded pointer turns null if the second install() deletes the wrapped style, so the
        // comparison below fails instead of matching a dangling address.
        QPointer<QStyle> base(style->baseStyle());
        DeferredIconStyle::install();
        QCOMPARE(QApplication::style(), style);
        QCOMPARE(style->baseStyle(), base.data());
        QVERIFY(!qobject_cast<DeferredIconStyle *>(base.data()));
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
        DeferredIconStyle::install();
        auto *style = qobject_cast<DeferredIconStyle *>(QApplication::style());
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
        // Asking for more than the icon may have shows that both limit the size alike.
        QCOMPARE(deferred.actualSize(QSize(64, 64)), own.actualSize(QSize(64, 64)));
    }
};

QTEST_MAIN(TestDeferredIconStyle)
#include "tst_deferrediconstyle.moc"
