#include "io/project_file.h"

#include "model/field_rules.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPoint>
#include <QPolygon>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <zip.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace orvane {

namespace {

const QByteArray JPEG_SIGNATURE("\xFF\xD8\xFF", 3);
const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1A\n", 8);
const QByteArray ZIP_SIGNATURE("PK\x03\x04", 4);

// A picture side beyond this belongs to no sane document (the pixel cap comes on top).
constexpr qint64 MAX_IMAGE_SIDE = 1'000'000;
constexpr qsizetype MAX_LIST_LENGTH = 1'000'000;
constexpr int MAX_STEP_NUMBER = 1'000'000;
// Lossless and quick: the member is written with every save of a changed picture.
constexpr int PNG_QUALITY = 70;

[[noreturn]] void fail(const QString &reason)
{
    throw ProjectError(reason);
}

// ---- writing --------------------------------------------------------------------------

QByteArray json_string(const QString &text)
{
    // QJsonDocument escapes correctly; only the array brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray{ text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray json_number(double v)
{
    if (!std::isfinite(v))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Eine Zahl des Dokuments ist nicht endlich."));
    if (v == std::floor(v) && std::abs(v) < 1e15)
        return QByteArray::number(qint64(v));
    return QByteArray::number(v, 'g', 17);
}

QByteArray json_value(const QVariant &v, const QString &field);

QByteArray json_points(const QList<QPoint> &points)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i)
            out += ", ";
        out +=
          '[' + QByteArray::number(points[i].x()) + ", " + QByteArray::number(points[i].y()) + ']';
    }
    return out + ']';
}

QByteArray json_value(const QVariant &v, const QString &field)
{
    switch (v.metaType().id()) {
        case QMetaType::Bool:
            return v.toBool() ? "true" : "false";
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
            return QByteArray::number(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return json_number(v.toDouble());
        case QMetaType::QString:
            return json_string(v.toString());
        case QMetaType::QPoint:
            return json_points({ v.toPoint() }).mid(1).chopped(1);
        case QMetaType::QPointF: {
            const QPointF p = v.toPointF();
            return '[' + json_number(p.x()) + ", " + json_number(p.y()) + ']';
        }
        case QMetaType::QPolygon:
            return json_points(v.value<QPolygon>());
        case QMetaType::QStringList:
        case QMetaType::QVariantList: {
            QByteArray out = "[";
            const QVariantList list = v.toList();
            for (qsizetype i = 0; i < list.size(); ++i)
                out += (i ? ", " : "") + json_value(list[i], field);
            return out + ']';
        }
        case QMetaType::QVariantMap: {
            QByteArray out = "{";
            const QVariantMap map = v.toMap();
            bool first = true;
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                out += (first ? "" : ", ") + json_string(it.key()) + ": " + json_value(*it, field);
                first = false;
            }
            return out + '}';
        }
        default:
            break;
    }
    if (v.metaType() == QMetaType::fromType<QList<QPoint>>())
        return json_points(v.value<QList<QPoint>>());
    fail(QCoreApplication::translate(
           "orvane::ProjectFile", "Das Feld „%1“ hat einen Typ, den das Projektformat nicht kennt.")
           .arg(field));
}

QByteArray object_json(const BaseObject &object)
{
    QByteArray out = "{";
    bool first = true;
    for (const FieldDef &f : object.fields()) {
        const QVariant value = f.get(object);
        // What the reader would refuse is not written: the project must open again.
        if (f.set && check_field_value(f.name, value) != FieldVerdict::Accepted)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Ein Objekt der Art „%1“ hat im Feld „%2“ einen "
                                             "unzulässigen Wert und kann nicht gespeichert werden.")
                   .arg(object.type(), f.name));
        out += (first ? "" : ", ") + json_string(f.name) + ": " + json_value(value, f.name);
        first = false;
    }
    return out + '}';
}

// ---- reading: the archive -------------------------------------------------------------

struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

QString zip_error_text(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// Names that could point outside the archive or hide behind another name.
bool is_safe_member_name(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains(':'))
        return false;
    for (const QByteArray &part : name.split('/'))
        if (part == "..")
            return false;
    return true;
}

class Archive
{
public:
    explicit Archive(const QByteArray &bytes)
      : bytes_(bytes)
    {
        if (!bytes_.startsWith(ZIP_SIGNATURE))
            fail(QCoreApplication::translate(
              "orvane::ProjectFile", "Die Datei ist kein Orvane-Projekt (kein ZIP-Archiv)."));
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source =
          zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
        if (!source) {
            const QString text = zip_error_text(&error);
            zip_error_fini(&error);
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Das Archiv konnte nicht gelesen werden (%1).")
                   .arg(text));
        }
        zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!archive) {
            zip_source_free(source);
            const QString text = zip_error_text(&error);
            zip_error_fini(&error);
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Das ZIP-Archiv ist beschädigt (%1).")
                   .arg(text));
        }
        zip_error_fini(&error);
        archive_.reset(archive);

        const zip_int64_t count = zip_get_num_entries(archive, 0);
        if (count < 0 || count > MAX_ARCHIVE_MEMBERS)
            fail(
              QCoreApplication::translate(
                "orvane::ProjectFile", "Das Archiv enthält zu viele Einträge (%1, höchstens %2).")
                .arg(count)
                .arg(MAX_ARCHIVE_MEMBERS));
        for (zip_int64_t i = 0; i < count; ++i) {
            const char *name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
            if (!name || !is_safe_member_name(QByteArray(name)))
                fail(QCoreApplication::translate(
                       "orvane::ProjectFile", "Das Archiv enthält einen unzulässigen Pfad („%1“).")
                       .arg(name ? QString::fromUtf8(name) : QString()));
        }
    }

    bool contains(const char *name) const { return zip_name_locate(archive_.get(), name, 0) >= 0; }

    // The member's bytes, refused when missing, larger than `cap` or inflating suspiciously.
    QByteArray read(const char *name, qint64 cap) const
    {
        const zip_int64_t index = zip_name_locate(archive_.get(), name, 0);
        if (index < 0)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Im Projekt fehlt der Eintrag „%1“.")
                   .arg(QLatin1String(name)));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_.get(), zip_uint64_t(index), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            fail(
              QCoreApplication::translate("orvane::ProjectFile", "Der Eintrag „%1“ ist beschädigt.")
                .arg(QLatin1String(name)));
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Der Eintrag „%1“ ist verschlüsselt.")
                   .arg(QLatin1String(name)));
        if (st.size > zip_uint64_t(cap))
            fail(QCoreApplication::translate(
                   "orvane::ProjectFile", "Der Eintrag „%1“ ist zu groß (%2 MB, höchstens %3 MB).")
                   .arg(QLatin1String(name))
                   .arg(double(st.size) / (1024 * 1024), 0, 'f', 1)
                   .arg(cap / (1024 * 1024)));
        // A ZIP bomb packs a huge member into a few bytes; real members never come close.
        if (st.size > 1024 * 1024 &&
            st.size / std::max<zip_uint64_t>(st.comp_size, 1) > zip_uint64_t(MAX_COMPRESSION_RATIO))
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Der Eintrag „%1“ ist verdächtig stark komprimiert.")
                   .arg(QLatin1String(name)));

        std::unique_ptr<zip_file_t, ZipFileCloser> file(
          zip_fopen_index(archive_.get(), zip_uint64_t(index), 0));
        if (!file)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Der Eintrag „%1“ kann nicht entpackt werden (%2).")
                   .arg(QLatin1String(name), QString::fromUtf8(zip_strerror(archive_.get()))));
        QByteArray data;
        data.resize(qsizetype(st.size));
        zip_uint64_t done = 0;
        while (done < st.size) {
            const zip_int64_t n = zip_fread(file.get(), data.data() + done, st.size - done);
            if (n <= 0)
                fail(QCoreApplication::translate("orvane::ProjectFile",
                                                 "Der Eintrag „%1“ ist beschädigt (%2).")
                       .arg(QLatin1String(name), QString::fromUtf8(zip_file_strerror(file.get()))));
            done += zip_uint64_t(n);
        }
        // The stated size is the archive's word only: more data than that is damage.
        char extra;
        if (zip_fread(file.get(), &extra, 1) != 0)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Der Eintrag „%1“ ist länger als angegeben.")
                   .arg(QLatin1String(name)));
        return data;
    }

private:
    QByteArray bytes_; // the source reads from it until the archive is closed
    std::unique_ptr<zip_t, ZipCloser> archive_;
};

// ---- reading: document.json -----------------------------------------------------------

QString describe(const QString &where, const QString &field)
{
    return where.isEmpty() ? QCoreApplication::translate("orvane::ProjectFile", "„%1“").arg(field)
                           : QCoreApplication::translate("orvane::ProjectFile", "%1, Feld „%2“")
                               .arg(where, field);
}

[[noreturn]] void wrong_type(const QString &where, const QString &field)
{
    fail(QCoreApplication::translate("orvane::ProjectFile", "%1 hat den falschen Typ.")
           .arg(describe(where, field)));
}

[[noreturn]] void out_of_range(const QString &where, const QString &field)
{
    fail(QCoreApplication::translate("orvane::ProjectFile",
                                     "%1 liegt außerhalb des erlaubten Bereichs.")
           .arg(describe(where, field)));
}

qint64 read_integer(const QJsonValue &v,
                    const QString &where,
                    const QString &field,
                    qint64 lo,
                    qint64 hi)
{
    if (!v.isDouble())
        wrong_type(where, field);
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d))
        wrong_type(where, field);
    if (d < double(lo) || d > double(hi))
        out_of_range(where, field);
    return qint64(d);
}

// Refuses a value (already in the field's type) that breaks the field's rule, saying why.
void check_rule(const QVariant &value, const QString &where, const QString &field)
{
    switch (check_field_value(field, value)) {
        case FieldVerdict::Accepted:
            return;
        case FieldVerdict::WrongType:
            wrong_type(where, field);
        case FieldVerdict::NotASymbolName:
            fail(QCoreApplication::translate(
                   "orvane::ProjectFile",
                   "%1 ist kein Symbolname des Katalogs (erlaubt sind nur Buchstaben, Ziffern, "
                   "„_“ und „-“, höchstens %2 Zeichen).")
                   .arg(describe(where, field))
                   .arg(MAX_SYMBOL_NAME_LENGTH));
        case FieldVerdict::OutOfRange:
            break;
    }
    if (value.metaType().id() == QMetaType::Int) {
        const IntegerRange range = integer_range(field);
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "%1 liegt außerhalb des erlaubten Bereichs (%2 bis %3).")
               .arg(describe(where, field))
               .arg(range.lo)
               .arg(range.hi));
    }
    if (value.metaType().id() == QMetaType::QString && field == QLatin1String("text"))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "%1 ist zu lang (%2 Zeichen, höchstens %3).")
               .arg(describe(where, field))
               .arg(value.toString().size())
               .arg(MAX_TEXT_LENGTH));
    out_of_range(where, field);
}

QList<QPoint> read_points(const QJsonValue &v, const QString &where, const QString &field)
{
    if (!v.isArray())
        wrong_type(where, field);
    const QJsonArray array = v.toArray();
    if (array.size() > MAX_POINTS)
        out_of_range(where, field);
    QList<QPoint> points;
    points.reserve(array.size());
    for (const QJsonValue &p : array) {
        const QJsonArray xy = p.toArray();
        if (!p.isArray() || xy.size() != 2)
            wrong_type(where, field);
        points.append(
          QPoint(int(read_integer(xy[0], where, field, -MAX_COORDINATE, MAX_COORDINATE)),
                 int(read_integer(xy[1], where, field, -MAX_COORDINATE, MAX_COORDINATE))));
    }
    return points;
}

// The JSON value as a value of the same type as the field's default.
QVariant read_field(const QJsonValue &v,
                    const QVariant &def,
                    const QString &where,
                    const QString &field)
{
    switch (def.metaType().id()) {
        case QMetaType::Bool:
            if (!v.isBool())
                wrong_type(where, field);
            return v.toBool();
        case QMetaType::Int:
            // The field's own range is checked after, with a reason that gives it.
            return int(read_integer(
              v, where, field, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        case QMetaType::Double: {
            if (!v.isDouble() || !std::isfinite(v.toDouble()))
                wrong_type(where, field);
            return v.toDouble();
        }
        case QMetaType::QString: {
            if (!v.isString())
                wrong_type(where, field);
            return v.toString();
        }
        case QMetaType::QPoint: {
            const QList<QPoint> p = read_points(QJsonArray{ v }, where, field);
            return p.front();
        }
        case QMetaType::QPolygon:
            return QVariant::fromValue(QPolygon(read_points(v, where, field)));
        case QMetaType::QStringList: {
            if (!v.isArray())
                wrong_type(where, field);
            QStringList list;
            for (const QJsonValue &e : v.toArray()) {
                if (!e.isString())
                    wrong_type(where, field);
                list << e.toString();
            }
            return list;
        }
        case QMetaType::QVariantList:
            if (!v.isArray() || v.toArray().size() > MAX_LIST_LENGTH)
                wrong_type(where, field);
            return v.toArray().toVariantList();
        case QMetaType::QVariantMap:
            if (!v.isObject())
                wrong_type(where, field);
            return v.toObject().toVariantMap();
        default:
            break;
    }
    if (def.metaType() == QMetaType::fromType<QList<QPoint>>())
        return QVariant::fromValue(read_points(v, where, field));
    wrong_type(where, field);
}

ObjectPtr read_object(const QJsonValue &value, qsizetype index, QSet<QString> &ids)
{
    const QString where =
      QCoreApplication::translate("orvane::ProjectFile", "Objekt %1").arg(index + 1);
    if (!value.isObject())
        fail(QCoreApplication::translate("orvane::ProjectFile", "%1 ist kein JSON-Objekt.")
               .arg(where));
    const QJsonObject json = value.toObject();
    const QJsonValue type = json.value(QLatin1String("type"));
    if (!type.isString())
        wrong_type(where, QStringLiteral("type"));
    if (!object_kinds().contains(type.toString()))
        fail(QCoreApplication::translate("orvane::ProjectFile", "%1 hat die unbekannte Art „%2“.")
               .arg(where, type.toString().left(64)));
    ObjectPtr object = create_object(type.toString());
    if (!object)
        fail(QCoreApplication::translate("orvane::ProjectFile", "%1 hat die unbekannte Art „%2“.")
               .arg(where, type.toString().left(64)));

    const QJsonValue id = json.value(QLatin1String("id"));
    if (!id.isString())
        wrong_type(where, QStringLiteral("id"));
    const QString id_text = id.toString();
    check_rule(id_text, where, QStringLiteral("id"));
    if (ids.contains(id_text))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "%1 hat dieselbe Kennung wie ein anderes Objekt.")
               .arg(where));
    ids.insert(id_text);
    // Fields not in the record's table are ignored; missing ones keep their defaults.
    for (const FieldDef &f : object->fields()) {
        if (!f.set || f.name == QLatin1String("id"))
            continue;
        const QJsonValue v = json.value(f.name);
        if (v.isUndefined())
            continue;
        const QVariant value = read_field(v, f.get(*object), where, f.name);
        check_rule(value, where, f.name);
        if (!object->set(f.name, value))
            out_of_range(where, f.name);
    }
    // The id is not a creation argument: the fresh record takes over the stored one.
    object->id = id_text;
    return object;
}

struct Document
{
    QString image_file;
    QSize image_size;
    int next_step_number = 1;
    std::vector<ObjectPtr> objects;
};

Document parse_document(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "document.json ist kein gültiges JSON (%1 an Stelle %2).")
               .arg(error.errorString())
               .arg(error.offset));
    if (!json.isObject())
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "document.json enthält kein JSON-Objekt."));
    const QJsonObject root = json.object();

    const QJsonValue format = root.value(QLatin1String("format"));
    if (format.isUndefined())
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "In document.json fehlt die Formatnummer."));
    const qint64 number = read_integer(format, {}, QStringLiteral("format"), 1, MAX_IMAGE_SIDE);
    if (number > PROJECT_FORMAT)
        fail(QCoreApplication::translate(
               "orvane::ProjectFile",
               "Das Projekt hat das Format %1 und wurde mit einer neueren Version "
               "von Orvane gespeichert; diese Version liest Format %2.")
               .arg(number)
               .arg(PROJECT_FORMAT));
    const QJsonValue version = root.value(QLatin1String("app_version"));
    if (!version.isString())
        wrong_type({}, QStringLiteral("app_version"));

    Document doc;
    const QJsonValue image = root.value(QLatin1String("image"));
    if (!image.isObject())
        wrong_type({}, QStringLiteral("image"));
    const QJsonObject image_json = image.toObject();
    const QJsonValue file = image_json.value(QLatin1String("file"));
    if (!file.isString())
        wrong_type(QCoreApplication::translate("orvane::ProjectFile", "Bild"),
                   QStringLiteral("file"));
    doc.image_file = file.toString();
    if (doc.image_file != QLatin1String("image.jpg") &&
        doc.image_file != QLatin1String("image.png"))
        out_of_range(QCoreApplication::translate("orvane::ProjectFile", "Bild"),
                     QStringLiteral("file"));
    doc.image_size =
      QSize(int(read_integer(image_json.value(QLatin1String("width")),
                             QCoreApplication::translate("orvane::ProjectFile", "Bild"),
                             QStringLiteral("width"),
                             1,
                             MAX_IMAGE_SIDE)),
            int(read_integer(image_json.value(QLatin1String("height")),
                             QCoreApplication::translate("orvane::ProjectFile", "Bild"),
                             QStringLiteral("height"),
                             1,
                             MAX_IMAGE_SIDE)));
    if (qint64(doc.image_size.width()) * doc.image_size.height() > MAX_IMAGE_PIXELS)
        fail(QCoreApplication::translate(
               "orvane::ProjectFile",
               "Das Bild ist mit %1 × %2 Pixeln zu groß (höchstens %3 Megapixel).")
               .arg(doc.image_size.width())
               .arg(doc.image_size.height())
               .arg(MAX_IMAGE_PIXELS / 1'000'000));

    doc.next_step_number = int(read_integer(root.value(QLatin1String("next_step_number")),
                                            {},
                                            QStringLiteral("next_step_number"),
                                            1,
                                            MAX_STEP_NUMBER));

    const QJsonValue objects = root.value(QLatin1String("objects"));
    if (!objects.isArray())
        wrong_type({}, QStringLiteral("objects"));
    const QJsonArray list = objects.toArray();
    if (list.size() > MAX_OBJECTS)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Das Projekt enthält zu viele Objekte (%1, höchstens %2).")
               .arg(list.size())
               .arg(MAX_OBJECTS));
    QSet<QString> ids;
    doc.objects.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        doc.objects.push_back(read_object(list[i], i, ids));
    return doc;
}

} // namespace

QString image_member_name(const QByteArray &image_bytes)
{
    if (image_bytes.startsWith(JPEG_SIGNATURE))
        return QStringLiteral("image.jpg");
    if (image_bytes.startsWith(PNG_SIGNATURE))
        return QStringLiteral("image.png");
    return {};
}

namespace {

using MemberReader = std::function<QByteArray(const char *name, qint64 cap)>;

ProjectContent read_members(const MemberReader &read)
{
    Document doc = parse_document(read(DOCUMENT_MEMBER, MAX_DOCUMENT_BYTES));
    const QByteArray image_name = doc.image_file.toLatin1();
    ProjectContent content;
    content.image_bytes = read(image_name.constData(), MAX_IMAGE_MEMBER_BYTES);
    // Only JPEG and PNG content, as the member's name says, ever reaches a decoder.
    if (image_member_name(content.image_bytes) != doc.image_file)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Der Bildeintrag „%1“ enthält kein Bild dieser Art.")
               .arg(doc.image_file));
    try {
        content.image = decode_image_data(content.image_bytes);
    } catch (const DocumentError &e) {
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Das Bild des Projekts ist unbrauchbar: %1")
               .arg(e.message()));
    }
    if (content.image.size() != doc.image_size)
        fail(QCoreApplication::translate(
               "orvane::ProjectFile",
               "Das Bild des Projekts hat %1 × %2 Pixel statt der angegebenen %3 × %4.")
               .arg(content.image.width())
               .arg(content.image.height())
               .arg(doc.image_size.width())
               .arg(doc.image_size.height()));
    content.objects = std::move(doc.objects);
    content.next_step_number = doc.next_step_number;
    return content;
}

} // namespace

ProjectContent read_project(const QByteArray &bytes)
{
    const Archive archive(bytes);
    return read_members([&](const char *name, qint64 cap) { return archive.read(name, cap); });
}

ProjectContent read_project_directory(const QString &dir)
{
    return read_members([&](const char *name, qint64 cap) {
        const QString path = QDir(dir).filePath(QString::fromLatin1(name));
        const QFileInfo info(path);
        if (!info.isFile())
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Im Projekt fehlt der Eintrag „%1“.")
                   .arg(QLatin1String(name)));
        if (info.size() > cap)
            fail(QCoreApplication::translate("orvane::ProjectFile", "Der Eintrag „%1“ ist zu groß.")
                   .arg(QLatin1String(name)));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Der Eintrag „%1“ kann nicht gelesen werden (%2).")
                   .arg(QLatin1String(name), file.errorString()));
        QByteArray data = file.read(cap + 1);
        if (data.size() > cap)
            fail(QCoreApplication::translate("orvane::ProjectFile", "Der Eintrag „%1“ ist zu groß.")
                   .arg(QLatin1String(name)));
        return data;
    });
}

ProjectContent read_project_file(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        fail(
          QCoreApplication::translate("orvane::ProjectFile", "Die Datei „%1“ wurde nicht gefunden.")
            .arg(path));
    if (!info.isFile())
        fail(QCoreApplication::translate("orvane::ProjectFile", "„%1“ ist keine Datei.").arg(path));
    if (info.size() > MAX_PROJECT_FILE_BYTES)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Die Datei ist zu groß für ein Projekt."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Die Datei konnte nicht gelesen werden (%1).")
               .arg(file.errorString()));
    return read_project(file.readAll());
}

QByteArray project_image_bytes(const ProjectState &state)
{
    return project_image_bytes(
      state.original_image, state.image_file_bytes, state.image_is_cropped);
}

QByteArray project_image_bytes(const QImage &image, const QByteArray &file_bytes, bool cropped)
{
    if (!cropped && !image_member_name(file_bytes).isEmpty())
        return file_bytes;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(PNG_QUALITY);
    if (!writer.write(image))
        throw DocumentError(
          QCoreApplication::translate("orvane::ProjectFile",
                                      "Das Bild konnte nicht als PNG kodiert werden: %1")
            .arg(writer.errorString()));
    return bytes;
}

QByteArray document_json(const std::vector<ObjectPtr> &objects,
                         int next_step_number,
                         const QString &image_member,
                         QSize image_size)
{
    QByteArray out = "{\n";
    out += "  \"format\": " + QByteArray::number(PROJECT_FORMAT) + ",\n";
    out += "  \"app_version\": " + json_string(QString::fromLatin1(APP_VERSION)) + ",\n";
    out += "  \"image\": {\"file\": " + json_string(image_member) +
           ", \"width\": " + QByteArray::number(image_size.width()) +
           ", \"height\": " + QByteArray::number(image_size.height()) + "},\n";
    out += "  \"next_step_number\": " + QByteArray::number(next_step_number) + ",\n";
    out += "  \"objects\": [";
    bool first = true;
    for (const ObjectPtr &o : objects) {
        if (!o)
            continue;
        out += (first ? "\n    " : ",\n    ") + object_json(*o);
        first = false;
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

QImage project_preview(const QImage &flattened)
{
    if (flattened.isNull())
        return {};
    if (std::max(flattened.width(), flattened.height()) <= PREVIEW_SIZE)
        return flattened;
    return flattened.scaled(
      PREVIEW_SIZE, PREVIEW_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QByteArray write_project(const QByteArray &document,
                         const QByteArray &image_bytes,
                         const QImage &preview)
{
    const QString image_name = image_member_name(image_bytes);
    if (image_name.isEmpty())
        throw DocumentError(QCoreApplication::translate(
          "orvane::ProjectFile", "Das Bild des Dokuments ist weder JPEG noch PNG."));
    QByteArray preview_bytes;
    if (!preview.isNull()) {
        QBuffer buffer(&preview_bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!preview.save(&buffer, "png"))
            throw DocumentError(QCoreApplication::translate(
              "orvane::ProjectFile", "Die Vorschau konnte nicht erstellt werden."));
    }

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        throw DocumentError(QCoreApplication::translate(
          "orvane::ProjectFile", "Nicht genug Arbeitsspeicher für das Projekt."));
    zip_source_keep(target);
    const auto release = [&] {
        zip_source_free(target);
        zip_error_fini(&error);
    };
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString text = zip_error_text(&error);
        zip_source_free(target);
        release();
        throw DocumentError(
          QCoreApplication::translate("orvane::ProjectFile",
                                      "Das Projekt konnte nicht angelegt werden (%1).")
            .arg(text));
    }
    const auto add = [&](const QByteArray &name, const QByteArray &data, bool compress) {
        zip_source_t *source =
          zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index =
          source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            return false;
        }
        // The pictures are compressed already; deflating them again only costs time.
        return zip_set_file_compression(
                 archive, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0;
    };
    bool ok =
      add(DOCUMENT_MEMBER, document, true) && add(image_name.toLatin1(), image_bytes, false);
    if (ok && !preview_bytes.isEmpty())
        ok = add(PREVIEW_MEMBER, preview_bytes, false);
    if (!ok || zip_close(archive) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        release();
        throw DocumentError(
          QCoreApplication::translate("orvane::ProjectFile",
                                      "Das Projekt konnte nicht gepackt werden (%1).")
            .arg(text));
    }

    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(target, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        zip_source_open(target) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t n = zip_source_read(target, out.data(), st.size);
        zip_source_close(target);
        if (n != zip_int64_t(st.size))
            out.clear();
    }
    release();
    if (out.isEmpty())
        throw DocumentError(QCoreApplication::translate(
          "orvane::ProjectFile", "Das Projekt konnte nicht gepackt werden."));
    return out;
}

void write_project_file(const QString &path, const QByteArray &archive)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DocumentError(
          QCoreApplication::translate("orvane::ProjectFile",
                                      "Die Datei „%1“ kann nicht zum Schreiben geöffnet werden: %2")
            .arg(path, file.errorString()));
    qint64 done = 0;
    while (done < archive.size()) {
        const qint64 n = file.write(archive.constData() + done, archive.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != archive.size() || !file.flush() || !file.commit())
        throw DocumentError(
          QCoreApplication::translate("orvane::ProjectFile",
                                      "Die Datei „%1“ konnte nicht vollständig geschrieben "
                                      "werden. Ist der Datenträger voll?")
            .arg(path));
}

bool is_project_path(const QString &path)
{
    return path.endsWith(QLatin1String(PROJECT_SUFFIX), Qt::CaseInsensitive);
}

void load_document_file(ProjectState &state, const QString &path)
{
    if (!is_project_path(path)) {
        state.load_image(path);
        return;
    }
    ProjectContent content = read_project_file(path);
    state.load_document(content.image,
                        content.image_bytes,
                        path,
                        std::move(content.objects),
                        content.next_step_number);
}

} // namespace orvane
