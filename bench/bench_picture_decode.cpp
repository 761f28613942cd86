// A 20,000 × 10,000 PNG (a small file that unpacks to 800 MB), served over
// HTTP as the storage serves it, shown as the media preview, a form's
// thumbnail and a profile picture at once, then chosen for upload in the
// upload sheet. Measures the process's peak resident memory
// above what it held before (VmHWM, reset first where the kernel allows), the
// longest stall of the GUI thread (the largest gap between the ticks of a
// 2 ms timer) and how long each step took. A 45-megapixel camera photo is
// then chosen for upload too, to show that it is still read.
//
//   build/release/bench/bench_picture_decode [DIRECTORY]
//
// The pictures are written once into DIRECTORY (the temporary directory
// unless given) and kept there for later runs.

#include "components/media/images/MediaPreview.h"
#include "components/media/images/MediaThumbnail.h"
#include "components/media/images/RoundPicture.h"
#include "components/media/upload/MediaUploadView.h"
#include "platform/ApplicationStyle.h"
#include "platform/MemoryReuse.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <zlib.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int hugeWidth = 20'000;
constexpr int hugeHeight = 10'000;

void appendChunk(QFile &file, const char *type, const QByteArray &data)
{
    const auto bigEndian = [](quint32 value) {
        const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
        return QByteArray(bytes, 4);
    };
    QByteArray chunk = QByteArray(type, 4) + data;
    file.write(bigEndian(quint32(data.size())));
    file.write(chunk);
    file.write(bigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(chunk.size())))));
}

// An 8-bit RGB PNG with a soft gradient, written a row at a time so that the
// writer never holds the decoded picture itself.
bool writeHugePng(const QString &path)
{
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    const auto put = [&header](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char(value >> (24 - 8 * i));
    };
    put(0, hugeWidth);
    put(4, hugeHeight);
    header[8] = 8;   // bits per channel
    header[9] = 2;   // RGB
    appendChunk(file, "IHDR", header);

    z_stream stream{};
    deflateInit(&stream, 1);
    QByteArray row(1 + 3 * hugeWidth, '\0');
    QByteArray out(1 << 20, '\0');
    for (int y = 0; y < hugeHeight; ++y) {
        row[0] = 0;   // no filter
        for (int x = 0; x < hugeWidth; ++x) {
            char *pixel = row.data() + 1 + 3 * x;
            pixel[0] = char(x * 255 / hugeWidth);
            pixel[1] = char(y * 255 / hugeHeight);
            pixel[2] = char(160);
        }
        stream.next_in = reinterpret_cast<Bytef *>(row.data());
        stream.avail_in = uInt(row.size());
        const int flush = y + 1 == hugeHeight ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out.data());
            stream.avail_out = uInt(out.size());
            status = deflate(&stream, flush);
            const int produced = int(out.size() - stream.avail_out);
            if (produced > 0)
                appendChunk(file, "IDAT", out.left(produced));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    appendChunk(file, "IEND", {});
    file.close();
    QFile::remove(path);
    return file.rename(path);
}

bool writeCameraPhoto(const QString &path)
{
    QImage photo(8256, 5504, QImage::Format_RGB32);   // 45 megapixels
    photo.fill(QColor(90, 120, 150));
    return photo.save(path, "JPEG", 60);
}

// Serves one file to every GET on a thread of its own, so the GUI thread
// only does what the app does with a download.
class FileServer : public QThread
{
public:
    explicit FileServer(const QString &path)
        : m_path(path)
    {
    }
    quint16 port() const { return m_port; }

protected:
    void run() override
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray body = file.readAll();
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        m_port = server.serverPort();
        m_ready.release();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &body] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &body] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n");
                    socket->write(body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        exec();
    }

public:
    void waitUntilListening() { m_ready.acquire(); }

private:
    QString m_path;
    quint16 m_port = 0;
    QSemaphore m_ready;
};

struct Memory
{
    double rss = 0;
    double peak = 0;
};

Memory memoryMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    Memory memory;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const auto mb = [&line] { return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0; };
            if (line.startsWith("VmRSS:"))
                memory.rss = mb();
            else if (line.startsWith("VmHWM:"))
                memory.peak = mb();
        }
    }
    return memory;
}

// Sets the peak back to the present size; false where the kernel refuses.
bool resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

// The largest gap between two ticks of a short timer on the GUI thread.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_clock.restart());
        });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_timer.start();
    }
    qint64 stop()
    {
        m_timer.stop();
        return std::max(m_longest, m_clock.elapsed());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

bool waitFor(const std::function<bool()> &done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MemoryReuse::keepFreedBlocks(); // as the application's main() does
    QApplication app(argc, argv);
    ApplicationStyle::install();

    const QDir directory(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
    const QString hugePath = directory.filePath(QStringLiteral("larkspindle-bench-20000x10000.png"));
    const QString photoPath = directory.filePath(QStringLiteral("larkspindle-bench-45mp.jpg"));
    if (!QFileInfo::exists(hugePath) && !writeHugePng(hugePath)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(hugePath));
        return 1;
    }
    if (!QFileInfo::exists(photoPath) && !writeCameraPhoto(photoPath)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(photoPath));
        return 1;
    }
    std::printf("picture: %d x %d PNG, %.1f MB on disk (%.0f MB decoded at 4 bytes a pixel)\n", hugeWidth, hugeHeight,
                QFileInfo(hugePath).size() / 1048576.0, qint64(hugeWidth) * hugeHeight * 4 / 1048576.0);

    // Everything the window needs is built and painted once before measuring.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *preview = new MediaPreview;
    auto *thumbnail = new MediaThumbnail;
    auto *picture = new RoundPicture(64, {QStringLiteral("person.crop.circle.fill")});
    auto *upload = new MediaUploadView(Website{}, [](std::optional<Media>) {});
    layout->addWidget(preview);
    layout->addWidget(thumbnail);
    layout->addWidget(picture);
    layout->addWidget(upload);
    window.resize(720, 1100);
    window.show();
    // The image loader's network access is set up once per process, with a small picture.
    const QString smallPath = directory.filePath(QStringLiteral("larkspindle-bench-small.png"));
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    small.save(smallPath);
    picture->setUrl(QUrl::fromLocalFile(smallPath));
    waitFor([&] { return picture->look() != RoundPicture::Look::Loading; }, 10000);
    waitFor([] { return false; }, 300);

    FileServer server(hugePath);
    server.start();
    server.waitUntilListening();

    StallWatch stalls;
    const bool peakReset = resetPeak();
    const Memory before = memoryMB();
    QElapsedTimer clock;
    clock.start();
    stalls.start();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/storage/v1/object/public/media/1/huge.png").arg(server.port()));
    preview->setSource(url, false);
    thumbnail->setSource(url, std::nullopt, false);
    picture->setUrl(url);
    const bool shown = waitFor(
        [&] {
            return preview->contentKind() != MediaThumbnailPainter::Content::Kind::Loading
                && picture->look() != RoundPicture::Look::Loading;
        },
        120000);
    const qint64 shownAt = clock.elapsed();
    const qint64 showingStall = stalls.stop();
    stalls.start();
    upload->addFiles({hugePath});
    const bool read = waitFor([&] { return !upload->isReading(); }, 120000);
    waitFor([] { return false; }, 100);   // the rows are laid out and painted
    const qint64 readAt = clock.elapsed();
    const qint64 readingStall = stalls.stop();
    const Memory after = memoryMB();

    std::printf("shown as preview, thumbnail and profile picture: %s after %lld ms (preview: %s)\n",
                shown ? "done" : "NOT DONE", qlonglong(shownAt),
                preview->contentKind() == MediaThumbnailPainter::Content::Kind::Image ? "image" : "no image");
    std::printf("chosen for upload: %s after %lld ms, %lld file(s) in the batch\n", read ? "read" : "NOT READ",
                qlonglong(readAt), qlonglong(upload->batch().files().size()));
    std::printf("longest GUI-thread stall: %lld ms while shown, %lld ms while chosen for upload\n",
                qlonglong(showingStall), qlonglong(readingStall));
    std::printf("memory: %.0f MB before, peak %.0f MB (+%.0f MB)%s, %.0f MB resident after\n", before.rss,
                after.peak, after.peak - before.rss, peakReset ? "" : " (peak not reset: since start)", after.rss);

    // The camera photo is still read for upload.
    stalls.start();
    clock.restart();
    upload->addFiles({photoPath});
    const bool photoRead = waitFor([&] { return !upload->isReading(); }, 120000);
    const qint64 photoStall = stalls.stop();
    std::printf("45-megapixel photo chosen for upload: %s after %lld ms, %lld file(s) in the batch, "
                "longest GUI-thread stall %lld ms\n",
                photoRead ? "read" : "NOT READ", qlonglong(clock.elapsed()), qlonglong(upload->batch().files().size()),
                qlonglong(photoStall));
    server.quit();
    server.wait();
    return shown && read && photoRead && upload->batch().files().size() == 2 ? 0 : 1;
}
