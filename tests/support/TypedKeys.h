#pragma once

#include <QApplication>
#include <QTest>

// Keys typed into whatever has the keyboard, as a user types them: a tab
// character is the Tab key, and a capital comes with the Shift key pressed
// before it and released after it, as the window system sends them.
inline void typeKeys(const QString &keys)
{
    for (const QChar c : keys) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "nothing has the keyboard");
        if (c == u'\t') {
            QTest::keyClick(target, Qt::Key_Tab);
        } else if (c.unicode() > 0x7f) {
            // A character of another script: a key that types it, as an input method's keyboard sends it.
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        } else if (c.isUpper()) {
            QTest::keyPress(target, Qt::Key_Shift);
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.unicode()), QString(c), Qt::ShiftModifier);
            QTest::keyRelease(target, Qt::Key_Shift, Qt::ShiftModifier);
        } else {
            QTest::keyClicks(target, QString(c));
        }
    }
}
