/*
 * Checks the form's building blocks: labels, field frames, chips and the segmented control, both
 * by geometry and by the colours they really paint. The colour tests grab a widget as an image,
 * take its most common colour as the ground and measure contrast against that, so they hold for
 * whatever style sheet produced the pixels. Those tests run over the shared list of test palettes.
 * The application palette is state common to the whole process, so a test that changes it puts the
 * old one back before the next begins.
 */
#include "components/form/ChipsField.h"
#include "components/form/FieldLabel.h"
#include "components/form/FormField.h"
#include "components/form/SegmentedControl.h"
#include "components/form/StyledTextFieldModifier.h"
#include "components/form/TagChipsField.h"
#include "platform/Theme.h"
#include "support/KeyboardRing.h"
#include "support/ScreenPictures.h"
#include "support/TestPalettes.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The colour most pixels of `area` have: a control's ground.
QColor mostCommon(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb best = 0;
    // Starting below zero lets the first colour counted win. An empty area counts none and gives
    // black.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// How far the pixel that stands out most in `area` stands out from `ground`:
// the contrast of the text drawn there, give or take its smoothing.
qreal strongestContrast(const QImage &image, const QRect &area, const QColor &ground)
{
    // An empty area, or one filled with the ground colour alone, gives this starting value.
    qreal strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = qMax(strongest, Theme::contrastRatio(QColor::fromRgb(image.pixel(x, y) | 0xff000000), ground));
    return strongest;
}

// On a scaled screen a grab can hold more pixels than the widget's logical size, so callers take
// their areas from the image's own rectangle. The format without alpha keeps stored pixels opaque.
QImage pictureOf(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestFormField : public QObject
{
    Q_OBJECT
private slots:
    // Names in the add menu are shown as written: "R&D" marks no shortcut.
    void addMenuShowsAmpersands()
    {
        ChipsField field({QStringLiteral("tag"), QStringLiteral("No tags selected"), QStringLiteral("Add Tag"),
                          Qt::blue},
                         [] { return QList<ChipsField::Entry>{{1, QStringLiteral("R&D")}, {2, QStringLiteral("A && B")}}; });
        auto *menu = field.findChild<QToolButton *>(QStringLiteral("addTagButton"))->menu();
        // Emitting the signal by hand lets the field fill its menu without opening a popup, which
        // would take the mouse and keyboard.
        QMetaObject::invokeMethod(menu, "aboutToShow");
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 2);
        // Unless set separately, the icon text is the action's text with its shortcut markers
        // taken out. An unescaped "R&D" would come back as "RD"; only the doubled "R&&D" gives the
        // name as written.
        QCOMPARE(actions.at(0)->iconText(), QStringLiteral("R&D"));
        QCOMPARE(actions.at(1)->iconText(), QStringLiteral("A && B"));
        QCOMPARE(actions.at(0)->data().toLongLong(), 1);
    }

    void aChipsRemoveButtonShowsTheKeyboard_data()
    {
        QTest::addColumn<QPalette>("palette");
        for (const auto &[name, palette] : TestPalettes::all())
            QTest::addRow("%s", qPrintable(name)) << palette;
    }

    // Tab reaches a chip's remove button, where Space removes the chip: it
    // shows plainly that it has the keyboard.
    void aChipsRemoveButtonShowsTheKeyboard()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        // A failed check returns from the test at once, so the palette is restored by a guard and
        // not by a last statement. The guard is declared before the window and therefore runs
        // after the window is gone.
        const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
        QApplication::setPalette(palette);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        auto *field = new TagChipsField([] { return QList<Tag>(); }, &window);
        Tag bread;
        bread.id = 1;
        bread.tagName = QStringLiteral("Bread");
        field->setTags({bread}, false, true);
        auto *elsewhere = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(elsewhere);
        window.resize(320, 160);
        window.show();
        window.activateWindow();
        // Keyboard focus, and with it the mark measured below, needs an active window and not just
        // a visible one.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *remove = field->findChild<QToolButton *>(QStringLiteral("removeTagButton"));
        QVERIFY(remove && remove->isVisible());
        QVERIFY(remove->focusPolicy() & Qt::TabFocus);
        const qreal mark = keyboardMarkContrast(remove, elsewhere);
        // The measured contrast is the failure message, so a palette that falls short shows by how
        // much.
        QVERIFY2(mark >= 3, qPrintable(QString::number(mark)));
    }

    void asteriskOnlyWhenRequired_data()
    {
        QTest::addColumn<bool>("required");
        QTest::newRow("required") << true;
        QTest::newRow("optional") << false;
    }

    void asteriskOnlyWhenRequired()
    {
        QFETCH(bool, required);
        FieldLabel label(QStringLiteral("Title"), required);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        auto *asterisk = label.findChild<QLabel *>(QStringLiteral("fieldLabelAsterisk"));
        auto *text = label.findChild<QLabel *>(QStringLiteral("fieldLabelText"));
        // The asterisk label exists for optional fields too and is merely hidden, which is why it
        // can be looked up in both rows.
        QCOMPARE(asterisk->isVisible(), required);
        QCOMPARE(text->text(), QStringLiteral("Title"));
        if (required) {
            QCOMPARE(asterisk->text(), QStringLiteral("*"));
            QCOMPARE(asterisk->font(), text->font());
            // QRect::right() is the last pixel inside, so 1 leads to the first one after it and 2
            // is the gap. Text from x = 0 with a width of 30 ends at 29 and puts the asterisk at
            // 32.
            QCOMPARE(asterisk->x(), text->geometry().right() + 1 + 2);
        }
    }

    // A label of a few words stays on one line in a wide field instead of wrapping after a word or two.
    void labelOfAFewWordsKeepsItsLine()
    {
        FormField field(QStringLiteral("Require Variant Selection"), false, new QCheckBox);
        field.resize(600, field.sizeHint().height());
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        auto *text = field.findChild<QLabel *>(QStringLiteral("fieldLabelText"));
        // A wrapped label would be at least two line spacings high.
        QCOMPARE(text->height(), text->fontMetrics().lineSpacing());
    }

    void descriptionLineOnlyWhenGiven()
    {
        FormField plain(QStringLiteral("Slug"), true, new QLineEdit);
        // Without a description there is no label at all, rather than an empty one that would
        // still take up spacing; callers must expect null here.
        QVERIFY(!plain.descriptionLabel());
        QVERIFY(!plain.findChild<QLabel *>(QStringLiteral("formFieldDescription")));

        FormField described(QStringLiteral("Slug"), true, new QLineEdit, QStringLiteral("Used in the address"));
        QVERIFY(described.descriptionLabel());
        QCOMPARE(described.descriptionLabel()->text(), QStringLiteral("Used in the address"));

        // Label, control and description stack top to bottom, 6 apart.
        described.resize(400, described.sizeHint().height());
        described.show();
        QVERIFY(QTest::qWaitForWindowExposed(&described));
        const QRect label = described.fieldLabel()->geometry();
        const QRect control = described.control()->geometry();
        const QRect description = described.descriptionLabel()->geometry();
        // As bottom() is the last row inside, a label 20 high from y = 0 ends at 19 and the
        // control starts at 26.
        QCOMPARE(control.top(), label.bottom() + 1 + 6);
        QCOMPARE(description.top(), control.bottom() + 1 + 6);
    }

    void controlCaptionGivesWayToTheLabel()
    {
        auto *toggle = new QCheckBox(QStringLiteral("Published"));
        FormField field(QStringLiteral("Published"), false, toggle);
        // The field's label already shows this text, so the checkbox gives up its own caption to
        // avoid showing it twice. It keeps the words as its accessible name, or a screen reader
        // would find a box without a name.
        QVERIFY(toggle->text().isEmpty());
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Published"));

        // The narrow control stays at the leading edge of a full-width block.
        field.resize(500, field.sizeHint().height());
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QCOMPARE(toggle->x(), 0);
    }

    void styledFieldFillsANarrowColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 120;
        QTest::newRow("wide") << 700;
    }

    void styledFieldFillsANarrowColumn()
    {
        QFETCH(int, width);
        QWidget column;
        auto *layout = new QVBoxLayout(&column);
        // With the margins gone the field has to be exactly as wide as the column, which the
        // comparison below relies on.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *edit = new QLineEdit;
        StyledTextFieldModifier::apply(edit);
        StyledTextFieldModifier::apply(edit); // applying twice changes nothing
        layout->addWidget(edit);
        layout->addStretch();
        column.resize(width, 200);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QCOMPARE(edit->width(), width);
        QVERIFY(edit->styleSheet().contains(QStringLiteral("border: 1px solid")));
        QVERIFY(edit->styleSheet().contains(QStringLiteral("border-radius: 6px")));
        // The style sheet draws the border, so the line edit's built-in frame has to be off.
        QVERIFY(!edit->hasFrame());
    }

    void styledFieldFollowsThePalette()
    {
        QWidget form;
        auto &edit = *new QLineEdit(&form);
        StyledTextFieldModifier::apply(&edit);
        StyledTextFieldModifier::apply(&edit);
        const QPalette original = QApplication::palette();
        QPalette dark = original;
        dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        QApplication::setPalette(dark);
        // The style sheet spells colours out as text, so it must be written anew when the palette
        // changes. No events are processed in between, so this has to happen before setPalette()
        // returns, even on a field styled twice.
        QVERIFY(edit.styleSheet().contains(QStringLiteral("#202020")));
        QApplication::setPalette(original);
        QVERIFY(!edit.styleSheet().contains(QStringLiteral("#202020")));
    }

    // A field that takes no typing (read-only while another editor holds the
    // row, or disabled) keeps the text background of every field and shows it
    // by receding, still readable text.
    void fieldsThatTakeNoTypingLookIt_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QString>("kind");
        // Each palette gives three rows, and the kind is also what the test body reads to choose
        // the widget and the way it is blocked.
        for (const auto &[name, palette] : TestPalettes::all()) {
            for (const char *kind : {"read-only line", "disabled line", "read-only excerpt"})
                QTest::newRow(qPrintable(name + QStringLiteral(", ") + QLatin1String(kind)))
                    << palette << QString::fromLatin1(kind);
        }
    }

    void fieldsThatTakeNoTypingLookIt()
    {
        QFETCH(QPalette, palette);
        QFETCH(QString, kind);
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
        QApplication::setPalette(palette);

        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        // Builds one styled field of the row's kind. It is called twice with the same text, so a
        // difference between the two pictures comes from the blocked state alone.
        const auto field = [&]() -> QWidget * {
            if (kind.endsWith(QLatin1String("excerpt"))) {
                auto *edit = new QPlainTextEdit(QStringLiteral("Our classic loaf"));
                edit->setFixedHeight(60);
                StyledTextFieldModifier::apply(edit);
                layout->addWidget(edit);
                return edit;
            }
            auto *edit = new QLineEdit(QStringLiteral("Our classic loaf"));
            StyledTextFieldModifier::apply(edit);
            layout->addWidget(edit);
            return edit;
        };
        QWidget *editable = field();
        QWidget *blocked = field();
        form.resize(320, 200);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The field is blocked after it was styled and shown, so its look has to follow the change
        // and cannot be fixed when the style is applied. The cast at the end holds because the
        // excerpt is the one kind that is neither disabled nor a line edit.
        if (kind.startsWith(QLatin1String("disabled")))
            blocked->setEnabled(false);
        else if (auto *line = qobject_cast<QLineEdit *>(blocked))
            line->setReadOnly(true);
        else
            static_cast<QPlainTextEdit *>(blocked)->setReadOnly(true);

        const QImage open = pictureOf(editable);
        const QImage shut = pictureOf(blocked);
        // The row's name becomes the file name: for a palette called "dark", the row "dark,
        // disabled line" saves styled-field-dark-disabled-line.png.
        QVERIFY(ScreenPictures::save(form, QStringLiteral("styled-field-%1.png")
                                               .arg(QString::fromLatin1(QTest::currentDataTag())
                                                        .replace(QStringLiteral(", "), QStringLiteral("-"))
                                                        .replace(QLatin1Char(' '), QLatin1Char('-')))));
        // Leaving out 4 pixels on each side keeps the border and its round corners out of the
        // counts. One rectangle serves both pictures, since the two fields are of the same kind
        // and size.
        const QRect inside = open.rect().adjusted(4, 4, -4, -4);
        const QColor openGround = mostCommon(open, inside);
        const QColor shutGround = mostCommon(shut, inside);
        // The active colour is expected even for the disabled field, whose palette group could
        // otherwise bring another background. Comparing names compares the plain colour values,
        // however each QColor stores them.
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        QCOMPARE(openGround.name(), base.name());
        QCOMPARE(shutGround.name(), base.name());
        const qreal openText = strongestContrast(open, inside, openGround);
        const qreal shutText = strongestContrast(shut, inside, shutGround);
        // Blocked text must be clearly weaker yet readable. With open text at 16, the blocked one
        // must lie from 4 up to just under 12. Both limits can hold only if the open text is above
        // about 5.3.
        QVERIFY2(shutText < openText * 0.75 && shutText >= 4.0,
                 qPrintable(QStringLiteral("%1 %2").arg(openText).arg(shutText)));
    }

    // The chosen segment stands out from the others and from the panel
    // around them, in every palette, also while the form takes no input.
    void segmentedControlShowsItsChoice_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("enabled");
        // Each palette is run enabled and disabled, because the choice must stay visible in a form
        // that is locked.
        for (const auto &[name, palette] : TestPalettes::all()) {
            QTest::newRow(qPrintable(name)) << palette << true;
            QTest::newRow(qPrintable(name + QStringLiteral(", disabled"))) << palette << false;
        }
    }

    void segmentedControlShowsItsChoice()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, enabled);
        const QPalette original = QApplication::palette();
        const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
        QApplication::setPalette(palette);

        // Each segment pairs its caption with a value; the value is what setValue() takes and what
        // ends the button's object name.
        SegmentedControl control({{QStringLiteral("Digital"), QStringLiteral("digital")},
                                  {QStringLiteral("Physical"), QStringLiteral("physical")}});
        control.setValue(QStringLiteral("physical"));
        control.setEnabled(enabled);
        control.show();
        QVERIFY(QTest::qWaitForWindowExposed(&control));
        auto *digital = control.findChild<QPushButton *>(QStringLiteral("segment_digital"));
        auto *physical = control.findChild<QPushButton *>(QStringLiteral("segment_physical"));
        QVERIFY(physical->isChecked() && !digital->isChecked());
        const QImage unchosen = pictureOf(digital);
        const QImage chosen = pictureOf(physical);
        // The inset of 3 pixels keeps the segment's edge from counting towards its ground.
        const QColor unchosenGround = mostCommon(unchosen, unchosen.rect().adjusted(3, 3, -3, -3));
        const QColor chosenGround = mostCommon(chosen, chosen.rect().adjusted(3, 3, -3, -3));
        const QColor panel = Theme::textBackground();
        const QString colours = chosenGround.name() + QStringLiteral(" ") + unchosenGround.name();
        QVERIFY2(Theme::contrastRatio(chosenGround, unchosenGround) >= 1.5, qPrintable(colours));
        // Differing from each other is not enough, since the unchosen segment could then be the
        // striking one. With contrasts of 3 for the chosen and 1.2 for the other against the panel
        // this passes; swapped, it fails.
        QVERIFY2(Theme::contrastRatio(chosenGround, panel) > Theme::contrastRatio(unchosenGround, panel),
                 qPrintable(colours));
        // Readable captions are asked of the enabled control alone; when disabled, only the
        // grounds are held to their limits.
        if (enabled) {
            QVERIFY(strongestContrast(chosen, chosen.rect().adjusted(3, 3, -3, -3), chosenGround) >= 4.0);
            QVERIFY(strongestContrast(unchosen, unchosen.rect().adjusted(3, 3, -3, -3), unchosenGround) >= 4.0);
        }
    }
};

QTEST_MAIN(TestFormField)
#include "tst_formfield.moc"
