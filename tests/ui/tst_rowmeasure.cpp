// Rows described for measuring leave their dates and amounts unformatted; the
// heights they give must be those of the rows painted, or a list would be laid
// out with rows overlapping or gaps between them.
#include "backend/BackendClient.h"
#include "models/BackendConfig.h"
#include "views/events/EventListView.h"
#include "views/orders/OrderRelations.h"
#include "views/podcast/PodcastEpisodeListView.h"

#include <QApplication>
#include <QtTest>

namespace {

const QList<int> widths{90, 200, 600};

Event eventOf(std::optional<QString> start, std::optional<QString> end, std::optional<QString> description = {})
{
    Event event;
    event.title = QStringLiteral("Spring bread morning");
    event.startDate = std::move(start);
    event.endDate = std::move(end);
    event.description = std::move(description);
    return event;
}

} // namespace

class RowMeasureTest : public QObject
{
    Q_OBJECT

private slots:
    void eventRows_data()
    {
        QTest::addColumn<Event>("event");
        const QString start = QStringLiteral("2024-05-01T09:30:00Z");
        const QString end = QStringLiteral("2024-05-01T12:00:00Z");
        QTest::newRow("undated") << eventOf(std::nullopt, std::nullopt);
        QTest::newRow("start") << eventOf(start, std::nullopt);
        QTest::newRow("start and end") << eventOf(start, end, QStringLiteral("Bring an apron."));
        QTest::newRow("unreadable start") << eventOf(QStringLiteral("soon"), std::nullopt);
        QTest::newRow("empty start") << eventOf(QString(), std::nullopt);
        QTest::newRow("empty start with an end") << eventOf(QString(), end);
        QTest::newRow("long description") << eventOf(start, end, QStringLiteral("A morning of baking. ").repeated(8));
    }
    void eventRows()
    {
        QFETCH(Event, event);
        for (const ListPresentation presentation : {ListPresentation::HomeColumn, ListPresentation::Screen}) {
            const TextRow painted = EventListView::row(event, false, std::nullopt, presentation);
            const TextRow measured = EventListView::row(event, false, std::nullopt, presentation, RowUse::Measuring);
            for (const int width : widths)
                QCOMPARE(measured.height(width), painted.height(width));
        }
    }

    void episodeRows_data()
    {
        QTest::addColumn<QString>("publishDate");
        QTest::newRow("dated") << QStringLiteral("2024-05-01T09:30:00Z");
        QTest::newRow("unreadable") << QStringLiteral("someday");
        QTest::newRow("empty") << QString();
    }
    void episodeRows()
    {
        QFETCH(QString, publishDate);
        PodcastEpisode episode;
        episode.title = QStringLiteral("Episode about rye");
        episode.episodeNumber = 12;
        episode.publishDate = publishDate;
        const TextRow painted = PodcastEpisodeListView::row(episode, std::nullopt, false);
        const TextRow measured =
            PodcastEpisodeListView::row(episode, std::nullopt, false, std::nullopt, RowUse::Measuring);
        for (const int width : widths)
            QCOMPARE(measured.height(width), painted.height(width));
    }

    void orderRows_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<std::optional<QString>>("customerEmail");
        QTest::newRow("dated, with a customer") << QStringLiteral("2024-05-01T09:30:00Z")
                                                << std::optional<QString>(QStringLiteral("ann@example.com"));
        QTest::newRow("undated, no customer") << QString() << std::optional<QString>();
        QTest::newRow("unreadable date") << QStringLiteral("yesterday") << std::optional<QString>();
    }
    void orderRows()
    {
        QFETCH(QString, createdAt);
        QFETCH(std::optional<QString>, customerEmail);
        Order order;
        order.createdAt = createdAt;
        order.amountPaid = 1234.5;
        order.customerEmail = customerEmail;
        const OrderRelations relations([]() -> BackendClient & { return backendClient(); });
        const TextRow painted = relations.row(order, false);
        const TextRow measured = relations.row(order, false, RowUse::Measuring);
        for (const int width : widths)
            QCOMPARE(measured.height(width), painted.height(width));
    }
};

QTEST_MAIN(RowMeasureTest)
#include "tst_rowmeasure.moc"
