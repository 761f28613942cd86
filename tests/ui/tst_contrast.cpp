#include "components/list/TextRow.h"
#include "components/locks/EditingIndicator.h"
#include "platform/Theme.h"
#include "support/TestPalettes.h"
#include "views/login/WebsiteIcon.h"
#include "views/login/WebsiteRow.h"
#include "views/posts/PostListRow.h"

#include <QApplication>
#include <QTest>

// Every text colour of the app's states against what it is drawn on, in each
// palette: at least 4.5:1 (the accessibility guidelines' AA level). Badges
// are drawn in their own colour and are not held to it.
class TestContrast : public QObject
{
    Q_OBJECT

    struct Pair
    {
        QString name;
        QColor text;
        QColor ground;
    };

    static QList<Pair> pairs(const QPalette &p)
    {
        const QColor window = p.color(QPalette::Active, QPalette::Window);
        const QColor base = p.color(QPalette::Active, QPalette::Base);
        const QColor selection = Theme::selectionBackground(p);
        const QColor panel = WebsiteRow::panelColor(p);
        QList<Pair> list;

        // Messages, plain and on their own tinted rows.
        for (const auto &[name, colour, text] :
             {std::tuple{QStringLiteral("error"), Theme::red(p), Theme::errorText(p)},
              std::tuple{QStringLiteral("warning"), Theme::orange(p), Theme::warningText(p)}}) {
            for (const auto &[where, ground] : {std::pair{QStringLiteral("window"), window},
                                                std::pair{QStringLiteral("text field"), base}}) {
                list.append({name + QStringLiteral(" on ") + where, text, ground});
                list.append({name + QStringLiteral(" on its tinted row over ") + where, text,
                             Theme::over(Theme::withAlpha(colour, 0.1), ground)});
            }
        }
        list.append({QStringLiteral("secondary text on window"), Theme::secondaryText(p), window});
        list.append({QStringLiteral("secondary text on text field"), Theme::secondaryText(p), base});

        // The lines of a list row: secondary and the fainter tertiary (an order's date).
        for (const bool selected : {false, true}) {
            const QString state = selected ? QStringLiteral("selected ") : QString();
            const QColor ground = TextRow::groundColor(p, selected);
            list.append({state + QStringLiteral("list row secondary line"), TextRow::textColor(p, selected, true),
                         ground});
            list.append({state + QStringLiteral("list row tertiary line"), TextRow::tertiaryTextColor(p, selected),
                         ground});
        }

        // The rows of the post list.
        for (const bool selected : {false, true}) {
            const QString state = selected ? QStringLiteral("selected ") : QString();
            const QColor ground = selected ? selection : base;
            list.append({state + QStringLiteral("row title"), PostListRow::titleColor(p, selected), ground});
            list.append({state + QStringLiteral("row excerpt and date"), PostListRow::secondaryColor(p, selected),
                         ground});
            list.append({state + QStringLiteral("row \"Editing\" badge"), EditingIndicator::textColor(p, selected),
                         Theme::badgeFill(Theme::secondaryText(p), ground, selected ? 1 : 0, p)});
        }
        list.append({QStringLiteral("\"Editing\" badge on the window"), EditingIndicator::textColor(p, false),
                     Theme::badgeFill(Theme::secondaryText(p), window, 0, p)});

        // The website selector's letter tile, on the row at rest and hovered.
        for (const auto &[where, ground] :
             {std::pair{QStringLiteral("at rest"), Theme::over(Theme::withAlpha(Theme::gray(p), 0.08), window)},
              std::pair{QStringLiteral("hovered"), panel}}) {
            const WebsiteIcon::TileColors tile = WebsiteIcon::tileColors(p, panel);
            list.append({QStringLiteral("website letter tile, row ") + where, tile.letter,
                         Theme::over(Theme::withAlpha(Theme::accent(p), 0.15), ground)});
        }
        return list;
    }

private slots:
    void ratioOfKnownPairs_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x77, 0x33, 0x99) << QColor(0x77, 0x33, 0x99) << 1.0;
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(0x76, 0x76, 0x76) << 4.54;
        QTest::newRow("half-transparent black on white") << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.00;
    }

    void ratioOfKnownPairs()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(Theme::contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(Theme::contrastRatio(a, b))));
    }

    void readableMovesOnlyAsFarAsNeeded()
    {
        // Already legible: unchanged.
        QCOMPARE(Theme::readable(QColor(Qt::black), Qt::white), QColor(Qt::black));
        // Too faint: darker on light, lighter on dark, and just over the line.
        const QColor onLight = Theme::readable(QColor(0xff, 0x95, 0x00), Qt::white);
        QVERIFY(onLight.lightness() < QColor(0xff, 0x95, 0x00).lightness());
        QVERIFY(Theme::contrastRatio(onLight, Qt::white) >= 4.5);
        QVERIFY(Theme::contrastRatio(onLight, Qt::white) < 4.7);
        const QColor onDark = Theme::readable(QColor(0x20, 0x40, 0x90), QColor(0x20, 0x20, 0x20));
        QVERIFY(onDark.lightness() > QColor(0x20, 0x40, 0x90).lightness());
        QVERIFY(Theme::contrastRatio(onDark, QColor(0x20, 0x20, 0x20)) >= 4.5);
        // Dimmed text recedes but stays legible.
        const QColor dim = Theme::dimmed(Qt::black, Qt::white);
        QVERIFY(dim.lightness() > 0);
        QVERIFY(Theme::contrastRatio(dim, Qt::white) >= 4.5);
    }

    void everyTextMeetsTheMinimum_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QString>("pair");
        for (const auto &[name, palette] : TestPalettes::all()) {
            for (const Pair &pair : pairs(palette))
                QTest::newRow(qPrintable(name + QStringLiteral(": ") + pair.name)) << palette << pair.name;
        }
    }

    void everyTextMeetsTheMinimum()
    {
        QFETCH(QPalette, palette);
        QFETCH(QString, pair);
        for (const Pair &candidate : pairs(palette)) {
            if (candidate.name != pair)
                continue;
            const qreal ratio = Theme::contrastRatio(candidate.text, candidate.ground);
            QVERIFY2(ratio >= Theme::minimumTextContrast,
                     qPrintable(QStringLiteral("%1 on %2: %3:1")
                                    .arg(candidate.text.name(), candidate.ground.name())
                                    .arg(ratio, 0, 'f', 2)));
            return;
        }
        QFAIL("pair not found");
    }

    void theDarkPaletteIsTakenAsDark()
    {
        QVERIFY(!Theme::isDark(TestPalettes::light()));
        QVERIFY(Theme::isDark(TestPalettes::dark()));
        // Its colours are the dark variants.
        QCOMPARE(Theme::orange(TestPalettes::dark()), QColor(0xff, 0x9f, 0x0a));
    }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
