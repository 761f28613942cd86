/*
 * Checks that a glass container lays its content over its whole area and adds nothing visible of
 * its own. One test reads geometry from a shown container; the other renders widgets into images
 * on the same plain background and compares the pixels.
 */
#include "components/widgets/GlassEffectContainer.h"
#include "components/widgets/GlassSurface.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window of one plain colour holding `content`, as painted.
QImage painted(QWidget *content)
{
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x33, 0x66, 0x99));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(10, 10, 10, 10);
    // The layout makes the content a child of the local window, so it is deleted on return and
    // each call needs a fresh widget.
    layout->addWidget(content);
    window.resize(300, 120);
    return window.grab().toImage();
}

QLabel *label()
{
    return new QLabel(QStringLiteral("Tiles"));
}

} // namespace

class TestGlassEffectContainer : public QObject
{
    Q_OBJECT
private slots:
    void showsItsContentFillingThePanel()
    {
        auto *content = new QLabel(QStringLiteral("Tiles"));
        GlassEffectContainer container(12, content);
        QCOMPARE(container.spacing(), 12.0);
        QCOMPARE(container.content(), content);
        container.resize(300, 200);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        QVERIFY(content->isVisible());
        QCOMPARE(content->geometry(), container.rect());
        QCOMPARE(content->text(), QStringLiteral("Tiles"));
    }

    // Content that draws no glass shows exactly as it would on its own; glass
    // inside it still shows.
    void contentWithoutGlassShowsUnchanged()
    {
        const QImage alone = painted(label());
        QCOMPARE(painted(new GlassEffectContainer(0, label())), alone);

        auto *glass = new GlassSurface;
        (new QVBoxLayout(glass))->addWidget(label());
        // The label is the same as in the plain picture, so the difference must come from the
        // glass surface around it.
        QVERIFY(painted(new GlassEffectContainer(0, glass)) != alone);
    }
};

QTEST_MAIN(TestGlassEffectContainer)
#include "tst_glasseffectcontainer.moc"
