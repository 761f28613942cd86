// The remove button over a chosen image, as painted: the "xmark.circle.fill"
// mark as large as the title-2 text style, a white cross on a red disc that
// hides whatever lies under it, over a wide preview and over a portrait, at
// two application font sizes and in both palettes.
#include "components/form/ImageField.h"
#include "platform/Theme.h"
#include "support/DarkPalette.h"
#include "support/KeyboardRing.h"
#include "support/TestPalettes.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Builds ImageField in a real window and judges it from outside: by the pixels of a grab, by a
// contrast figure and by where the focus lands. Each test gives the field a picture before showing
// the window, then finds the buttons by object name, so those names must stay as they are. Font
// and palette belong to the whole application, so a test that changes them does so before it
// builds its window and undoes it at its end.
bool isRed(QRgb pixel)
{
    // All three channels must agree. A soft edge pixel halfway to white, such as (255, 150, 150),
    // counts as neither red nor white.
    return qRed(pixel) > 180 && qGreen(pixel) < 120 && qBlue(pixel) < 120;
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) >= 235 && qGreen(pixel) >= 235 && qBlue(pixel) >= 235;
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name plus
// "_data", or once if there is none.
class ImageFieldTest : public QObject
{
    Q_OBJECT

private slots:
    void removeMarkIsTitle2WhiteOnRed_data()
    {
        QTest::addColumn<qreal>("points");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("portrait");
        for (const qreal points : {10.0, 16.0}) {
            for (const bool dark : {false, true}) {
                for (const bool portrait : {false, true}) {
                    // Gives tags such as "10 pt, dark, portrait", one for each of the 2 x 2 x 2 =
                    // 8 combinations.
                    const QByteArray tag = QByteArray::number(points) + " pt, " + (dark ? "dark" : "light")
                                           + (portrait ? ", portrait" : ", wide preview");
                    QTest::newRow(tag.constData()) << points << dark << portrait;
                }
            }
        }
    }

    void removeMarkIsTitle2WhiteOnRed()
    {
        QFETCH(qreal, points);
        QFETCH(bool, dark);
        QFETCH(bool, portrait);
        const PaletteScope palette(dark);
        const QFont original = QApplication::font();
        QFont font = original;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        // A failed QVERIFY returns from the slot at once, so only a guard puts the font back on
        // every way out. Declared before the window, it runs after the window is gone.
        const auto restore = qScopeGuard([&original] { QApplication::setFont(original); });

        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        auto *field = new ImageField(QStringLiteral("Image"), QStringLiteral("imagePreview"), &window,
                                     portrait ? ImageField::Preview::Portrait : ImageField::Preview::Media);
        layout->addWidget(field);
        Media media;
        media.id = 7;
        media.filename = QStringLiteral("7/harbour.jpg");
        field->setMedia(media);
        window.resize(520, 420);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *remove = field->findChild<QWidget *>(QStringLiteral("removeImageButton"));
        QVERIFY(remove && remove->isVisible());
        const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The button's rectangle is in widget coordinates, while pixel() counts image pixels. At a
        // ratio of 2 the scan below would read the wrong part of the picture.
        QVERIFY(qFuzzyCompare(picture.devicePixelRatio(), 1.0));
        const QRect button(remove->mapTo(&window, QPoint(0, 0)), remove->size());

        // The red disc, found in what is painted where the button lies.
        QRect disc;
        // QRect's bottom() and right() are the last row and column inside it, hence <=. The disc
        // grows from a null rectangle to the bounding box of every red pixel, and stays invalid if
        // there is none.
        for (int y = button.top(); y <= button.bottom(); ++y) {
            for (int x = button.left(); x <= button.right(); ++x) {
                if (isRed(picture.pixel(x, y)))
                    disc |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(disc.isValid());
        // The symbol's disc fills 20 of its 24 units, the mark as high as a title-2 line.
        const qreal side = QFontMetricsF(Theme::font(Theme::TextStyle::Title2)).height();
        const QString seen = QStringLiteral("disc %1 x %2 for a title-2 line of %3")
                                 .arg(disc.width()).arg(disc.height()).arg(side);
        QVERIFY2(std::abs(disc.width() - side * 20 / 24) <= 2, qPrintable(seen));
        QVERIFY2(std::abs(disc.height() - side * 20 / 24) <= 2, qPrintable(seen));

        // The cross is white, not what lies under the button; around it the disc is red.
        const QPoint middle = disc.center();
        bool whiteMiddle = false;
        // With an even width the centre falls between two pixels and center() rounds, so one white
        // pixel among the nine around it is enough.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                whiteMiddle = whiteMiddle || isWhite(picture.pixel(middle + QPoint(dx, dy)));
        }
        QVERIFY2(whiteMiddle, qPrintable(QColor(picture.pixel(middle)).name()));
        // For a disc 20 high this is 4 pixels: inside the radius of 10, and straight up, down,
        // left and right, between the arms of the diagonal cross.
        const int off = qRound(disc.height() * 0.22);
        for (const QPoint beside : {QPoint(0, -off), QPoint(0, off), QPoint(-off, 0), QPoint(off, 0)})
            QVERIFY2(isRed(picture.pixel(middle + beside)), qPrintable(QColor(picture.pixel(middle + beside)).name()));
    }

    void theRemoveButtonShowsTheKeyboard_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("portrait");
        for (const auto &[name, palette] : TestPalettes::all()) {
            QTest::addRow("%s, portrait", qPrintable(name)) << palette << true;
            QTest::addRow("%s, wide preview", qPrintable(name)) << palette << false;
        }
    }

    // Tab reaches the remove button, where Space removes the picture: it
    // shows plainly that it has the keyboard.
    void theRemoveButtonShowsTheKeyboard()
    {
        QFETCH(QPalette, palette);
        QFETCH(bool, portrait);
        const QPalette before = QApplication::palette();
        // Holds its own copy of the old palette and restores it even when a check below fails.
        const auto restore = qScopeGuard([before] { QApplication::setPalette(before); });
        QApplication::setPalette(palette);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        auto *field = new ImageField(QStringLiteral("Image"), QStringLiteral("imagePreview"), &window,
                                     portrait ? ImageField::Preview::Portrait : ImageField::Preview::Media);
        layout->addWidget(field);
        auto *elsewhere = new QLineEdit(&window);
        layout->addWidget(elsewhere);
        Media media;
        media.id = 7;
        media.filename = QStringLiteral("7/harbour.jpg");
        field->setMedia(media);
        window.resize(520, 420);
        window.show();
        window.activateWindow();
        // A widget has the keyboard focus only while its window is active, so being exposed is not
        // enough here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *remove = field->findChild<QWidget *>(QStringLiteral("removeImageButton"));
        QVERIFY(remove && remove->isVisible());
        const qreal mark = keyboardMarkContrast(remove, elsewhere);
        // A contrast of exactly 3 passes; the measured value is printed on failure.
        QVERIFY2(mark >= 3, qPrintable(QString::number(mark)));
    }

    // A person's picture: Tab meets "Change Image" before the small remove
    // button off the picture's corner, Shift+Tab the other way round.
    void aPortraitsRemoveButtonComesAfterItsChoice()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The two line edits enclose the field in the Tab order, which by default follows the
        // order of creation. Their names show up in the walk's result.
        auto *before = new QLineEdit(&window);
        before->setObjectName(QStringLiteral("before"));
        layout->addWidget(before);
        auto *field = new ImageField(QStringLiteral("Image"), QStringLiteral("profilePicturePreview"), &window,
                                     ImageField::Preview::Portrait);
        layout->addWidget(field);
        auto *after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("after"));
        layout->addWidget(after);
        Media media;
        media.id = 7;
        media.filename = QStringLiteral("7/harbour.jpg");
        field->setMedia(media);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Starts at one line edit and notes the name of the control reached by each press, leaving
        // out the start. Three presses cover the two buttons and the far line edit, so an extra
        // stop in between would push that last name out.
        const auto walk = [](QWidget *from, Qt::Key key) {
            from->setFocus(Qt::TabFocusReason);
            QStringList reached;
            for (int presses = 0; presses < 3; ++presses) {
                // The key goes to whatever has the focus now, so each press moves on from where
                // the last one landed.
                QTest::keyClick(QApplication::focusWidget(), key,
                                key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                reached << QApplication::focusWidget()->objectName();
            }
            return reached.join(QStringLiteral(" > "));
        };
        QCOMPARE(walk(before, Qt::Key_Tab), QStringLiteral("chooseImageButton > removeImageButton > after"));
        QCOMPARE(walk(after, Qt::Key_Backtab), QStringLiteral("removeImageButton > chooseImageButton > before"));
    }
};

QTEST_MAIN(ImageFieldTest)
#include "tst_imagefield.moc"
