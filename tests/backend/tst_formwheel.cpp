// The wheel in the content forms, with the pointer resting on a field that
// changes its value by the wheel (a date and time picker, a date picker, a
// combo box): unfocused, the field leaves the wheel to the form, which
// scrolls, and its value stays; once the user has put the focus in it, the
// wheel steps it and the form stays where it is.
#include "support/SectionTestHelpers.h"
#include "support/SignedInTest.h"
#include "support/TestMain.h"
#include "views/events/EventFormView.h"
#include "views/podcast/PodcastEpisodeFormView.h"
#include "views/products/ProductFormView.h"
#include "views/testimonials/TestimonialFormView.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

using namespace SectionTestHelpers;

namespace {

constexpr qint64 bakery = 1;

// What the field shows, whatever its kind.
QVariant valueOf(const QWidget *field)
{
    if (const auto *picker = qobject_cast<const QDateTimeEdit *>(field))
        return picker->dateTime();
    if (const auto *box = qobject_cast<const QComboBox *>(field))
        return box->currentIndex();
    return {};
}

// One notch of a wheel with the pointer on the middle of `field`, delivered as
// the window system's is: to the innermost widget there (a picker's text,
// say), then on to its parents while each leaves it.
void wheelOver(QWidget *field, int delta)
{
    QWidget *window = field->window();
    const QPoint inWindow = field->mapTo(window, field->rect().center());
    QWidget *target = window->childAt(inWindow);
    QVERIFY2(target == field || field->isAncestorOf(target), qPrintable(target->objectName()));
    for (QWidget *widget = target; widget; widget = widget->parentWidget()) {
        const QPoint local = widget->mapFrom(window, inWindow);
        QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
        if (wheel.isAccepted() || widget->isWindow())
            return;
    }
}

// The same notch as the window system hands it to the window: Qt first gives
// the focus to a widget under the pointer whose focus policy takes the wheel,
// which an event sent straight to a widget never does.
void windowSystemWheelOver(QWidget *field, int delta)
{
    QWidget *window = field->window();
    const QPoint inWindow = field->mapTo(window, field->rect().center());
    QWindowSystemInterface::handleWheelEvent(window->windowHandle(), QPointF(inWindow),
                                             QPointF(window->mapToGlobal(inWindow)), QPoint(), QPoint(0, delta));
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
}

} // namespace

class FormWheelTest : public SignedInTest
{
    Q_OBJECT

    std::unique_ptr<ContentFormView> openForm(const QString &section)
    {
        const Website website = fixture->website(bakery);
        if (section == QLatin1String("event"))
            return std::make_unique<EventFormView>(website, stub<Event>(1), FormCallbacks{}, fixture->environment());
        if (section == QLatin1String("episode"))
            return std::make_unique<PodcastEpisodeFormView>(website, stub<PodcastEpisode>(3), FormCallbacks{},
                                                            fixture->environment());
        if (section == QLatin1String("product"))
            return std::make_unique<ProductFormView>(website, stub<Product>(1), FormCallbacks{},
                                                     fixture->environment());
        return std::make_unique<TestimonialFormView>(website, stub<Testimonial>(1), FormCallbacks{},
                                                     fixture->environment());
    }

private slots:
    void theWheelPassesAnUnfocusedFieldBy_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("fromWindowSystem");
        const QList<std::pair<const char *, std::pair<const char *, const char *>>> fields = {
            {"event start", {"event", "startDatePicker"}},
            {"event end", {"event", "endDatePicker"}},
            {"episode publish date", {"episode", "publishDatePicker"}},
            {"product publish date", {"product", "publishDatePicker"}},
            {"product currency", {"product", "currencyPicker"}},
            {"testimonial date", {"testimonial", "datePicker"}},
        };
        for (const auto &[name, where] : fields) {
            QTest::newRow(name) << where.first << where.second << false;
            // Only a wheel from outside hands a field the focus, if its policy lets it.
            QTest::newRow(qPrintable(QStringLiteral("%1, from the window system").arg(QLatin1String(name))))
                << where.first << where.second << true;
        }
    }

    void theWheelPassesAnUnfocusedFieldBy()
    {
        QFETCH(QString, section);
        QFETCH(QString, field);
        QFETCH(bool, fromWindowSystem);
        const auto wheel = fromWindowSystem ? windowSystemWheelOver : wheelOver;
        std::unique_ptr<ContentFormView> view = openForm(section);
        QSignalSpy loaded(view->formController(), &FormController::loadFinished);
        view->resize(720, 520);
        view->show();
        QVERIFY(loaded.wait(10000));
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("formScroll"));
        auto *widget = view->findChild<QWidget *>(field);
        QVERIFY(scroll && widget);
        QVERIFY(widget->isVisible() && widget->isEnabled());
        QScrollBar *bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        const QVariant before = valueOf(widget);
        QVERIFY(before.isValid());

        // Unfocused, the pointer on it: the form moves, the field keeps its value.
        for (const int notch : {-120, 120, -120}) {
            scroll->ensureWidgetVisible(widget, 0, scroll->viewport()->height() / 3);
            const int scrolled = bar->value();
            // Down where the form can go down, else up.
            const int delta = scrolled < bar->maximum() ? notch : 120;
            wheel(widget, delta);
            QVERIFY2(delta < 0 ? bar->value() > scrolled : bar->value() < scrolled,
                     qPrintable(QStringLiteral("%1 -> %2").arg(scrolled).arg(bar->value())));
            QCOMPARE(valueOf(widget), before);
            QVERIFY(!widget->hasFocus());
        }
        QVERIFY(!view->formController()->hasChanges());

        // Once the user put the focus in it, the wheel steps it.
        scroll->ensureWidgetVisible(widget, 0, scroll->viewport()->height() / 3);
        widget->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(widget->hasFocus());
        const int kept = bar->value();
        // A step the field can take: a picker steps its day within the month, a box its row.
        bool upward = true;
        if (auto *box = qobject_cast<QComboBox *>(widget))
            upward = box->currentIndex() > 0;
        else if (auto *picker = qobject_cast<QDateTimeEdit *>(widget))
            upward = picker->date().day() < picker->date().daysInMonth();
        wheel(widget, upward ? 120 : -120);
        QVERIFY(valueOf(widget) != before);
        QCOMPARE(bar->value(), kept);
        QVERIFY(view->formController()->hasChanges());
    }
};

LARKSPINDLE_TEST_MAIN(FormWheelTest)
#include "tst_formwheel.moc"
