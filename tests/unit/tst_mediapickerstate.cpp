// The pickers' rules without a window: which files each kind offers, the
// search, the four contents and their texts, marking, and what confirming
// hands back.
#include "components/media/picker/MediaMultiPickerState.h"
#include "components/media/picker/MediaPickerState.h"

#include <QTest>

using MediaType = MediaPickerState::MediaType;
using Content = MediaPickerStateBase::Content;
// Makes the enum usable as a test column, where values travel inside a QVariant. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(MediaType)

namespace {

// Builds a row with just the columns the pickers look at: id, file name and the two texts.
// createdAt keeps its default, so the order of a list comes from how it is written down.
Media row(qint64 id, const QString &filename, std::optional<QString> caption = std::nullopt,
          std::optional<QString> description = std::nullopt)
{
    Media media;
    media.id = id;
    media.filename = filename;
    media.caption = std::move(caption);
    media.description = std::move(description);
    media.websiteId = 1;
    return media;
}

QList<qint64> ids(const QList<Media> &media)
{
    QList<qint64> result;
    for (const Media &m : media)
        result << m.id;
    return result;
}

// Rows of every kind, newest first.
QList<Media> library()
{
    // Each name tests one edge of the kind filter: upper-case extensions (1, 2), an image suffix
    // that is not the last one (3), a name without an extension (4) and an image format that the
    // image kind does not offer (5).
    return {row(1, "1/PHOTO.JPG", "Sunset over the bay"),
            row(2, "1/clip.MP4", std::nullopt, "holiday video"),
            row(3, "1/photo.jpg.txt"),
            row(4, "1/image"),
            row(5, "1/photo.heic"),
            row(6, "1/logo.svg", "Logo"),
            row(7, "1/banner.webp", "two words"),
            row(8, "1/loop.webm")};
}

} // namespace

// The states are driven by hand, in the order a picker would go through: construct with the form's
// selection, report the load, set the search or tap, then read the contents, labels and result.
class TestMediaPickerState : public QObject
{
    Q_OBJECT
private slots:
    void kindFilter_data()
    {
        QTest::addColumn<MediaType>("type");
        QTest::addColumn<QList<qint64>>("shown");
        // Rows 3, 4 and 5 are in neither the image nor the video list and appear only under Any,
        // which does not filter at all.
        QTest::newRow("image") << MediaType::Image << QList<qint64>{1, 6, 7};
        QTest::newRow("video") << MediaType::Video << QList<qint64>{2, 8};
        QTest::newRow("any") << MediaType::Any << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8};
    }

    void kindFilter()
    {
        QFETCH(MediaType, type);
        QFETCH(QList<qint64>, shown);
        MediaPickerState state(type, std::nullopt);
        state.loadFinished(library());
        QCOMPARE(ids(state.filteredMedia()), shown);
    }

    void search_data()
    {
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::newRow("empty keeps all") << "" << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8};
        QTest::newRow("file name, any case") << "PHOTO" << QList<qint64>{1, 3, 5};
        QTest::newRow("caption") << "sunset" << QList<qint64>{1};
        QTest::newRow("description too") << "HOLIDAY" << QList<qint64>{2};
        // A single blank is searched for as typed and finds the texts with a space in them:
        // "Sunset over the bay", "holiday video" and "two words".
        QTest::newRow("a blank is a search") << " " << QList<qint64>{1, 2, 7};
        QTest::newRow("nothing") << "zebra" << QList<qint64>{};
    }

    void search()
    {
        QFETCH(QString, searchText);
        QFETCH(QList<qint64>, shown);
        MediaPickerState state(MediaType::Any, std::nullopt);
        state.loadFinished(library());
        state.searchText = searchText;
        QCOMPARE(ids(state.filteredMedia()), shown);
        // The multiple picker searches its images only.
        MediaMultiPickerState multi({});
        multi.loadFinished(library());
        multi.searchText = searchText;
        QList<qint64> images;
        // The expectation is worked out from the same column: only 1, 6 and 7 are images in
        // library(). "PHOTO" finds 1, 3 and 5 in the picker for any kind, which leaves just 1
        // here.
        for (qint64 id : shown)
            if (QList<qint64>{1, 6, 7}.contains(id))
                images << id;
        QCOMPARE(ids(multi.filteredMedia()), images);
    }

    void contentAndTexts_data()
    {
        // The numbers 0 to 2 are cast straight to MediaType further down, so they have to follow
        // the order of its enumerators. 3 is no MediaType and selects the multiple picker.
        QTest::addColumn<int>("picker");   // 0 image, 1 video, 2 any, 3 multiple
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("image") << 0 << "" << "No Media" << "No images found";
        QTest::newRow("video") << 1 << "" << "No Media" << "No videos found";
        QTest::newRow("any reads images") << 2 << "" << "No Media" << "No images found";
        QTest::newRow("search as typed") << 0 << "Beach Day" << "No Media" << "No media matching \"Beach Day\"";
        QTest::newRow("video search") << 1 << "x" << "No Media" << "No media matching \"x\"";
        QTest::newRow("multiple") << 3 << "" << "No Images" << "No images found";
        QTest::newRow("multiple search") << 3 << "Beach Day" << "No Images" << "No images matching \"Beach Day\"";
    }

    void contentAndTexts()
    {
        QFETCH(int, picker);
        QFETCH(QString, searchText);
        QFETCH(QString, title);
        QFETCH(QString, description);
        std::unique_ptr<MediaPickerStateBase> state;
        if (picker == 3)
            state = std::make_unique<MediaMultiPickerState>(QList<qint64>{});
        else
            state = std::make_unique<MediaPickerState>(MediaType(picker), std::nullopt);

        // A new state already counts as loading, before loadStarted is called, so a picker does
        // not flash its empty text first.
        QCOMPARE(state->content(), Content::Loading);
        state->loadStarted();
        state->loadFinished({});
        QCOMPARE(state->content(), Content::Empty);
        state->searchText = searchText;
        // The texts depend on the search as well as on the picker: with a search they quote it as
        // typed, without one they name the kind.
        QCOMPARE(state->emptyTitle(), title);
        QCOMPARE(state->emptyDescription(), description);

        // A failed reload shows the error and keeps the rows there were.
        state->searchText.clear();
        // One image and one video, so that each of the pickers has at least one row to show and
        // reaches Grid.
        state->loadFinished({row(1, "a.png"), row(2, "b.mp4")});
        QCOMPARE(state->content(), Content::Grid);
        // Loading wins over the rows that are already there, and there is no error message while
        // the load runs.
        state->loadStarted();
        QCOMPARE(state->content(), Content::Loading);
        QVERIFY(!state->errorMessage);
        state->loadFailed(QStringLiteral("The network connection was lost."));
        QCOMPARE(state->content(), Content::Error);
        QCOMPARE(state->media.size(), 2);
    }

    void singleTapAndConfirm()
    {
        MediaPickerState state(MediaType::Image, std::nullopt);
        state.loadFinished(library());
        QVERIFY(state.isConfirmDisabled());
        // Tapping a row marks it, tapping another moves the mark, and tapping the marked row again
        // clears it. After 6, 7, 7 nothing is marked and confirming is disabled again.
        state.tap(6);
        QVERIFY(state.isSelected(6));
        QVERIFY(!state.isConfirmDisabled());
        state.tap(7);
        QVERIFY(!state.isSelected(6));
        QCOMPARE(state.confirmedMedia()->filename, QStringLiteral("1/banner.webp"));
        state.tap(7);
        QVERIFY(state.isConfirmDisabled());
        QVERIFY(!state.confirmedMedia());
    }

    void singleConfirmLooksAtEveryLoadedRow_data()
    {
        // The form's id may belong to a row the user cannot see. Confirming looks it up among all
        // loaded rows, not in the filtered list, so a selection made earlier is not lost because
        // of a search or the kind.
        QTest::addColumn<qint64>("formId");
        QTest::addColumn<QString>("searchText");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("confirmed");   // empty: nothing is handed back
        QTest::newRow("hidden by the kind") << qint64(5) << "" << true << "1/photo.heic";
        QTest::newRow("hidden by the search") << qint64(1) << "logo" << true << "1/PHOTO.JPG";
        QTest::newRow("no loaded row carries it") << qint64(999) << "" << true << "";
        QTest::newRow("the load failed") << qint64(1) << "" << false << "";
    }

    void singleConfirmLooksAtEveryLoadedRow()
    {
        QFETCH(qint64, formId);
        QFETCH(QString, searchText);
        QFETCH(bool, loaded);
        QFETCH(QString, confirmed);
        MediaPickerState state(MediaType::Image, formId);
        if (loaded)
            state.loadFinished(library());
        else
            state.loadFailed(QStringLiteral("offline"));
        state.searchText = searchText;
        QVERIFY(!state.isConfirmDisabled());   // the form's id counts, shown or not
        // An enabled button does not promise a result: for id 999, or after a failed load,
        // confirming is allowed but confirmedMedia is empty. Callers have to handle both.
        QCOMPARE(state.confirmedMedia().has_value(), !confirmed.isEmpty());
        if (!confirmed.isEmpty())
            QCOMPARE(state.confirmedMedia()->filename, confirmed);
    }

    void singleUploadJoinsFirstAndMarked()
    {
        MediaPickerState state(MediaType::Image, 1);
        state.loadFinished(library());
        // An upload that ends without a row changes nothing: the 8 rows stay and the mark remains
        // on 1.
        state.uploadCompleted(std::nullopt);
        QCOMPARE(state.media.size(), 8);
        QCOMPARE(state.localSelection, std::optional<qint64>(1));

        // The new row goes to the front and takes over the mark from row 1, so it can be confirmed
        // without another tap.
        state.uploadCompleted(row(20, "1/new.png"));
        QCOMPARE(state.filteredMedia().first().id, qint64(20));
        QCOMPARE(state.localSelection, std::optional<qint64>(20));
        // A kind the picker does not show is still marked and handed back.
        state.uploadCompleted(row(21, "1/new.heic"));
        QCOMPARE(state.filteredMedia().first().id, qint64(20));
        QCOMPARE(state.confirmedMedia()->id, qint64(21));
    }

    void multipleResultOrder_data()
    {
        // The result keeps the form's ids in their own order, without those unmarked, and adds
        // newly marked ids after them in ascending order, whatever the order of the taps.
        QTest::addColumn<QList<qint64>>("formIds");
        QTest::addColumn<QList<qint64>>("taps");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QList<qint64>>("result");
        // Tapping 9 unmarks it, while 12 and 7 are new. 5 and 2 stay in front and 7 and 12 follow,
        // which makes 4 images.
        QTest::newRow("kept in place, added ascending") << QList<qint64>{5, 9, 2} << QList<qint64>{9, 12, 7}
                                                         << "Add 4 Images" << QList<qint64>{5, 2, 7, 12};
        QTest::newRow("untouched gallery") << QList<qint64>{5, 9, 2} << QList<qint64>{} << "Add 3 Images"
                                           << QList<qint64>{5, 9, 2};
        QTest::newRow("all unmarked") << QList<qint64>{5, 9, 2} << QList<qint64>{5, 9, 2} << "Done" << QList<qint64>{};
        QTest::newRow("nothing at all") << QList<qint64>{} << QList<qint64>{} << "Done" << QList<qint64>{};
        QTest::newRow("one added") << QList<qint64>{} << QList<qint64>{3} << "Add 1 Image" << QList<qint64>{3};
        // The label counts different ids, the result keeps every entry of the form. For {5, 5} the
        // button therefore says 1 image while two entries are handed back.
        QTest::newRow("repeats counted once, kept twice") << QList<qint64>{5, 5} << QList<qint64>{} << "Add 1 Image"
                                                          << QList<qint64>{5, 5};
        QTest::newRow("unmarking a repeat removes both") << QList<qint64>{5, 8, 5} << QList<qint64>{5} << "Add 1 Image"
                                                         << QList<qint64>{8};
        // The first tap takes 4 out and the second puts it back. It returns to its old place
        // before 6 and is not treated as newly added, which would give {6, 4}.
        QTest::newRow("marked again stays in place") << QList<qint64>{4, 6} << QList<qint64>{4, 4} << "Add 2 Images"
                                                     << QList<qint64>{4, 6};
    }

    void multipleResultOrder()
    {
        QFETCH(QList<qint64>, formIds);
        QFETCH(QList<qint64>, taps);
        QFETCH(QString, label);
        QFETCH(QList<qint64>, result);
        // No rows are loaded here: the label and the result are worked out from ids alone.
        MediaMultiPickerState state(formIds);
        for (qint64 id : taps)
            state.tap(id);
        QCOMPARE(state.confirmLabel(), label);
        QCOMPARE(state.result(), result);
    }

    void multipleUploadIsMarkedAndAdded()
    {
        MediaMultiPickerState state({7, 1});
        state.loadFinished(library());
        state.uploadCompleted(row(30, "1/new.png"));
        state.uploadCompleted(row(25, "1/other.heic"));   // not shown, still counted
        // The second upload is a heic file, which this picker does not show, so the first visible
        // row is still 30.
        QCOMPARE(state.filteredMedia().first().id, qint64(30));
        QVERIFY(state.isSelected(30));
        QCOMPARE(state.confirmLabel(), QStringLiteral("Add 4 Images"));
        // 25 comes before 30 although it was uploaded later, because added ids are sorted. The
        // extra parentheses keep the preprocessor from splitting the braced list at its commas.
        QCOMPARE(state.result(), (QList<qint64>{7, 1, 25, 30}));
        // A failed load keeps the form's ids as they were.
        MediaMultiPickerState failed({3, 1, 3});
        failed.loadFailed(QStringLiteral("offline"));
        QCOMPARE(failed.result(), (QList<qint64>{3, 1, 3}));
    }
};

// Runs without any application object, so the states must not need an event loop.
QTEST_APPLESS_MAIN(TestMediaPickerState)
#include "tst_mediapickerstate.moc"
