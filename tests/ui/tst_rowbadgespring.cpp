// The badges a list paints on its rows move between their colour and white
// over the selection spring, as a badge widget does: the row that gains the
// selection and the row that loses it alike, with time stepped by hand.
#include "components/list/TextRowList.h"
#include "components/widgets/Badge.h"
#include "components/widgets/SelectionSpring.h"
#include "services/UnsavedChangesManager.h"
#include "support/PaintedText.h"

#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

struct Row
{
    qint64 id = 0;
    QString title;
    QString badge;
    bool operator==(const Row &) const = default;
};

QColor between(qreal selection)
{
    return BadgeBase::foreground(Theme::orange(), selection);
}

QByteArray describe(const QColor &drawn, const QColor &expected)
{
    return (QStringLiteral("drawn ") + drawn.name() + QStringLiteral(", expected ") + expected.name()).toUtf8();
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

class TestRowBadgeSpring : public QObject
{
    Q_OBJECT

    const QList<Row> rows{{1, QStringLiteral("Alpha"), QStringLiteral("First")},
                          {2, QStringLiteral("Beta"), QStringLiteral("Second")}};
    std::unique_ptr<UnsavedChangesManager> unsavedChanges;
    std::unique_ptr<SectionState<Row>> state;
    std::unique_ptr<ListColumn<Row>> column;
    qint64 time = 100000;

    // The colour of the badge reading `text` as the list paints it now.
    QColor badgeColour(const QString &text) const
    {
        for (const PaintedText &painted : paintedTexts(*column->listView()->viewport())) {
            if (painted.text == text)
                return painted.color;
        }
        return {};
    }

private slots:
    void init()
    {
        unsavedChanges = std::make_unique<UnsavedChangesManager>();
        state = std::make_unique<SectionState<Row>>();
        ListColumnConfig<Row> config;
        config.texts = {QStringLiteral("rowListView"), QStringLiteral("Rows"), QString(),
                        QStringLiteral("Loading rows..."), QStringLiteral("No Rows"), QStringLiteral("doc.text"),
                        QStringLiteral("No rows yet"), QString(), QString(), QStringLiteral("Failed to refresh row: "),
                        {}};
        config.load = [held = rows]() -> QCoro::Task<QList<Row>> { co_return held; };
        useTextRows<Row>(config, [](const Row &row, bool isSelected) {
            TextRow text;
            text.isSelected = isSelected;
            text.badges = {{row.badge, Theme::orange()}};
            text.lines = {{row.title}};
            return text;
        });
        column = std::make_unique<ListColumn<Row>>(*state, *unsavedChanges, config);
        column->resize(320, 480);
        column->show();
        QTRY_COMPARE(column->content(), ListColumnBase::Content::Rows);
        QVERIFY(QTest::qWaitForWindowExposed(column.get()));
        auto *springs = column->listView()->findChild<SelectionSprings *>();
        QVERIFY(springs);
        time = 100000;
        springs->setClock([this] { return time; });
    }

    void cleanup()
    {
        column.reset();
        state.reset();
        unsavedChanges.reset();
    }

    void badgesMoveOverTheSpringBothWays()
    {
        // At rest, nothing selected: both in their colour.
        QCOMPARE(badgeColour(QStringLiteral("First")), between(0));
        QCOMPARE(badgeColour(QStringLiteral("Second")), between(0));

        state->setSelected(rows.at(0));
        QCOMPARE(badgeColour(QStringLiteral("First")), between(0));
        time += 100;
        const QColor partWay = badgeColour(QStringLiteral("First"));
        QVERIFY2(partWay == between(SelectionSprings::progress(100)),
                 describe(partWay, between(SelectionSprings::progress(100))));
        QVERIFY(partWay != between(0) && partWay != between(1));
        QCOMPARE(badgeColour(QStringLiteral("Second")), between(0));
        time += SelectionSprings::settlingMs;
        QCOMPARE(badgeColour(QStringLiteral("First")), QColor(Qt::white));

        // Another row: the one that loses the selected look moves back over
        // the same spring as the one that gains it.
        state->setSelected(rows.at(1));
        time += 100;
        QCOMPARE(badgeColour(QStringLiteral("First")), between(1 - SelectionSprings::progress(100)));
        QCOMPARE(badgeColour(QStringLiteral("Second")), between(SelectionSprings::progress(100)));
        time += SelectionSprings::settlingMs;
        QCOMPARE(badgeColour(QStringLiteral("First")), between(0));
        QCOMPARE(badgeColour(QStringLiteral("Second")), QColor(Qt::white));
    }

    // Turned back half-way, a badge moves back from where it stood.
    void aChangeHalfWayStartsFromWhereTheBadgeStands()
    {
        state->setSelected(rows.at(0));
        badgeColour(QStringLiteral("First"));
        time += 100;
        const qreal reached = SelectionSprings::progress(100);
        QCOMPARE(badgeColour(QStringLiteral("First")), between(reached));
        state->setSelected(std::nullopt);
        QCOMPARE(badgeColour(QStringLiteral("First")), between(reached));
        time += 50;
        QCOMPARE(badgeColour(QStringLiteral("First")), between(reached * (1 - SelectionSprings::progress(50))));
    }

    // While a badge moves the list repaints itself; once it settled no frame
    // comes and nothing is painted again.
    void theListRepaintsWhileABadgeMoves()
    {
        auto *springs = column->listView()->findChild<SelectionSprings *>();
        QSignalSpy frames(springs, &SelectionSprings::frame);
        PaintCounter paints(column->listView()->viewport());
        int paintsAtLastFrame = 0;
        connect(springs, &SelectionSprings::frame, &paints, [&paints, &paintsAtLastFrame] {
            paintsAtLastFrame = paints.count;
        });
        state->setSelected(rows.at(0));
        QTRY_VERIFY(frames.count() >= 3);
        QVERIFY(paints.count > 0);
        time += SelectionSprings::settlingMs;
        // The frame that finds the badge settled, and the paint it asked for.
        const qsizetype framesBefore = frames.count();
        QTRY_VERIFY(frames.count() > framesBefore);
        QTRY_VERIFY(paints.count > paintsAtLastFrame);
        frames.clear();
        paints.count = 0;
        // Twenty frame intervals and more.
        QTest::qWait(400);
        QCOMPARE(frames.count(), 0);
        QCOMPARE(paints.count, 0);
        QVERIFY(!springs->isMoving());
        QCOMPARE(badgeColour(QStringLiteral("First")), QColor(Qt::white));
    }

    // The spring is critically damped with a response of half a second: it
    // never overshoots and has covered most of the way after that time.
    void theSpringsPath()
    {
        QCOMPARE(SelectionSprings::progress(0), 0.0);
        qreal last = 0;
        for (qint64 ms = 10; ms <= SelectionSprings::settlingMs; ms += 10) {
            const qreal now = SelectionSprings::progress(ms);
            QVERIFY(now > last && now <= 1.0);
            last = now;
        }
        constexpr qreal turn = 2 * std::numbers::pi;
        QVERIFY(qAbs(SelectionSprings::progress(500) - (1 - (1 + turn) * std::exp(-turn))) < 1e-9);
        QCOMPARE(SelectionSprings::progress(SelectionSprings::settlingMs), 1.0);
    }
};

QTEST_MAIN(TestRowBadgeSpring)
#include "tst_rowbadgespring.moc"
