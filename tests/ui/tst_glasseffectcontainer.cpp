#include "components/widgets/GlassEffectContainer.h"

#include <QLabel>
#include <QTest>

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
};

QTEST_MAIN(TestGlassEffectContainer)
#include "tst_glasseffectcontainer.moc"
