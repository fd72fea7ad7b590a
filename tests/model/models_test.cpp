/*
 * Exercises the annotation records on their own, without a project around them: identity, starting
 * values, field tables and creation from a name. Records come either from their own types or from
 * create_object, and are read back as typed members through object_cast or by field name through
 * fields() and to_field_map(). The tests share no records, so each one stands alone.
 */
#include "model/models.h"

#include <gtest/gtest.h>

#include <QSet>
#include <unordered_set>

using namespace orvane;

// Equality, qHash and the set functors must agree on the id alone. If one of them also looked at
// the fields, an edited record would stop matching its earlier copies.
TEST(AnnotationObjects, IdentityIsTheIdAlone)
{
    auto a = std::make_shared<ArrowObject>();
    auto b = std::make_shared<ArrowObject>();
    EXPECT_NE(*a, *b) << "records with equal fields but fresh ids differ";
    // 32 hex digits and four hyphens make 36 characters, so the id carries no braces, which QUuid
    // adds by default.
    EXPECT_EQ(a->id.size(), 36);
    EXPECT_EQ(a->id, a->id.toLower());
    // The groups run 8-4-4-4-12, so index 14 (8 + 1 + 4 + 1) is the first digit of the third
    // group, where a UUID states its version.
    EXPECT_EQ(a->id[14], QChar('4')) << "version-4 UUID";

    // The clone is taken before the edits, so it keeps x2 at 0 while sharing the id with a.
    ObjectPtr copy = a->clone();
    a->x2 = 99;
    a->color = "#00ff00";
    EXPECT_EQ(*copy, *a);
    EXPECT_EQ(qHash(*copy), qHash(*a));
    EXPECT_EQ(object_cast<ArrowObject>(copy)->x2, 0) << "clone is deep";

    // The set holds only the clone, yet a is found in it: the functors look through the pointers
    // at the ids. The default hash of a shared_ptr would go by address and miss.
    std::unordered_set<ObjectPtr, ObjectIdHash, ObjectIdEqual> set{ copy };
    EXPECT_EQ(set.count(a), 1u);
    // Null counts as the same as null but never as a record, so the comparison has to test the
    // pointers before reading an id.
    EXPECT_TRUE(same_object(nullptr, nullptr));
    EXPECT_FALSE(same_object(a, nullptr));
}

TEST(AnnotationObjects, DefaultsOfEveryKind)
{
    // The loop runs over object_kinds() rather than a fixed list, so a newly listed kind has to
    // start red and solid or get an entry in own_colors.
    for (const QString &kind : object_kinds()) {
        ObjectPtr o = create_object(kind);
        // ASSERT rather than EXPECT, because the next lines dereference the record.
        ASSERT_TRUE(o) << kind.toStdString();
        EXPECT_EQ(o->type(), kind);
        // The highlighter starts yellow, the redaction and the spotlight black; every other
        // kind red.
        static const QHash<QString, QString> own_colors = { { "highlighter", "#ffff00" },
                                                            { "redaction", "black" },
                                                            { "spotlight", "black" } };
        EXPECT_EQ(o->color, own_colors.value(kind, "red"));
        EXPECT_EQ(o->line_style, "solid");
    }
    TextObject t;
    EXPECT_EQ(t.size, 36);
    EXPECT_EQ(t.bg_color, "none");
    EXPECT_FALSE(t.bg_border);
    EXPECT_EQ(t.font_family, "Arial");
    // The callout also has the bg fields of the text, but starts with a white, bordered background
    // instead of none.
    CalloutObject c;
    EXPECT_EQ(c.bg_color, "white");
    EXPECT_TRUE(c.bg_border);
    StepObject s;
    EXPECT_EQ(s.r, 20);
    EXPECT_EQ(s.size, 20);
    EXPECT_EQ(s.text, "1");
    SymbolObject sym;
    EXPECT_EQ(sym.width, 60);
    EXPECT_EQ(sym.height, 60);
    EXPECT_EQ(sym.symbol_name, "check");
    EXPECT_EQ(sym.rotation, 0);
    // An unknown kind gives a null pointer, not an exception, so callers have to test the result.
    EXPECT_FALSE(create_object("polygon"));
}

// The names are compared as lists, so order matters as well as content. Every kind listed here
// opens with color, line_style and id; type comes last except in symbol, where it stands fourth.
TEST(AnnotationObjects, FieldTablesFollowRecordOrder)
{
    struct Case
    {
        const char *kind;
        QStringList fields;
    } cases[] = {
        { "text",
          { "color",
            "line_style",
            "id",
            "x",
            "y",
            "text",
            "size",
            "bg_color",
            "bg_border",
            "font_family",
            "bold",
            "underline",
            "shadow",
            "type" } },
        { "arrow", { "color", "line_style", "id", "x1", "y1", "x2", "y2", "width", "type" } },
        { "rectangle",
          { "color", "line_style", "id", "x1", "y1", "x2", "y2", "width", "fill", "type" } },
        { "ellipse",
          { "color", "line_style", "id", "x1", "y1", "x2", "y2", "width", "fill", "type" } },
        { "circle", { "color", "line_style", "id", "cx", "cy", "r", "width", "fill", "type" } },
        { "dimension",
          { "color",
            "line_style",
            "id",
            "x1",
            "y1",
            "x2",
            "y2",
            "text",
            "width",
            "size",
            "type" } },
        { "symbol",
          { "color",
            "line_style",
            "id",
            "type",
            "symbol_name",
            "x",
            "y",
            "width",
            "height",
            "rotation" } },
        { "blur", { "color", "line_style", "id", "x1", "y1", "x2", "y2", "type" } },
        { "step", { "color", "line_style", "id", "cx", "cy", "r", "text", "size", "type" } },
        { "line", { "color", "line_style", "id", "x1", "y1", "x2", "y2", "width", "type" } },
        { "callout",
          { "color",
            "line_style",
            "id",
            "x",
            "y",
            "target_x",
            "target_y",
            "text",
            "size",
            "bg_color",
            "bg_border",
            "type" } },
        { "pen", { "color", "line_style", "id", "points", "width", "type" } },
        { "highlighter", { "color", "line_style", "id", "points", "width", "type" } },
        { "redaction", { "color", "line_style", "id", "x1", "y1", "x2", "y2", "type" } },
    };
    for (const Case &c : cases) {
        ObjectPtr o = create_object(c.kind);
        QStringList names;
        for (const FieldDef &f : o->fields())
            names << f.name;
        EXPECT_EQ(names, c.fields) << c.kind;
        const QVariantMap map = o->to_field_map();
        // A QVariantMap sorts its keys and so loses the record order; only the set of names can be
        // compared here.
        EXPECT_EQ(QSet<QString>(map.keyBegin(), map.keyEnd()),
                  QSet<QString>(c.fields.begin(), c.fields.end()));
        EXPECT_EQ(map.value("type").toString(), c.kind);
        EXPECT_EQ(map.value("id").toString(), o->id);
    }
}

TEST(AnnotationObjects, CreateByNameSetsFieldsAndIgnoresTypeAndUnknown)
{
    // The arguments mix real fields with three that must have no effect: type, a rotation that a
    // dimension does not have, and id. The first parameter alone decides the kind.
    ObjectPtr o = create_object("dimension",
                                { { "x1", 3 },
                                  { "text", "12 mm" },
                                  { "type", "arrow" },
                                  { "rotation", 45 },
                                  { "id", "fixed" } });
    auto d = object_cast<DimensionObject>(o);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->x1, 3);
    EXPECT_EQ(d->text, "12 mm");
    EXPECT_NE(d->id, "fixed") << "id is never a creation argument";
    EXPECT_FALSE(o->has_field("rotation"));
    // set() reports a refused field by returning false and leaves the record as it was.
    EXPECT_FALSE(o->set("type", "arrow"));
    EXPECT_EQ(o->type(), "dimension");
}
