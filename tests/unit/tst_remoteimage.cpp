// The picture format below is built into this test as a static plugin.
#define QT_STATICPLUGIN

#include "platform/RemoteImage.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtPlugin>

#include <atomic>

namespace {

// A picture format whose reading waits until the test lets it go, as the
// decoding of a large or slow picture would; never longer than the bound, so a
// decode run on the GUI thread holds it up for a while, not for good.
constexpr QByteArrayView blockingMagic("LARKSPINDLE BLOCKING PICTURE");
constexpr int blockingBoundMs = 5000;
QSemaphore readingLetGo;
std::atomic<bool> readingBlocked{false};

class BlockingPictureHandler : public QImageIOHandler
{
public:
    static bool canRead(QIODevice *device) { return device && device->peek(blockingMagic.size()) == blockingMagic; }
    bool canRead() const override
    {
        if (!canRead(device()))
            return false;
        setFormat("larkspindle-blocking");
        return true;
    }
    bool read(QImage *image) override
    {
        device()->readAll();
        readingBlocked = true;
        readingLetGo.tryAcquire(1, blockingBoundMs);
        readingBlocked = false;
        *image = QImage(6, 4, QImage::Format_RGB32);
        image->fill(Qt::darkGreen);
        return true;
    }
};

} // namespace

class BlockingPicturePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "blockingpicture.json")
public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override
    {
        if (format == "larkspindle-blocking" || (format.isEmpty() && BlockingPictureHandler::canRead(device)))
            return CanRead;
        return {};
    }
    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        auto *handler = new BlockingPictureHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

Q_IMPORT_PLUGIN(BlockingPicturePlugin)

// A downloaded picture is decoded off the GUI thread: while its decoding
// takes its time, the window goes on drawing and taking input.
class TestRemoteImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

    void aDecodeThatBlocksLeavesTheEventLoopFree()
    {
        QFile file(m_dir.filePath(QStringLiteral("blocking.pic")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(blockingMagic.data(), blockingMagic.size());
        file.close();
        // A failed check below still lets the decode go.
        auto letGo = qScopeGuard([] { readingLetGo.release(); });

        RemoteImage image;
        QSignalSpy phases(&image, &RemoteImage::phaseChanged);
        image.load(QUrl::fromLocalFile(file.fileName()));
        // Seen from the GUI thread while the decode is held: a decode run on
        // this thread is over before anything here runs again.
        QTRY_VERIFY_WITH_TIMEOUT(readingBlocked, blockingBoundMs * 2);
        QCOMPARE(image.phase(), RemoteImage::Phase::Empty);
        QVERIFY(phases.isEmpty());

        letGo.dismiss();
        readingLetGo.release();
        QTRY_COMPARE_WITH_TIMEOUT(image.phase(), RemoteImage::Phase::Image, blockingBoundMs);
        QCOMPARE(image.image().size(), QSize(6, 4));
    }
};

QTEST_MAIN(TestRemoteImage)
#include "tst_remoteimage.moc"
