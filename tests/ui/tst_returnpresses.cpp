// Return and the keypad's Enter on a push or tool button that has the
// keyboard press it as Space does; dialogs keep their own rule.
#include "components/widgets/ReturnPresses.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A key event as the window system sends it, held keys repeating.
void sendKey(QWidget *to, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat = false)
{
    QKeyEvent event(type, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"), repeat);
    QApplication::sendEvent(to, &event);
}

// `window` shown and active, the keyboard on `focused` as Tab puts it.
bool showWithKeyboardOn(QWidget *window, QWidget *focused)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    focused->setFocus(Qt::TabFocusReason);
    return QTest::qWaitFor([focused] { return focused->hasFocus(); });
}

QAbstractButton *makeButton(const QString &kind, QWidget *parent)
{
    if (kind == u"tool") {
        auto *tool = new QToolButton(parent);
        tool->setText(QStringLiteral("+"));
        return tool;
    }
    auto *push = new QPushButton(QStringLiteral("Create"), parent);
    push->setFlat(kind == u"flat");
    return push;
}

} // namespace

class TestReturnPresses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ReturnPresses::install(); }

    void returnPressesTheButtonAsSpaceDoes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const QString kind : {QStringLiteral("push"), QStringLiteral("flat"), QStringLiteral("tool")}) {
            QTest::addRow("%s button, Return", qPrintable(kind)) << kind << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s button, Enter on the keypad", qPrintable(kind))
                << kind << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
            QTest::addRow("%s button, Space", qPrintable(kind)) << kind << int(Qt::Key_Space) << int(Qt::NoModifier);
        }
    }

    // Down while the key is held, clicked once as it is let go, however long
    // it is held; the keyboard stays on the button.
    void returnPressesTheButtonAsSpaceDoes()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(&window));
        QAbstractButton *button = makeButton(kind, &window);
        layout->addWidget(button);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QVERIFY(showWithKeyboardOn(&window, button));
        const auto held = Qt::KeyboardModifiers(modifiers);
        sendKey(button, QEvent::KeyPress, Qt::Key(key), held);
        QVERIFY(button->isDown());
        for (int repeat = 0; repeat < 3; ++repeat) {
            sendKey(button, QEvent::KeyRelease, Qt::Key(key), held, true);
            sendKey(button, QEvent::KeyPress, Qt::Key(key), held, true);
        }
        QCOMPARE(clicked.count(), 0);
        sendKey(button, QEvent::KeyRelease, Qt::Key(key), held);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(!button->isDown());
        QVERIFY(button->hasFocus());
    }

    void returnWithAModifierPressesNothing_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift") << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl") << int(Qt::ControlModifier);
        QTest::newRow("Alt") << int(Qt::AltModifier);
    }

    void returnWithAModifierPressesNothing()
    {
        QFETCH(int, modifiers);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QAbstractButton *button = makeButton(QStringLiteral("push"), &window);
        layout->addWidget(button);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QVERIFY(showWithKeyboardOn(&window, button));
        QTest::keyClick(button, Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.count(), 0);
    }

    // Return in a field whose answer hands the keyboard to a button: the key
    // let go there presses nothing, its press having gone to the field.
    void aReturnPressedElsewhereClicksNothing()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        QAbstractButton *button = makeButton(QStringLiteral("push"), &window);
        layout->addWidget(field);
        layout->addWidget(button);
        connect(field, &QLineEdit::returnPressed, button, [button] { button->setFocus(Qt::TabFocusReason); });
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QVERIFY(showWithKeyboardOn(&window, field));
        sendKey(field, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QVERIFY(button->hasFocus());
        sendKey(button, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!button->isDown());
    }

    void dialogsKeepTheirDefaultButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("autoDefault");
        QTest::addColumn<bool>("pressesDefault");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const bool keypad : {false, true}) {
            const int key = keypad ? Qt::Key_Enter : Qt::Key_Return;
            const int modifiers = keypad ? Qt::KeypadModifier : Qt::NoModifier;
            const char *const pressed = keypad ? "Enter on the keypad" : "Return";
            // As a sheet's Cancel is made.
            QTest::addRow("%s on a push button that is no default", pressed)
                << QStringLiteral("push") << false << true << key << modifiers;
            QTest::addRow("%s on a tool button", pressed) << QStringLiteral("tool") << false << true << key << modifiers;
            // Qt's own rule in a dialog: the button with the keyboard stands in for the default.
            QTest::addRow("%s on a push button that may stand in", pressed)
                << QStringLiteral("push") << true << false << key << modifiers;
        }
    }

    // In a dialog Return presses its default button, or the push button with
    // the keyboard where that may stand in for it, as Qt has it.
    void dialogsKeepTheirDefaultButton()
    {
        QFETCH(QString, kind);
        QFETCH(bool, autoDefault);
        QFETCH(bool, pressesDefault);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        QAbstractButton *focused = makeButton(kind, &dialog);
        if (auto *push = qobject_cast<QPushButton *>(focused))
            push->setAutoDefault(autoDefault);
        auto *confirm = new QPushButton(QStringLiteral("Select"), &dialog);
        confirm->setAutoDefault(false);
        confirm->setDefault(true);
        layout->addWidget(focused);
        layout->addWidget(confirm);
        QSignalSpy focusedClicked(focused, &QAbstractButton::clicked);
        QSignalSpy confirmed(confirm, &QAbstractButton::clicked);
        QVERIFY(showWithKeyboardOn(&dialog, focused));
        QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(confirmed.count(), pressesDefault ? 1 : 0);
        QCOMPARE(focusedClicked.count(), pressesDefault ? 0 : 1);
    }
};

LARKSPINDLE_TEST_MAIN(TestReturnPresses)
#include "tst_returnpresses.moc"
