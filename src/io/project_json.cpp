/*
 * Builds the text of the document piece by piece as bytes, so the order and spacing of the keys
 * are set by this code alone. document_json writes the head, the optional frame and then the
 * objects; for each object object_json walks the field table, and json_value turns every value
 * into text by its QVariant type, calling itself for lists and maps. No state is kept between
 * calls. A value that cannot be written raises ProjectError, so a caller gets the whole text or
 * none.
 */
#include "io/project_json.h"

#include "io/project_format.h"
#include "model/field_rules.h"
#include "model/project_state.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPoint>
#include <QPolygon>
#include <QVariant>

#include <cmath>

namespace orvane {

namespace {

[[noreturn]] void fail(const QString &reason)
{
    project_fail(reason);
}

QByteArray json_string(const QString &text)
{
    // QJsonDocument escapes correctly; only the array brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray{ text }).toJson(QJsonDocument::Compact);
    // For the text a"b the array is ["a\"b"]; without its first and last byte "a\"b" is left,
    // quotes included.
    return array.mid(1, array.size() - 2);
}

QByteArray json_number(double v)
{
    // JSON has no spelling for NaN or infinity. The test also has to come before the cast to
    // qint64 below.
    if (!std::isfinite(v))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Eine Zahl des Dokuments ist nicht endlich."));
    // Whole values are written without a fraction or exponent: 2.0 becomes 2. Below 1e15 the cast
    // fits qint64 and a double still holds every whole number exactly.
    if (v == std::floor(v) && std::abs(v) < 1e15)
        return QByteArray::number(qint64(v));
    // 17 significant digits bring any double back unchanged when it is parsed; 0.1 is written as
    // 0.10000000000000001.
    return QByteArray::number(v, 'g', 17);
}

QByteArray json_value(const QVariant &v, const QString &field);

// The points (3, 4) and (5, 6) become [[3, 4], [5, 6]]; an empty list becomes [].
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
            // A single point is written as a list of one and loses the outer brackets: [[3, 4]]
            // becomes [3, 4].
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
            // QVariantMap is sorted by key, so equal maps give equal bytes in whatever order they
            // were filled.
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
    // This type has no built-in QMetaType id that could serve as a case label, so it is compared
    // here.
    if (v.metaType() == QMetaType::fromType<QList<QPoint>>())
        return json_points(v.value<QList<QPoint>>());
    // An invalid QVariant ends here too. A new field type needs a branch in this function and one
    // in read_field of the reader.
    fail(QCoreApplication::translate(
           "orvane::ProjectFile", "Das Feld „%1“ hat einen Typ, den das Projektformat nicht kennt.")
           .arg(field));
}

QByteArray object_json(const BaseObject &object)
{
    QByteArray out = "{";
    bool first = true;
    for (const FieldDef &f : object.fields()) {
        // A field without a setter is written unchecked; the reader does not set such fields from
        // the file either.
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

} // namespace

QByteArray document_json(const std::vector<ObjectPtr> &objects,
                         int next_step_number,
                         const QString &image_member,
                         QSize image_size,
                         const FrameStyle &frame)
{
    // An uncropped, unturned picture: a size of 800 × 600 becomes the crop 0, 0, 800, 600 with no
    // turns.
    return document_json(objects,
                         next_step_number,
                         image_member,
                         ImageGeometry{ 0, QRect(QPoint(0, 0), image_size) },
                         frame);
}

QByteArray document_json(const std::vector<ObjectPtr> &objects,
                         int next_step_number,
                         const QString &image_member,
                         const ImageGeometry &geometry,
                         const FrameStyle &frame)
{
    const QRect &crop = geometry.crop;
    QByteArray out = "{\n";
    out += "  \"format\": " + QByteArray::number(PROJECT_FORMAT) + ",\n";
    out += "  \"app_version\": " + json_string(QString::fromLatin1(APP_VERSION)) + ",\n";
    // The size of the crop is written twice, as the image's and as the crop's own. The reader
    // refuses a document in which the two differ, so both must come from the same rectangle.
    out += "  \"image\": {\"file\": " + json_string(image_member) +
           ", \"width\": " + QByteArray::number(crop.width()) +
           ", \"height\": " + QByteArray::number(crop.height()) +
           ", \"quarter_turns\": " + QByteArray::number(geometry.quarter_turns) +
           ", \"crop\": {\"x\": " + QByteArray::number(crop.x()) +
           ", \"y\": " + QByteArray::number(crop.y()) +
           ", \"width\": " + QByteArray::number(crop.width()) +
           ", \"height\": " + QByteArray::number(crop.height()) + "}},\n";
    out += "  \"next_step_number\": " + QByteArray::number(next_step_number) + ",\n";
    // Only a frame that shows is kept; files without one stay as they were.
    if (frame.enabled) {
        // The reader gives a document without this key a default FrameStyle.
        const QVariantMap map = frame.to_map();
        out += "  \"frame\": {";
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out += (it == map.cbegin() ? "" : ", ") + json_string(it.key()) + ": " +
                   json_value(it.value(), it.key());
        out += "},\n";
    }
    out += "  \"objects\": [";
    bool first = true;
    for (const ObjectPtr &o : objects) {
        // A null entry is left out before the separator is chosen, so it leaves no stray comma.
        if (!o)
            continue;
        out += (first ? "\n    " : ",\n    ") + object_json(*o);
        first = false;
    }
    // With no object written, the bracket closes on the same line and gives [].
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace orvane
