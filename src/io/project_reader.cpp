/*
 * Turns the bytes of document.json into a ProjectDocument or raises ProjectError at the first
 * fault. parse_document checks the head from the format number to the frame, then hands each list
 * entry to read_object, which creates an object of the stated kind and fills it through its field
 * table. Each field value passes two gates: read_field settles the JSON type, check_rule the rule
 * for that field name. The set of ids is shared by all objects of one document, so that a
 * duplicate is noticed. The helpers that report faults do not return, which the code after them
 * relies on.
 */
#include "io/project_reader.h"

#include "io/project_format.h"
#include "model/field_rules.h"
#include "model/image_load.h"
#include "model/kinds.h"
#include "model/project_state.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPoint>
#include <QPolygon>
#include <QSet>
#include <QVariant>

#include <cmath>
#include <limits>

namespace orvane {

namespace {

// A picture side beyond this belongs to no sane document (the pixel cap comes on top).
constexpr qint64 MAX_IMAGE_SIDE = 1'000'000;
// Bounds only fields of type QVariantList; point lists have their own cap, MAX_POINTS.
constexpr qsizetype MAX_LIST_LENGTH = 1'000'000;
constexpr int MAX_STEP_NUMBER = 1'000'000;

[[noreturn]] void fail(const QString &reason)
{
    project_fail(reason);
}

// Names the place for a message. An empty `where` stands for the top level of the document, where
// the field name alone is enough.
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

// Reads a whole number from lo to hi, both included. JSON numbers arrive as doubles, so 3.0 is
// accepted as 3, while 3.5 is a wrong type. A missing key gives an undefined value, which is no
// number and is refused as well; callers with an optional key test for that first.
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
    // The range is checked while the value is still a double, since converting one that does not
    // fit qint64 is undefined behaviour. The bounds used in this reader are small enough to be
    // exact as doubles.
    if (d < double(lo) || d > double(hi))
        out_of_range(where, field);
    return qint64(d);
}

// Refuses a value (already in the field's type) that breaks the field's rule, saying why.
void check_rule(const QVariant &value, const QString &where, const QString &field)
{
    // Accepted is the only verdict that returns to the caller. WrongType needs no break because
    // wrong_type throws.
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
        // Leaves the switch to pick the most telling message below: the bounds for an integer, the
        // length for the text field, otherwise a general one.
        case FieldVerdict::OutOfRange:
            break;
    }
    // This depends on read_field having returned a real int; a value left as a double would get
    // the general message without the bounds.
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

// Reads a list of [x, y] pairs, the form json_points writes. An empty list is accepted here;
// whether the field allows one is left to check_rule.
QList<QPoint> read_points(const QJsonValue &v, const QString &where, const QString &field)
{
    if (!v.isArray())
        wrong_type(where, field);
    const QJsonArray array = v.toArray();
    // Checked before the reserve below, so the length in the file cannot ask for more memory than
    // MAX_POINTS points need.
    if (array.size() > MAX_POINTS)
        out_of_range(where, field);
    QList<QPoint> points;
    points.reserve(array.size());
    for (const QJsonValue &p : array) {
        const QJsonArray xy = p.toArray();
        // toArray gives an empty array for a value that is none, so the size test would catch that
        // too. Exactly two entries are needed: [3, 4] passes, [3] and [3, 4, 5] do not.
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
    // The type comes from the value the fresh object holds, not from the JSON, so the file cannot
    // change the type of a field. The result has to carry exactly that type, because check_rule
    // and the setter receive it next.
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
            // The point is wrapped in an array of one so that read_points can check it: [3, 4]
            // becomes [[3, 4]]. That function throws or returns one point per entry, so front()
            // has an element to return.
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
            // Only the outer shape and the length are checked here. The entries take whatever
            // types Qt derives from the JSON, so rules about them belong in check_field_value.
            return v.toArray().toVariantList();
        case QMetaType::QVariantMap:
            if (!v.isObject())
                wrong_type(where, field);
            return v.toObject().toVariantMap();
        default:
            break;
    }
    // As in the writer, this type cannot be a case label. A default of any type not handled up to
    // here ends in wrong_type, whatever the JSON holds.
    if (def.metaType() == QMetaType::fromType<QList<QPoint>>())
        return QVariant::fromValue(read_points(v, where, field));
    wrong_type(where, field);
}

// Builds one object from its list entry. `index` counts from 0 but messages count from 1, so the
// first entry is reported as "Objekt 1". `ids` holds the ids of the entries read before and gains
// this one.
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
    // The name is looked up in the known kinds before anything is created. The message quotes at
    // most 64 characters of it, as its length is up to the file.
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
    // The rule is checked before the look-up, so that only well-formed ids enter the set.
    check_rule(id_text, where, QStringLiteral("id"));
    if (ids.contains(id_text))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "%1 hat dieselbe Kennung wie ein anderes Objekt.")
               .arg(where));
    ids.insert(id_text);
    // Fields not in the record's table are ignored; missing ones keep their defaults.
    for (const FieldDef &f : object->fields()) {
        // Fields without a setter cannot be taken from the file. The id has been checked above and
        // is assigned after the loop.
        if (!f.set || f.name == QLatin1String("id"))
            continue;
        const QJsonValue v = json.value(f.name);
        // Only a missing key keeps the default. An explicit null is not undefined and is refused
        // by read_field as a wrong type.
        if (v.isUndefined())
            continue;
        const QVariant value = read_field(v, f.get(*object), where, f.name);
        check_rule(value, where, f.name);
        // The setter has the last word: a value that passed both checks can still be turned down
        // by the object itself.
        if (!object->set(f.name, value))
            out_of_range(where, f.name);
    }
    // The id is not a creation argument: the fresh record takes over the stored one.
    object->id = id_text;
    return object;
}

} // namespace

// The order of the checks decides which fault is reported, since the first one ends the reading.
// Of the keys read here, quarter_turns, crop and frame may be missing; the others must be there.
ProjectDocument parse_document(const QByteArray &text)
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
    // The format number is judged before the other keys, so a project from a newer version is
    // refused for its format and not for some key that has changed since. With PROJECT_FORMAT at
    // 2, a 3 is refused here, while 1 and 2 go on. The upper bound serves only to keep the number
    // sane.
    const qint64 number = read_integer(format, {}, QStringLiteral("format"), 1, MAX_IMAGE_SIDE);
    if (number > PROJECT_FORMAT)
        fail(QCoreApplication::translate(
               "orvane::ProjectFile",
               "Das Projekt hat das Format %1 und wurde mit einer neueren Version "
               "von Orvane gespeichert; diese Version liest Format %2.")
               .arg(number)
               .arg(PROJECT_FORMAT));
    const QJsonValue version = root.value(QLatin1String("app_version"));
    // The version must be a string, but its content is not used; only the format number decides
    // whether the project can be read.
    if (!version.isString())
        wrong_type({}, QStringLiteral("app_version"));

    ProjectDocument doc;
    const QJsonValue image = root.value(QLatin1String("image"));
    if (!image.isObject())
        wrong_type({}, QStringLiteral("image"));
    const QJsonObject image_json = image.toObject();
    const QJsonValue file = image_json.value(QLatin1String("file"));
    if (!file.isString())
        wrong_type(QCoreApplication::translate("orvane::ProjectFile", "Bild"),
                   QStringLiteral("file"));
    doc.image_file = file.toString();
    // These two names are the only ones accepted, compared with case: "Image.png" is refused.
    if (doc.image_file != QLatin1String("image.jpg") &&
        doc.image_file != QLatin1String("image.png"))
        out_of_range(QCoreApplication::translate("orvane::ProjectFile", "Bild"),
                     QStringLiteral("file"));
    const QString image_where = QCoreApplication::translate("orvane::ProjectFile", "Bild");
    // Reads one number of the image or crop. Positions may start at 0, sides at 1, so an empty
    // picture or crop is refused. MAX_IMAGE_SIDE fits an int, which makes the cast exact.
    const auto extent = [&](const QJsonObject &json, const char *name, qint64 lo) {
        return int(read_integer(json.value(QLatin1String(name)),
                                image_where,
                                QString::fromLatin1(name),
                                lo,
                                MAX_IMAGE_SIDE));
    };
    doc.image_size = QSize(extent(image_json, "width", 1), extent(image_json, "height", 1));
    // Turns and crop came with format 2; without them the member is the image itself.
    const QJsonValue turns = image_json.value(QLatin1String("quarter_turns"));
    // A missing key leaves the default of 0 turns; a 4 is refused, not reduced to 0.
    if (!turns.isUndefined())
        doc.quarter_turns =
          int(read_integer(turns, image_where, QStringLiteral("quarter_turns"), 0, 3));
    const QJsonValue crop = image_json.value(QLatin1String("crop"));
    // Without the key doc.crop stays empty, which callers must tell apart from a crop at 0, 0.
    if (!crop.isUndefined()) {
        if (!crop.isObject())
            wrong_type(image_where, QStringLiteral("crop"));
        const QJsonObject rect = crop.toObject();
        doc.crop = QRect(extent(rect, "x", 0),
                         extent(rect, "y", 0),
                         extent(rect, "width", 1),
                         extent(rect, "height", 1));
        // With an image of 800 × 600, a crop at 10, 20 must also measure 800 × 600. The size of
        // the member's own picture is not among the values read here, so whether the crop lies
        // within it has to be checked where the picture is loaded.
        if (doc.crop->size() != doc.image_size)
            fail(QCoreApplication::translate(
                   "orvane::ProjectFile",
                   "Der Zuschnitt des Projekts ist %1 × %2 Pixel groß, das Bild aber %3 × %4.")
                   .arg(doc.crop->width())
                   .arg(doc.crop->height())
                   .arg(doc.image_size.width())
                   .arg(doc.image_size.height()));
    }
    // Two sides that are each allowed can still be too much together. The product is formed in
    // qint64 because 1,000,000 × 1,000,000 is far beyond an int.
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
    // The count is checked before memory is reserved and before any object is created.
    if (list.size() > MAX_OBJECTS)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Das Projekt enthält zu viele Objekte (%1, höchstens %2).")
               .arg(list.size())
               .arg(MAX_OBJECTS));
    const QJsonValue frame = root.value(QLatin1String("frame"));
    if (!frame.isUndefined()) {
        if (!frame.isObject())
            wrong_type({}, QStringLiteral("frame"));
        // from_map reports its faults as DocumentError, the base class. They are raised again as
        // ProjectError, so that callers need to catch only that type.
        try {
            doc.frame = FrameStyle::from_map(frame.toObject().toVariantMap());
        } catch (const DocumentError &e) {
            fail(e.message());
        }
    }
    // Lives for one call, so the same id may occur in different documents but not twice in one.
    QSet<QString> ids;
    doc.objects.reserve(size_t(list.size()));
    // The objects keep the order of the list, which is also the order in which the writer puts
    // them out.
    for (qsizetype i = 0; i < list.size(); ++i)
        doc.objects.push_back(read_object(list[i], i, ids));
    return doc;
}

} // namespace orvane
