/*
 * Keeps placed pictures once per content: the signature and SHA-256 of the bytes give a key, and a
 * table guarded by a mutex maps it to a weak pointer. picture_from_bytes returns the live entry or
 * decodes and inserts a new one, while find_picture only looks up. Callers own the pictures
 * through the shared pointers they get, so an entry expires when the last of these goes.
 */
#include "model/picture_store.h"

#include "codec/document_error.h"
#include "model/image_load.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QImageReader>

#include <mutex>

namespace orvane {

namespace {

const QByteArray JPEG_SIGNATURE("\xFF\xD8\xFF", 3);
const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1A\n", 8);
const QLatin1String KEY_PREFIX("picture-");
constexpr int HASH_DIGITS = 64;

// Weak entries: the pixels go when the last record showing them goes. Records are made and
// rendered on several threads, so every access takes the lock.
struct Store
{
    std::mutex mutex;
    QHash<QString, std::weak_ptr<const PictureData>> entries;
};

Store &store()
{
    static Store s;
    return s;
}

// The caller must hold s.mutex. lock() gives null for an expired entry, so a dead key and an
// absent one look the same.
PicturePtr held(Store &s, const QString &key)
{
    const auto it = s.entries.constFind(key);
    return it == s.entries.constEnd() ? nullptr : it->lock();
}

} // namespace

bool is_picture_key(const QString &key)
{
    if (!key.startsWith(KEY_PREFIX))
        return false;
    const QStringView rest = QStringView(key).mid(KEY_PREFIX.size());
    if (rest.size() != HASH_DIGITS + 4)
        return false;
    // Lowercase only, as toHex() writes it, so a key has just one spelling.
    for (const QChar c : rest.left(HASH_DIGITS))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    const QStringView suffix = rest.mid(HASH_DIGITS);
    return suffix == u".png" || suffix == u".jpg";
}

QString picture_key_for(const QByteArray &bytes)
{
    const char *suffix = bytes.startsWith(PNG_SIGNATURE)    ? ".png"
                         : bytes.startsWith(JPEG_SIGNATURE) ? ".jpg"
                                                            : nullptr;
    if (!suffix)
        return {};
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    return KEY_PREFIX + QString::fromLatin1(hash) + QLatin1String(suffix);
}

PicturePtr picture_from_bytes(const QByteArray &bytes)
{
    const QString key = picture_key_for(bytes);
    if (key.isEmpty())
        throw DocumentError(QCoreApplication::translate(
          "orvane::ImageLoad", "Nur JPEG- und PNG-Bilder lassen sich einfügen."));
    Store &s = store();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (PicturePtr p = held(s, key))
            return p;
    }
    // Decoded outside the lock; two threads decoding the same bytes agree on the first entry.
    auto made = std::make_shared<PictureData>();
    made->key = key;
    made->bytes = bytes;
    // If decoding throws, the table is unchanged, because the entry is added only afterwards.
    made->image = decode_image_data(bytes);
    std::lock_guard<std::mutex> lock(s.mutex);
    if (PicturePtr p = held(s, key))
        return p;
    // Expired entries are swept only here, before an insertion; erase() returns the next iterator,
    // which keeps the loop valid.
    for (auto it = s.entries.begin(); it != s.entries.end();)
        it = it->expired() ? s.entries.erase(it) : std::next(it);
    PicturePtr shared = std::move(made);
    s.entries.insert(key, shared);
    return shared;
}

QSize encoded_picture_size(const QByteArray &bytes)
{
    const QString key = picture_key_for(bytes);
    if (key.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only the format the signature names is asked, never another plugin.
    QImageReader reader(&buffer, key.endsWith(QLatin1String(".png")) ? "png" : "jpeg");
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // size() gives the stored size without the transformation. The Rotate90 bit is also set in the
    // 270 degree and mirrored quarter turns, so 4000 x 3000 with any of them becomes 3000 x 4000.
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size.isValid() ? size : QSize();
}

PicturePtr find_picture(const QString &key)
{
    Store &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return held(s, key);
}

int pictures_held()
{
    Store &s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    int n = 0;
    // Expired entries stay until the next insertion, so the table's own size could be too high.
    for (const auto &entry : s.entries)
        n += !entry.expired();
    return n;
}

} // namespace orvane
