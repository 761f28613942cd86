/*
 * Checks how the holder of a document lock is shown, by a small avatar indicator and by a text
 * banner. Helper functions build holders and locks with missing, empty or odd names. The tests
 * pass these to the static functions that derive initials, picture address and display name, then
 * to real widgets, so both the rule and the widget's use of it are compared. The layout tests show
 * a window first, because widths and heights mean little before the layout has run.
 */
#include "components/locks/DocumentLockBanner.h"
#include "components/locks/EditingIndicator.h"
#include "models/BackendConfig.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A null pointer gives an unset optional, while "" gives a set but empty string. The rows need
// both, since a missing name and an empty one are different inputs that must lead to the same
// result.
std::optional<QString> text(const char *value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

// The id 2 matches lockedByUserId in lockHeldBy(), so a lock built from this holder is consistent.
DocumentLockUser holder(const char *firstName, const char *lastName, const char *pictureFile = nullptr)
{
    DocumentLockUser user;
    user.id = 2;
    user.firstName = text(firstName);
    user.lastName = text(lastName);
    // The picture is set only when a path is passed, so calls with two arguments describe a holder
    // without one.
    if (pictureFile)
        user.profilePicture = DocumentLockUser::ProfilePictureMedia {7, QString::fromUtf8(pictureFile)};
    return user;
}

// With std::nullopt the lock still names user 2 as its holder but carries no details about that
// user.
DocumentLock lockHeldBy(std::optional<DocumentLockUser> user)
{
    DocumentLock lock;
    lock.id = 1;
    lock.documentType = QStringLiteral("post");
    lock.documentId = 3;
    lock.lockedByUserId = 2;
    lock.lockedAt = QStringLiteral("2026-03-01T11:00:00.000Z");
    lock.lastHeartbeat = QStringLiteral("2026-03-01T11:00:00.000Z");
    lock.lockedByUser = std::move(user);
    return lock;
}

// Joins the parts as plain text, without any encoding. A caller who compares an encoded URL must
// therefore pass a path that is already percent-encoded.
QString publicMediaUrl(const QString &objectPath)
{
    return backendProjectURL().toString() + QStringLiteral("/storage/v1/object/public/media/") + objectPath;
}

} // namespace

using OptionalUser = std::optional<DocumentLockUser>;
// Lets the optional serve as a test data column. The macro takes the alias and has to stand
// outside any namespace.
Q_DECLARE_METATYPE(OptionalUser)

class TestLockIndicators : public QObject
{
    Q_OBJECT
private slots:
    void initialsCountUserPerceivedCharacters_data()
    {
        QTest::addColumn<OptionalUser>("user");
        QTest::addColumn<QString>("initials");

        // The first character of each name is taken: "Ada" and "Marsh" give "A" and "M".
        QTest::newRow("both names") << OptionalUser(holder("Ada", "Marsh")) << QStringLiteral("AM");
        QTest::newRow("last name only") << OptionalUser(holder(nullptr, "Lee")) << QStringLiteral("L");
        QTest::newRow("empty first name") << OptionalUser(holder("", "Lee")) << QStringLiteral("L");
        QTest::newRow("first name only") << OptionalUser(holder("ann", nullptr)) << QStringLiteral("A");
        // With no character to take from either name the result is a question mark, never an empty
        // string.
        QTest::newRow("no names") << OptionalUser(holder(nullptr, nullptr)) << QStringLiteral("?");
        QTest::newRow("empty names") << OptionalUser(holder("", "")) << QStringLiteral("?");
        QTest::newRow("no holder") << OptionalUser() << QStringLiteral("?");
        // The initials are upper-cased beyond ASCII too, so "é" becomes "É".
        QTest::newRow("accented lower case") << OptionalUser(holder("émile", "zola")) << QStringLiteral("ÉZ");
        // A letter with a combining accent is one character, not two.
        QTest::newRow("combining accent") << OptionalUser(holder("e\u0301mile", "o\u0308rn"))
                                          << QStringLiteral("E\u0301O\u0308");
        // The family is three emoji joined by two zero-width joiners, eight UTF-16 units in all,
        // yet one initial. Taking the first QChar would leave half a surrogate pair.
        QTest::newRow("emoji family") << OptionalUser(holder("👩‍👩‍👧 Fam", "Řezník"))
                                      << QStringLiteral("👩‍👩‍👧Ř");
        QTest::newRow("other script") << OptionalUser(holder("ёлка", "平田")) << QStringLiteral("Ё平");
    }

    void initialsCountUserPerceivedCharacters()
    {
        QFETCH(OptionalUser, user);
        QFETCH(QString, initials);
        QCOMPARE(EditingIndicator::initials(user), initials);
    }

    void avatarLoadsThePublicUrlOfTheHoldersPicture()
    {
        QCOMPARE(EditingIndicator::avatarUrl(lockHeldBy(holder("Ada", "Marsh", "1/ada.jpg")))->toString(),
                 publicMediaUrl(QStringLiteral("1/ada.jpg")));
        // Compared in encoded form, because toString() would show the space decoded and hide
        // whether it became %20.
        QCOMPARE(EditingIndicator::avatarUrl(lockHeldBy(holder("Ada", "Marsh", "1/ada portrait.jpg")))->toEncoded(),
                 publicMediaUrl(QStringLiteral("1/ada%20portrait.jpg")).toUtf8());
        QVERIFY(!EditingIndicator::avatarUrl(lockHeldBy(holder("Ada", "Marsh"))));
        QVERIFY(!EditingIndicator::avatarUrl(lockHeldBy(std::nullopt)));

        EditingIndicator indicator(lockHeldBy(holder("Ada", "Marsh", "1/ada.jpg")));
        // The address is already set when the constructor returns, but no image has arrived, so
        // the avatar image is not showing yet.
        QCOMPARE(indicator.loadingAvatarUrl().toString(), publicMediaUrl(QStringLiteral("1/ada.jpg")));
        QVERIFY(!indicator.showsAvatarImage());

        // A holder without a picture keeps the initials placeholder.
        indicator.setLock(lockHeldBy(holder("Ada", "Marsh")));
        // An empty address shows that setLock() dropped the earlier holder's picture and did not
        // keep loading it.
        QVERIFY(indicator.loadingAvatarUrl().isEmpty());
    }

    void indicatorTakesNoSpaceWithoutALock()
    {
        QWidget row;
        auto *layout = new QVBoxLayout(&row);
        auto *indicator = new EditingIndicator(&row);
        layout->addWidget(indicator);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));

        // The row itself is visible, so the indicator must be hiding itself. The zero size hint
        // then leaves no gap in the layout.
        QVERIFY(!indicator->isVisible());
        QCOMPARE(indicator->sizeHint(), QSize(0, 0));

        indicator->setLock(lockHeldBy(holder("Ada", "Marsh")));
        QTRY_VERIFY(indicator->isVisible());
        // Wide enough for the avatar, the gaps and the word.
        QVERIFY(indicator->width() >= 6 + EditingIndicator::avatarSize + 3 + 6);
        QVERIFY(indicator->height() >= EditingIndicator::avatarSize + 4);

        indicator->setLock(std::nullopt);
        // Hiding is expected at once, whereas the appearance above is polled.
        QVERIFY(!indicator->isVisible());
    }

    void bannerNamesTheHolder_data()
    {
        QTest::addColumn<OptionalUser>("user");
        QTest::addColumn<QString>("name");

        QTest::newRow("both names") << OptionalUser(holder("Ada", "Marsh")) << QStringLiteral("Ada Marsh");
        QTest::newRow("first name only") << OptionalUser(holder("Ann", nullptr)) << QStringLiteral("Ann");
        QTest::newRow("last name only") << OptionalUser(holder(nullptr, "Lee")) << QStringLiteral("Lee");
        QTest::newRow("no holder") << OptionalUser() << QStringLiteral("Another user");
        QTest::newRow("no names") << OptionalUser(holder(nullptr, nullptr)) << QStringLiteral("Another user");
        QTest::newRow("empty names") << OptionalUser(holder("", "")) << QStringLiteral("Another user");
        QTest::newRow("only blanks") << OptionalUser(holder(" \t", "  ")) << QStringLiteral("Another user");
        // The names are joined with one space and only the outer blanks are removed: "\tAda " and
        // " Marsh " give three spaces in the middle, one from each name and one from the join.
        QTest::newRow("blanks around") << OptionalUser(holder("\tAda ", " Marsh ")) << QStringLiteral("Ada   Marsh");
    }

    void bannerNamesTheHolder()
    {
        QFETCH(OptionalUser, user);
        QFETCH(QString, name);
        QCOMPARE(DocumentLockBanner::holderName(user), name);

        // The same holder goes through the widget, so its sentence must use the name that
        // holderName() returned.
        DocumentLockBanner banner(user);
        QCOMPARE(banner.findChild<QLabel *>(QStringLiteral("documentLockBannerText"))->text(),
                 name + QStringLiteral(" is currently editing this document"));
    }

    // However narrow the form, the banner says all it has to say.
    void bannerShowsItsWholeTextInANarrowForm_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("unchecked");
        QTest::newRow("narrow, unchecked") << 320 << true;
        QTest::newRow("detail column, unchecked") << 480 << true;
        QTest::newRow("wide, unchecked") << 1200 << true;
        QTest::newRow("narrow, named holder") << 320 << false;
    }

    void bannerShowsItsWholeTextInANarrowForm()
    {
        QFETCH(int, width);
        QFETCH(bool, unchecked);
        QWidget form;
        form.resize(width, 400);
        // The long hyphenated name makes the sentence wrap in the narrow forms.
        auto *banner = new DocumentLockBanner(holder("Bartholomew", "Featherstonehaugh-Whitley"), &form);
        if (unchecked)
            banner->showLockUnchecked();
        banner->keepBelow(nullptr);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Placed again now that the window is exposed, so that the checks below see the geometry
        // of the shown form.
        banner->keepBelow(nullptr);
        QCOMPARE(banner->width(), width);

        const auto *label = banner->findChild<QLabel *>(QStringLiteral("documentLockBannerText"));
        QVERIFY(banner->rect().contains(label->geometry()));
        // A wrapped label that needs more height than it has would cut off its last line without
        // any other sign.
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(QStringLiteral("needs %1 high at %2 wide, has %3")
                                .arg(label->heightForWidth(label->width()))
                                .arg(label->width())
                                .arg(label->height())));
        // One line where the form has room for it.
        const bool fits = label->fontMetrics().horizontalAdvance(label->text()) < width - 80;
        // Compared in both directions: text that fits must stay on one line, and text that does
        // not must wrap. At a width of 320 it counts as fitting below 240 pixels. A label under
        // two line spacings high counts as one line.
        QCOMPARE(label->height() < 2 * label->fontMetrics().lineSpacing(), fits);
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestLockIndicators)
#include "tst_lockindicators.moc"
