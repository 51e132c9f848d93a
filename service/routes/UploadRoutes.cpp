// Uploads (multipart), their recognised text, their download look-up and the files themselves,
// and link previews.

#include "routes/UploadTables.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

namespace ostrel::service {
namespace {

using Json = Doc;

// Files (images, audio, documents) up to this size; JSON routes keep the usual limit.
constexpr qsizetype kUploadBodyLimit = 100 * 1024 * 1024;

struct Part {
    QByteArray name;
    QByteArray filename;
    QByteArray mime;
    QByteArray data;
};

QByteArray parameter(const QByteArray &disposition, const QByteArray &name)
{
    const QByteArray marker = name + "=\"";
    const qsizetype start = disposition.indexOf(marker);
    if (start < 0)
        return {};
    const qsizetype from = start + marker.size();
    const qsizetype end = disposition.indexOf('"', from);
    return end < 0 ? QByteArray() : disposition.mid(from, end - from);
}

// Parses multipart/form-data; nullopt when malformed. The parts' data are views into `body`
// (an upload may be 100 MB), valid while it is.
std::optional<std::vector<Part>> parseMultipart(const QByteArray &contentType, const QByteArray &body)
{
    const qsizetype at = contentType.indexOf("boundary=");
    if (!contentType.startsWith("multipart/form-data") || at < 0)
        return std::nullopt;
    const QByteArray boundary = "--" + contentType.mid(at + 9).trimmed();
    std::vector<Part> parts;
    qsizetype pos = body.indexOf(boundary);
    if (pos != 0)
        return std::nullopt;
    for (;;) {
        pos += boundary.size();
        if (body.mid(pos, 2) == "--")
            return parts;
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (headersEnd < 0)
            return std::nullopt;
        Part part;
        for (const QByteArray &line : body.mid(pos, headersEnd - pos).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-disposition:")) {
                part.name = parameter(trimmed, "name");
                part.filename = parameter(trimmed, "filename");
            } else if (trimmed.toLower().startsWith("content-type:")) {
                part.mime = trimmed.mid(13).trimmed();
            } else if (!trimmed.isEmpty()) {
                return std::nullopt;   // a header this form never has
            }
        }
        // The type is given back in the file's answer: one that could not be written as a header
        // value makes the body malformed.
        if (!headerFieldAllowed("content-type", part.mime))
            return std::nullopt;
        const qsizetype dataStart = headersEnd + 4;
        const qsizetype next = body.indexOf("\r\n" + boundary, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = QByteArray::fromRawData(body.constData() + dataStart, next - dataStart);
        parts.push_back(std::move(part));
        pos = next + 2;
    }
}

// A type as named in a header: lower case, without parameters, common aliases folded.
QByteArray plainType(const QByteArray &mime)
{
    const qsizetype parameters = mime.indexOf(';');
    QByteArray type = (parameters < 0 ? mime : mime.left(parameters)).trimmed().toLower();
    if (type == "image/jpg" || type == "image/pjpeg")
        type = "image/jpeg";
    return type;
}

// The picture type the bytes themselves begin as (empty when they are no picture this service
// shows): a page or script labelled as an image never passes for one.
QByteArray pictureTypeOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "image/gif";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "image/webp";
    if (bytes.startsWith("BM") && bytes.size() > 14)
        return "image/bmp";
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return "image/tiff";
    if (bytes.mid(4, 4) == "ftyp") {
        const QByteArray brand = bytes.mid(8, 4);
        if (brand == "avif" || brand == "avis")
            return "image/avif";
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" || brand == "hevx")
            return "image/heic";
        if (brand == "mif1" || brand == "msf1")
            return "image/heif";
    }
    return {};
}

// Whether bytes stored under `mime` are the picture it names (HEIF holds HEIC's pictures too).
bool isNamedPicture(const QByteArray &mime, const QByteArray &bytes)
{
    const QByteArray named = plainType(mime);
    const QByteArray actual = pictureTypeOf(bytes);
    return !actual.isEmpty()
        && (named == actual || (named == "image/heif" && actual == "image/heic") || (named == "image/heic" && actual == "image/heif"));
}

QString extension(const QByteArray &filename)
{
    static const QRegularExpression ext(QStringLiteral(R"(\.([A-Za-z0-9]{1,8})$)"));
    const auto m = ext.match(QString::fromUtf8(filename));
    return m.hasMatch() ? m.captured(1).toLower() : QStringLiteral("bin");
}

const RouteRegistrar uploadRoutes([](Router &router, Store &store) {
    ensureUploads(store);

    router.add("PUT", QStringLiteral("/api/uploads/text/{key...}"), authed([](RouteContext &ctx) {
        const auto body = jsonObjectBody(ctx);
        if (!body || !(*body)["text"].is_string())
            return unprocessable(QStringLiteral("text is required"));
        QSqlQuery q = ctx.store.exec(QStringLiteral("UPDATE uploads SET text = ? WHERE key = ? AND owner = ?"),
                                     {qtext((*body)["text"]), ctx.param(QStringLiteral("key")), ctx.owner});
        return q.numRowsAffected() > 0 ? HttpResponse::empty(204) : notFound();
    }));

    router.add("POST", QStringLiteral("/api/uploads/{kind}"), withBodyLimit(authed([](RouteContext &ctx) {
        const QString kind = ctx.param(QStringLiteral("kind"));
        static const QRegularExpression kindForm(QStringLiteral("^[a-z]{1,20}$"));
        if (!kindForm.match(kind).hasMatch())
            return unprocessable(QStringLiteral("unknown upload kind"));
        const auto parts = parseMultipart(ctx.request.header("content-type"), ctx.request.body);
        if (!parts)
            return unprocessable(QStringLiteral("malformed multipart body"));
        const Part *file = nullptr;
        const Part *original = nullptr;
        for (const Part &part : *parts) {
            if (part.name == "file")
                file = &part;
            else if (part.name == "original")
                original = &part;
            else
                return unprocessable(QStringLiteral("unexpected part"));
        }
        if (!file)
            return unprocessable(QStringLiteral("file part is required"));
        if (kind == QLatin1String("image") && !isNamedPicture(file->mime, file->data))
            return unprocessable(QStringLiteral("The file is not a picture of the type it names."));
        // Images are kept as the hosted service names them ("images/<uuid>/<hex name>.<ext>"), the
        // form the client rewrites in Markdown; other kinds as "<kind>/<uuid>.<ext>".
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        const QString key = kind == QLatin1String("image")
            ? QStringLiteral("images/") + id + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128)
                  + QLatin1Char('.') + extension(file->filename)
            : kind + QLatin1Char('/') + id + QLatin1Char('.') + extension(file->filename);
        const QString token = QUuid::createUuid().toString(QUuid::Id128);
        ctx.store.exec(QStringLiteral("INSERT INTO uploads (key, token, mime, data, original, original_mime, owner) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {key, token, QString::fromUtf8(file->mime), file->data,
                        original ? QVariant(original->data) : QVariant(), original ? QVariant(QString::fromUtf8(original->mime)) : QVariant(), ctx.owner});
        Json answer;
        answer["key"] = text(key);
        return jsonReply(201, answer);
    }), kUploadBodyLimit));

    router.add("GET", QStringLiteral("/api/uploads/{key...}"), authed([](RouteContext &ctx) {
        QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT token FROM uploads WHERE key = ? AND owner = ?"),
                                     {ctx.param(QStringLiteral("key")), ctx.owner});
        if (!q.next())
            return notFound();
        Json answer;
        answer["url"] = text(ctx.baseUrl + QStringLiteral("/files/") + q.value(0).toString());
        return jsonReply(200, answer);
    }));

    // The file itself, by its unguessable token (the client fetches it without its bearer token).
    router.add("GET", QStringLiteral("/files/{token}"), [](RouteContext &ctx) {
        QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT mime, data FROM uploads WHERE token = ?"), {ctx.param(QStringLiteral("token"))});
        if (!q.next())
            return notFound();
        HttpResponse r;
        r.status = 200;
        r.body = q.value(1).toByteArray();
        const QByteArray mime = q.value(0).toString().toUtf8();
        if (!mime.isEmpty())
            r.setHeader("content-type", mime);
        // Served from the origin of the reset and invitation pages: only a picture that is what
        // it says is shown in place; anything else is a download, never a page of this origin.
        r.setHeader("x-content-type-options", "nosniff");
        if (!isNamedPicture(mime, r.body))
            r.setHeader("content-disposition", "attachment");
        return r;
    });

    // A preview made from the address alone: the stand-in never fetches outside pages.
    router.add("GET", QStringLiteral("/api/links/preview"), authed([](RouteContext &ctx) {
        const QString address = ctx.request.query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
        const QUrl url(address, QUrl::StrictMode);
        const bool web = url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            && !url.host().isEmpty();
        Json preview;
        preview["url"] = text(address);
        preview["title"] = web ? text(url.host() + url.path()) : "";
        preview["description"] = "";
        preview["site_name"] = web ? text(url.host()) : "";
        preview["image_url"] = "";
        preview["favicon_url"] = "";
        preview["ok"] = web;
        return jsonReply(200, preview);
    }));
});

} // namespace

void ensureUploads(Store &store)
{
    store.writeTransaction([&] {
        store.ensureSchema(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS uploads (key TEXT PRIMARY KEY, token TEXT UNIQUE NOT NULL, mime TEXT NOT NULL, "
            "data BLOB NOT NULL, original BLOB, original_mime TEXT, text TEXT)"));
        // Rows of an earlier version had no owner: they stay, reachable by no account's key.
        QSqlQuery columns = store.exec(QStringLiteral("SELECT 1 FROM pragma_table_info('uploads') WHERE name = 'owner'"));
        if (!columns.next())
            store.exec(QStringLiteral("ALTER TABLE uploads ADD COLUMN owner TEXT NOT NULL DEFAULT ''"));
    });
}

} // namespace ostrel::service
