#include "support/TypedDateSave.h"
#include "support/DevBackend.h"
#include "support/TypedKeys.h"

#include "components/editor/MarkdownEditorField.h"
#include "components/form/ContentFormView.h"
#include "components/form/DateTyping.h"
#include "components/form/SaveState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// Requests that write `table` (anything but a read), as "METHOD path".
QStringList writesOf(const QString &table)
{
    QStringList writes;
    for (const QJsonValue &entry : DevBackend::requestLog()) {
        const QJsonObject request = entry.toObject();
        const QString method = request.value(QLatin1String("method")).toString();
        const QString path = request.value(QLatin1String("path")).toString();
        if (method != QLatin1String("GET") && method != QLatin1String("HEAD")
            && path.endsWith(QLatin1Char('/') + table))
            writes.append(method + QLatin1Char(' ') + path);
    }
    return writes;
}

} // namespace

namespace TypedDateSave {

void typeAndSave(ContentFormView &form, QDateTimeEdit *field, const QString &keys, bool readable,
                 const QString &table, const QString &label, bool tabFirst, QDateTime *written)
{
    if (written)
        *written = QDateTime();
    FormController *controller = form.formController();
    auto *save = form.findChild<QAbstractButton *>(QStringLiteral("saveButton"));
    QVERIFY(field && save);
    QTRY_VERIFY_WITH_TIMEOUT(field->isEnabled() && !controller->isBusy(), 10000);
    QApplication::setActiveWindow(form.window());
    QVERIFY(QTest::qWaitForWindowActive(form.window()));
    // Nothing else edited: Save waits for the typing.
    QVERIFY(controller->hasChanges() || !save->isEnabled());
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    typeKeys(keys);
    QVERIFY(field->hasFocus());
    // The typing is an edit.
    QTRY_VERIFY(save->isEnabled());
    auto *shown = form.findChild<QLabel *>(QStringLiteral("errorLabel"));
    QVERIFY(shown);
    if (tabFirst) {
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(!field->hasFocus());
        if (readable) {
            QVERIFY(!DateTyping::isTyping(field));
            QCOMPARE(field->text(), field->locale().toString(field->dateTime(), field->displayFormat()));
        } else {
            // Still typed, still an edit, and told where the user looks, with no pointer over it.
            QCOMPARE(field->text(), keys);
            QVERIFY(DateTyping::isTyping(field));
            QVERIFY(save->isEnabled());
            const QString error = controller->errorMessage().value_or(QString());
            QVERIFY2(error.startsWith(label + QStringLiteral(": ")), qPrintable(error));
            QVERIFY2(error.contains(QStringLiteral("“%1”").arg(keys)), qPrintable(error));
            QTRY_VERIFY(shown->isVisible());
            QCOMPARE(shown->text(), error);
        }
    }

    // The body handed over: the date is all that may stop the save.
    const QList<MarkdownEditorField *> editors = form.findChildren<MarkdownEditorField *>();
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(editors.cbegin(), editors.cend(),
                                          [](const MarkdownEditorField *editor) { return editor->hasTextOnItsWay(); }),
                             10000);

    QSignalSpy succeeded(controller->saveState(), &SaveState::saveSucceededChanged);
    DevBackend::clearRequestLog();
    QTest::mouseClick(save, Qt::LeftButton);

    if (readable) {
        QTRY_VERIFY_WITH_TIMEOUT(succeeded.contains(QVariantList{true}), 10000);
        QVERIFY2(!controller->errorMessage(), qPrintable(controller->errorMessage().value_or(QString())));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isBusy(), 10000);
        // An edit has nothing left to save; a create form stays one, with what was typed.
        QVERIFY(controller->isCreating() || !controller->hasChanges());
        QVERIFY(!DateTyping::isTyping(field));
        QVERIFY2(!writesOf(table).isEmpty(), "the save wrote nothing");
        return;
    }
    // The save (which first takes what the form's editors still hold) stops
    // with its error before anything goes out: nothing runs that could still write.
    // Left first, the error shows already: the keyboard back in the field says the save read the typing.
    if (tabFirst)
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(controller->errorMessage(), 10000);
    QVERIFY(!controller->saveState()->isSaving());
    QVERIFY(!controller->isBusy());
    const QString error = controller->errorMessage().value_or(QString());
    QVERIFY2(error.startsWith(label + QStringLiteral(": ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("“%1”").arg(keys)), qPrintable(error));
    // Where the form shows its other save errors.
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->text(), error);
    QVERIFY2(writesOf(table).isEmpty(), qPrintable(writesOf(table).join(QStringLiteral(", "))));
    QVERIFY(field->hasFocus());
    QCOMPARE(field->text(), keys);
    QVERIFY(succeeded.isEmpty());
    QVERIFY(controller->canSave());
    if (!tabFirst)
        return;

    // Put right where it stands, the same Save writes, and writes the date read.
    const QDateTime next = field->dateTime().addDays(1);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    typeKeys(field->locale().toString(next, field->displayFormat()));
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(succeeded.contains(QVariantList{true}), 10000);
    QVERIFY2(!controller->errorMessage(), qPrintable(controller->errorMessage().value_or(QString())));
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isBusy(), 10000);
    QVERIFY(!DateTyping::isTyping(field));
    QCOMPARE(field->date(), next.date());
    QVERIFY2(!writesOf(table).isEmpty(), "the save wrote nothing");
    if (written)
        *written = field->dateTime();
}

} // namespace TypedDateSave
