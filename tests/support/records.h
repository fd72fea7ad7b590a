#pragma once
// Record builders shared by the test suites: records of the registered kinds with the fields
// a test names, set through the kinds' field tables.

#include "model/kinds.h"
#include "model/models.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace orvane::test {

// Fields by name and value, in the order they are set.
using FieldValues = std::vector<std::pair<const char *, QVariant>>;

// Sets each named field; a name the kind lacks fails the calling test.
inline void set_fields(BaseObject &o, FieldValues fields)
{
    for (const auto &[name, value] : fields)
        EXPECT_TRUE(o.set(QString::fromLatin1(name), value))
          << o.type().toStdString() << " has no field " << name;
}

// A record of the kind with its defaults and the given fields.
template<class Record>
std::shared_ptr<Record> record(FieldValues fields = {})
{
    auto r = std::make_shared<Record>();
    set_fields(*r, fields);
    return r;
}

// A record of a registered kind named by its TYPE; nullptr (and a failed test) for a type the
// kind list does not know.
inline ObjectPtr record_of(const QString &type, FieldValues fields = {})
{
    const KindInfo *kind = find_kind(type);
    EXPECT_TRUE(kind) << "no kind " << type.toStdString();
    if (!kind)
        return nullptr;
    ObjectPtr o = kind->make();
    set_fields(*o, fields);
    return o;
}

// Kinds placed by two points (arrow, line, rectangle, dimension, blur, ...).
template<class Record>
std::shared_ptr<Record> between(int x1, int y1, int x2, int y2, FieldValues more = {})
{
    auto r = record<Record>({ { "x1", x1 }, { "y1", y1 }, { "x2", x2 }, { "y2", y2 } });
    set_fields(*r, more);
    return r;
}

inline std::shared_ptr<ArrowObject> arrow(int x1, int y1, int x2, int y2, int width = 5)
{
    return between<ArrowObject>(x1, y1, x2, y2, { { "width", width } });
}

inline std::shared_ptr<LineObject> line(int x1, int y1, int x2, int y2, int width = 5)
{
    return between<LineObject>(x1, y1, x2, y2, { { "width", width } });
}

inline std::shared_ptr<RectangleObject> rectangle(int x1, int y1, int x2, int y2, int width = 5)
{
    return between<RectangleObject>(x1, y1, x2, y2, { { "width", width } });
}

inline std::shared_ptr<DimensionObject> dimension(int x1,
                                                  int y1,
                                                  int x2,
                                                  int y2,
                                                  const QString &text = "12 mm",
                                                  int width = 5)
{
    return between<DimensionObject>(x1, y1, x2, y2, { { "text", text }, { "width", width } });
}

inline std::shared_ptr<CircleObject> circle(int cx, int cy, int r, int width = 5)
{
    return record<CircleObject>({ { "cx", cx }, { "cy", cy }, { "r", r }, { "width", width } });
}

// A step marker whose number size follows its radius, as the panel keeps them.
inline std::shared_ptr<StepObject> step(int cx, int cy, int r = 20, const QString &text = "1")
{
    return record<StepObject>(
      { { "cx", cx }, { "cy", cy }, { "r", r }, { "size", r }, { "text", text } });
}

inline std::shared_ptr<TextObject> text_at(int x, int y, const QString &text, int size = 36)
{
    return record<TextObject>({ { "x", x }, { "y", y }, { "text", text }, { "size", size } });
}

inline std::shared_ptr<CalloutObject> callout(int x,
                                              int y,
                                              int tx,
                                              int ty,
                                              const QString &text = "A")
{
    return record<CalloutObject>(
      { { "x", x }, { "y", y }, { "target_x", tx }, { "target_y", ty }, { "text", text } });
}

} // namespace orvane::test
