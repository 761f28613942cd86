/*
 * Serves one storage bucket whose objects are plain files below `m_bucketRoot`. `handle` picks the
 * action from the path segments, and each action turns an object path into a file through
 * `checkedFile` before it touches that file. The public read routes ask for no role, while writes
 * go through `mayWrite`, which lets the database decide whether a signed-in caller administers the
 * website in the first segment. No metadata is stored beside the files: the type served comes from
 * the extension and the size from the file system. Refusals leave as `HttpError` exceptions.
 */
#include "StorageHandler.h"

#include "HttpError.h"
#include "Jwt.h"
#include "SqlError.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QHash>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int maxRenderSide = 2500;

bool validSegment(const QString &segment)
{
    // An empty segment stands for a doubled, leading or trailing slash, as in `7//a.png`. Refusing
    // it, like the dot names, keeps one spelling per object.
    if (segment.isEmpty() || segment == "." || segment == ".." || segment.size() > 255)
        return false;
    // The check runs per UTF-16 unit, so letters of other scripts pass, but characters stored as
    // surrogate pairs, such as emoji, are refused.
    for (const QChar c : segment) {
        if (c.isLetterOrNumber() || c == '_')
            continue;
        // The punctuation the hosted service accepts in object names; never a slash or backslash.
        if (QStringLiteral("!-.*'() &$@=;:+,?").contains(c))
            continue;
        return false;
    }
    return true;
}

HttpError invalidKey(const QStringList &path)
{
    return HttpError::storage(400, "InvalidKey", QStringLiteral("Invalid key: %1").arg(path.join('/')));
}

HttpError notFound()
{
    return HttpError::storage(404, "not_found", "Object not found");
}

// The image types the app uploads, by file name extension; the bucket takes nothing else.
const QHash<QByteArray, QByteArray> &imageTypes()
{
    static const QHash<QByteArray, QByteArray> types{
        {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"png", "image/png"},       {"gif", "image/gif"},
        {"webp", "image/webp"}, {"svg", "image/svg+xml"}, {"heic", "image/heic"},  {"heif", "image/heic"},
        {"tiff", "image/tiff"}, {"tif", "image/tiff"},  {"bmp", "image/bmp"}};
    return types;
}

bool isAcceptedType(const QByteArray &mimeType)
{
    for (const QByteArray &type : imageTypes())
        if (type == mimeType)
            return true;
    // The table maps the `heif` extension to `image/heic`, so `image/heif` is not among its values
    // and has to be accepted by name.
    return mimeType == "image/heif";
}

// Stored objects are served only as the image types above; anything else is a
// download that no browser renders.
QByteArray mimeTypeFor(const fs::path &file)
{
    // `extension()` keeps its dot, so `.JPG` becomes `jpg` and then `image/jpeg`. A name without
    // an extension gives an empty key and the fallback type.
    return imageTypes().value(QByteArray::fromStdString(file.extension().string()).mid(1).toLower(),
                              "application/octet-stream");
}

// Objects are served from the API's own address: never let a browser run one.
void addContentSafetyHeaders(GatewayResponse &response)
{
    response.headers.emplace("X-Content-Type-Options", "nosniff");
    response.headers.emplace("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");
}

// The website segment of an object path: a canonical decimal id (no sign,
// space or leading zero), so that one website has exactly one folder.
bool isCanonicalWebsite(const QString &segment)
{
    // At most 18 digits keeps the id below the `bigint` maximum, which has 19, so the cast in
    // `mayWrite` cannot overflow. "0" is refused along with "07".
    if (segment.isEmpty() || segment.size() > 18 || segment[0] == '0')
        return false;
    for (const QChar c : segment)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::optional<QByteArray> readFile(const fs::path &file)
{
    // With `O_NOFOLLOW` the open fails when the last path component is a symbolic link.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // The check uses the open descriptor, so type and size belong to the very file being read,
    // even if the name is replaced meanwhile. Directories can be opened read-only and are turned
    // away here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // `read` may return fewer bytes than asked for, so the loop goes on until the size seen by
    // `fstat` is reached or nothing more comes.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    // The buffer was allocated uninitialised, so it is cut to what was read. Otherwise a file that
    // shrank after `fstat` would end in random memory.
    bytes.resize(done);
    return bytes;
}

struct FormFile
{
    // A view into the request body, not a copy, so the body must outlive this struct.
    QByteArrayView bytes;
    QByteArray mimeType;
};

// The file part of a multipart/form-data body: the first part with a file
// name, else the part with an empty name. Its bytes stay inside `body`.
std::optional<FormFile> fileOfForm(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray boundary;
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray p = param.trimmed();
        if (p.toLower().startsWith("boundary="))
            boundary = p.mid(9);
    }
    // The boundary parameter may be quoted, and the quotes are not part of the delimiter in the
    // body.
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty() || boundary.size() > 200)
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    const QByteArrayView all(body);
    qsizetype pos = all.indexOf(delimiter);
    std::optional<FormFile> unnamed;
    // At the top of each round `pos` stands on the first dash of a delimiter. With boundary `X`
    // that is `--X`, and `--X--` closes the form.
    while (pos >= 0) {
        pos += delimiter.size();
        if (all.sliced(pos).startsWith("--"))
            break;  // the closing delimiter
        const qsizetype headStart = all.indexOf("\r\n", pos);
        if (headStart < 0)
            break;
        const qsizetype headEnd = all.indexOf("\r\n\r\n", headStart);
        if (headEnd < 0)
            break;
        // The line break before a delimiter belongs to the delimiter, so the part's bytes end at
        // `next` and gain no trailing CRLF. A part with no delimiter after it is dropped as
        // incomplete.
        const qsizetype next = all.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            break;
        const QByteArray head = all.sliced(headStart + 2, headEnd - headStart - 2).toByteArray();
        FormFile part{all.sliced(headEnd + 4, next - headEnd - 4), "application/octet-stream"};
        bool hasFileName = false;
        bool emptyName = false;
        // Header lines end in CRLF. Splitting at the line feed leaves the carriage return, which
        // `trimmed` takes off.
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            const QByteArray lower = l.toLower();
            if (lower.startsWith("content-type:"))
                part.mimeType = l.mid(13).split(';').first().trimmed().toLower();
            if (lower.startsWith("content-disposition:")) {
                hasFileName = lower.contains("filename=");
                emptyName = lower.contains("; name=\"\"");
            }
        }
        if (hasFileName)
            return part;
        // Only the first part with an empty name is remembered, and the scan goes on because a
        // later part with a file name takes precedence.
        if (emptyName && !unnamed)
            unnamed = part;
        // Skipping the two bytes of the CRLF puts `pos` back on the dashes of the next delimiter.
        pos = next + 2;
    }
    return unnamed;
}

} // namespace

StorageHandler::StorageHandler(DatabasePool &pool, fs::path root) : m_pool(pool)
{
    // The directory must exist before `canonical` is called, which fails on a missing path. The
    // resolved form matters because `fileFor` compares resolved paths with it as text.
    fs::create_directories(root / "media");
    m_bucketRoot = fs::canonical(root / "media");
}

// Builds the path segment by segment, then resolves symbolic links in the part that exists.
// `weakly_canonical` accepts a missing tail, which an upload of a new object needs.
std::optional<fs::path> StorageHandler::fileFor(const QStringList &objectSegments) const
{
    if (objectSegments.isEmpty() || objectSegments.join('/').size() > 1024)
        return std::nullopt;
    fs::path file = m_bucketRoot;
    for (const QString &segment : objectSegments) {
        if (!validSegment(segment))
            return std::nullopt;
        file /= segment.toStdString();
    }
    // Belt and braces: whatever the segments were, the result stays inside the bucket.
    const fs::path resolved = fs::weakly_canonical(file);
    // The closing slash keeps a sibling out: `/data/media2/a` starts with `/data/media` but not
    // with `/data/media/`.
    const std::string root = m_bucketRoot.string() + '/';
    if (resolved.string().compare(0, root.size(), root) != 0)
        return std::nullopt;
    return resolved;
}

fs::path StorageHandler::checkedFile(const QStringList &objectSegments) const
{
    const auto file = fileFor(objectSegments);
    if (!file)
        throw invalidKey(objectSegments);
    return *file;
}

// Removes what is inside the bucket but keeps the directory itself, so `m_bucketRoot` stays valid
// for later requests.
void StorageHandler::wipe()
{
    for (const auto &entry : fs::directory_iterator(m_bucketRoot))
        fs::remove_all(entry.path());
}

GatewayResponse StorageHandler::handle(const GatewayRequest &request, const QStringList &segments)
{
    const QString m = request.method;
    // The public route has to be matched before the write routes below, which would take `public`
    // for a bucket name. For `object/public/media/7/a.png` the object path is what follows the
    // third segment, `7/a.png`.
    if (segments.size() >= 2 && segments[0] == "object" && segments[1] == "public") {
        if (segments.size() < 4 || segments[2] != "media")
            throw HttpError::storage(404, "Bucket not found", "Bucket not found");
        if (m != "GET" && m != "HEAD")
            throw HttpError::storage(405, "Method not allowed", "Method not allowed");
        return download(segments.mid(3));
    }
    if (segments.size() >= 4 && segments[0] == "render" && segments[1] == "image" && segments[2] == "public") {
        if (segments.size() < 5 || segments[3] != "media")
            throw HttpError::storage(404, "Bucket not found", "Bucket not found");
        if (m != "GET" && m != "HEAD")
            throw HttpError::storage(405, "Method not allowed", "Method not allowed");
        return render(request, segments.mid(4));
    }
    static const QStringList unsupportedObjectRoutes{"list", "sign", "move", "copy", "info", "upload",
                                                     "authenticated"};
    // `value` gives an empty string past the end of the list, so short paths can be tested without
    // a size check.
    if (segments.value(0) == "bucket" || segments.value(0) == "s3"
        || (segments.size() >= 2 && segments[0] == "object" && unsupportedObjectRoutes.contains(segments[1]))
        || (segments.value(0) == "render" && segments.value(2) != "public"))
        throw HttpError::storage(400, "not_supported",
                                 QStringLiteral("The local backend does not support the storage route %1 /%2")
                                     .arg(m, segments.mid(0, 2).join('/')));
    if (segments.size() >= 2 && segments[0] == "object") {
        if (segments[1] != "media")
            throw HttpError::storage(404, "Bucket not found", "Bucket not found");
        if (m == "POST" && segments.size() >= 3)
            return upload(request, segments.mid(2));
        // A delete names no object in its path, because the names come in the body.
        if (m == "DELETE" && segments.size() == 2)
            return remove(request);
    }
    throw HttpError::storage(404, "not_found", "Route not found");
}

// Decides by role first: the service role passes without a query, and roles other than
// `authenticated` are refused. For a signed-in user the database answers under that user's own
// role and claims.
bool StorageHandler::mayWrite(const GatewayRequest &request, const QString &websiteSegment)
{
    if (request.role == "service_role")
        return true;
    if (request.role != "authenticated")
        return false;
    if (!isCanonicalWebsite(websiteSegment))
        return false;
    auto conn = m_pool.acquire();
    try {
        conn->exec("BEGIN READ ONLY");
        // The last argument `true` limits both settings to this transaction. They end with it, so
        // the pooled connection does not carry one caller's role and claims into the next request.
        // The parameter order matters: role first, then claims.
        conn->exec("SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
                   {{request.role.toUtf8()}, {QJsonDocument(request.claims).toJson(QJsonDocument::Compact)}});
        const SqlRows rows = conn->exec("SELECT private.is_admin_of($1::bigint)", {{websiteSegment.toUtf8()}});
        conn->exec("COMMIT");
        return rows.value() == QByteArray("t");
    } catch (const SqlError &) {
        // A database error counts as a refusal. The transaction opened above has to be ended
        // before the connection goes back to the pool.
        conn->rollbackQuietly();
        return false;
    }
}

// Checks the path, then the right to write, and only then looks into the body, so a refused caller
// causes no form parsing and no directory.
GatewayResponse StorageHandler::upload(const GatewayRequest &request, const QStringList &path)
{
    const fs::path file = checkedFile(path);
    // An object needs a website folder and a name below it, as in `7/a.png`. A bare `a.png` is an
    // invalid key.
    if (path.size() < 2 || !isCanonicalWebsite(path.first()))
        throw invalidKey(path);
    if (request.header("x-upsert") == "true")
        throw HttpError::storage(400, "InvalidRequest", "Overwriting objects is not supported here");
    if (!mayWrite(request, path.first()))
        throw HttpError::storage(403, "Unauthorized", "new row violates row-level security policy");
    QByteArrayView bytes(request.body);
    // Parameters after the semicolon are cut off, so `Image/PNG; x=1` is compared as `image/png`.
    QByteArray mimeType = request.header("Content-Type").section(';', 0, 0).trimmed().toLower().toUtf8();
    if (mimeType == "multipart/form-data") {
        // What browsers send for a file: the object is the form's file part.
        const auto part = fileOfForm(request.body, request.header("Content-Type").toUtf8());
        if (!part)
            throw HttpError::storage(400, "InvalidRequest", "The multipart form carries no file part");
        bytes = part->bytes;
        mimeType = part->mimeType;
    }
    // For a form the limit applies to the file part alone, without the headers and delimiters
    // around it.
    if (bytes.size() > maxObjectSize)
        throw HttpError::storage(413, "Payload too large", "The object exceeded the maximum allowed size");
    if (!isAcceptedType(mimeType))
        throw HttpError::storage(415, "invalid_mime_type",
                                 QStringLiteral("mime type %1 is not supported").arg(QString::fromUtf8(mimeType)));

    fs::create_directories(file.parent_path());
    // Write aside, then link into place: the link fails when the name is
    // taken, so an existing object is never overwritten or half-written.
    const fs::path temp = file.parent_path() / (".upload-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    {
        // The temporary file lies in the target's own directory because a hard link cannot cross
        // file systems.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out)
            throw HttpError::storage(500, "Internal", "Could not store the object");
    }
    const int linked = ::link(temp.c_str(), file.c_str());
    // `errno` is saved at once, since removing the temporary file may change it before it is
    // examined.
    const int linkError = errno;
    // After a successful link the data has two names, so dropping the temporary one leaves the
    // object in place. After a failed link this removes the leftover.
    fs::remove(temp);
    if (linked != 0) {
        if (linkError == EEXIST)
            throw HttpError::storage(409, "Duplicate", "The resource already exists");
        throw HttpError::storage(500, "Internal", "Could not store the object");
    }
    // The id is made up for this reply and stored nowhere, so it cannot be used to find the object
    // later.
    const QJsonObject body{{"Key", "media/" + path.join('/')},
                           {"Id", QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    return GatewayResponse::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

GatewayResponse StorageHandler::remove(const GatewayRequest &request)
{
    // Text that is not JSON gives an empty object here, so it ends in the same 400 as a missing
    // `prefixes`.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonValue prefixes = body.value("prefixes");
    if (!prefixes.isArray() || prefixes.toArray().isEmpty() || prefixes.toArray().size() > 1000)
        throw HttpError::storage(400, "InvalidRequest", "body/prefixes must be an array of 1 to 1000 object names");
    // All names are checked before the first file is deleted, so one invalid name fails the whole
    // request with nothing removed.
    QList<QPair<QStringList, fs::path>> targets;
    for (const QJsonValue &v : prefixes.toArray()) {
        if (!v.isString())
            throw HttpError::storage(400, "InvalidRequest", "body/prefixes must contain only strings");
        const QStringList segments = v.toString().split('/');
        const fs::path file = checkedFile(segments);
        if (segments.size() < 2 || !isCanonicalWebsite(segments.first()))
            throw invalidKey(segments);
        targets.append({segments, file});
    }
    QJsonArray removed;
    for (const auto &[segments, file] : targets) {
        struct stat st {};
        // A missing object is skipped without an error and without asking the database. The size
        // read here is still needed for the reply after the file is gone.
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (!mayWrite(request, segments.first()))
            continue;  // as with row-level security: not yours, not removed
        if (::unlink(file.c_str()) != 0)
            continue;
        // Only files really unlinked are listed, so the caller learns of skipped names by their
        // absence.
        removed.append(QJsonObject{{"bucket_id", "media"},
                                   {"name", segments.join('/')},
                                   {"metadata", QJsonObject{{"size", qint64(st.st_size)},
                                                            {"mimetype", QString::fromUtf8(mimeTypeFor(file))}}}});
    }
    return GatewayResponse::json(200, QJsonDocument(removed).toJson(QJsonDocument::Compact));
}

GatewayResponse StorageHandler::download(const QStringList &path)
{
    const fs::path file = checkedFile(path);
    const auto bytes = readFile(file);
    if (!bytes)
        throw notFound();
    GatewayResponse response;
    response.body = *bytes;
    // The type follows the extension, not the content type sent at upload: PNG data stored as
    // `a.jpg` is served as `image/jpeg`.
    response.contentType = mimeTypeFor(file);
    addContentSafetyHeaders(response);
    response.headers.emplace("Cache-Control", "max-age=3600");
    // The tag is a hash of the content, so equal bytes give equal tags and a changed file gets a
    // new one.
    response.headers.emplace("ETag", '"' + QCryptographicHash::hash(*bytes, QCryptographicHash::Md5).toHex().toStdString() + '"');
    return response;
}

GatewayResponse StorageHandler::render(const GatewayRequest &request, const QStringList &path)
{
    const fs::path file = checkedFile(path);
    const auto bytes = readFile(file);
    if (!bytes)
        throw notFound();
    auto dimension = [&](const char *name) {
        // Zero means the side was not given. It cannot clash with a request value, because those
        // start at 1.
        if (!request.hasQuery(name))
            return 0;
        bool ok = false;
        const int value = request.queryValue(name).toInt(&ok);
        if (!ok || value < 1 || value > maxRenderSide)
            throw HttpError::storage(400, "InvalidRequest",
                                     QStringLiteral("%1 must be an integer from 1 to %2").arg(name).arg(maxRenderSide));
        return value;
    };
    const int width = dimension("width");
    const int height = dimension("height");
    const QString resize = request.hasQuery("resize") ? request.queryValue("resize") : QStringLiteral("cover");
    if (resize != "cover" && resize != "contain" && resize != "fill")
        throw HttpError::storage(400, "InvalidRequest", "resize must be cover, contain or fill");
    int quality = 80;
    if (request.hasQuery("quality")) {
        bool ok = false;
        quality = request.queryValue("quality").toInt(&ok);
        if (!ok || quality < 20 || quality > 100)
            throw HttpError::storage(400, "InvalidRequest", "quality must be an integer from 20 to 100");
    }

    QBuffer in;
    in.setData(*bytes);
    QImageReader reader(&in);
    // The buffer has no file name, so the format is detected from the bytes. It decides the output
    // format further down.
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        throw HttpError::storage(422, "InvalidImage", "The object is not an image that can be transformed");

    // A single given side derives the other from the aspect ratio: a 1000x500 image with width 200
    // gets height 500 * 200 / 1000 = 100. The minimum of 1 matters for thin strips, where 3000x1
    // at width 100 would round to 0. With neither side given the target stays 0x0 and the image is
    // only re-encoded.
    QSize target(width, height);
    if (width && !height)
        target.setHeight(qMax(1, qRound(double(image.height()) * width / image.width())));
    else if (!width && height)
        target.setWidth(qMax(1, qRound(double(image.width()) * height / image.height())));
    if (target.width() > 0 && target.height() > 0 && target != image.size()) {
        if (resize == "fill") {
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else if (resize == "contain") {
            // The result fits inside the target and may be smaller on one side: 1000x500 into
            // 200x200 gives 200x100.
            image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } else {
            // Scales until the target is covered, then cuts the middle out. For 1000x500 into
            // 200x200 the image becomes 400x200 and the cut starts at x = (400 - 200) / 2 = 100, y
            // = 0.
            image = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            image = image.copy((image.width() - target.width()) / 2, (image.height() - target.height()) / 2,
                               target.width(), target.height());
        }
    }
    // JPEG input stays JPEG and other formats, WebP and GIF among them, come out as PNG. The
    // quality parameter therefore affects JPEG alone, and -1 leaves Qt's default for PNG.
    const QByteArray outFormat = (format == "jpeg" || format == "jpg") ? QByteArray("jpeg") : QByteArray("png");
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    image.save(&out, outFormat.constData(), outFormat == "jpeg" ? quality : -1);
    GatewayResponse response;
    response.body = out.data();
    response.contentType = outFormat == "jpeg" ? "image/jpeg" : "image/png";
    addContentSafetyHeaders(response);
    response.headers.emplace("Cache-Control", "max-age=3600");
    return response;
}
