/*
 * Measures the contrast of theme colours, records the colours that widgets really paint with, and
 * checks how ApplicationStyle repairs palettes. The contrast tests work on pairs of text and
 * background computed from a palette: the data function lists them by name, and the test computes
 * them again and looks up its own. Named colours are tested by painting real widgets under a
 * temporary application palette. The polish tests share one set of rows, where a flag says whether
 * the style must keep the given colours or replace them.
 */
#include "components/form/FieldLabel.h"
#include "components/form/SlugField.h"
#include "components/list/TextRow.h"
#include "components/locks/EditingIndicator.h"
#include "components/media/upload/MediaUploadView.h"
#include "platform/ApplicationStyle.h"
#include "platform/Theme.h"
#include "support/PaintedText.h"
#include "support/TestPalettes.h"
#include "views/login/LoginView.h"
#include "views/login/WebsiteIcon.h"
#include "views/media/MediaEditSheet.h"
#include "views/posts/PostListRow.h"
#include "views/products/ProductFilterPopover.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

#include <memory>

// Every text colour of the app's own against what it is drawn on, in each
// palette: at least 4.5:1 (the accessibility guidelines' AA level). Texts
// given a named colour (red, orange, the accent) are drawn in that colour as
// it is, and badges in their own colour; neither is held to it.
class TestContrast : public QObject
{
    Q_OBJECT

    struct Pair
    {
        // Serves as the lookup key between data function and test, so it has to be unique within
        // one palette: the search stops at the first match.
        QString name;
        QColor text;
        // The background as finally seen, with any tint already laid over what is below it.
        QColor ground;
    };

    // Rows of palettes the style polishes: the dark one with the light one's
    // `roles` (what a platform palette naming none of them gets), which are
    // replaced, and the light and dark ones as they are, which are kept.
    static void addPolishRows(const QString &what, std::initializer_list<QPalette::ColorRole> roles)
    {
        // Starts from the dark palette, so that everything but the given roles, the field
        // background included, stays dark.
        QPalette lightRoles = TestPalettes::dark();
        // Covers every colour group, so the light values are there whichever group the style
        // reads.
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            const auto g = QPalette::ColorGroup(group);
            for (const QPalette::ColorRole role : roles)
                lightRoles.setColor(g, role, TestPalettes::light().color(g, role));
        }
        // Callers must already have added the columns "palette" and "kept", in that order. False
        // means the style has to replace the roles; `what` only goes into the row's label.
        QTest::newRow(qPrintable(QStringLiteral("dark with the light ") + what)) << lightRoles << false;
        QTest::newRow("light") << TestPalettes::light() << true;
        QTest::newRow("dark") << TestPalettes::dark() << true;
    }

    // Must give the same names in the same order for equal palettes, since it runs once to name
    // the rows and again inside each test. A palette yields 17 pairs: four warnings, two secondary
    // texts, four list row lines, six post row texts and the badge on the window.
    static QList<Pair> pairs(const QPalette &p)
    {
        const QColor window = p.color(QPalette::Active, QPalette::Window);
        const QColor base = p.color(QPalette::Active, QPalette::Base);
        const QColor selection = Theme::selectionBackground(p);
        QList<Pair> list;

        // Notices of the app's own (the session that ended, the rich editor's),
        // plain and on their own tinted rows.
        for (const auto &[where, ground] :
             {std::pair{QStringLiteral("window"), window}, std::pair{QStringLiteral("text field"), base}}) {
            list.append({QStringLiteral("warning on ") + where, Theme::warningText(p), ground});
            // The tint is a tenth opaque, so it is first laid over the ground; measuring against
            // plain orange or the bare ground would give the ratio for a colour nobody sees.
            list.append({QStringLiteral("warning on its tinted row over ") + where, Theme::warningText(p),
                         Theme::over(Theme::withAlpha(Theme::orange(p), 0.1), ground)});
        }
        list.append({QStringLiteral("secondary text on window"), Theme::secondaryText(p), window});
        list.append({QStringLiteral("secondary text on text field"), Theme::secondaryText(p), base});

        // The lines of a list row: secondary and the fainter tertiary (an order's date).
        for (const bool selected : {false, true}) {
            // The prefix keeps the two states' names apart, as the name is the key.
            const QString state = selected ? QStringLiteral("selected ") : QString();
            // Text and ground both come from TextRow, so a change of its colours is measured here
            // without touching the test.
            const QColor ground = TextRow::groundColor(p, selected);
            list.append({state + QStringLiteral("list row secondary line"), TextRow::textColor(p, selected, true),
                         ground});
            list.append({state + QStringLiteral("list row tertiary line"), TextRow::tertiaryTextColor(p, selected),
                         ground});
        }

        // The rows of the post list.
        for (const bool selected : {false, true}) {
            const QString state = selected ? QStringLiteral("selected ") : QString();
            // Here the ground is worked out in the test rather than asked of PostListRow, so it
            // has to follow what the row paints behind its text.
            const QColor ground = selected ? selection : base;
            list.append({state + QStringLiteral("row title"), PostListRow::titleColor(p, selected), ground});
            list.append({state + QStringLiteral("row excerpt and date"), PostListRow::secondaryColor(p, selected),
                         ground});
            // The badge's text lies on the badge's own fill, not on the row. That fill is derived
            // from the row's ground, so the selected and unselected badges are measured
            // separately.
            list.append({state + QStringLiteral("row \"Editing\" badge"), EditingIndicator::textColor(p, selected),
                         Theme::badgeFill(Theme::secondaryText(p), ground, selected ? 1 : 0, p)});
        }
        list.append({QStringLiteral("\"Editing\" badge on the window"), EditingIndicator::textColor(p, false),
                     Theme::badgeFill(Theme::secondaryText(p), window, 0, p)});
        return list;
    }

private slots:
    void ratioOfKnownPairs_data()
    {
        // Columns come before rows, and the values of a row are streamed in the order of the
        // columns.
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The highest ratio there is: with luminances 1 and 0, (1 + 0.05) / (0 + 0.05) = 21.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x77, 0x33, 0x99) << QColor(0x77, 0x33, 0x99) << 1.0;
        // A grey just above the limit: its luminance is about 0.181, and 1.05 / 0.231 is about
        // 4.54.
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(0x76, 0x76, 0x76) << 4.54;
        // The text is blended with its ground before measuring. Alpha 128 of 255 over white leaves
        // channels of about 127, a luminance near 0.212, and 1.05 / 0.262 is about 4.00. Ignoring
        // the alpha would give 21.
        QTest::newRow("half-transparent black on white") << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.00;
    }

    void ratioOfKnownPairs()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // The expected ratios are rounded to two decimals, hence the tolerance.
        QVERIFY2(qAbs(Theme::contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(Theme::contrastRatio(a, b))));
    }

    void readableMovesOnlyAsFarAsNeeded()
    {
        // Already legible: unchanged.
        QCOMPARE(Theme::readable(QColor(Qt::black), Qt::white), QColor(Qt::black));
        // Too faint: darker on light, lighter on dark, and just over the line.
        const QColor onLight = Theme::readable(QColor(0xff, 0x95, 0x00), Qt::white);
        // The orange starts at about 2.2:1 on white, so it has to be darkened.
        QVERIFY(onLight.lightness() < QColor(0xff, 0x95, 0x00).lightness());
        QVERIFY(Theme::contrastRatio(onLight, Qt::white) >= 4.5);
        // The upper bound catches an adjustment that overshoots, such as falling back to black at
        // 21:1.
        QVERIFY(Theme::contrastRatio(onLight, Qt::white) < 4.7);
        // About 1.7:1 to begin with, on a dark ground, so here the colour has to move the other
        // way.
        const QColor onDark = Theme::readable(QColor(0x20, 0x40, 0x90), QColor(0x20, 0x20, 0x20));
        QVERIFY(onDark.lightness() > QColor(0x20, 0x40, 0x90).lightness());
        QVERIFY(Theme::contrastRatio(onDark, QColor(0x20, 0x20, 0x20)) >= 4.5);
        // Dimmed text recedes but stays legible.
        const QColor dim = Theme::dimmed(Qt::black, Qt::white);
        // Above zero means the black did turn grey; the next check limits how far it may fade.
        QVERIFY(dim.lightness() > 0);
        QVERIFY(Theme::contrastRatio(dim, Qt::white) >= 4.5);
    }

    void everyTextMeetsTheMinimum_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QString>("pair");
        for (const auto &[name, palette] : TestPalettes::all()) {
            // Only the pair's name goes into the row. The colours are computed again in the test,
            // from the palette stored beside it.
            for (const Pair &pair : pairs(palette))
                QTest::newRow(qPrintable(name + QStringLiteral(": ") + pair.name)) << palette << pair.name;
        }
    }

    void everyTextMeetsTheMinimum()
    {
        QFETCH(QPalette, palette);
        QFETCH(QString, pair);
        // Searches the recomputed list for this row's name and measures that pair alone, so each
        // row reports its own failure.
        for (const Pair &candidate : pairs(palette)) {
            if (candidate.name != pair)
                continue;
            const qreal ratio = Theme::contrastRatio(candidate.text, candidate.ground);
            // The message gives both colours as hex and the ratio to two decimals. QColor::name()
            // leaves out alpha, so a translucent text is printed as if opaque.
            QVERIFY2(ratio >= Theme::minimumTextContrast,
                     qPrintable(QStringLiteral("%1 on %2: %3:1")
                                    .arg(candidate.text.name(), candidate.ground.name())
                                    .arg(ratio, 0, 'f', 2)));
            return;
        }
        // Reached when no name matched. Without it, names that differ between the two calls would
        // pass with nothing measured.
        QFAIL("pair not found");
    }

    // The texts given a named colour are drawn in it as it is, not made
    // darker or lighter for contrast: the sign-in error, a required field's
    // mark, the slug's message, the media sheets' error and limit lines, the
    // website's letter tile and the products' filter chips.
    void namedColoursAreDrawnAsTheyAre_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QString>("place");
        for (const auto &[name, palette] : TestPalettes::all()) {
            // These strings are matched one by one in the test. The last, "filter tag", is taken
            // by the final else there, so a new place needs its own branch or it would be tested
            // as a plain filter tag. A character pointer streamed into a row is stored as a
            // QString, which fits the column.
            for (const char *place : {"sign-in error", "required mark", "slug message", "media edit error",
                                      "upload limit", "upload error", "website letter", "filter chip",
                                      "chosen filter tag", "filter tag"})
                QTest::newRow(qPrintable(name + QStringLiteral(": ") + QLatin1String(place))) << palette << place;
        }
    }

    void namedColoursAreDrawnAsTheyAre()
    {
        QFETCH(QPalette, palette);
        QFETCH(QString, place);
        // As the app runs: its palette is the one in use.
        const QPalette original = QApplication::palette();
        // Set before any widget is made, so that the widgets are built and painted under the
        // tested palette.
        QApplication::setPalette(palette);
        // A failing check returns early, so the guard does the restoring. Being declared before
        // `owner`, it runs after the widget is destroyed.
        const auto restore = qScopeGuard([original] { QApplication::setPalette(original); });

        // `owner` keeps the widget alive until the end; `painted` only points to it or to a label
        // inside it.
        std::unique_ptr<QWidget> owner;
        QWidget *painted = nullptr;
        QColor expected;
        // A message label of `owner`, showing `text`.
        const auto message = [&](const char *name, const QString &text, const QColor &colour) {
            auto *label = owner->findChild<QLabel *>(QLatin1String(name));
            // On failure this returns from the lambda only, not from the test, which is why the
            // test asks currentTestFailed() after the branches.
            QVERIFY(label);
            label->setText(text);
            // The widget is never shown, so no layout has sized the label for its new text; it has
            // to be given its size by hand.
            label->adjustSize();
            painted = label;
            expected = colour;
        };
        Tag tag;
        tag.tagName = QStringLiteral("News");
        // Builds a filter button in the given state, at its preferred size, and passes it to
        // `owner`. The state is set before sizeHint() is read, so the size fits what will be
        // painted.
        const auto filterTag = [&](FilterTagButton::Kind kind, bool chosen, const QColor &colour) {
            auto *button = new FilterTagButton(tag, kind);
            button->setChosen(chosen);
            button->resize(button->sizeHint());
            owner.reset(button);
            painted = button;
            expected = colour;
        };
        if (place == QLatin1String("sign-in error")) {
            owner = std::make_unique<LoginView>(ViewEnvironment{});
            message("errorLabel", QStringLiteral("Invalid code. Please try again."), Theme::red(palette));
        } else if (place == QLatin1String("required mark")) {
            owner = std::make_unique<FieldLabel>(QStringLiteral("Title"), true);
            message("fieldLabelAsterisk", QStringLiteral("*"), Theme::red(palette));
        } else if (place == QLatin1String("slug message")) {
            owner = std::make_unique<SlugField>();
            message("slugMessage", QStringLiteral("Slug can only contain lowercase letters, numbers, and hyphens"),
                    Theme::red(palette));
        } else if (place == QLatin1String("media edit error")) {
            owner = std::make_unique<MediaEditSheet>(Media(), [] {});
            message("errorLabel", QStringLiteral("The network connection was lost."), Theme::red(palette));
        } else if (place == QLatin1String("upload limit")) {
            owner = std::make_unique<MediaUploadView>(Website(), [](std::optional<Media>) {});
            message("uploadLimitNoticeText", QStringLiteral("Total size 425 MB exceeds the limit"),
                    Theme::orange(palette));
        } else if (place == QLatin1String("upload error")) {
            owner = std::make_unique<MediaUploadView>(Website(), [](std::optional<Media>) {});
            message("uploadErrorNoticeText", QStringLiteral("Failed to upload: timed out"), Theme::red(palette));
        } else if (place == QLatin1String("website letter")) {
            // With no picture address the icon draws the letter of its title. The icon paints it
            // itself, so it is examined directly and not through a label.
            owner = std::make_unique<WebsiteIcon>(std::nullopt, QStringLiteral("alpha"));
            painted = owner.get();
            expected = Theme::accent(palette);
        } else if (place == QLatin1String("filter chip")) {
            filterTag(FilterTagButton::Kind::Chip, false, Theme::accent(palette));
        } else if (place == QLatin1String("chosen filter tag")) {
            // The two Toggle cases differ only in being chosen: accent colour when chosen, normal
            // text colour when not.
            filterTag(FilterTagButton::Kind::Toggle, true, Theme::accent(palette));
        } else {
            filterTag(FilterTagButton::Kind::Toggle, false, Theme::text(palette));
        }
        // Stops here if a label was not found, since `painted` is then still null and is
        // dereferenced next.
        if (QTest::currentTestFailed())
            return;

        const QList<PaintedText> texts = paintedTexts(*painted);
        // With no text recorded the loop below would check nothing and pass.
        QVERIFY(!texts.isEmpty());
        // The comparison is exact and covers each text painted, so a shade adjusted for contrast
        // fails even when it looks much the same.
        for (const PaintedText &text : texts)
            QVERIFY2(text.color == expected, qPrintable(QStringLiteral("\"%1\" drawn in %2, named %3")
                                                            .arg(text.text, text.color.name(), expected.name())));
    }

    // Both answers are checked, so a function that returns a constant would fail.
    void theDarkPaletteIsTakenAsDark()
    {
        QVERIFY(!Theme::isDark(TestPalettes::light()));
        QVERIFY(Theme::isDark(TestPalettes::dark()));
        // Its colours are the dark variants.
        QCOMPARE(Theme::orange(TestPalettes::dark()), QColor(0xff, 0x9f, 0x0a));
    }

    // A dark platform palette that names no placeholder colour is filled in
    // with the style's light one, dark grey on a dark field: the
    // application's style makes it readable. A placeholder that reads stays.
    void placeholdersRead_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("kept");
        addPolishRows(QStringLiteral("placeholder"), {QPalette::PlaceholderText});
    }

    void placeholdersRead()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, kept);
        // polish() changes the palette it is given, so a copy is polished and the original stays
        // for comparison.
        QPalette polished = palette;
        ApplicationStyle style;
        style.polish(polished);
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor placeholder = polished.color(group, QPalette::PlaceholderText);
            // A kept placeholder must come back unchanged; a replaced one must equal the secondary
            // text colour of the palette as it was before polishing.
            if (kept)
                QCOMPARE(placeholder, palette.color(group, QPalette::PlaceholderText));
            else
                QCOMPARE(placeholder, Theme::secondaryText(palette));
            // The minimum applies to replaced colours only; the kept ones are the palette's own
            // choice.
            QVERIFY2(Theme::contrastRatio(placeholder, base) >= Theme::minimumTextContrast || kept,
                     qPrintable(placeholder.name()));
        }
    }

    // The same for links, which keep their hue.
    void linksRead_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("kept");
        addPolishRows(QStringLiteral("links"), {QPalette::Link, QPalette::LinkVisited});
    }

    void linksRead()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, kept);
        QPalette polished = palette;
        ApplicationStyle style;
        style.polish(polished);
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        // Visited links are checked like unvisited ones, each against its own colour before
        // polishing.
        for (const QPalette::ColorRole role : {QPalette::Link, QPalette::LinkVisited}) {
            const QColor given = palette.color(QPalette::Active, role);
            const QColor link = polished.color(QPalette::Active, role);
            // A link that is kept only has to be unchanged; contrast and hue are not looked at.
            if (kept) {
                QCOMPARE(link, given);
                continue;
            }
            QVERIFY2(Theme::contrastRatio(link, base) >= Theme::minimumTextContrast, qPrintable(link.name()));
            // No fixed colour is expected, unlike for placeholders: lightness may move as far as
            // contrast needs, but the hue in whole degrees must stay.
            QCOMPARE(link.hslHue(), given.hslHue());
        }
    }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
