// The field rules hold the same everywhere: for every kind and every writable field, a value
// at the field's limits is taken by the record, written and read back unchanged, while a
// value just past them is refused by the record (which keeps what it had) and by the project
// reader, with the field named in the reason. The writer refuses a record that breaks them.
#include "io/project_file.h"
#include "model/field_rules.h"
#include "model/kinds.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPolygon>

using namespace orvane;

namespace {

// One probe for a field: the value, whether the record must take it, and a label that goes into
// the trace so that a failure shows which probe it was.
struct Limit
{
    QVariant value;
    bool accepted;
    const char *what;
};

// The sign of x alternates, so both ends of the coordinate range are covered, while y stays within
// 0 to 999: points(2, 5) gives (-5, 0) and (5, 1).
QPolygon points(qsizetype count, int coordinate)
{
    QPolygon p;
    p.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        p.append(QPoint(i % 2 ? coordinate : -coordinate, int(i % 1000)));
    return p;
}

// Values at and just past the limits of a field, chosen by its name and type.
std::vector<Limit> limits_of(const QString &field, const QVariant &def)
{
    // Fields with rules of their own must be matched by name first; further down, only the choice
    // list or the type of the default value would decide, and their special cases would go
    // unprobed.
    if (field == QLatin1String("color"))
        return { { "#00ff7f", true, "hex" },
                 { "red", true, "name" },
                 { "bogus", false, "unknown name" },
                 { "#12345", false, "five digits" },
                 { QString(MAX_NAME_LENGTH + 1, QLatin1Char('a')), false, "long" } };
    // Taking the accepted values from line_styles() means a style added there is probed without a
    // change here. Fills and backgrounds work the same way.
    if (field == QLatin1String("line_style")) {
        std::vector<Limit> l;
        for (const LineStyle &s : line_styles())
            l.push_back({ QString::fromLatin1(s.value), true, s.value });
        l.push_back({ "wavy", false, "unknown" });
        return l;
    }
    if (field == QLatin1String("fill")) {
        std::vector<Limit> l;
        for (const Fill &f : fills())
            l.push_back({ QString::fromLatin1(f.value), true, f.value });
        l.push_back({ "half", false, "unknown" });
        l.push_back({ QString(), false, "empty" });
        return l;
    }
    if (field == QLatin1String("bg_color")) {
        std::vector<Limit> l;
        for (const Background &b : backgrounds())
            l.push_back({ QString::fromLatin1(b.value), true, b.value });
        l.push_back({ "bogus", false, "unknown" });
        return l;
    }
    if (field == QLatin1String("font_family"))
        return { { QString(MAX_NAME_LENGTH, QLatin1Char('F')), true, "longest" },
                 { QString(MAX_NAME_LENGTH + 1, QLatin1Char('F')), false, "too long" },
                 { QString(), false, "empty" } };
    // The names refused for their characters are short, and the one refused for its length uses a
    // letter that is accepted at the full length, so each probe breaks a single rule.
    if (field == QLatin1String("symbol_name"))
        return { { QString(MAX_SYMBOL_NAME_LENGTH, QLatin1Char('z')), true, "longest" },
                 { "arrow_up-2", true, "catalog form" },
                 { QString(MAX_SYMBOL_NAME_LENGTH + 1, QLatin1Char('z')), false, "too long" },
                 { "../../etc/evil", false, "leaves the folder" },
                 { "sub/star", false, "separator" },
                 { "star.svg", false, "dot" },
                 { QString(), false, "empty" } };
    // An empty list means the field has no fixed choices. Fields with choices that aren't strings
    // go on to the switch, since "bogus" and the empty string only make sense as probes for text.
    const std::vector<FieldChoice> &choices = field_choices(field);
    if (!choices.empty() && def.metaType().id() == QMetaType::QString) {
        std::vector<Limit> l;
        for (const FieldChoice &c : choices)
            l.push_back({ c.value, true, "a choice" });
        l.push_back({ "bogus", false, "not a choice" });
        l.push_back({ QString(), false, "empty" });
        return l;
    }
    switch (def.metaType().id()) {
        case QMetaType::Bool:
            return { { true, true, "true" }, { false, true, "false" } };
        case QMetaType::Int: {
            // A range of 1 to 100000 gives the probes 1 and 100000, which must be taken, and 0 and
            // 100001, which must be refused. The outer two are passed as qlonglong so that the
            // cast to int can't bring them back into range.
            const IntegerRange r = integer_range(field);
            return { { int(r.lo), true, "lowest" },
                     { int(r.hi), true, "highest" },
                     { qlonglong(r.lo - 1), false, "below" },
                     { qlonglong(r.hi + 1), false, "above" } };
        }
        case QMetaType::QString:
            return { { QString(MAX_TEXT_LENGTH, QLatin1Char('x')), true, "longest" },
                     { QString(MAX_TEXT_LENGTH + 1, QLatin1Char('x')), false, "too long" } };
        case QMetaType::QPolygon:
            // The accepted polygon is at both limits at once. The refused ones break one each: one
            // point too many with every x at 0, or just two points with x one past the limit.
            return { { QVariant::fromValue(points(MAX_POINTS, MAX_COORDINATE)), true, "most" },
                     { QVariant::fromValue(points(MAX_POINTS + 1, 0)), false, "too many" },
                     { QVariant::fromValue(points(2, MAX_COORDINATE + 1)), false, "far" } };
        default:
            // A field of a type not handled above fails the test instead of passing unprobed; the
            // empty list lets the remaining fields still run.
            ADD_FAILURE() << "no limits for " << field.toStdString();
            return {};
    }
}

QByteArray tiny_png()
{
    // The 8 x 6 size is repeated in the document_json() calls, so change them together.
    QImage image(8, 6, QImage::Format_RGB888);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

QByteArray project_of(const std::vector<ObjectPtr> &objects)
{
    const QByteArray image = tiny_png();
    return write_project(
      document_json(objects, 1, image_member_name(image), QSize(8, 6)), image, {});
}

// The JSON form the writer gives a field value, for planting refused values in a document.
QJsonValue json_of(const QVariant &value)
{
    // QJsonValue::fromVariant() has no array form for a QPolygon, so the list of [x, y] pairs is
    // built by hand: (-5, 0), (5, 1) becomes [[-5, 0], [5, 1]].
    if (value.metaType() == QMetaType::fromType<QPolygon>()) {
        QJsonArray list;
        for (const QPoint &p : value.value<QPolygon>())
            list.append(QJsonArray{ p.x(), p.y() });
        return list;
    }
    return QJsonValue::fromVariant(value);
}

// A project whose only object is a default record of the kind with one field replaced.
QByteArray project_with(const QString &kind, const QString &field, const QVariant &value)
{
    const QByteArray image = tiny_png();
    // The document is first made from a valid default record, because the writer would itself
    // refuse the bad value. The value is planted in the JSON afterwards, so it is the reader that
    // has to catch it.
    QJsonObject doc =
      QJsonDocument::fromJson(document_json({ create_object(kind) }, 1, "image.png", QSize(8, 6)))
        .object();
    // Qt's JSON getters return copies, so the changed object has to be put back into the array and
    // the array back into the document; otherwise the edit would be lost.
    QJsonArray objects = doc.value("objects").toArray();
    QJsonObject object = objects[0].toObject();
    object.insert(field, json_of(value));
    objects[0] = object;
    doc.insert("objects", objects);
    return write_project(QJsonDocument(doc).toJson(), image, {});
}

// For each kind, refused values are tried one at a time, while the records with accepted values
// are collected and go through a single project at the end of the kind's turn.
TEST(FieldLimits, EveryFieldOfEveryKindRoundTripsAtItsLimitsAndRefusesPastThem)
{
    // Counted so that an empty kind list or probe table, with which the loops would check nothing,
    // still fails at the end.
    int accepted = 0, refused = 0;
    for (const KindInfo &kind : kind_list()) {
        std::vector<ObjectPtr> written;
        std::vector<std::pair<QString, QVariant>> expected;
        for (const FieldDef &f : kind.fields()) {
            // A field without a setter can't be given a value, and id is left out of the probes.
            if (!f.set || f.name == QLatin1String("id"))
                continue;
            // The type of the default value in a fresh record picks the probes for fields not
            // matched by name.
            const ObjectPtr prototype = kind.make();
            for (const Limit &limit : limits_of(f.name, f.get(*prototype))) {
                SCOPED_TRACE(kind.type.toStdString() + "." + f.name.toStdString() + " " +
                             limit.what);
                // A new record for every probe keeps earlier values out of it, so "before" is the
                // default.
                ObjectPtr o = kind.make();
                const QVariant before = o->get(f.name);
                EXPECT_EQ(o->set(f.name, limit.value), limit.accepted);
                // The same value also goes in through create_object(), which must still return a
                // record when it refuses the value, with the field at its default.
                const ObjectPtr created = create_object(kind.type, { { f.name, limit.value } });
                if (limit.accepted) {
                    EXPECT_EQ(o->get(f.name), limit.value);
                    EXPECT_EQ(created->get(f.name), limit.value);
                    // Both lists grow together, so index i pairs a record with the one field that
                    // was set in it.
                    written.push_back(o);
                    expected.emplace_back(f.name, limit.value);
                    ++accepted;
                    continue;
                }
                EXPECT_EQ(o->get(f.name), before);
                EXPECT_EQ(created->get(f.name), before);
                try {
                    read_project(project_with(kind.type, f.name, limit.value));
                    // Reached only when nothing was thrown. It doesn't end the test, so the other
                    // probes still run.
                    ADD_FAILURE() << "the reader took it";
                } catch (const ProjectError &e) {
                    EXPECT_TRUE(e.message().contains(f.name)) << e.message().toStdString();
                }
                ++refused;
            }
        }
        SCOPED_TRACE(kind.type.toStdString());
        const ProjectContent read = read_project(project_of(written));
        // Has to stop the test here, as the loop below indexes both lists by the same i.
        ASSERT_EQ(read.objects.size(), written.size());
        for (size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(read.objects[i]->get(expected[i].first), expected[i].second)
              << expected[i].first.toStdString();
            // The whole map is compared too, so a change to a field that wasn't probed is also
            // noticed.
            EXPECT_EQ(read.objects[i]->to_field_map(), written[i]->to_field_map());
        }
    }
    // Every kind has fields; the table reached all of them.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}

TEST(FieldLimits, ShapesFromFilesWithoutTheFillOpenUnfilled)
{
    std::vector<ObjectPtr> shapes;
    // "tint" differs from the expected "none", so "none" after reading can only come from the
    // missing key.
    for (const char *kind : { "rectangle", "circle", "ellipse" })
        shapes.push_back(
          create_object(kind, { { "fill", "tint" }, { "width", 9 }, { "x2", 40 }, { "r", 30 } }));
    QJsonObject doc =
      QJsonDocument::fromJson(document_json(shapes, 1, "image.png", QSize(8, 6))).object();
    QJsonArray objects = doc.value("objects").toArray();
    for (qsizetype i = 0; i < objects.size(); ++i) {
        QJsonObject object = objects[i].toObject();
        // Makes sure the writer put the fill in; without it the remove() below would do nothing
        // and the test would prove nothing.
        ASSERT_EQ(object.value("fill").toString(), "tint");
        object.remove("fill");
        objects[i] = object;
    }
    doc.insert("objects", objects);
    const ProjectContent read =
      read_project(write_project(QJsonDocument(doc).toJson(), tiny_png(), {}));
    ASSERT_EQ(read.objects.size(), shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(shapes[i]->type().toStdString());
        EXPECT_EQ(read.objects[i]->get("fill").toString(), "none");
        EXPECT_EQ(read.objects[i]->get("width").toInt(), 9) << "the rest is read as written";
    }
}

TEST(FieldLimits, TheWriterRefusesARecordThatBreaksTheRules)
{
    auto text = std::make_shared<TextObject>();
    text->bg_color = QStringLiteral("bogus"); // past set(), as only code can do
    try {
        // The exception must come from document_json() itself, before any project bytes are made.
        document_json({ text }, 1, "image.png", QSize(8, 6));
        ADD_FAILURE() << "written";
    } catch (const ProjectError &e) {
        EXPECT_TRUE(e.message().contains("bg_color")) << e.message().toStdString();
    }
}

TEST(FieldLimits, ReasonsNameTheRuleThatWasBroken)
{
    struct Case
    {
        const char *kind;
        const char *field;
        QVariant value;
        const char *reason;
    };
    // The reasons are fragments of the reader's German messages. The 10001 is MAX_TEXT_LENGTH + 1,
    // so this text has to follow when the constant changes.
    const Case cases[] = {
        { "rectangle", "width", 0, "(1 bis 100000)" },
        { "text", "text", QString(MAX_TEXT_LENGTH + 1, 'x'), "zu lang (10001 Zeichen" },
        { "symbol", "symbol_name", "../../x", "kein Symbolname des Katalogs" },
        { "text", "bg_color", "bogus", "außerhalb des erlaubten Bereichs" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        try {
            read_project(project_with(c.kind, c.field, c.value));
            ADD_FAILURE() << "read";
        } catch (const ProjectError &e) {
            // The expected fragments are UTF-8, as in "außerhalb", and are decoded as such before
            // the search.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason)))
              << e.message().toStdString();
        }
    }
}

} // namespace
