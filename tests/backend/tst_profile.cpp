// The profile sheet and the social links and user tags that it shares with
// the user form, against the local backend: the sheet reads the signed-in
// user's row each time it opens, so a second save of one session keeps the
// first one's names; "Add Link" inserts without an icon and reloads; "Save
// Tags" writes only the difference, added tags first, so a failure of the
// second write leaves every tag that was not removed; the tag editor stays
// shut when the person's tags could not be read; "User Tags" appears only
// where tags are enabled (and in the profile only for an administrator);
// picture requests carry no credentials; pictures of the sheet.
#include "backend/Query.h"
#include "components/editor/MarkdownEditorField.h"
#include "components/editor/webengine/TipTapWebView.h"
#include "components/widgets/DialogSheet.h"
#include "services/UnsavedChangesManager.h"
#include "components/form/TagChipsField.h"
#include "platform/RemoteImage.h"
#include "components/media/images/RoundPicture.h"
#include "backend/BackendClient.h"
#include "support/DarkPalette.h"
#include "support/AwaitTask.h"
#include "support/DevBackend.h"
#include "support/EditorPageTest.h"
#include "support/SignedInTest.h"
#include "support/ScreenPictures.h"
#include "views/profile/ProfileView.h"
#include "views/users/LinksAndTagsEditor.h"
#include "views/users/UserFormView.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 bakery = 1;
constexpr qint64 ada = 1;  // the signed-in administrator
constexpr qint64 uma = 3;  // a user of the bakery with the tag "Bread" (1)

QList<qint64> sorted(QList<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class ProfileTest : public SignedInTest
{
    Q_OBJECT


    AppUser appUser(qint64 id) const
    {
        return decodeRecord<AppUser>(fixture->rows(QStringLiteral("app_users"), QStringLiteral("id"), id).first());
    }

    WebsiteUser websiteUser(qint64 id) const { return fixture->websiteUser(bakery, id); }

    QList<qint64> storedTags(qint64 userId) const
    {
        QList<qint64> ids;
        for (const QJsonValue &row : fixture->rows(QStringLiteral("app_user_tags"), QStringLiteral("user_id"), userId)) {
            if (row.toObject().value(QLatin1String("website_id")).toInteger() == bakery)
                ids.append(row.toObject().value(QLatin1String("tag_id")).toInteger());
        }
        return sorted(ids);
    }

    static bool awaitLoad(FormController *form)
    {
        QSignalSpy loaded(form, &FormController::loadFinished);
        return loaded.wait(15000);
    }

    // A shown form of the kind asked for, its loads finished: the profile of
    // the signed-in user or the user form of `userId`.
    std::unique_ptr<ContentFormView> openForm(bool profile, qint64 userId, const Website &website, bool isAdmin = true)
    {
        std::unique_ptr<ContentFormView> form;
        if (profile)
            form = std::make_unique<ProfileView>(appUser(ada), website, isAdmin, FormCallbacks{}, environment());
        else
            form = std::make_unique<UserFormView>(website, websiteUser(userId), FormCallbacks{},
                                                  fixture->environment());
        QSignalSpy loaded(form->formController(), &FormController::loadFinished);
        form->resize(700, 900);
        form->show();
        if (!loaded.wait(15000))
            return nullptr;
        return form;
    }

    // The sheet keeps no guard.
    ViewEnvironment environment() const
    {
        ViewEnvironment environment = fixture->environment();
        environment.unsavedChangesManager = nullptr;
        return environment;
    }

    // Ada's profile sheet on `host`, shown at `size`: its view once loaded, else null.
    ProfileView *presentSheet(QWidget &host, QSize size, QPointer<DialogSheet> &sheet)
    {
        host.resize(size);
        host.show();
        sheet = ProfileView::present(&host, appUser(ada), fixture->website(bakery), true, environment());
        auto *view = sheet->findChild<ProfileView *>();
        return awaitLoad(view->controller()) ? view : nullptr;
    }

    // Where `widget` lies in the viewport of `scroll`.
    static QRect inViewport(const QWidget *widget, const QScrollArea *scroll)
    {
        return QRect(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    }

    static LinksAndTagsEditor *editorOf(QWidget *form) { return form->findChild<LinksAndTagsEditor *>(); }

    static QStringList writesTo(const QString &table)
    {
        QStringList writes;
        for (const QJsonValue &entry : DevBackend::requestLog()) {
            const QJsonObject request = entry.toObject();
            const QString method = request.value(QLatin1String("method")).toString();
            if (method != QLatin1String("GET") && request.value(QLatin1String("path")).toString().endsWith(table))
                writes.append(method);
        }
        return writes;
    }

    // Ticks Pastry (2) and presses "Save Tags" while the insert's answer is
    // lost: the client gives up after half a second, and the server carries
    // the insert out later (`held`: only once the test releases it, and then
    // not at all with a `heldStatus` to fail with). Returns once the failure
    // shows and the button takes presses again.
    // Uma's tag 2 saved with its insert's answer lost: `stored`, the server
    // stored it after all; else the insert waits in the gateway until the
    // client gave up on it, and then fails there.
    void loseUmasTagInsert(ContentFormView *form, bool stored)
    {
        saveTagWithLostAnswer(form, !stored, 500);
        if (QTest::currentTestFailed())
            return;
        if (stored) {
            QTRY_COMPARE_WITH_TIMEOUT(storedTags(uma), (QList<qint64>{1, 2}), 15000);
        } else {
            DevBackend::releaseHeldRequests();
            QTRY_COMPARE(DevBackend::heldRequests(), 0);
            QCOMPARE(storedTags(uma), (QList<qint64>{1}));
        }
    }

    static void saveTagWithLostAnswer(ContentFormView *form, bool held, int heldStatus = 0)
    {
        using namespace std::chrono_literals;
        auto *saveTags = form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        editorOf(form)->selectTag(2);
        BackendClient &client = form->formController()->client();
        const std::chrono::milliseconds timeout = client.requestTimeout();
        const auto restore = qScopeGuard([&client, timeout] { client.setRequestTimeout(timeout); });
        client.setRequestTimeout(500ms);
        if (held)
            DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/app_user_tags"), 1, heldStatus);
        else
            DevBackend::injectFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/app_user_tags"), 0, 1, 1500);
        saveTags->click();
        QTRY_VERIFY_WITH_TIMEOUT(form->formController()->errorMessage().has_value(), 15000);
        QTRY_VERIFY(saveTags->isEnabled());
    }

private slots:
    void secondSaveKeepsTheFirstSavesNames()
    {
        // The session's record of the user, as signed in: it never changes.
        const AppUser session = appUser(ada);
        QWidget host;
        host.resize(1000, 800);
        host.show();

        const auto saveIn = [&](const QString &field, const QString &text) -> bool {
            QPointer<DialogSheet> sheet = ProfileView::present(&host, session, fixture->website(bakery), true,
                                                               environment());
            auto *view = sheet->findChild<ProfileView *>();
            if (!awaitLoad(view->controller()))
                return false;
            auto *edit = view->findChild<QLineEdit *>(field);
            edit->selectAll();
            QTest::keyClicks(edit, text);
            auto *save = sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"));
            if (!save->isEnabled())
                return false;
            save->click();
            // A save closes the sheet.
            return QTest::qWaitFor([&sheet] { return !sheet; }, 15000);
        };

        QVERIFY(saveIn(QStringLiteral("firstNameField"), QStringLiteral("Ann")));
        QCOMPARE(appUser(ada).firstName, std::optional<QString>(QStringLiteral("Ann")));

        // Opened again from the same session record: it shows the saved row.
        DevBackend::clearRequestLog();
        QVERIFY(saveIn(QStringLiteral("lastNameField"), QStringLiteral("Vale")));
        const AppUser stored = appUser(ada);
        QCOMPARE(stored.firstName, std::optional<QString>(QStringLiteral("Ann")));
        QCOMPARE(stored.lastName, std::optional<QString>(QStringLiteral("Vale")));
        // All four keys, the untouched picture written back as it was.
        const QJsonObject body =
            PostFormFixture::body(PostFormFixture::requests(QStringLiteral("PATCH"), QStringLiteral("/app_users")).first())
                .toObject();
        QCOMPARE(body, (QJsonObject{{"first_name", "Ann"}, {"last_name", "Vale"}, {"profile_picture", 7},
                                    {"bio", "Runs the **bakery** website and the journal."}}));
    }

    void failedSaveKeepsTheSheetOpen()
    {
        QWidget host;
        QPointer<DialogSheet> sheet;
        ProfileView *view = presentSheet(host, QSize(1000, 800), sheet);
        QVERIFY(view);
        auto *firstName = view->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        firstName->selectAll();
        QTest::keyClicks(firstName, QStringLiteral("Ann"));
        // An emptied name blocks the save.
        auto *lastName = view->findChild<QLineEdit *>(QStringLiteral("lastNameField"));
        auto *save = sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"));
        lastName->selectAll();
        QTest::keyClick(lastName, Qt::Key_Backspace);
        QVERIFY(!save->isEnabled());
        QTest::keyClicks(lastName, QStringLiteral("Marsh"));
        QVERIFY(save->isEnabled());

        DevBackend::injectFault(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/app_users"), 500);
        save->click();
        QTRY_VERIFY_WITH_TIMEOUT(view->controller()->errorMessage().has_value(), 15000);
        QTRY_VERIFY(save->isEnabled());
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(firstName->text(), QStringLiteral("Ann"));
        QVERIFY(view->findChild<QLabel *>(QStringLiteral("errorLabel"))->isVisibleTo(view));
        QCOMPARE(appUser(ada).firstName, std::optional<QString>(QStringLiteral("Ada")));
    }

    void leavingWithChangesAsks_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("the window's close button") << false;
    }

    // Escape and the close button ask before typed changes go; "Cancel" leaves as labelled.
    void leavingWithChangesAsks()
    {
        QFETCH(bool, escape);
        QWidget host;
        host.resize(1000, 800);
        host.show();
        const auto present = [&] {
            QPointer<DialogSheet> sheet =
                ProfileView::present(&host, appUser(ada), fixture->website(bakery), true, environment());
            awaitLoad(sheet->findChild<ProfileView *>()->controller());
            return sheet;
        };
        QPointer<DialogSheet> sheet = present();
        auto *firstName = sheet->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        const auto leave = [&] {
            if (escape)
                QTest::keyClick(firstName, Qt::Key_Escape);
            else
                sheet->close();
        };
        const auto question = [&]() -> QMessageBox * {
            auto *dialog = sheet->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };

        // Nothing typed: it closes at once.
        leave();
        QTRY_VERIFY(!sheet);

        sheet = present();
        firstName = sheet->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        QTest::keyClicks(firstName, QStringLiteral("belle"));
        leave();
        QTRY_VERIFY(question());
        QTest::keyClick(question(), Qt::Key_Return);   // "Cancel" is the default
        QTRY_VERIFY(!question());
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(firstName->text(), QStringLiteral("Adabelle"));

        leave();
        QTRY_VERIFY(question());
        QTest::mouseClick(question()->findChild<QPushButton *>(QStringLiteral("discardButton")), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QCOMPARE(appUser(ada).firstName, std::optional<QString>(QStringLiteral("Ada")));

        sheet = present();
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("firstNameField")), QStringLiteral("!"));
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("sheetCancelButton")), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
    }

    // A tag pick that "Save Tags" has not stored is asked about at every way
    // out of the sheet, its Save included (which stores the names first):
    // "Cancel" keeps the sheet and the pick, "Discard" closes it and stores no tag.
    void aTagPickIsAskedAboutBeforeTheSheetCloses_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Save") << QStringLiteral("save");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("the window's close button") << QStringLiteral("close");
    }

    void aTagPickIsAskedAboutBeforeTheSheetCloses()
    {
        QFETCH(QString, way);
        QWidget host;
        QPointer<DialogSheet> sheet;
        ProfileView *view = presentSheet(host, QSize(1000, 800), sheet);
        QVERIFY(view);
        auto *firstName = view->findChild<QLineEdit *>(QStringLiteral("firstNameField"));
        QTest::keyClicks(firstName, QStringLiteral("line"));
        view->linksAndTags()->selectTag(2);
        QVERIFY(view->findChild<QPushButton *>(QStringLiteral("saveTagsButton"))->isVisibleTo(view));
        const auto leave = [&] {
            if (way == u"save")
                sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"))->click();
            else if (way == u"escape")
                QTest::keyClick(firstName, Qt::Key_Escape);
            else
                sheet->close();
        };
        const auto question = [&]() -> QMessageBox * {
            auto *dialog = sheet ? sheet->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog")) : nullptr;
            return dialog && dialog->isVisible() ? dialog : nullptr;
        };

        leave();
        QTRY_VERIFY_WITH_TIMEOUT(question() || !sheet, 15000);
        QVERIFY2(sheet, "The sheet closed without asking");
        if (way == u"save")
            QCOMPARE(appUser(ada).firstName, std::optional<QString>(QStringLiteral("Adaline")));
        QTest::mouseClick(question()->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        QTRY_VERIFY(!question());
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(view->linksAndTags()->selectedTagIds().contains(2), true);

        leave();
        QTRY_VERIFY_WITH_TIMEOUT(question(), 15000);
        QTest::mouseClick(question()->findChild<QPushButton *>(QStringLiteral("discardButton")), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QCOMPARE(storedTags(ada), QList<qint64>());
        QCOMPARE(appUser(ada).firstName,
                 std::optional<QString>(way == u"save" ? QStringLiteral("Adaline") : QStringLiteral("Ada")));
    }

    // The sheet scrolled to its end shows "Save Tags" whole, above the sheet's bottom edge.
    void saveTagsShowsWholeAtTheEndOfTheSheet()
    {
        QWidget host;
        QPointer<DialogSheet> sheet;
        ProfileView *view = presentSheet(host, QSize(1366, 768), sheet);
        QVERIFY(view);
        view->linksAndTags()->selectTag(2);
        auto *saveTags = view->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("formScroll"));
        QVERIFY(saveTags && scroll);
        QTRY_VERIFY(saveTags->isVisible());
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 || scroll->widget()->height() <= scroll->viewport()->height());
        bar->setValue(bar->maximum());
        const QRect shown = inViewport(saveTags, scroll);
        QVERIFY2(scroll->viewport()->rect().contains(shown),
                 qPrintable(QStringLiteral("button %1,%2 %3x%4 in a viewport of height %5")
                                .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                .arg(scroll->viewport()->height())));
        const QRect inSheet(saveTags->mapTo(sheet, QPoint(0, 0)), saveTags->size());
        QVERIFY(sheet->rect().contains(inSheet));
        QVERIFY(ScreenPictures::save(*sheet, QStringLiteral("profile-save-tags.png")));
        sheet->dismiss();
    }

    // The sheet scrolled until the tag chips touch its bottom edge, at
    // 1366 x 768: a pick (or the removal of a stored tag) shows "Save Tags"
    // below them, and the sheet follows: the row shows whole without the user
    // scrolling.
    void saveTagsComesIntoViewWhenAPickShowsIt_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::newRow("a pick") << true;
        QTest::newRow("a stored tag removed") << false;
    }

    void saveTagsComesIntoViewWhenAPickShowsIt()
    {
        QFETCH(bool, pick);
        QWidget host;
        QPointer<DialogSheet> sheet;
        ProfileView *view = presentSheet(host, QSize(1366, 768), sheet);
        QVERIFY(view);
        LinksAndTagsEditor *editor = view->linksAndTags();
        if (!pick) {
            editor->selectTag(2);
            awaitTask(editor->saveUserTags());
            QVERIFY(!editor->tagsChanged());
        }
        auto *saveTags = view->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("formScroll"));
        QScrollBar *bar = scroll->verticalScrollBar();
        auto *chips = view->findChild<QWidget *>(QStringLiteral("userTagsField"));
        QTRY_VERIFY(bar->maximum() > 0);
        const int chipsBottom = chips->mapTo(scroll->widget(), QPoint(0, chips->height())).y();
        bar->setValue(chipsBottom - scroll->viewport()->height());
        QCOMPARE(bar->value(), chipsBottom - scroll->viewport()->height());
        QVERIFY(!saveTags->isVisible());
        if (pick)
            editor->selectTag(1);
        else
            editor->deselectTag(2);
        QVERIFY(saveTags->isVisible());
        QTRY_VERIFY(scroll->viewport()->rect().contains(inViewport(saveTags, scroll)));
        sheet->dismiss();
    }

    // A bio edit still on its way from the rich editor's page when the user
    // saves or leaves the sheet is saved, or asked about.
    void saveAndCloseTakeABioEditStillOnItsWay_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("the window's close button") << false;
    }

    void saveAndCloseTakeABioEditStillOnItsWay()
    {
        QFETCH(bool, save);
        QWidget host;
        QPointer<DialogSheet> sheet;
        ProfileView *view = presentSheet(host, QSize(1000, 800), sheet);
        QVERIFY(view);
        auto *bio = view->findChild<MarkdownEditorField *>();
        const QString stored = bio->text();
        if (save) {
            // Save is offered once something else changed.
            QTest::keyClicks(view->findChild<QLineEdit *>(QStringLiteral("firstNameField")), QStringLiteral("x"));
        }
        QWidget *input = EditorPageTest::focusAtEnd(*bio, stored);
        QVERIFY(input);
        TipTapWebView *page = EditorPageTest::webView(*bio);
        awaitTask(bio->takePageText());

        EditorPageTest::HeldPageEdits held(page);
        QTest::keyClicks(input, QStringLiteral("Z"));
        QVERIFY(EditorPageTest::waitUntil([page, &stored] {
            return EditorPageTest::evaluate(page->page(), QStringLiteral("editorBridge.getMarkdown()")) == stored + u'Z';
        }, EditorPageTest::timeoutMs));
        QCOMPARE(bio->text(), stored);

        if (save) {
            sheet->findChild<QPushButton *>(QStringLiteral("sheetConfirmButton"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(!sheet, 15000);
            QCOMPARE(appUser(ada).bio, std::optional<QString>(stored + u'Z'));
            return;
        }
        sheet->close();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet || sheet->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog")),
                                 15000);
        QVERIFY2(sheet, "The sheet closed without asking");
        auto *question = sheet->findChild<QMessageBox *>(QStringLiteral("discardChangesDialog"));
        QTRY_VERIFY(question->isVisible());
        QCOMPARE(bio->text(), stored + u'Z');
        question->reject();
        QTRY_VERIFY(!question->isVisible());
        QVERIFY(sheet && sheet->isVisible());
    }

    void userTagsOnlyWhereEnabled_data()
    {
        QTest::addColumn<bool>("profile");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QVariant>("enableTags");  // invalid: absent
        QTest::addColumn<bool>("shown");
        QTest::newRow("profile, admin, tags on") << true << true << QVariant(true) << true;
        QTest::newRow("profile, not admin") << true << false << QVariant(true) << false;
        QTest::newRow("profile, tags off") << true << true << QVariant(false) << false;
        QTest::newRow("profile, tags absent") << true << true << QVariant() << false;
        QTest::newRow("user form, tags on") << false << true << QVariant(true) << true;
        QTest::newRow("user form, tags off") << false << true << QVariant(false) << false;
        QTest::newRow("user form, tags absent") << false << true << QVariant() << false;
    }

    void userTagsOnlyWhereEnabled()
    {
        QFETCH(bool, profile);
        QFETCH(bool, isAdmin);
        QFETCH(QVariant, enableTags);
        QFETCH(bool, shown);
        Website website = fixture->website(bakery);
        website.enableTags = enableTags.isValid() ? std::optional<bool>(enableTags.toBool()) : std::nullopt;
        DevBackend::clearRequestLog();
        auto form = openForm(profile, profile ? ada : uma, website, isAdmin);
        QVERIFY(form);
        QCOMPARE(form->findChild<QWidget *>(QStringLiteral("userTagsSection")) != nullptr, shown);
        QCOMPARE(PostFormFixture::requests(QStringLiteral("GET"), QStringLiteral("/tags")).size(), shown ? 1 : 0);
        QCOMPARE(PostFormFixture::requests(QStringLiteral("GET"), QStringLiteral("/app_user_tags")).size(), shown ? 1 : 0);
        // The links load either way.
        QCOMPARE(PostFormFixture::requests(QStringLiteral("GET"), QStringLiteral("/links")).size(), 1);
        QVERIFY(!editorOf(form.get())->isLoadingLinks());
    }

    void addLinkInsertsWithoutIconAndReloads_data()
    {
        QTest::addColumn<bool>("profile");
        QTest::addColumn<qint64>("subject");
        QTest::newRow("profile") << true << ada;
        QTest::newRow("user form: the edited user") << false << uma;
    }

    void addLinkInsertsWithoutIconAndReloads()
    {
        QFETCH(bool, profile);
        QFETCH(qint64, subject);
        auto form = openForm(profile, subject, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        const int before = editor->links().size();
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("newLinkTitleField"));
        auto *url = form->findChild<QLineEdit *>(QStringLiteral("newLinkUrlField"));
        auto *add = form->findChild<QPushButton *>(QStringLiteral("addLinkButton"));
        QVERIFY(!add->isEnabled());
        // Used as typed: blanks make a title.
        QTest::keyClicks(title, QStringLiteral("  "));
        QVERIFY(!add->isEnabled());
        QTest::keyClicks(url, QStringLiteral("x"));
        QVERIFY(add->isEnabled());

        DevBackend::clearRequestLog();
        add->click();
        QTRY_COMPARE_WITH_TIMEOUT(editor->links().size(), before + 1, 15000);
        QTRY_VERIFY(!editor->isAddingLink());
        QCOMPARE(editor->links().first().title, QStringLiteral("  "));
        QVERIFY(title->text().isEmpty());
        QVERIFY(url->text().isEmpty());
        // A link is written at once: the user form has nothing unsaved.
        if (!profile)
            QVERIFY(!form->formController()->hasChanges());

        const QJsonArray log = DevBackend::requestLog();
        QStringList order;
        for (const QJsonValue &entry : log) {
            const QJsonObject request = entry.toObject();
            if (request.value(QLatin1String("path")).toString().endsWith(QLatin1String("/links")))
                order.append(request.value(QLatin1String("method")).toString());
        }
        QCOMPARE(order, (QStringList{"POST", "GET"}));
        const QJsonObject body =
            PostFormFixture::body(PostFormFixture::requests(QStringLiteral("POST"), QStringLiteral("/links")).first())
                .toObject();
        QVERIFY(!body.contains(QLatin1String("icon_url")));
        QCOMPARE(body.value(QLatin1String("user_id")).toInteger(), subject);
        QCOMPARE(body.value(QLatin1String("url")).toString(), QStringLiteral("x"));
        QVERIFY(QDateTime::fromString(body.value(QLatin1String("created_at")).toString(), Qt::ISODate).isValid());
    }

    // "Add Link" and "Save Tags" from the keyboard: each button stops taking
    // presses while it writes, and the keyboard does not move on to what
    // follows it (a tag's remove button, where the next Space removed the tag;
    // a control out of the section). After "Add Link" it is in the title of
    // the next link; during and after "Save Tags" in the tags' section, on
    // "Save Tags" again where the save failed.
    void theKeyboardStaysWhereTheUserWorksNext_data()
    {
        QTest::addColumn<int>("tagsStatus");  // of the tags' insert; 0: carried out
        QTest::newRow("tags saved") << 0;
        QTest::newRow("tags refused") << 500;
    }

    void theKeyboardStaysWhereTheUserWorksNext()
    {
        QFETCH(int, tagsStatus);
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        LinksAndTagsEditor *editor = editorOf(form.get());
        QVERIFY(editor->canEditTags());
        const auto chips = [&form] { return form->findChildren<QToolButton *>(QStringLiteral("removeTagButton")).size(); };
        QCOMPARE(chips(), 1);
        const int linksBefore = editor->links().size();
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("newLinkTitleField"));
        auto *url = form->findChild<QLineEdit *>(QStringLiteral("newLinkUrlField"));
        auto *add = form->findChild<QPushButton *>(QStringLiteral("addLinkButton"));
        QTest::keyClicks(title, QStringLiteral("Blog"));
        QTest::keyClicks(url, QStringLiteral("https://example.com/blog"));
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), title);
        QTRY_COMPARE_WITH_TIMEOUT(editor->links().size(), linksBefore + 1, 15000);
        QTRY_VERIFY(!editor->isAddingLink());
        QCOMPARE(QApplication::focusWidget(), title);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(title->text(), QStringLiteral(" "));
        QCOMPARE(chips(), 1);
        title->clear();

        auto *section = form->findChild<QWidget *>(QStringLiteral("userTagsSection"));
        auto *saveTags = form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        editor->selectTag(2);
        QTRY_VERIFY(saveTags->isVisible());
        DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/app_user_tags"), 1, tagsStatus);
        saveTags->setFocus(Qt::TabFocusReason);
        QTest::keyClick(saveTags, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(DevBackend::heldRequests(), 1, 15000);
        QVERIFY(!saveTags->isEnabled());
        QVERIFY(QApplication::focusWidget() && section->isAncestorOf(QApplication::focusWidget()));
        DevBackend::releaseHeldRequests();
        if (tagsStatus == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(storedTags(uma), (QList<qint64>{1, 2}), 15000);
            QTRY_VERIFY(!saveTags->isVisible());
            QWidget *now = QApplication::focusWidget();
            QVERIFY2(now && section->isAncestorOf(now) && now->isVisible() && now->isEnabled(),
                     qPrintable(now ? now->objectName() : QStringLiteral("nothing")));
            QCOMPARE(now->objectName(), QStringLiteral("addTagButton"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(form->formController()->errorMessage().has_value(), 15000);
            QTRY_VERIFY(saveTags->isEnabled());
            QCOMPARE(QApplication::focusWidget(), saveTags);
            QCOMPARE(storedTags(uma), (QList<qint64>{1}));
        }
        QCOMPARE(chips(), 2);
    }

    void deleteLinkAsksThenReloads_data()
    {
        QTest::addColumn<int>("status");  // of the delete; 0: carried out
        QTest::addColumn<QString>("error");
        QTest::newRow("deleted") << 0 << QString();
        QTest::newRow("delete fails") << 500 << QStringLiteral("Injected fault");
        // Row security refuses a delete by deleting nothing, without an error.
        QTest::newRow("refused by row security")
            << 200 << QStringLiteral("The link was not deleted: it no longer exists, or you are not allowed to delete it.");
    }

    void deleteLinkAsksThenReloads()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        auto form = openForm(true, ada, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        QCOMPARE(editor->links().size(), 2);
        const Link newest = editor->links().first();
        if (status)
            DevBackend::injectFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/links"), status);
        form->findChildren<QAbstractButton *>(QStringLiteral("deleteLinkButton")).first()->click();
        auto *dialog = form->findChild<QMessageBox *>(QStringLiteral("deleteLinkConfirmation"));
        QTRY_VERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Delete Link"));
        dialog->findChild<QPushButton *>(QStringLiteral("confirmDeleteLinkButton"))->click();
        if (!error.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(form->formController()->errorMessage(), std::optional<QString>(error), 15000);
            QTRY_VERIFY(!editor->isLoadingLinks());
            QCOMPARE(editor->links().size(), 2);
            QCOMPARE(fixture->rows(QStringLiteral("links"), QStringLiteral("user_id"), ada).size(), 2);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(editor->links().size(), 1, 15000);
            QVERIFY(editor->links().first().id != newest.id);
            QVERIFY(!form->formController()->errorMessage());
        }
    }

    // A second link's delete, confirmed after the first one's ended, still
    // runs; a link whose delete runs takes no second delete.
    void deleteOfAnotherLinkWhileADeleteRuns()
    {
        auto form = openForm(true, ada, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        QCOMPARE(editor->links().size(), 2);
        const auto deleteButtons = [&form] {
            return form->findChild<QWidget *>(QStringLiteral("linkRows"))
                ->findChildren<QAbstractButton *>(QStringLiteral("deleteLinkButton"));
        };
        // Presses "Delete" in the open dialog; false when none is open.
        const auto confirm = [&form] {
            for (QMessageBox *dialog : form->findChildren<QMessageBox *>(QStringLiteral("deleteLinkConfirmation"))) {
                if (dialog->isVisible()) {
                    dialog->findChild<QPushButton *>(QStringLiteral("confirmDeleteLinkButton"))->click();
                    return true;
                }
            }
            return false;
        };
        DevBackend::holdRequests(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/links"));
        deleteButtons().at(0)->click();
        QVERIFY(confirm());
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        QVERIFY(!deleteButtons().at(0)->isEnabled());
        QVERIFY(deleteButtons().at(1)->isEnabled());

        deleteButtons().at(1)->click();
        DevBackend::releaseHeldRequests();
        QTRY_COMPARE_WITH_TIMEOUT(editor->links().size(), 1, 15000);
        QTRY_VERIFY(!editor->isLoadingLinks());
        QVERIFY(confirm());
        QTRY_COMPARE_WITH_TIMEOUT(editor->links().size(), 0, 15000);
        QVERIFY(fixture->rows(QStringLiteral("links"), QStringLiteral("user_id"), ada).isEmpty());
        QVERIFY(!form->formController()->errorMessage());
    }

    // What the user types while "Add Link" runs stays for the next link.
    void addLinkKeepsTextTypedWhileItRan()
    {
        auto form = openForm(true, ada, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        auto *title = form->findChild<QLineEdit *>(QStringLiteral("newLinkTitleField"));
        auto *url = form->findChild<QLineEdit *>(QStringLiteral("newLinkUrlField"));
        QTest::keyClicks(title, QStringLiteral("Blog"));
        QTest::keyClicks(url, QStringLiteral("https://blog.example.com"));
        DevBackend::holdRequests(QStringLiteral("POST"), QStringLiteral("/rest/v1/links"));
        form->findChild<QPushButton *>(QStringLiteral("addLinkButton"))->click();
        QTRY_COMPARE(DevBackend::heldRequests(), 1);
        title->selectAll();
        QTest::keyClicks(title, QStringLiteral("Shop"));
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isAddingLink(), 15000);
        QCOMPARE(editor->links().first().title, QStringLiteral("Blog"));
        QCOMPARE(title->text(), QStringLiteral("Shop"));
        // The field the user left alone is emptied as usual.
        QVERIFY(url->text().isEmpty());
    }

    // A tag whose insert lost its answer landed; unticked, it still counts as
    // a change, and "Save Tags" removes it.
    void untickedTagWhoseAnswerWasLostIsRemoved()
    {
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        auto *saveTags = form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        saveTagWithLostAnswer(form.get(), false);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(storedTags(uma), (QList<qint64>{1, 2}), 15000);

        editor->deselectTag(2);
        QVERIFY(editor->tagsChanged());
        QVERIFY(saveTags->isVisibleTo(form.get()));
        saveTags->click();
        QTRY_VERIFY_WITH_TIMEOUT(!saveTags->isVisibleTo(form.get()), 15000);
        QCOMPARE(storedTags(uma), (QList<qint64>{1}));
        QVERIFY(!editor->tagsChanged());
    }

    // The insert of the added tags times out while the server still carries
    // it out: pressing "Save Tags" again finds them stored and sends them no
    // second time.
    void tagsWhoseAnswerWasLostAreStoredOnce()
    {
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        auto *saveTags = form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        saveTagWithLostAnswer(form.get(), false);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(storedTags(uma), (QList<qint64>{1, 2}), 15000);
        QVERIFY(saveTags->isVisibleTo(form.get()));

        DevBackend::clearRequestLog();
        saveTags->click();
        QTRY_VERIFY_WITH_TIMEOUT(!saveTags->isVisibleTo(form.get()), 15000);
        QCOMPARE(storedTags(uma), (QList<qint64>{1, 2}));
        QVERIFY(writesTo(QStringLiteral("/app_user_tags")).isEmpty());
    }

    // A tag's insert lost its answer before the server carried it out; Uma
    // unticks the tag and saves her tags. The delete finds nothing, then the
    // insert lands: the reading after the delete finds the tag stored, so it
    // is reported and still counts as a change, and saving again removes it.
    void untickedTagThatLandsAfterItsDeleteIsNotForgotten()
    {
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        auto *saveTags = form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        saveTagWithLostAnswer(form.get(), true);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(DevBackend::heldRequests(), 1);

        editor->deselectTag(2);
        QVERIFY(editor->tagsChanged());
        // The reading after the delete waits long enough for the insert to land.
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/app_user_tags"), 0, 1, 3000);
        DevBackend::clearRequestLog();
        saveTags->click();
        QTRY_VERIFY_WITH_TIMEOUT(writesTo(QStringLiteral("/app_user_tags")).contains(QLatin1String("DELETE")), 15000);
        DevBackend::releaseHeldRequests();
        QTRY_VERIFY_WITH_TIMEOUT(saveTags->isEnabled(), 15000);
        QCOMPARE(storedTags(uma), (QList<qint64>{1, 2}));
        QCOMPARE(form->formController()->errorMessage(),
                 std::optional<QString>(QStringLiteral("These tags were not removed: Pastry. They are still stored; "
                                                       "you may not be allowed to remove them.")));
        QVERIFY(editor->tagsChanged());
        QVERIFY(saveTags->isVisibleTo(form.get()));

        saveTags->click();
        QTRY_VERIFY_WITH_TIMEOUT(!saveTags->isVisibleTo(form.get()), 15000);
        QCOMPARE(storedTags(uma), (QList<qint64>{1}));
    }

    // A tag whose insert lost its answer, in the user form: "Discard" drops
    // the pick with it, and the reading of the person's tags (the one after
    // the "Discard", or any) settles what is stored, whether the server
    // stored the tag or never did. After either, no pick is left: "Save Tags"
    // is gone and no way out asks.
    void aLostTagInsertIsSettledByDiscardAndByReading_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("discard");   // else the person's tags are read again
        for (const bool stored : {false, true}) {
            for (const bool discard : {true, false}) {
                QTest::addRow("%s, %s", stored ? "stored after all" : "never stored",
                              discard ? "Discard" : "read again")
                    << stored << discard;
            }
        }
    }

    void aLostTagInsertIsSettledByDiscardAndByReading()
    {
        QFETCH(bool, stored);
        QFETCH(bool, discard);
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        auto *saveTags = form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        UnsavedChangesManager *guard = fixture->guard();
        QVERIFY(guard);
        loseUmasTagInsert(form.get(), stored);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(saveTags->isVisibleTo(form.get()));
        QVERIFY(guard->hasUnsavedChanges());

        const QList<qint64> expected = stored ? QList<qint64>{1, 2} : QList<qint64>{1};
        if (discard) {
            QSignalSpy loaded(form->formController(), &FormController::loadFinished);
            guard->requestNavigation([] {});
            QVERIFY(guard->showingDiscardConfirmation());
            guard->confirmDiscard();
            QCOMPARE(editor->selectedTagIds(), QSet<qint64>({1}));
            QVERIFY(!editor->tagsChanged());
            QVERIFY(!saveTags->isVisibleTo(form.get()));
            QVERIFY(!guard->hasUnsavedChanges());
            QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 15000);
        } else {
            awaitTask(editor->loadUserTags());
        }
        QList<qint64> shown(editor->selectedTagIds().cbegin(), editor->selectedTagIds().cend());
        QCOMPARE(sorted(shown), expected);
        QCOMPARE(editor->originalTagIds(), editor->selectedTagIds());
        QVERIFY(!editor->tagsChanged());
        QVERIFY(!saveTags->isVisibleTo(form.get()));
        QVERIFY(!guard->hasUnsavedChanges());
        bool left = false;
        guard->requestNavigation([&left] { left = true; });
        QVERIFY(left);
        QVERIFY(!guard->showingDiscardConfirmation());
        QCOMPARE(storedTags(uma), expected);
    }

    // A tag whose insert lost its answer, dropped by "Discard", and the
    // reading after it fails: the tag may be stored or not, and nothing asks.
    // The next "Save Tags" settles it as the user sees it: ticked again, it is
    // stored once; left out while another tag is picked, it is not stored.
    void aDroppedLostTagIsSettledByTheNextSaveWhenTheReadingFails_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<qint64>("picked");   // the tag ticked after "Discard"
        QTest::addColumn<QList<qint64>>("expected");
        for (const bool stored : {false, true}) {
            const char *how = stored ? "stored after all" : "never stored";
            QTest::addRow("%s, ticked again", how) << stored << qint64(2) << QList<qint64>{1, 2};
            QTest::addRow("%s, another tag", how) << stored << qint64(3) << QList<qint64>{1, 3};
        }
    }

    void aDroppedLostTagIsSettledByTheNextSaveWhenTheReadingFails()
    {
        QFETCH(bool, stored);
        QFETCH(qint64, picked);
        QFETCH(QList<qint64>, expected);
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        auto *saveTags = form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        UnsavedChangesManager *guard = fixture->guard();
        QVERIFY(guard);
        loseUmasTagInsert(form.get(), stored);
        if (QTest::currentTestFailed())
            return;

        QSignalSpy loaded(form->formController(), &FormController::loadFinished);
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/app_user_tags"), 500);
        guard->requestNavigation([] {});
        QVERIFY(guard->showingDiscardConfirmation());
        guard->confirmDiscard();
        QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 15000);
        QTRY_VERIFY(editor->canEditTags());
        QCOMPARE(editor->selectedTagIds(), QSet<qint64>({1}));
        QVERIFY(!saveTags->isVisibleTo(form.get()));
        QVERIFY(!guard->hasUnsavedChanges());

        editor->selectTag(picked);
        QVERIFY(saveTags->isVisibleTo(form.get()));
        saveTags->click();
        QTRY_VERIFY_WITH_TIMEOUT(!saveTags->isVisibleTo(form.get()), 15000);
        QCOMPARE(storedTags(uma), expected);
        awaitTask(editor->loadUserTags());
        QList<qint64> shown(editor->selectedTagIds().cbegin(), editor->selectedTagIds().cend());
        QCOMPARE(sorted(shown), expected);
    }

    void saveTagsWritesTheDifference_data()
    {
        QTest::addColumn<QList<qint64>>("add");
        QTest::addColumn<QList<qint64>>("remove");
        QTest::addColumn<QString>("failing");  // the write that fails, "" for none
        QTest::addColumn<int>("status");       // its answer: an error, or 200 with no row as row security refuses
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QList<qint64>>("stored");
        // Uma starts with Bread (1); the bakery also has Pastry (2) and Seasonal (3).
        QTest::newRow("swap") << QList<qint64>{2} << QList<qint64>{1} << QString() << 0
                              << QStringList{"POST", "DELETE"} << QList<qint64>{2};
        QTest::newRow("add only") << QList<qint64>{2, 3} << QList<qint64>{} << QString() << 0 << QStringList{"POST"}
                                  << QList<qint64>{1, 2, 3};
        QTest::newRow("remove every tag") << QList<qint64>{} << QList<qint64>{1} << QString() << 0
                                          << QStringList{"DELETE"} << QList<qint64>{};
        QTest::newRow("second write fails") << QList<qint64>{2} << QList<qint64>{1} << QStringLiteral("DELETE") << 500
                                            << QStringList{"POST", "DELETE"} << QList<qint64>{1, 2};
        QTest::newRow("second write removes nothing")
            << QList<qint64>{2} << QList<qint64>{1} << QStringLiteral("DELETE") << 200
            << QStringList{"POST", "DELETE"} << QList<qint64>{1, 2};
        QTest::newRow("first write fails") << QList<qint64>{2} << QList<qint64>{1} << QStringLiteral("POST") << 500
                                           << QStringList{"POST"} << QList<qint64>{1};
    }

    void saveTagsWritesTheDifference()
    {
        QFETCH(QList<qint64>, add);
        QFETCH(QList<qint64>, remove);
        QFETCH(QString, failing);
        QFETCH(int, status);
        QFETCH(QStringList, writes);
        QFETCH(QList<qint64>, stored);
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        QCOMPARE(editor->allTags().size(), 3);
        QVERIFY(editor->selectedTagIds() == QSet<qint64>{1});
        auto *saveTags = form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        QVERIFY(!saveTags->isVisibleTo(form.get()));

        for (qint64 id : add)
            editor->selectTag(id);
        for (qint64 id : remove)
            editor->deselectTag(id);
        QVERIFY(saveTags->isVisibleTo(form.get()));
        // Tag edits are not edits of the form, but a way out asks about them.
        QVERIFY(!form->formController()->hasChanges());
        QVERIFY(fixture->guard()->hasUnsavedChanges());

        if (!failing.isEmpty())
            DevBackend::injectFault(failing, QStringLiteral("/rest/v1/app_user_tags"), status);
        DevBackend::clearRequestLog();
        saveTags->click();
        QTRY_COMPARE_WITH_TIMEOUT(writesTo(QStringLiteral("/app_user_tags")), writes, 15000);
        QTRY_VERIFY(saveTags->isEnabled() || !saveTags->isVisibleTo(form.get()));
        QCOMPARE(storedTags(uma), stored);

        if (!add.isEmpty()) {
            const QJsonArray rows =
                PostFormFixture::body(PostFormFixture::requests(QStringLiteral("POST"), QStringLiteral("/app_user_tags")).first())
                    .toArray();
            QCOMPARE(rows.size(), add.size());
            for (const QJsonValue &row : rows) {
                const QJsonObject object = row.toObject();
                QCOMPARE(object.value(QLatin1String("user_id")).toInteger(), uma);
                QCOMPARE(object.value(QLatin1String("website_id")).toInteger(), bakery);
                QVERIFY(object.contains(QLatin1String("created_at")));
            }
        }
        if (writes.contains(QLatin1String("DELETE"))) {
            const QString query =
                PostFormFixture::requests(QStringLiteral("DELETE"), QStringLiteral("/app_user_tags")).first()
                    .value(QLatin1String("query")).toString();
            QVERIFY2(query.contains(QLatin1String("tag_id=in.(1)")), qPrintable(query));
            QVERIFY(query.contains(QLatin1String("user_id=eq.3")));
        }

        if (failing.isEmpty()) {
            QVERIFY(!form->formController()->errorMessage());
            QVERIFY(!saveTags->isVisibleTo(form.get()));
            return;
        }
        // The failure shows and the selection stays, so "Save Tags" can be pressed again.
        QVERIFY(form->formController()->errorMessage().has_value());
        if (status == 200)
            QCOMPARE(*form->formController()->errorMessage(),
                     QStringLiteral("These tags were not removed: Bread. They are still stored; you may not be "
                                    "allowed to remove them."));
        QVERIFY(saveTags->isVisibleTo(form.get()));
        DevBackend::clearRequestLog();
        saveTags->click();
        QTRY_VERIFY_WITH_TIMEOUT(!saveTags->isVisibleTo(form.get()), 15000);
        QCOMPARE(storedTags(uma), QList<qint64>{2});
        // After the failed delete only the delete is left to send.
        if (failing == QLatin1String("DELETE"))
            QCOMPARE(writesTo(QStringLiteral("/app_user_tags")), QStringList{"DELETE"});
    }

    // Uma's tag Bread is deleted in the Tags section (her link goes with it)
    // while her form is open; she unticks it and saves her tags: that is no
    // error, and the editor comes clean.
    void tagGoneElsewhereCountsAsRemoved()
    {
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        QVERIFY(editor->selectedTagIds() == QSet<qint64>{1});
        auto *saveTags = form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        awaitTask(fixture->service().from(QStringLiteral("tags")).remove().eq(QStringLiteral("id"), 1)
                      .executeWithoutResult());
        QVERIFY(storedTags(uma).isEmpty());
        editor->deselectTag(1);
        QVERIFY(saveTags->isVisibleTo(form.get()));
        saveTags->click();
        QTRY_VERIFY_WITH_TIMEOUT(!saveTags->isVisibleTo(form.get()) || form->formController()->errorMessage(), 15000);
        QVERIFY2(!form->formController()->errorMessage(),
                 qPrintable(form->formController()->errorMessage().value_or(QString())));
        QVERIFY(!editor->tagsChanged());
        QVERIFY(!saveTags->isVisibleTo(form.get()));
        QVERIFY(editor->originalTagIds().isEmpty());
    }

    // Uma has a stored tag. When her tags cannot be read, the field says so
    // instead of "No tags selected", and the editor stays shut.
    void unreadTagsLockTheEditor()
    {
        DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/app_user_tags"), 500);
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        auto *empty = form->findChild<QLabel *>(QStringLiteral("noTagsLabel"));
        QTRY_VERIFY(empty->isVisibleTo(form.get()));
        QCOMPARE(empty->text(), QStringLiteral("The tags could not be read"));
        QVERIFY(!editor->canEditTags());
        QVERIFY(!form->findChild<TagChipsField *>()->isEnabled());
        // Choosing and saving change nothing: an empty editor never replaces the stored tags.
        editor->selectTag(2);
        QVERIFY(editor->selectedTagIds().isEmpty());
        QVERIFY(!form->findChild<QPushButton *>(QStringLiteral("saveTagsButton"))->isVisibleTo(form.get()));
        DevBackend::clearRequestLog();
        awaitTask(editor->saveUserTags());
        QVERIFY(writesTo(QStringLiteral("/app_user_tags")).isEmpty());
        QCOMPARE(storedTags(uma), QList<qint64>{1});
    }

    // With every read done, a person without tags has "No tags selected".
    void noTagsSaysSo()
    {
        awaitTask(fixture->service().from(QStringLiteral("app_user_tags")).remove().eq(QStringLiteral("user_id"), uma)
                      .executeWithoutResult());
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        auto *empty = form->findChild<QLabel *>(QStringLiteral("noTagsLabel"));
        QTRY_VERIFY(empty->isVisibleTo(form.get()));
        QCOMPARE(empty->text(), QStringLiteral("No tags selected"));
    }

    // "No tags selected" is only for a person with no tag chosen. Uma's tag
    // shows as its chip; when the website's tag list could not be read, it has
    // no name to show, and the field shows no chip and no text.
    void chosenTagsShowAsChipsOfTheWebsitesTags_data()
    {
        QTest::addColumn<bool>("listRead");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("tag listed") << true << QStringList{QStringLiteral("Bread")};
        QTest::newRow("tag list unread") << false << QStringList{};
    }

    void chosenTagsShowAsChipsOfTheWebsitesTags()
    {
        QFETCH(bool, listRead);
        QFETCH(QStringList, chips);
        if (!listRead)
            DevBackend::injectFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/tags"), 500);
        auto form = openForm(false, uma, fixture->website(bakery));
        QVERIFY(form);
        LinksAndTagsEditor *editor = editorOf(form.get());
        QTRY_COMPARE(editor->selectedTagIds(), QSet<qint64>{1});
        QStringList shown;
        for (QWidget *chip : form->findChildren<QWidget *>(QStringLiteral("tagChip")))
            if (chip->isVisibleTo(form.get()))
                shown.append(chip->findChild<QLabel *>()->text());
        QCOMPARE(shown, chips);
        QVERIFY(!form->findChild<QLabel *>(QStringLiteral("noTagsLabel"))->isVisibleTo(form.get()));
    }

    void photoIsARoundPictureOfWhateverFile_data()
    {
        QTest::addColumn<bool>("profile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("type");   // empty: no file is stored
        QTest::addColumn<RoundPicture::Look>("look");
        QTest::newRow("profile, SVG") << true << QStringLiteral("face.svg") << QByteArray("image/svg+xml")
                                      << RoundPicture::Look::Picture;
        QTest::newRow("profile, no extension") << true << QStringLiteral("face") << QByteArray("image/png")
                                               << RoundPicture::Look::Picture;
        QTest::newRow("user form, SVG") << false << QStringLiteral("face.svg") << QByteArray("image/svg+xml")
                                        << RoundPicture::Look::Picture;
        QTest::newRow("user form, file missing") << false << QStringLiteral("gone.jpg") << QByteArray()
                                                 << RoundPicture::Look::Failure;
    }

    // The photo preview is a 120-point circle of the file at its public
    // address, whatever its name, with the "photo" symbol when it fails.
    void photoIsARoundPictureOfWhateverFile()
    {
        QFETCH(bool, profile);
        QFETCH(QString, name);
        QFETCH(QByteArray, type);
        QFETCH(RoundPicture::Look, look);
        const qint64 person = profile ? ada : uma;
        const QString filename = QStringLiteral("%1/%2-%3").arg(bakery).arg(person).arg(name);
        if (!type.isEmpty()) {
            QByteArray bytes;
            if (type == "image/svg+xml") {
                bytes = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                        "<circle cx=\"32\" cy=\"32\" r=\"30\" fill=\"#c0392b\"/></svg>";
            } else {
                QImage image(64, 64, QImage::Format_RGB32);
                image.fill(QColor(0x27, 0xae, 0x60));
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
            }
            const TestHttp::Reply stored =
                DevBackend::request("POST", QStringLiteral("/storage/v1/object/media/") + filename,
                                    DevBackend::serviceKey(), bytes, {{"Content-Type", type}});
            QVERIFY2(stored.status == 200, stored.body.constData());
        }
        Query media = fixture->service().from(QStringLiteral("media"));
        media.insert(QJsonObject{{"id", 90}, {"filename", filename}, {"website_id", bakery},
                                 {"uploaded_by_user_id", ada}});
        awaitTask(media.executeWithoutResult());
        Query picture = fixture->service().from(QStringLiteral("app_users"));
        picture.update(QJsonObject{{"profile_picture", 90}}).eq(QStringLiteral("id"), person);
        awaitTask(picture.executeWithoutResult());

        std::unique_ptr<ContentFormView> form = openForm(profile, person, fixture->website(bakery));
        QVERIFY(form);
        QWidget *preview = form->findChild<QWidget *>(QStringLiteral("profilePicturePreview"));
        QTRY_VERIFY_WITH_TIMEOUT(preview->isVisible(), 15000);
        auto *portrait = preview->findChild<RoundPicture *>();
        QVERIFY(portrait);
        QCOMPARE(portrait->size(), QSize(120, 120));
        QVERIFY(portrait->url().toString().endsWith(filename));
        // What the circle shows: the file's colour in its middle and nothing of
        // it in the corners outside the circle; on failure a symbol in the
        // middle and no picture; while loading nothing.
        const QColor fileColour = type == "image/svg+xml" ? QColor(0xc0, 0x39, 0x2b) : QColor(0x27, 0xae, 0x60);
        const auto close = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
        };
        const auto seen = [&](QWidget *picture) {
            const QImage image = picture->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const QSize size = picture->size();
            const QColor ground = image.pixelColor(0, 0);
            const QColor middle = image.pixelColor(QPoint(size.width() / 2, size.height() / 2) * ratio);
            if (close(middle, fileColour)) {
                for (const QPoint corner : {QPoint(1, 1), QPoint(size.width() - 2, 1), QPoint(1, size.height() - 2),
                                            QPoint(size.width() - 2, size.height() - 2)})
                    if (close(image.pixelColor(corner * ratio), fileColour))
                        return QStringLiteral("a square picture");
                return QStringLiteral("the picture in a circle");
            }
            int drawn = 0;
            for (int y = size.height() / 4; y < size.height() * 3 / 4; ++y)
                for (int x = size.width() / 4; x < size.width() * 3 / 4; ++x)
                    drawn += image.pixelColor(QPoint(x, y) * ratio) != ground;
            return drawn > 20 ? QStringLiteral("a symbol") : QStringLiteral("nothing");
        };
        const QString expected = look == RoundPicture::Look::Picture ? QStringLiteral("the picture in a circle")
                                                                      : QStringLiteral("a symbol");
        QTRY_COMPARE_WITH_TIMEOUT(seen(portrait), expected, 15000);
        // The remove button sits just off the circle's top-right corner.
        auto *remove = preview->findChild<QWidget *>(QStringLiteral("removeImageButton"));
        QCOMPARE(remove->geometry().topRight().x(), portrait->geometry().right() + 8);
        QCOMPARE(remove->geometry().top(), portrait->geometry().top() - 8);
        if (profile) {
            // The sheet's header shows the same file in its 60-point circle.
            auto *avatar = form->findChild<QWidget *>(QStringLiteral("profileAvatar"))->findChild<RoundPicture *>();
            QVERIFY(avatar && !avatar->isHidden());
            QCOMPARE(avatar->size(), QSize(60, 60));
            QTRY_COMPARE_WITH_TIMEOUT(seen(avatar), expected, 15000);
        }
    }

    void pictureRequestsCarryNoCredentials()
    {
        // A picture server of our own that keeps what it was asked.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray received;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [&received, socket] {
                received += socket->readAll();
                if (!received.contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        });
        // The application's client holds a session (signed in above).
        RemoteImage image;
        image.load(QUrl(QStringLiteral("http://127.0.0.1:%1/storage/v1/object/public/media/1/a.jpg").arg(server.serverPort())));
        QTRY_COMPARE_WITH_TIMEOUT(image.phase(), RemoteImage::Phase::Failure, 15000);
        const QByteArray headers = received.toLower();
        QVERIFY2(headers.startsWith("get /storage/v1/object/public/media/1/a.jpg"), headers.constData());
        QVERIFY2(!headers.contains("authorization:"), headers.constData());
        QVERIFY2(!headers.contains("apikey:"), headers.constData());
    }

    void pictures_data()
    {
        addPaletteRows();
    }

    void pictures()
    {
        QFETCH(bool, dark);
        const PaletteScope palette(dark);
        Query tags = fixture->service().from(QStringLiteral("app_user_tags"));
        tags.insert(QJsonArray{QJsonObject{{"user_id", ada}, {"tag_id", 1}, {"website_id", bakery}},
                               QJsonObject{{"user_id", ada}, {"tag_id", 3}, {"website_id", bakery}}});
        awaitTask(tags.executeWithoutResult());
        QWidget host;
        QPointer<DialogSheet> sheet;
        ProfileView *view = presentSheet(host, QSize(1000, 900), sheet);
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->controller()->state().selectedImage().has_value(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->linksAndTags()->links().isEmpty(), 15000);
        QVERIFY(ScreenPictures::save(*sheet, dark ? QStringLiteral("profile-dark.png") : QStringLiteral("profile-light.png")));
        // The whole page, down to the links and tags.
        QVERIFY(ScreenPictures::save(*view->findChild<QWidget *>(QStringLiteral("formPage")),
                                     dark ? QStringLiteral("profile-page-dark.png") : QStringLiteral("profile-page-light.png")));
        // Scrolled to its end, a pick shows "Save Tags", and the sheet follows it.
        auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("formScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        view->linksAndTags()->selectTag(2);
        auto *saveTags = view->findChild<QPushButton *>(QStringLiteral("saveTagsButton"));
        QTRY_VERIFY(scroll->viewport()->rect().contains(inViewport(saveTags, scroll)));
        QVERIFY(ScreenPictures::save(*sheet, dark ? QStringLiteral("profile-save-tags-dark.png")
                                                  : QStringLiteral("profile-save-tags-light.png")));
        sheet->dismiss();
    }
};

EDITOR_PAGE_TEST_MAIN(ProfileTest)
#include "tst_profile.moc"
