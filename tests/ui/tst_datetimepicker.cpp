#include "components/form/DateTimePicker.h"
#include "components/form/DateTyping.h"
#include "support/LocaleEnvironment.h"
#include "support/TypedKeys.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace {

// The keys of an X11 desktop, as its platform theme names them, for as long
// as this lives: redo is Ctrl+Shift+Z alone, no Ctrl+Y.
class X11Keys : public QPlatformTheme
{
public:
    X11Keys()
        : m_own(QGuiApplicationPrivate::platform_theme)
    {
        QGuiApplicationPrivate::platform_theme = this;
    }
    ~X11Keys() override { QGuiApplicationPrivate::platform_theme = m_own; }
    X11Keys(const X11Keys &) = delete;
    X11Keys &operator=(const X11Keys &) = delete;

    QVariant themeHint(ThemeHint hint) const override
    {
        if (hint == KeyboardScheme)
            return int(X11KeyboardScheme);
        return m_own ? m_own->themeHint(hint) : QPlatformTheme::themeHint(hint);
    }
    const QPalette *palette(Palette type) const override { return m_own ? m_own->palette(type) : nullptr; }
    const QFont *font(Font type) const override { return m_own ? m_own->font(type) : nullptr; }

private:
    QPlatformTheme *m_own;
};

} // namespace

// The tests run in America/Los_Angeles: summer time ends on 2026-11-01 at
// 02:00, when the clock goes back to 01:00 and shows 01:00 to 01:59 twice.
class TestDateTimePicker : public QObject
{
    Q_OBJECT

    static QDateTime utc(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate); }
    static QDateTime local(const char *text)
    {
        return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
    }

    // A field between two others, as a form has it, under `locale` (none: the
    // session's own): the date-and-time picker every form shows, or a date
    // field as the testimonial and product forms make theirs.
    struct Row
    {
        QWidget window;
        QLineEdit *before = nullptr;
        QDateTimeEdit *field = nullptr;
        QLineEdit *after = nullptr;
    };
    static std::unique_ptr<Row> fieldBetween(const QString &locale, bool withTime, const QDateTime &start)
    {
        if (!locale.isEmpty())
            QLocale::setDefault(QLocale(locale));
        auto row = std::make_unique<Row>();
        auto *layout = new QVBoxLayout(&row->window);
        row->before = new QLineEdit(&row->window);
        if (withTime) {
            row->field = DateTimePicker::forForm(QStringLiteral("picker"), &row->window);
        } else {
            auto *date = new QDateEdit(&row->window);
            date->setTimeSpec(Qt::LocalTime);
            date->setCalendarPopup(true);
            DateTimePicker::useFieldFormat(date, false);
            DateTyping::install(date);
            row->field = date;
        }
        row->after = new QLineEdit(&row->window);
        layout->addWidget(row->before);
        layout->addWidget(row->field);
        layout->addWidget(row->after);
        row->field->setDateTime(start);
        return row;
    }

    // Keys as a user presses them into whatever has the keyboard: characters
    // are typed; {Name} and {Name*count} press a key: Home, End, Left, Right,
    // S-Left and S-Right (with Shift), S-End, BS (Backspace), Del, Esc, Enter,
    // Tab, Back (Shift+Tab), Up, Down, PgUp, All (Ctrl+A), Undo (Ctrl+Z), Redo
    // (Ctrl+Shift+Z), Ctrl+Y; {Paste:text} pastes the text with Ctrl+V.
    static void play(const QString &script)
    {
        static const QHash<QString, QPair<Qt::Key, Qt::KeyboardModifiers>> keys{
            {QStringLiteral("Home"), {Qt::Key_Home, Qt::NoModifier}},
            {QStringLiteral("End"), {Qt::Key_End, Qt::NoModifier}},
            {QStringLiteral("Left"), {Qt::Key_Left, Qt::NoModifier}},
            {QStringLiteral("Right"), {Qt::Key_Right, Qt::NoModifier}},
            {QStringLiteral("S-Left"), {Qt::Key_Left, Qt::ShiftModifier}},
            {QStringLiteral("S-Right"), {Qt::Key_Right, Qt::ShiftModifier}},
            {QStringLiteral("S-End"), {Qt::Key_End, Qt::ShiftModifier}},
            {QStringLiteral("BS"), {Qt::Key_Backspace, Qt::NoModifier}},
            {QStringLiteral("Del"), {Qt::Key_Delete, Qt::NoModifier}},
            {QStringLiteral("Esc"), {Qt::Key_Escape, Qt::NoModifier}},
            {QStringLiteral("Enter"), {Qt::Key_Return, Qt::NoModifier}},
            {QStringLiteral("Tab"), {Qt::Key_Tab, Qt::NoModifier}},
            {QStringLiteral("All"), {Qt::Key_A, Qt::ControlModifier}},
            {QStringLiteral("Undo"), {Qt::Key_Z, Qt::ControlModifier}},
            {QStringLiteral("Redo"), {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}},
            {QStringLiteral("Ctrl+Y"), {Qt::Key_Y, Qt::ControlModifier}},
            {QStringLiteral("PgUp"), {Qt::Key_PageUp, Qt::NoModifier}},
            {QStringLiteral("Up"), {Qt::Key_Up, Qt::NoModifier}},
            {QStringLiteral("Down"), {Qt::Key_Down, Qt::NoModifier}},
            {QStringLiteral("Back"), {Qt::Key_Backtab, Qt::ShiftModifier}},
        };
        for (qsizetype i = 0; i < script.size();) {
            if (script.at(i) != u'{') {
                const qsizetype next = script.indexOf(u'{', i);
                typeKeys(script.mid(i, next < 0 ? -1 : next - i));
                i = next < 0 ? script.size() : next;
                continue;
            }
            const qsizetype close = script.indexOf(u'}', i);
            QVERIFY(close > i);
            const QString step = script.mid(i + 1, close - i - 1);
            i = close + 1;
            if (step.startsWith(QLatin1String("Paste:"))) {
                QApplication::clipboard()->setText(step.mid(6));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
                continue;
            }
            const QStringList parts = step.split(u'*');
            QVERIFY2(keys.contains(parts.first()), qPrintable(step));
            const auto [key, modifiers] = keys.value(parts.first());
            for (int n = parts.size() > 1 ? parts.at(1).toInt() : 1; n > 0; --n)
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        }
    }

    // The calendar opened by a click on the field's arrow.
    static void openCalendar(QDateTimeEdit *field)
    {
        QStyleOptionComboBox option;
        option.initFrom(field);
        option.editable = true;
        option.frame = true;
        option.subControls = QStyle::SC_All;
        const QRect arrow = field->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, field);
        QTest::mouseClick(field, Qt::LeftButton, {}, arrow.center());
        QTRY_VERIFY(field->calendarWidget()->isVisible());
    }

private slots:
    void cleanup() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // The field's text is edited as text and read whole when the keyboard
    // leaves it: what the user wrote is the date held, or it is refused
    // (quoting what was typed) and the date held before stays.
    void typedTextIsReadWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QDateTime>("held");
        QTest::addColumn<QString>("keys");
        // The date stored; none: refused.
        QTest::addColumn<QDateTime>("expected");

        const QDateTime held = local("2025-03-20 07:00");
        const QDateTime refused;
        const auto row = [](const char *name, const char *locale, bool withTime, const QDateTime &held,
                            const QString &keys, const QDateTime &expected) {
            QTest::newRow(name) << QString::fromLatin1(locale) << withTime << held << keys << expected;
        };
        // en_US shows M/d/yy h:mm AP: 3/20/25 7:00 AM.
        row("en_US, as shown", "en_US", true, held, "{All}1/5/27 9:00 AM", local("2027-01-05 09:00"));
        row("en_US, over the text Tab selected", "en_US", true, held, "1/5/2027 9:00 AM", local("2027-01-05 09:00"));
        row("en_US, four-digit year", "en_US", true, held, "{All}1/5/2027 9:00 AM", local("2027-01-05 09:00"));
        row("en_US, leading zeros, pm", "en_US", true, held, "{All}01/05/2027 09:05 pm", local("2027-01-05 21:05"));
        row("en_US, a.m. with points", "en_US", true, held, "{All}1/5/27 9:00 a.m.", local("2027-01-05 09:00"));
        row("en_US, 24-hour clock", "en_US", true, held, "{All}1/5/27 21:30", local("2027-01-05 21:30"));
        row("en_US, the time left out keeps the time", "en_US", true, held, "{All}1/5/2027", local("2027-01-05 07:00"));
        row("en_US, the time selected and typed over", "en_US", true, held, "{End}{S-Left*7}10:30 AM",
            local("2025-03-20 10:30"));
        row("en_US, the year's last digit erased", "en_US", true, held, "{Home}{Right*7}{BS}6", local("2026-03-20 07:00"));
        row("en_US, the month deleted", "en_US", true, held, "{Home}{Del}4", local("2025-04-20 07:00"));
        row("en_US, a day digit erased", "en_US", true, held, "{Home}{Right*4}{BS}6", local("2025-03-26 07:00"));
        row("en_US, pasted", "en_US", true, held, "{All}{Paste:1/5/2027 9:00 AM}", local("2027-01-05 09:00"));
        row("en_US, undone", "en_US", true, held, "{All}1/5/27 9:00 AM{Undo}", held);
        row("en_US, no seconds the field hides", "en_US", true, local("2025-03-20 07:00").addSecs(26),
            "{All}1/5/27 7:30 PM", local("2027-01-05 19:30"));
        // The text given back as the field shows it is the date held, seconds the field hides and all.
        row("en_US, a character typed and erased", "en_US", true, local("2025-03-20 07:00").addSecs(26), "{End}x{BS}",
            local("2025-03-20 07:00").addSecs(26));
        row("en_US, a typing undone", "en_US", true, local("2025-03-20 07:00").addSecs(26), "{All}1/5/27 9:00 AM{Undo}",
            local("2025-03-20 07:00").addSecs(26));
        row("en_US, a 13th month", "en_US", true, held, "{All}13/5/27 9:00 AM", refused);
        row("en_US, a three-digit year", "en_US", true, held, "{All}1/5/202 9:00 AM", refused);
        row("en_US, a time the clocks skip", "en_US", true, held, "{All}3/14/27 2:30 AM", refused);
        row("en_US, day and month in another order", "en_US", true, held, "{All}2027/01/05 9:00 AM", refused);
        row("en_US, ISO", "en_US", true, held, "{All}2027-01-05 9:00 AM", local("2027-01-05 09:00"));
        row("en_US date, four-digit year", "en_US", false, held, "{All}3/1/2027", local("2027-03-01 07:00"));
        row("en_US date, the nearest 27 to today", "en_US", false, local("1999-06-01 07:00"), "{All}3/1/27",
            local("2027-03-01 07:00"));
        row("en_US date, no 30 February", "en_US", false, held, "{All}2/30/27", refused);
        // The day alone shown: a time of day nobody typed that the clocks skip that day is the one they show after the change.
        row("en_US date, a day whose hidden time the clocks skip", "en_US", false, local("2025-03-20 02:30"),
            "{All}3/14/27", local("2027-03-14 03:30"));
        // So is the time held when a date and time field is given the date alone.
        row("en_US, the date alone, on a day the clocks skip its time", "en_US", true, local("2025-03-20 02:30"),
            "{All}3/14/27", local("2027-03-14 03:30"));
        // The year as shown, two digits or whole, still names the year held when another part is typed over.
        row("en_US, the time typed over in a year shown as 56", "en_US", true, local("1956-03-20 07:00"),
            "{End}{S-Left*7}10:30 AM", local("1956-03-20 10:30"));
        row("en_US date, a day digit typed over in a year shown whole", "en_US", false, local("2090-06-01 07:00"),
            "{Home}{Right*3}{BS}2", local("2090-06-02 07:00"));
        row("de_DE date, the month typed over in a year shown as 60", "de_DE", false, local("1960-03-20 07:00"),
            "{Home}{Right*3}{S-Right*2}04", local("1960-04-20 07:00"));
        // Two digits typed over a whole date name the year in their window, whatever the year held.
        row("en_US, two digits typed over a year far ahead", "en_US", true, local("2927-01-05 09:00"),
            "{All}1/5/27 9:00 AM", local("2027-01-05 09:00"));
        row("en_US date, two digits typed over a year long past", "en_US", false, local("1827-01-05 07:00"),
            "{All}1/5/27", local("2027-01-05 07:00"));
        // Day first, four-digit years shown.
        row("en_GB, two-digit year", "en_GB", true, held, "{All}05/01/27 9:00", local("2027-01-05 09:00"));
        row("en_GB, pm", "en_GB", true, held, "{All}14/2/27 7:30 pm", local("2027-02-14 19:30"));
        row("en_GB, another locale's order", "en_GB", true, held, "{All}2027. 01. 05. 9:00", refused);
        row("en_GB date, no 31 April", "en_GB", false, held, "{All}31/04/2027", refused);
        row("de_DE, short sections", "de_DE", true, held, "{All}5.1.2027 9:00", local("2027-01-05 09:00"));
        row("de_DE date", "de_DE", false, held, "{All}05.01.27", local("2027-01-05 07:00"));
        // Two-character separators, with and without their space.
        row("hu_HU, as shown", "hu_HU", true, held, "{All}2027. 01. 05. 9:00", local("2027-01-05 09:00"));
        row("hu_HU, without spaces", "hu_HU", true, held, "{All}2027.01.05. 9:00", local("2027-01-05 09:00"));
        row("hu_HU, another locale's order", "hu_HU", true, held, "{All}1/5/2027", refused);
        // Arabic-Indic digits shown; either digits typed.
        row("ar_EG, the field's own digits", "ar_EG", true, held, QStringLiteral("{All}٥/١/٢٠٢٧ ٩:٠٠ ص"),
            local("2027-01-05 09:00"));
        row("ar_EG, Western digits, evening", "ar_EG", true, held, QStringLiteral("{All}5/1/2027 9:00 م"),
            local("2027-01-05 21:00"));
        // A month's name and seconds shown.
        // C shows d MMM yyyy HH:mm, hours and minutes as every locale: 20 Mar 2025 07:00.
        row("C, as shown", "C", true, held, "{All}5 Jan 2027 09:00", local("2027-01-05 09:00"));
        row("C, one-digit hour", "C", true, held, "{All}5 Jan 2027 9:30", local("2027-01-05 09:30"));
        row("C, seconds the field does not show", "C", true, held, "{All}5 Jan 2027 09:00:00", refused);
        row("C, no such month", "C", true, held, "{All}5 Foo 2027 09:00", refused);
        // Hungarian: 2025. 03. 20. 7:00, commonly written without the day's dot, or in ISO 8601.
        row("hu_HU, no dot after the day", "hu_HU", true, held, "2027.02.14 19:30", local("2027-02-14 19:30"));
        row("hu_HU, spaces, no dot after the day", "hu_HU", true, held, "2027. 02. 14 19:30", local("2027-02-14 19:30"));
        row("hu_HU, ISO", "hu_HU", true, held, "2027-02-14 19:30", local("2027-02-14 19:30"));
        row("hu_HU date, ISO", "hu_HU", false, held, "2027-04-12", local("2027-04-12 07:00"));
        row("hu_HU date, slashes", "hu_HU", false, held, "2027/04/12", local("2027-04-12 07:00"));
        row("hu_HU date, the month's name", "hu_HU", false, held, "2027. április 12.", local("2027-04-12 07:00"));
        row("en_US, the month's name", "en_US", true, held, "April 12, 2027 7:30 PM", local("2027-04-12 19:30"));
    }

    void typedTextIsReadWhole()
    {
        QFETCH(QString, locale);
        QFETCH(bool, withTime);
        QFETCH(QDateTime, held);
        QFETCH(QString, keys);
        QFETCH(QDateTime, expected);
        const std::unique_ptr<Row> row = fieldBetween(locale, withTime, held);
        const QString shown = row->field->text();
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->before->setFocus();
        QTest::keyClick(row->before, Qt::Key_Tab);
        QVERIFY(row->field->hasFocus());
        QList<QDateTime> heard;
        connect(row->field, &QDateTimeEdit::dateTimeChanged, this, [&heard](const QDateTime &moment) { heard.append(moment); });
        play(keys);
        // Nothing is read until the keyboard leaves: Tab goes on to the next control at once.
        const QString typed = row->field->text();
        QTest::keyClick(row->field, Qt::Key_Tab);
        QVERIFY(row->after->hasFocus());
        if (expected.isValid()) {
            QVERIFY2(DateTyping::refusal(row->field).isEmpty(), qPrintable(DateTyping::refusal(row->field)));
            QCOMPARE(row->field->dateTime(), expected);
            QCOMPARE(row->field->text(), row->field->locale().toString(expected, row->field->displayFormat()));
            QCOMPARE(heard, expected != held ? QList<QDateTime>{expected} : QList<QDateTime>{});
        } else {
            // Refused where the user looks, quoting what was typed; the date
            // held stays, and so does the typing, to be put right.
            QVERIFY(DateTyping::refusal(row->field).contains(typed.trimmed()));
            QCOMPARE(row->field->toolTip(), DateTyping::refusal(row->field));
            QCOMPARE(row->field->dateTime(), held);
            QCOMPARE(row->field->text(), typed);
            QVERIFY(DateTyping::isTyping(row->field));
            QVERIFY(heard.isEmpty());
            Q_UNUSED(shown);
        }
        // Nothing typed next lands in the field.
        typeKeys(QStringLiteral("x"));
        QCOMPARE(row->after->text(), QStringLiteral("x"));
    }

    // A refusal of the field's own (a time the clocks skip) quotes what was
    // typed on one short line, as every refusal does.
    void aRefusalOfTheFieldsOwnQuotesOneShortLine()
    {
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        play(QStringLiteral("{All}{Paste:3/14/27") + QString(300, u' ') + QStringLiteral("2:30 AM}{Tab}"));
        QVERIFY(row->after->hasFocus());
        const QString refusal = DateTyping::refusal(row->field);
        QVERIFY2(refusal.contains(QStringLiteral("“3/14/27 2:30 AM”")), qPrintable(refusal));
        QVERIFY2(refusal.size() < 120, qPrintable(refusal));
    }

    // Tab and Shift+Tab pass the field as one control, typed into or not.
    void tabPassesTheFieldOnce()
    {
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->before->setFocus();
        QTest::keyClick(row->before, Qt::Key_Tab);
        QVERIFY(row->field->hasFocus());
        QTest::keyClick(row->field, Qt::Key_Tab);
        QVERIFY(row->after->hasFocus());
        QTest::keyClick(row->after, Qt::Key_Backtab);
        QVERIFY(row->field->hasFocus());
        QTest::keyClick(row->field, Qt::Key_Backtab);
        QVERIFY(row->before->hasFocus());
        QCOMPARE(row->field->dateTime(), local("2025-03-20 07:00"));
    }

    // A field taken away while typed into (its form closed) reads nothing and
    // tells nothing on its way out: whatever listens may be half gone too.
    void aFieldGoneWhileTypedIntoTellsNothing()
    {
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        play(QStringLiteral("1/5/27 9:00 AM"));
        QVERIFY(DateTyping::isTyping(row->field));
        int heard = 0;
        connect(DateTyping::of(row->field), &DateTyping::typingChanged, this, [&heard] { ++heard; });
        connect(row->field, &QDateTimeEdit::dateTimeChanged, this, [&heard] { ++heard; });
        // The window stays; the field goes, as a closed form's page does.
        delete row->field;
        QCOMPARE(heard, 0);
    }

    // The wheel over a field typed into reads the typing before it steps, as
    // an arrow key does; Ctrl+Z before any typing starts none.
    void aStepOverTypingReadsItFirst()
    {
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row->field, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!DateTyping::isTyping(row->field));
        play(QStringLiteral("1/5/2027 9:00 AM"));
        QVERIFY(DateTyping::isTyping(row->field));
        const QPointF middle = QRectF(row->field->rect()).center();
        QWheelEvent wheel(middle, row->field->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(row->field, &wheel);
        QVERIFY(!DateTyping::isTyping(row->field));
        QCOMPARE(row->field->date().year(), 2027);
        QVERIFY(row->field->dateTime() > local("2027-01-05 09:00"));
    }

    // The field's own menu (a click of the right button) edits its text as
    // text, as keys do: a date pasted from it is read whole when the keyboard
    // leaves, four-digit year or time left out; the menu closed with nothing
    // chosen types nothing, so no edit (nor a loss of the seconds the field
    // hides) comes of it.
    void theFieldsMenuEditsItsTextAsText_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("chosen"); // the menu's action, by its words; none: closed
        QTest::addColumn<QDateTime>("expected"); // none: the date held
        QTest::newRow("Paste, a four-digit year") << "1/5/2027 9:00 AM" << "&Paste" << local("2027-01-05 09:00");
        // The time held is kept whole, as when typed text leaves the time out.
        QTest::newRow("Paste, the time left out") << "1/5/2027" << "&Paste" << local("2027-01-05 07:00").addSecs(26);
        QTest::newRow("Paste, as the field shows it") << "1/5/27 9:00 AM" << "&Paste" << local("2027-01-05 09:00");
        QTest::newRow("closed, nothing chosen") << "1/5/2027" << "" << QDateTime();
    }

    void theFieldsMenuEditsItsTextAsText()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, chosen);
        QFETCH(QDateTime, expected);
        const QDateTime held = local("2025-03-20 07:00").addSecs(26);
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, held);
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->before->setFocus();
        QTest::keyClick(row->before, Qt::Key_Tab);
        QVERIFY(row->field->hasFocus());
        QApplication::clipboard()->setText(clipboard);
        QList<QDateTime> heard;
        connect(row->field, &QDateTimeEdit::dateTimeChanged, this, [&heard](const QDateTime &moment) { heard.append(moment); });
        bool shown = false;
        QTimer::singleShot(0, this, [&shown, chosen] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = true;
            const QList<QAction *> actions = menu->actions();
            const auto named = std::find_if(actions.cbegin(), actions.cend(), [&chosen](const QAction *action) {
                return !chosen.isEmpty() && action->text().startsWith(chosen);
            });
            QAction *action = named == actions.cend() ? nullptr : *named;
            if (!action) {
                menu->close();
                return;
            }
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // As the window hands a click of the right button to what lies under it: the field's text.
        auto *text = row->field->findChild<QLineEdit *>();
        QContextMenuEvent click(QContextMenuEvent::Mouse, text->rect().center(), text->mapToGlobal(text->rect().center()));
        QApplication::sendEvent(text, &click);
        QVERIFY(shown);
        // The window has the keyboard again, in the field.
        QApplication::setActiveWindow(&row->window);
        QTRY_VERIFY(row->field->hasFocus());
        QTest::keyClick(row->field, Qt::Key_Tab);
        QVERIFY(row->after->hasFocus());
        QVERIFY2(DateTyping::refusal(row->field).isEmpty(), qPrintable(DateTyping::refusal(row->field)));
        QCOMPARE(row->field->dateTime(), expected.isValid() ? expected : held);
        QCOMPARE(heard, expected.isValid() ? QList<QDateTime>{expected} : QList<QDateTime>{});
    }

    // Escape gives back the date the field held when the keyboard came in,
    // over every stretch of typing since, read or refused.
    void escapeGivesBackTheDateHeldWhenTheKeyboardCameIn_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("refused") << "{All}31/04/2027 10:00";
        QTest::newRow("read with Enter, then more typed") << "{All}05/01/2027 10:00{Enter}{Home}2";
        QTest::newRow("read with Enter") << "{All}05/01/2027 10:00{Enter}";
        QTest::newRow("typed, not yet read") << "{End}{BS}5";
    }

    void escapeGivesBackTheDateHeldWhenTheKeyboardCameIn()
    {
        QFETCH(QString, keys);
        const QDateTime start = local("2025-03-20 07:00");
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_GB"), true, start);
        const QString shown = row->field->text();
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        play(keys);
        QTest::keyClick(row->field, Qt::Key_Escape);
        QCOMPARE(row->field->dateTime(), start);
        QCOMPARE(row->field->text(), shown);
        QVERIFY(DateTyping::refusal(row->field).isEmpty());
        typeKeys(QStringLiteral("\t"));
        QVERIFY(row->after->hasFocus());
        QCOMPARE(row->field->dateTime(), start);
    }

    // Enter, an arrow key or a save reads the typing where it is: what cannot
    // be read is refused and stays to be put right; the date held stays.
    void aRefusalInPlaceKeepsTheTyping_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("key"); // 0: a save's reading
        QTest::newRow("en_GB, a year short of digits, Return") << "en_GB" << "{All}05/01/202" << int(Qt::Key_Return);
        QTest::newRow("en_GB, a year short of digits, Enter") << "en_GB" << "{All}05/01/202" << int(Qt::Key_Enter);
        QTest::newRow("en_US, no 30 February, Return") << "en_US" << "{All}2/30/27 9:00 AM" << int(Qt::Key_Return);
        QTest::newRow("en_US, no 30 February, Up") << "en_US" << "{All}2/30/27 9:00 AM" << int(Qt::Key_Up);
        QTest::newRow("en_US, no 30 February, a save") << "en_US" << "{All}2/30/27 9:00 AM" << 0;
    }

    void aRefusalInPlaceKeepsTheTyping()
    {
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(int, key);
        const QDateTime start = local("2025-03-20 07:00");
        const std::unique_ptr<Row> row = fieldBetween(locale, true, start);
        const QString shown = row->field->text();
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        play(keys);
        const QString typed = row->field->text();
        QToolTip::hideText();
        if (key)
            QTest::keyClick(row->field, Qt::Key(key));
        else
            QVERIFY(!DateTyping::read(row->field));
        QVERIFY(row->field->hasFocus());
        QCOMPARE(row->field->dateTime(), start);
        QCOMPARE(row->field->text(), typed);
        QVERIFY(DateTyping::refusal(row->field).contains(typed));
        // Said in a tip beside the field; a save says it in its form's error
        // row, which moves the field, and a tip would stay behind over it.
        QCOMPARE(QToolTip::isVisible(), key != 0);
        if (key)
            QCOMPARE(QToolTip::text(), DateTyping::refusal(row->field));
        // Put right where it stands, it is read.
        play(QStringLiteral("{All}3/4/2027 9:00"));
        QVERIFY(DateTyping::read(row->field));
        QVERIFY(DateTyping::refusal(row->field).isEmpty());
        QCOMPARE(row->field->date(), locale == QStringLiteral("en_US") ? QDate(2027, 3, 4) : QDate(2027, 4, 3));
        // Leaving with a refused text keeps it, still refused, until it is taken back.
        const QDateTime read = row->field->dateTime();
        play(QStringLiteral("{All}99/99/99"));
        row->after->setFocus(Qt::MouseFocusReason);
        QCOMPARE(row->field->text(), QStringLiteral("99/99/99"));
        QVERIFY(!DateTyping::refusal(row->field).isEmpty());
        QVERIFY(!DateTyping::read(row->field));
        DateTyping::settle(row->field);
        QVERIFY(!DateTyping::refusal(row->field).isEmpty());
        DateTyping::drop(row->field);
        QVERIFY(DateTyping::refusal(row->field).isEmpty());
        QCOMPARE(row->field->dateTime(), read);
        Q_UNUSED(shown);
    }

    // A typing refused as the keyboard leaves stays in the field as typed,
    // refused, and counts as typed (a save reads it and is stopped again),
    // however the keyboard went and came back; Escape, back in the field,
    // gives back the date held. The date set meanwhile by nobody.
    void aTypingRefusedOnLeavingStaysAsTyped_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<Qt::FocusReason>("away"); // how the keyboard leaves
        QTest::addColumn<Qt::FocusReason>("back"); // and how it comes back
        const Qt::FocusReason tab = Qt::TabFocusReason, mouse = Qt::MouseFocusReason, other = Qt::OtherFocusReason;
        QTest::newRow("en_US, no 30 February, Tab") << "en_US" << true << "{All}2/30/27 9:00 AM" << tab << tab;
        QTest::newRow("en_US, no 30 February, a click elsewhere")
            << "en_US" << true << "{All}2/30/27 9:00 AM" << mouse << mouse;
        QTest::newRow("en_US, back by a save") << "en_US" << true << "{All}2/30/27 9:00 AM" << mouse << other;
        QTest::newRow("en_GB date, no 31 April") << "en_GB" << false << "{All}31/04/2027" << tab << tab;
        QTest::newRow("en_US, the clocks skip") << "en_US" << true << "{All}3/14/27 2:30 AM" << mouse << tab;
    }

    void aTypingRefusedOnLeavingStaysAsTyped()
    {
        QFETCH(QString, locale);
        QFETCH(bool, withTime);
        QFETCH(QString, keys);
        QFETCH(Qt::FocusReason, away);
        QFETCH(Qt::FocusReason, back);
        const QDateTime start = local("2025-03-20 07:00").addSecs(26);
        const std::unique_ptr<Row> row = fieldBetween(locale, withTime, start);
        const QString shown = row->field->text();
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->before->setFocus();
        QTest::keyClick(row->before, Qt::Key_Tab);
        QList<QDateTime> heard;
        connect(row->field, &QDateTimeEdit::dateTimeChanged, this, [&heard](const QDateTime &moment) { heard.append(moment); });
        int told = 0;
        connect(DateTyping::of(row->field), &DateTyping::leftRefused, this, [&told] { ++told; });
        play(keys);
        const QString typed = row->field->text();
        if (away == Qt::TabFocusReason)
            QTest::keyClick(row->field, Qt::Key_Tab);
        else
            row->after->setFocus(away);
        QVERIFY(row->after->hasFocus());
        QCOMPARE(told, 1);
        QCOMPARE(row->field->text(), typed);
        QVERIFY(DateTyping::refusal(row->field).contains(typed));
        QVERIFY(DateTyping::isTyping(row->field));
        // A save reads it and is stopped again.
        QVERIFY(!DateTyping::read(row->field));
        QCOMPARE(row->field->text(), typed);
        if (back == Qt::TabFocusReason)
            QTest::keyClick(row->after, Qt::Key_Backtab);
        else
            row->field->setFocus(back);
        QVERIFY(row->field->hasFocus());
        QCOMPARE(row->field->text(), typed);
        QVERIFY(DateTyping::isTyping(row->field));
        QCOMPARE(row->field->dateTime(), start);
        QVERIFY(heard.isEmpty());
        // By the keyboard, the whole typing is selected, to be typed over.
        if (back == Qt::TabFocusReason)
            QCOMPARE(row->field->findChild<QLineEdit *>()->selectedText(), typed);
        QTest::keyClick(row->field, Qt::Key_Escape);
        QCOMPARE(row->field->dateTime(), start);
        QCOMPARE(row->field->text(), shown);
        QVERIFY(!DateTyping::isTyping(row->field));
        QVERIFY(DateTyping::refusal(row->field).isEmpty());
        QVERIFY(heard.isEmpty());
    }

    // A field taken off its form (its date removed) takes its refused typing
    // with it: nothing is left to stop a save where nobody sees it. Hidden
    // with its window, it keeps it.
    void aFieldTakenOffItsFormDropsItsRefusedTyping()
    {
        const QDateTime start = local("2025-03-20 07:00");
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), false, start);
        const QString shown = row->field->text();
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        play(QStringLiteral("{All}2/30/27{Tab}"));
        QVERIFY(DateTyping::isTyping(row->field));
        row->window.hide();
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        QVERIFY(DateTyping::isTyping(row->field));
        QCOMPARE(row->field->text(), QStringLiteral("2/30/27"));
        row->field->hide();
        QVERIFY(!DateTyping::isTyping(row->field));
        QVERIFY(DateTyping::refusal(row->field).isEmpty());
        QVERIFY(DateTyping::read(row->field));
        row->field->show();
        QCOMPARE(row->field->text(), shown);
        QCOMPARE(row->field->dateTime(), start);
    }

    // Undo after a typing was read gives back the whole date from before it,
    // seconds the field hides and all; redo the whole date typed. No undo
    // reads a text half typed: one more undo takes nothing back.
    void undoTakesBackAWholeDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("keys"); // a typing, read
        QTest::addColumn<QDateTime>("typed");
        QTest::addColumn<QString>("undo"); // how it is undone: keys, or "menu" for the field's menu
        const QDateTime march = local("2025-03-10 07:00").addSecs(26);
        QTest::newRow("en_US, one digit typed, Enter") << "en_US" << march << "{Home}{Right*4}{BS}2{Enter}"
                                                        << local("2025-03-12 07:00") << "{Undo}";
        QTest::newRow("en_US, read by leaving, undone back in the field")
            << "en_US" << march << "{Home}{Right*4}{BS}2{Tab}{Back}" << local("2025-03-12 07:00") << "{Undo}";
        QTest::newRow("en_GB, the day typed over, Enter") << "en_GB" << local("2025-03-01 07:00")
                                                          << "{Home}{Right*2}{BS}5{Enter}"
                                                          << local("2025-03-05 07:00") << "{Undo}";
        QTest::newRow("en_US, the whole date and time, the menu's Undo")
            << "en_US" << march << "{All}1/5/27 9:00 PM{Enter}" << local("2027-01-05 21:00") << "menu";
    }

    void undoTakesBackAWholeDate()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, start);
        QFETCH(QString, keys);
        QFETCH(QDateTime, typed);
        QFETCH(QString, undo);
        const std::unique_ptr<Row> row = fieldBetween(locale, true, start);
        const QString shown = row->field->text();
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::MouseFocusReason);
        QList<QDateTime> heard;
        connect(row->field, &QDateTimeEdit::dateTimeChanged, this, [&heard](const QDateTime &moment) { heard.append(moment); });
        play(keys);
        QVERIFY(row->field->hasFocus());
        QVERIFY(!DateTyping::isTyping(row->field));
        QCOMPARE(row->field->dateTime(), typed);
        const QString typedText = row->field->text();
        // A typing begun over it undoes back to where it began, never into
        // the keystrokes of the one read: the line keeps none of them.
        play(QStringLiteral("{End}x{Undo*4}"));
        QCOMPARE(row->field->text(), typedText);
        play(QStringLiteral("{Enter}"));
        QVERIFY(!DateTyping::isTyping(row->field));
        QCOMPARE(row->field->dateTime(), typed);
        if (undo == QLatin1String("menu")) {
            bool chosen = false;
            QTimer::singleShot(0, this, [&chosen] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                for (QAction *action : menu->actions()) {
                    if (action->text().startsWith(QLatin1String("&Undo")) && action->isEnabled()) {
                        chosen = true;
                        menu->setActiveAction(action);
                        QTest::keyClick(menu, Qt::Key_Return);
                        return;
                    }
                }
                menu->close();
            });
            auto *text = row->field->findChild<QLineEdit *>();
            QContextMenuEvent click(QContextMenuEvent::Mouse, text->rect().center(),
                                    text->mapToGlobal(text->rect().center()));
            QApplication::sendEvent(text, &click);
            QVERIFY(chosen);
            QApplication::setActiveWindow(&row->window);
            QTRY_VERIFY(row->field->hasFocus());
        } else {
            play(undo);
        }
        QCOMPARE(row->field->dateTime(), start);
        QCOMPARE(row->field->text(), shown);
        QVERIFY(!DateTyping::isTyping(row->field));
        // Nothing more to take back: no keystroke of the typing comes back.
        play(QStringLiteral("{Undo}"));
        QCOMPARE(row->field->text(), shown);
        play(QStringLiteral("{Redo}"));
        QCOMPARE(row->field->dateTime(), typed);
        QCOMPARE(row->field->text(), typedText);
        play(QStringLiteral("{Undo}{Tab}"));
        QVERIFY(row->after->hasFocus());
        QCOMPARE(row->field->dateTime(), start);
        QVERIFY(DateTyping::refusal(row->field).isEmpty());
        // Enter tells the date read once more: the same date, no other.
        heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
        QCOMPARE(heard, (QList<QDateTime>{typed, start, typed, start}));
    }

    // The form's edits dropped ("Discard", "Load Stored Version") while the
    // field shows the date it held before them: undo and redo bring back no
    // date typed among those edits.
    void editsDroppedLeaveNoDateToUndo()
    {
        const QDateTime held = local("2025-03-10 07:00");
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, held);
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::MouseFocusReason);
        play(QStringLiteral("{All}1/5/27 9:00 AM{Enter}{All}3/10/25 7:00 AM{Enter}"));
        QCOMPARE(row->field->dateTime(), held);
        play(QStringLiteral("{Undo}"));
        QCOMPARE(row->field->dateTime(), local("2027-01-05 09:00"));
        DateTyping::drop(row->field);
        QCOMPARE(row->field->dateTime(), local("2027-01-05 09:00"));
        play(QStringLiteral("{Undo}"));
        QCOMPARE(row->field->dateTime(), local("2027-01-05 09:00"));
        play(QStringLiteral("{Redo}"));
        QCOMPARE(row->field->dateTime(), local("2027-01-05 09:00"));
    }

    // Undo within a typing goes back to where that typing began, never into
    // the keystrokes of one read before it: what it shows is a whole date.
    void undoInATypingStopsWhereItBegan()
    {
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, local("2025-03-10 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::MouseFocusReason);
        play(QStringLiteral("{Home}{Right*4}{BS}2{Enter}"));
        QCOMPARE(row->field->dateTime(), local("2025-03-12 07:00"));
        const QString shown = row->field->text();
        play(QStringLiteral("{End}x"));
        QVERIFY(DateTyping::isTyping(row->field));
        play(QStringLiteral("{Undo*3}"));
        QCOMPARE(row->field->text(), shown);
        play(QStringLiteral("{Tab}"));
        QCOMPARE(row->field->dateTime(), local("2025-03-12 07:00"));
    }

    // An arrow or the wheel after a typing was read steps the section the
    // caret stands in, not the one the field stepped before the typing.
    void aStepAfterAReadingStepsTheSectionAtTheCaret_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("Up over the typing, the caret at its end")
            << "{All}1/5/27 9:00 AM{Up}" << local("2027-01-05 21:00");
        QTest::newRow("Enter, then Up, the caret in the minutes")
            << "{All}1/5/27 9:00 AM{Left*3}{Enter}{Up}" << local("2027-01-05 09:01");
        QTest::newRow("Down over the typing, the caret in the day")
            << "{All}1/5/27 9:00 AM{Home}{Right*3}{Down}" << local("2027-01-04 09:00");
        // The year read shown whole, the text longer than it was.
        QTest::newRow("Up over a year shown whole, the caret at its end")
            << "{All}1/5/2927 9:00 AM{Up}" << local("2927-01-05 21:00");
        QTest::newRow("Enter over a year shown whole, then Up, the caret in the minutes")
            << "{All}1/5/2927 9:00 AM{Left*3}{Enter}{Up}" << local("2927-01-05 09:01");
        QTest::newRow("Enter back into two digits, then Up, the caret in the year")
            << "{All}1/5/2927 9:00 AM{Enter}{All}1/5/27 9:00 AM{Home}{Right*6}{Enter}{Up}" << local("2028-01-05 09:00");
    }

    void aStepAfterAReadingStepsTheSectionAtTheCaret()
    {
        QFETCH(QString, keys);
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->before->setFocus();
        QTest::keyClick(row->before, Qt::Key_Tab);
        play(keys);
        QTEST(row->field->dateTime(), "expected");
    }

    // A field a button shows and gives the keyboard ("Add End Date" pressed
    // from the keyboard) has its whole text selected, as when it comes by Tab:
    // a whole date typed replaces it. Also when it is shown again after the
    // keyboard once left it.
    void aFieldShownByAButtonTakesAWholeDate_data()
    {
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<bool>("before"); // the keyboard was in the field before it was hidden
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("a date, shown the first time") << false << false << "3/28/2027" << local("2027-03-28 07:00");
        QTest::newRow("a date, shown again") << false << true << "3/28/2027" << local("2027-03-28 07:00");
        QTest::newRow("a date and time") << true << false << "3/28/27 10:00 AM" << local("2027-03-28 10:00");
    }

    void aFieldShownByAButtonTakesAWholeDate()
    {
        QFETCH(bool, withTime);
        QFETCH(bool, before);
        QFETCH(QString, keys);
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), withTime, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        if (before) {
            row->field->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(row->field, Qt::Key_Right);
            row->before->setFocus(Qt::MouseFocusReason);
        }
        row->field->hide();
        row->before->setFocus();
        // As the button does it: the field shown, the keyboard given to it.
        row->field->show();
        row->field->setFocus(Qt::OtherFocusReason);
        QVERIFY(row->field->hasFocus());
        QCOMPARE(row->field->findChild<QLineEdit *>()->selectedText(), row->field->text());
        play(keys);
        QCOMPARE(row->field->text(), keys);
        QTest::keyClick(row->field, Qt::Key_Tab);
        QVERIFY2(DateTyping::refusal(row->field).isEmpty(), qPrintable(DateTyping::refusal(row->field)));
        QTEST(row->field->dateTime(), "expected");
    }

    // Escape gives back the date held when the keyboard came in, a date picked
    // in the calendar meanwhile or not: the calendar took the keyboard for a moment only.
    void escapeAfterTheCalendarGivesBackTheDateHeld()
    {
        const QDateTime start = local("2025-03-20 07:00");
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, start);
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->before->setFocus();
        QTest::keyClick(row->before, Qt::Key_Tab);
        QVERIFY(row->field->hasFocus());
        // The calendar opens, a day is picked in it, it closes.
        QStyleOptionComboBox option;
        option.initFrom(row->field);
        option.editable = true;
        option.frame = true;
        option.subControls = QStyle::SC_All;
        const QRect arrow =
            row->field->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, row->field);
        QTest::mouseClick(row->field, Qt::LeftButton, {}, arrow.center());
        QTRY_VERIFY(row->field->calendarWidget()->isVisible());
        row->field->calendarWidget()->setSelectedDate(QDate(2025, 3, 25));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!row->field->calendarWidget()->isVisible());
        QTRY_VERIFY(row->field->hasFocus());
        QCOMPARE(row->field->date(), QDate(2025, 3, 25));
        QTest::keyClick(row->field, Qt::Key_Escape);
        QCOMPARE(row->field->dateTime(), start);
    }

    // The keyboard given back to the field (after a save, by the busy form
    // that held it meanwhile) finds the caret where the user left it, not its
    // first section selected: the next key goes on from there, and the text
    // still being typed stays as typed.
    void theKeyboardGivenBackFindsTheCaretWhereItWas_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("read");
        QTest::addColumn<Qt::FocusReason>("away");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QDateTime>("expected");
        const Qt::FocusReason busy = Qt::PopupFocusReason, other = Qt::OtherFocusReason;
        QTest::newRow("read by a save, the form busy") << "{All}1/5/2027 9:00 AM" << true << busy << "{BS*2}PM"
                                                       << local("2027-01-05 21:00");
        QTest::newRow("read by a save, the keyboard elsewhere") << "{All}1/5/2027 9:00 AM" << true << other << "{BS*2}PM"
                                                                << local("2027-01-05 21:00");
        QTest::newRow("the caret in the middle, still typing") << "{All}1/5/2027 9:00 AM{Home}{Right*2}" << false
                                                               << busy << "{Del}6" << local("2027-01-06 09:00");
        QTest::newRow("a stretch selected") << "{All}1/5/2027 9:00 AM{End}{S-Left*7}" << false << busy << "10:30 PM"
                                            << local("2027-01-05 22:30");
    }

    void theKeyboardGivenBackFindsTheCaretWhereItWas()
    {
        QFETCH(QString, keys);
        QFETCH(bool, read);
        QFETCH(Qt::FocusReason, away);
        QFETCH(QString, then);
        QFETCH(QDateTime, expected);
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        play(keys);
        if (read)
            QVERIFY(DateTyping::read(row->field));
        QLineEdit *line = row->field->findChild<QLineEdit *>();
        const QString text = line->text();
        const int caret = line->cursorPosition();
        const QString selected = line->selectedText();
        row->after->setFocus(away);
        row->field->setFocus(Qt::OtherFocusReason);
        QVERIFY(row->field->hasFocus());
        QCOMPARE(line->text(), text);
        QCOMPARE(line->cursorPosition(), caret);
        QCOMPARE(line->selectedText(), selected);
        play(then);
        QTest::keyClick(row->field, Qt::Key_Tab);
        QVERIFY2(DateTyping::refusal(row->field).isEmpty(), qPrintable(DateTyping::refusal(row->field)));
        QCOMPARE(row->field->dateTime(), expected);
    }

    // An input method's committed text types the date as keys do, and what it
    // still composes shows nowhere in the date: one character at a time, or a
    // whole value at once.
    void inputMethodTextTypesTheDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QStringList>("commits");
        QTest::addColumn<QDateTime>("expected");
        const QString us = QStringLiteral("en_US"), gb = QStringLiteral("en_GB");
        const auto each = [](const QString &text) {
            QStringList list;
            for (const QChar c : text)
                list.append(QString(c));
            return list;
        };
        QTest::newRow("en_US date and time, one at a time")
            << us << true << each(QStringLiteral("1/5/27 9:00 AM")) << local("2027-01-05 09:00");
        QTest::newRow("en_US date and time, at once")
            << us << true << QStringList{QStringLiteral("1/5/27 9:00 PM")} << local("2027-01-05 21:00");
        QTest::newRow("en_GB date, one at a time")
            << gb << false << each(QStringLiteral("14/12/2026")) << local("2026-12-14 07:00");
        QTest::newRow("en_GB date, in pieces")
            << gb << false << QStringList{QStringLiteral("14"), QStringLiteral("/12/"), QStringLiteral("2026")}
            << local("2026-12-14 07:00");
    }

    void inputMethodTextTypesTheDate()
    {
        QFETCH(QString, locale);
        QFETCH(bool, withTime);
        QFETCH(QStringList, commits);
        const std::unique_ptr<Row> row = fieldBetween(locale, withTime, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row->field, Qt::Key_A, Qt::ControlModifier);
        for (const QString &commit : commits) {
            // What the input method composes first shows nowhere in the date.
            QInputMethodEvent composing(commit, {});
            QApplication::sendEvent(QApplication::focusWidget(), &composing);
            QInputMethodEvent done;
            done.setCommitString(commit);
            QApplication::sendEvent(QApplication::focusWidget(), &done);
        }
        QCOMPARE(row->field->text(), commits.join(QString()));
        QTest::keyClick(row->field, Qt::Key_Tab);
        QVERIFY(row->after->hasFocus());
        QVERIFY2(DateTyping::refusal(row->field).isEmpty(), qPrintable(DateTyping::refusal(row->field)));
        QTEST(row->field->dateTime(), "expected");
        QCOMPARE(row->field->text(), row->field->locale().toString(row->field->dateTime(), row->field->displayFormat()));
    }

    // Language and formats set apart, as desktop settings set them (LANG and
    // LC_TIME), or no locale at all: a form's date field shows its date in
    // the formats' locale, with its words and without seconds, and reads what
    // it shows, and a date typed as it shows one.
    void aFieldReadsTheTextItShowsWhereLanguageAndFormatsDiffer_data()
    {
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<bool>("withTime");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        const auto row = [](const char *name, const char *lang, const char *time, bool withTime, const QString &shown,
                            const QString &typed) {
            QTest::newRow(name) << QByteArray(lang) << QByteArray(time) << withTime << shown << typed;
        };
        row("hu_HU, en_US", "hu_HU.UTF-8", "en_US.UTF-8", true, QStringLiteral("3/1/25 9:00 AM"), QStringLiteral("3/5/25 9:00 AM"));
        row("hu_HU, en_US, a date", "hu_HU.UTF-8", "en_US.UTF-8", false, QStringLiteral("3/1/25"), QStringLiteral("3/5/25"));
        row("en_US, ko_KR", "en_US.UTF-8", "ko_KR.UTF-8", true, QStringLiteral("25. 3. 1. 오전 9:00"),
            QStringLiteral("25. 3. 5. 오전 9:00"));
        row("en_US, ar_EG", "en_US.UTF-8", "ar_EG.UTF-8", true, QStringLiteral("١‏/٣‏/٢٠٢٥ ٩:٠٠ ص"),
            QStringLiteral("5/3/2025 9:00 ص"));
        row("de_DE, C", "de_DE.UTF-8", "C", true, QStringLiteral("1 Mar 2025 09:00"), QStringLiteral("5 Mar 2025 09:00"));
        row("de_DE, C, a date", "de_DE.UTF-8", "C", false, QStringLiteral("1 Mar 2025"), QStringLiteral("5 Mar 2025"));
        row("C", "C", "", true, QStringLiteral("1 Mar 2025 09:00"), QStringLiteral("5 Mar 2025 09:00"));
        row("no locale", "", "", true, QStringLiteral("1 Mar 2025 09:00"), QStringLiteral("5 mar 25 9:00 am"));
    }

    void aFieldReadsTheTextItShowsWhereLanguageAndFormatsDiffer()
    {
        QFETCH(QByteArray, lang);
        QFETCH(QByteArray, time);
        QFETCH(bool, withTime);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QList<QPair<QByteArray, QByteArray>> session;
        if (!lang.isEmpty())
            session.append({"LANG", lang});
        if (!time.isEmpty())
            session.append({"LC_TIME", time});
        const LocaleEnvironment environment(session);

        // Seconds the field does not show.
        const QDateTime held(QDate(2025, 3, 1), QTime(9, 0, 26));
        const std::unique_ptr<Row> row = fieldBetween(QString(), withTime, held);
        QCOMPARE(row->field->text(), shown);
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        // The text shown, typed again, is the date held, seconds and all.
        for (const auto &[text, read] : {std::pair(shown, held),
                                          std::pair(typed, QDateTime(QDate(2025, 3, 5), QTime(9, 0)))}) {
            row->before->setFocus();
            QTest::keyClick(row->before, Qt::Key_Tab);
            QVERIFY(row->field->hasFocus());
            typeKeys(text);
            QTest::keyClick(row->field, Qt::Key_Tab);
            QVERIFY(row->after->hasFocus());
            QVERIFY2(DateTyping::refusal(row->field).isEmpty(), qPrintable(DateTyping::refusal(row->field)));
            QCOMPARE(row->field->dateTime(), withTime ? read : QDateTime(read.date(), held.time()));
        }
    }

    // A field shows the date it holds: a year its two digits would not name
    // (outside their window, 80 years back to 20 ahead) is shown whole, and
    // what the field shows reads back as that date. Two digits typed over it
    // are read in their window. A date alone keeps the time of day it held.
    void aFieldShowsTheYearItHolds()
    {
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        // A slip: 9 for 0.
        play(QStringLiteral("{All}1/5/2927 9:00 AM{Tab}"));
        QCOMPARE(row->field->dateTime(), local("2927-01-05 09:00"));
        QCOMPARE(row->field->text(), QStringLiteral("1/5/2927 9:00 AM"));
        // What it shows, typed again, is the date it holds.
        play(QStringLiteral("{Back}1/5/2927 9:00 AM{Enter}"));
        QCOMPARE(row->field->dateTime(), local("2927-01-05 09:00"));
        // Mended with two digits.
        play(QStringLiteral("{All}1/5/27 9:00 AM{Tab}"));
        QCOMPARE(row->field->dateTime(), local("2027-01-05 09:00"));
        QCOMPARE(row->field->text(), QStringLiteral("1/5/27 9:00 AM"));
        // Given by the form (a row shown), long ago or far ahead.
        row->field->setDateTime(local("1899-07-04 16:30"));
        QCOMPARE(row->field->text(), QStringLiteral("7/4/1899 4:30 PM"));
        row->field->setDateTime(local("1999-07-04 16:30"));
        QCOMPARE(row->field->text(), QStringLiteral("7/4/99 4:30 PM"));
        // The field grows to show the whole of its widest text, beside the
        // margins of its line (two points each side).
        row->field->setDateTime(local("2927-12-28 22:30"));
        QCOMPARE(row->field->text(), QStringLiteral("12/28/2927 10:30 PM"));
        auto *line = row->field->findChild<QLineEdit *>();
        QTRY_VERIFY2(line->width() >= line->fontMetrics().horizontalAdvance(line->text()) + 4,
                     qPrintable(QStringLiteral("%1 wide for a text of %2")
                                    .arg(line->width())
                                    .arg(line->fontMetrics().horizontalAdvance(line->text()))));

        // A date alone, with a time of day it does not show.
        const std::unique_ptr<Row> day = fieldBetween(QStringLiteral("en_US"), false, local("2025-03-20 08:15"));
        QList<QDateTime> heard;
        connect(day->field, &QDateTimeEdit::dateTimeChanged, this, [&heard](const QDateTime &moment) { heard.append(moment); });
        day->field->setDateTime(local("2927-01-05 08:15"));
        QCOMPARE(day->field->text(), QStringLiteral("1/5/2927"));
        QCOMPARE(day->field->dateTime(), local("2927-01-05 08:15"));
        day->field->setDateTime(local("2027-01-05 08:15"));
        QCOMPARE(day->field->text(), QStringLiteral("1/5/27"));
        QCOMPARE(day->field->dateTime(), local("2027-01-05 08:15"));
        // Nobody hears of the year shown otherwise: only the dates set.
        QCOMPARE(heard, (QList<QDateTime>{local("2927-01-05 08:15"), local("2027-01-05 08:15")}));
    }

    // A step over the window's edge shows the year whole, and the arrow keeps
    // stepping the section it stepped.
    void aStepOutOfTheWindowShowsTheYearWhole()
    {
        // The first day two digits no longer name, and a year before it.
        const QDate edge = QDate::currentDate().addYears(20);
        const QDateTime before(edge.addYears(-1), QTime(9, 0));
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, before);
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::MouseFocusReason);
        row->field->setCurrentSection(QDateTimeEdit::YearSection);
        const QString twoDigits = row->field->text();
        QVERIFY2(!twoDigits.contains(QString::number(before.date().year())), qPrintable(twoDigits));
        play(QStringLiteral("{Up}"));
        QCOMPARE(row->field->date(), edge);
        QCOMPARE(row->field->text(), QLocale(QStringLiteral("en_US")).toString(QDateTime(edge, QTime(9, 0)),
                                                                                QStringLiteral("M/d/yyyy h:mm AP")));
        QCOMPARE(row->field->currentSection(), QDateTimeEdit::YearSection);
        play(QStringLiteral("{Up}"));
        QCOMPARE(row->field->date(), edge.addYears(1));
        play(QStringLiteral("{Down*2}"));
        QCOMPARE(row->field->date(), before.date());
        QCOMPARE(row->field->text(), twoDigits);
    }

    // An arrow's step, the wheel's, and a visit to the calendar that picks a
    // day are each one more whole date that undo takes back, after the
    // typings read before them; redo gives them again, by Ctrl+Y as by
    // Ctrl+Shift+Z, on a desktop that names only Ctrl+Shift+Z for it.
    void stepsAndCalendarPicksAreWholeDatesToUndo_data()
    {
        // {Wheel} turns the wheel a notch up; {Pick:yyyy-MM-dd} moves through
        // the days in the calendar to that one and picks it; {Pick:} opens it
        // and closes it with Escape.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<QDateTime>>("dates"); // from the first to the one shown last
        const QDateTime start = local("2025-03-20 07:00").addSecs(26);
        QTest::newRow("an arrow after a typing")
            << "{All}1/5/27 9:00 AM{Enter}{Up}"
            << QList<QDateTime>{start, local("2027-01-05 09:00"), local("2027-01-05 21:00")};
        QTest::newRow("Page Up and an arrow, the minutes")
            << "{End}{Left*3}{PgUp}{Up}" << QList<QDateTime>{start, local("2025-03-20 07:10"), local("2025-03-20 07:11")};
        QTest::newRow("the wheel, the month") << "{Home}{Wheel}{Wheel}"
                                              << QList<QDateTime>{start, local("2025-04-20 07:00"),
                                                                  local("2025-05-20 07:00")};
        QTest::newRow("the calendar") << "{Pick:2025-03-25}" << QList<QDateTime>{start, start.addDays(5)};
        QTest::newRow("the calendar, after a typing")
            << "{All}1/5/27 9:00 AM{Enter}{Pick:2027-01-22}"
            << QList<QDateTime>{start, local("2027-01-05 09:00"), local("2027-01-22 09:00")};
        QTest::newRow("the calendar opened and closed") << "{All}1/5/27 9:00 AM{Enter}{Pick:}"
                                                        << QList<QDateTime>{start, local("2027-01-05 09:00")};
    }

    void stepsAndCalendarPicksAreWholeDatesToUndo()
    {
        QFETCH(QString, keys);
        QFETCH(QList<QDateTime>, dates);
        const X11Keys x11;
        QVERIFY(!QKeySequence::keyBindings(QKeySequence::Redo).contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, dates.first());
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::MouseFocusReason);
        for (const QString &part : keys.split(u'{', Qt::SkipEmptyParts)) {
            const QString step = u'{' + part;
            if (step == QLatin1String("{Wheel}")) {
                const QPointF middle = QRectF(row->field->rect()).center();
                QWheelEvent wheel(middle, row->field->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(row->field, &wheel);
            } else if (step.startsWith(QLatin1String("{Pick:"))) {
                const QDate day = QDate::fromString(step.mid(6, step.size() - 7), Qt::ISODate);
                openCalendar(row->field);
                QCalendarWidget *calendar = row->field->calendarWidget();
                if (day.isValid()) {
                    // Moved through the days first, as the keys move through them: still one pick.
                    calendar->setSelectedDate(row->field->date().addDays(1));
                    calendar->setSelectedDate(day);
                }
                QTest::keyClick(QApplication::focusWidget(), day.isValid() ? Qt::Key_Return : Qt::Key_Escape);
                QTRY_VERIFY(!calendar->isVisible());
                QApplication::setActiveWindow(&row->window);
                QTRY_VERIFY(row->field->hasFocus());
            } else {
                play(step);
            }
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(row->field->dateTime(), dates.last());
        for (qsizetype i = dates.size() - 2; i >= 0; --i) {
            play(QStringLiteral("{Undo}"));
            QCOMPARE(row->field->dateTime(), dates.at(i));
        }
        // Nothing before the first.
        play(QStringLiteral("{Undo}"));
        QCOMPARE(row->field->dateTime(), dates.first());
        for (qsizetype i = 1; i < dates.size(); ++i) {
            play(i % 2 ? QStringLiteral("{Ctrl+Y}") : QStringLiteral("{Redo}"));
            QCOMPARE(row->field->dateTime(), dates.at(i));
        }
        play(QStringLiteral("{Ctrl+Y}"));
        QCOMPARE(row->field->dateTime(), dates.last());
    }

    // Within a typing, Ctrl+Y gives back a keystroke undone, as Ctrl+Shift+Z
    // does, where the desktop names only the latter.
    void ctrlYRedoesAKeystrokeWithinATyping()
    {
        const X11Keys x11;
        const std::unique_ptr<Row> row = fieldBetween(QStringLiteral("en_US"), true, local("2025-03-20 07:00"));
        row->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row->window));
        row->field->setFocus(Qt::TabFocusReason);
        const QString shown = row->field->text();
        play(QStringLiteral("1/5/27 9:00 PM{Undo}"));
        QVERIFY(DateTyping::isTyping(row->field));
        QCOMPARE(row->field->text(), shown);
        play(QStringLiteral("{Ctrl+Y}"));
        QCOMPARE(row->field->text(), QStringLiteral("1/5/27 9:00 PM"));
        play(QStringLiteral("{Enter}"));
        QCOMPARE(row->field->dateTime(), local("2027-01-05 21:00"));
    }

    void stepsMoveTheMomentByTheStep_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTimeEdit::Section>("section");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QDateTime>("expected");
        // Each starts with seconds the field does not show: a step leaves them out.
        // 01:30 in summer time, then in winter time, the same wall time.
        QTest::newRow("minute up, first 01:30") << utc("2026-11-01T08:30:26Z") << QDateTimeEdit::MinuteSection
                                                << Qt::Key_Up << utc("2026-11-01T08:31:00Z");
        QTest::newRow("minute down, first 01:30") << utc("2026-11-01T08:30:26Z") << QDateTimeEdit::MinuteSection
                                                  << Qt::Key_Down << utc("2026-11-01T08:29:00Z");
        QTest::newRow("minute up, second 01:30") << utc("2026-11-01T09:30:26Z") << QDateTimeEdit::MinuteSection
                                                 << Qt::Key_Up << utc("2026-11-01T09:31:00Z");
        QTest::newRow("minute down, second 01:30") << utc("2026-11-01T09:30:26Z") << QDateTimeEdit::MinuteSection
                                                   << Qt::Key_Down << utc("2026-11-01T09:29:00Z");
        QTest::newRow("hour up into the first 01:00") << utc("2026-11-01T07:30:26Z") << QDateTimeEdit::HourSection
                                                      << Qt::Key_Up << utc("2026-11-01T08:30:00Z");
        QTest::newRow("hour down, second 01:30") << utc("2026-11-01T09:30:26Z") << QDateTimeEdit::HourSection
                                                 << Qt::Key_Down << utc("2026-11-01T07:30:00Z");
        // Summer time starts on 2026-03-08: the time of day stays.
        QTest::newRow("day up keeps the time of day") << utc("2026-03-07T18:00:26Z") << QDateTimeEdit::DaySection
                                                      << Qt::Key_Up << utc("2026-03-08T17:00:00Z");
        QTest::newRow("an ordinary minute") << utc("2026-06-01T17:00:26Z") << QDateTimeEdit::MinuteSection
                                            << Qt::Key_Up << utc("2026-06-01T17:01:00Z");
    }

    void stepsMoveTheMomentByTheStep()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTimeEdit::Section, section);
        QFETCH(Qt::Key, key);
        DateTimePicker picker;
        picker.setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        picker.setDateTime(start.toLocalTime());
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.setFocus();
        picker.setCurrentSection(section);
        // Taking the focus reads the picker's text again: still the same moment.
        QCOMPARE(picker.dateTime().toUTC(), start);
        QList<QDateTime> heard;
        connect(&picker, &QDateTimeEdit::dateTimeChanged, this, [&heard](const QDateTime &moment) { heard.append(moment); });
        QTest::keyClick(&picker, key);
        QTEST(picker.dateTime().toUTC(), "expected");
        // What the form hears is the moment stepped to, once.
        QCOMPARE(heard.size(), 1);
        QTEST(heard.first().toUTC(), "expected");
        picker.clearFocus();
        QTEST(picker.dateTime().toUTC(), "expected");
    }
};

QTEST_MAIN(TestDateTimePicker)
#include "tst_datetimepicker.moc"
