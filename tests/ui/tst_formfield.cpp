#include "components/form/ChipsField.h"
#include "components/form/FieldLabel.h"
#include "components/form/FormField.h"
#include "components/form/StyledTextFieldModifier.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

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
        QMetaObject::invokeMethod(menu, "aboutToShow");
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->iconText(), QStringLiteral("R&D"));
        QCOMPARE(actions.at(1)->iconText(), QStringLiteral("A && B"));
        QCOMPARE(actions.at(0)->data().toLongLong(), 1);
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
        QCOMPARE(asterisk->isVisible(), required);
        QCOMPARE(text->text(), QStringLiteral("Title"));
        if (required) {
            QCOMPARE(asterisk->text(), QStringLiteral("*"));
            QCOMPARE(asterisk->font(), text->font());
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
        QCOMPARE(text->height(), text->fontMetrics().lineSpacing());
    }

    void descriptionLineOnlyWhenGiven()
    {
        FormField plain(QStringLiteral("Slug"), true, new QLineEdit);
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
        QCOMPARE(control.top(), label.bottom() + 1 + 6);
        QCOMPARE(description.top(), control.bottom() + 1 + 6);
    }

    void controlCaptionGivesWayToTheLabel()
    {
        auto *toggle = new QCheckBox(QStringLiteral("Published"));
        FormField field(QStringLiteral("Published"), false, toggle);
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
        QVERIFY(edit.styleSheet().contains(QStringLiteral("#202020")));
        QApplication::setPalette(original);
        QVERIFY(!edit.styleSheet().contains(QStringLiteral("#202020")));
    }
};

QTEST_MAIN(TestFormField)
#include "tst_formfield.moc"
