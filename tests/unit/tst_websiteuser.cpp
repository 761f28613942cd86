// A website user as `get_website_users` reports it: decoding, the full name,
// the initials, the picture address (none for names that would leave their
// path), and the user form's bodies.
#include "backend/JsonFields.h"
#include "models/WebsiteUser.h"
#include "views/users/UserFormState.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Builds a complete user record as JSON, with chosen keys replaced or removed, and runs it through
// decoding and what depends on it. Most tests decode such a record into a `WebsiteUser` and then
// check equality, names, initials or the picture address. The last one carries a decoded user on
// into the form state and checks its change flags, its validity and the bodies it yields. The
// tables list only the values that differ from the complete record.
QJsonObject row(const QJsonObject &changes = {})
{
    QJsonObject object{{"id", 7},
                       {"auth_id", "a0000000-0000-4000-8000-000000000003"},
                       {"created_at", "2025-01-04T09:00:00Z"},
                       {"email", "uma@example.com"},
                       {"first_name", "Uma"},
                       {"last_name", "Reed"},
                       {"profile_picture", 3},
                       {"profile_picture_filename", "1/portrait.jpg"},
                       {"bio", "Bakes."},
                       {"permission_type", "admin"}};
    // Inserting replaces a key already there, so null and missing stay separate cases: `{"bio",
    // null}` keeps the key with a null value, while `<missing>` takes it out.
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A JSON object cannot hold an undefined value: this text stands for a missing key.
        if (it.value() == QJsonValue(QStringLiteral("<missing>")))
            object.remove(it.key());
        else
            object.insert(it.key(), it.value());
    }
    return object;
}

} // namespace

class WebsiteUserTest : public QObject
{
    Q_OBJECT

private slots:
    void decodes_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("complete") << QJsonObject{} << true;
        QTest::newRow("user") << QJsonObject{{"permission_type", "user"}} << true;
        // The nullable columns; `email` and `permission_type` are refused as null further down.
        QTest::newRow("optional nulls") << QJsonObject{{"bio", QJsonValue::Null}, {"auth_id", QJsonValue::Null},
                                                       {"first_name", QJsonValue::Null},
                                                       {"profile_picture", QJsonValue::Null},
                                                       {"profile_picture_filename", QJsonValue::Null}}
                                        << true;
        QTest::newRow("extra key") << QJsonObject{{"favourite", "rye"}} << true;
        // Matching is case-sensitive: `admin` decodes, `Admin` does not.
        QTest::newRow("permission in capitals") << QJsonObject{{"permission_type", "Admin"}} << false;
        QTest::newRow("other permission") << QJsonObject{{"permission_type", "owner"}} << false;
        QTest::newRow("null permission") << QJsonObject{{"permission_type", QJsonValue::Null}} << false;
        QTest::newRow("null email") << QJsonObject{{"email", QJsonValue::Null}} << false;
        QTest::newRow("no created_at") << QJsonObject{{"created_at", "<missing>"}} << false;
        // Numbers in text are not converted, so "3" is refused where 3 is accepted.
        QTest::newRow("picture as text") << QJsonObject{{"profile_picture", "3"}} << false;
    }

    // Puts the changed record after a complete one, so a false row also shows that one bad record
    // fails the whole list instead of being skipped.
    void decodes()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(bool, decodes);
        bool decoded = true;
        try {
            const QList<WebsiteUser> users = decodeRecords<WebsiteUser>(QJsonArray{row(), row(changes)});
            // Reached only when nothing was thrown; both records must then be in the list.
            QCOMPARE(users.size(), 2);
        } catch (const DecodingError &) {
            decoded = false;
        }
        QCOMPARE(decoded, decodes);
    }

    void equalOnlyInEveryField()
    {
        const QList<WebsiteUser> users =
            decodeRecords<WebsiteUser>(QJsonArray{row(), row(), row({{"bio", "Bakes bread."}})});
        QCOMPARE(users.at(0), users.at(1));
        // Equal users must hash alike, or hashed containers would not find them.
        QCOMPARE(qHash(users.at(0)), qHash(users.at(1)));
        QVERIFY(users.at(0) != users.at(2));
    }

    void namesAndInitials_data()
    {
        QTest::addColumn<QJsonValue>("first");
        QTest::addColumn<QJsonValue>("last");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("initials");
        // Initials are put in capitals, while the full name keeps the case it was stored in.
        QTest::newRow("both") << QJsonValue("ada") << QJsonValue("marsh") << "ada marsh" << "AM";
        QTest::newRow("first only") << QJsonValue("Ada") << QJsonValue(QJsonValue::Null) << "Ada" << "A";
        QTest::newRow("last only") << QJsonValue("<missing>") << QJsonValue("Marsh") << "Marsh" << "M";
        // With no name at all the full name is empty and the initials fall back to "U".
        QTest::newRow("none") << QJsonValue(QJsonValue::Null) << QJsonValue(QJsonValue::Null) << "" << "U";
        // An empty name is still present, unlike a null one, so the joining space stays: "" and
        // "Marsh" give " Marsh". The initials pass over it and give "M".
        QTest::newRow("empty first") << QJsonValue("") << QJsonValue("Marsh") << " Marsh" << "M";
        QTest::newRow("empty last") << QJsonValue("Ada") << QJsonValue("") << "Ada " << "A";
        QTest::newRow("both empty") << QJsonValue("") << QJsonValue("") << " " << "U";
        // One character as a reader counts it, never half of one.
        QTest::newRow("emoji first") << QJsonValue(QStringLiteral("\U0001F600ada")) << QJsonValue("marsh")
                                     << QStringLiteral("\U0001F600ada marsh") << QStringLiteral("\U0001F600M");
        // U+1D400 takes two UTF-16 units, so cutting the name after one `QChar` would leave half a
        // surrogate pair.
        QTest::newRow("astral letter last") << QJsonValue("ada") << QJsonValue(QStringLiteral("\U0001D400rk"))
                                            << QStringLiteral("ada \U0001D400rk") << QStringLiteral("A\U0001D400");
        // The letter and its accent are two code points but one character to a reader, so both
        // belong to the initial.
        QTest::newRow("combining mark") << QJsonValue(QStringLiteral("e\u0301va")) << QJsonValue(QJsonValue::Null)
                                        << QStringLiteral("e\u0301va") << QStringLiteral("E\u0301");
    }

    void namesAndInitials()
    {
        QFETCH(QJsonValue, first);
        QFETCH(QJsonValue, last);
        QFETCH(QString, fullName);
        QFETCH(QString, initials);
        const WebsiteUser user = decodeRecord<WebsiteUser>(row({{"first_name", first}, {"last_name", last}}));
        QCOMPARE(user.fullName(), fullName);
        QCOMPARE(user.initials(), initials);
    }

    void pictureAddress_data()
    {
        QTest::addColumn<QJsonValue>("filename");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << QJsonValue("1/portrait.jpg")
                               << "https://project.example.com/storage/v1/object/public/media/1/portrait.jpg";
        QTest::newRow("none") << QJsonValue(QJsonValue::Null) << "";
        // In an address, `#` would end the path at `1/a` and turn the rest into a fragment; `?` in
        // the next row would start a query in the same way.
        QTest::newRow("fragment") << QJsonValue("1/a#b.jpg") << "";
        QTest::newRow("query") << QJsonValue("1/a.jpg?x=1") << "";
        // The two `..` segments would climb out of `1` and then out of `media`.
        QTest::newRow("parent segment") << QJsonValue("1/../../auth/v1/user") << "";
        // Only a whole `..` segment is refused; two dots inside a name are kept.
        QTest::newRow("dots in a name") << QJsonValue("1/a..b.jpg")
                                        << "https://project.example.com/storage/v1/object/public/media/1/a..b.jpg";
    }

    void pictureAddress()
    {
        QFETCH(QJsonValue, filename);
        QFETCH(QString, address);
        const WebsiteUser user = decodeRecord<WebsiteUser>(row({{"profile_picture_filename", filename}}));
        const std::optional<QUrl> url = user.profilePictureURL(QUrl(QStringLiteral("https://project.example.com")));
        // A missing address compares as an empty string, which is how the table writes "no
        // address".
        QCOMPARE(url ? url->toString() : QString(), address);
    }

    // Edits one form state step by step, so the order matters: each check sees all the edits made
    // before it.
    void formBodies()
    {
        const WebsiteUser user = decodeRecord<WebsiteUser>(row());
        UserFormState state(user.id, UserFormState::valuesFrom(user));
        // A form just filled from a user counts as unchanged and valid.
        QVERIFY(!state.hasChanges());
        QVERIFY(state.isValid());
        state.editableValues().bio.clear();
        state.editableValues().selectedImageId.reset();
        QVERIFY(state.hasChanges());
        // The permission is tracked apart from the other fields: clearing the bio and picture
        // changes the form but not this.
        QVERIFY(!state.permissionChanged());
        // Cleared fields are sent as explicit nulls, not left out. The permission is not in this
        // body; it has a payload of its own, checked below.
        const QJsonObject body = encodeRecord(UserFormState::updatePayload(state.values()));
        QCOMPARE(body, (QJsonObject{{"first_name", "Uma"}, {"last_name", "Reed"},
                                    {"profile_picture", QJsonValue::Null}, {"bio", QJsonValue::Null}}));
        state.editableValues().permissionType = PermissionType::User;
        QVERIFY(state.permissionChanged());
        QCOMPARE(UserFormState::permissionPayload(PermissionType::User), (QJsonObject{{"permission_type", "user"}}));
        // Names of blanks are names.
        state.editableValues().firstName = QStringLiteral(" ");
        QVERIFY(state.isValid());
        // An empty last name makes the form invalid, though the single space in the first name was
        // accepted.
        state.editableValues().lastName.clear();
        QVERIFY(!state.isValid());
    }
};

QTEST_MAIN(WebsiteUserTest)
#include "tst_websiteuser.moc"
