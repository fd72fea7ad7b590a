/*
 * Builds a list of labelled cases, each naming a kind and the field values to set on a record of
 * it. The shared payloads come first: one unbroken line, a text of many short lines and a zigzag
 * of points, which several cases reuse. Most values derive from the limits in the field rules, so
 * those cases follow when a limit changes. Fields a case doesn't name are left to whoever builds
 * the record.
 */
#pragma once
// For every kind, records with extreme values the field rules still accept: the longest
// texts at the largest sizes, strokes and radii at their widest, positions at the far ends,
// the most points, huge turned symbols. Drawn on a small picture they must cost what falls
// on the picture, not what their values promise. Shared by the render test and the
// measuring benchmark.

#include "model/field_rules.h"
#include "model/kinds.h"

#include <QPolygon>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace orvane::testing {

struct ExtremeObject
{
    const char *name;
    QString type;
    // A QVariantMap is ordered by key, so the order written in the table is lost: "bg_color" comes
    // before "x" when iterating. No case may rely on one field being set before another.
    QVariantMap fields;
};

// The list and its long payloads are built anew on each call, so a caller that loops over it
// should hold on to one result.
inline std::vector<ExtremeObject> extreme_objects()
{
    // Positions and extents have separate limits, and mixing up the two constants could give a
    // value that the field's rule refuses.
    const int far = MAX_COORDINATE;
    const int big = MAX_EXTENT;
    // Without a space or line break the text offers no word boundary to wrap at.
    const QString long_line(MAX_TEXT_LENGTH, QLatin1Char('W'));
    // Each pass adds two characters, and the check looks ahead by two so the limit is never
    // passed. A limit of 5 would stop at 4 characters, since 4 + 2 is too many.
    QString many_lines;
    while (many_lines.size() + 2 <= MAX_TEXT_LENGTH)
        many_lines += QStringLiteral("W\n");
    QPolygon zigzag; // the most points, swinging across the whole coordinate range
    // Even points lie at the far left and odd ones at the far right, so each segment spans the
    // full range. The heights stay within -1000 to 1000 and start -1000, -903, -806; point 21
    // wraps, as 2037 % 2001 = 36 gives -964. As 97 and 2001 share no factor, a height recurs only
    // after 2001 points.
    for (qsizetype i = 0; i < MAX_POINTS; ++i)
        zigzag.append(QPoint(i % 2 ? far : -far, int((i * 97) % 2001) - 1000));
    // Wrapped once for the two pen cases and the highlighter; Qt's implicit sharing spares them
    // separate copies of the points.
    const QVariant points = QVariant::fromValue(zigzag);
    // Small coordinates such as 20 and 15 put part of a huge shape near the origin. The dotted
    // circle has its centre at y = 15 + big - 10 and radius big, so its top lies at y = 5 whatever
    // the limit is. The two magnifiers are opposites: one sits near the origin and shows a far
    // place, the other sits far off and shows a place near the origin.
    return {
        { "text 10k chars size 200",
          "text",
          { { "x", 2 },
            { "y", -150 },
            { "text", long_line },
            { "size", 200 },
            { "shadow", true },
            { "bg_color", "semi_dark" },
            { "bg_border", true },
            { "underline", true } } },
        { "text 10k chars largest size",
          "text",
          { { "x", -far }, { "y", -5 }, { "text", long_line }, { "size", big } } },
        { "text 5k lines size 1000",
          "text",
          { { "x", 0 },
            { "y", -far / 2 },
            { "text", many_lines },
            { "size", 1000 },
            { "bg_color", "white" } } },
        { "callout 10k chars far target",
          "callout",
          { { "x", 5 },
            { "y", 5 },
            { "target_x", far },
            { "target_y", -far },
            { "text", long_line },
            { "size", 500 } } },
        { "arrow corner to corner dotted",
          "arrow",
          { { "x1", -far },
            { "y1", -far },
            { "x2", far },
            { "y2", far },
            { "width", 1 },
            { "line_style", "dot" } } },
        { "arrow widest",
          "arrow",
          { { "x1", -far }, { "y1", 15 }, { "x2", far }, { "y2", 15 }, { "width", big } } },
        { "line corner to corner dotted",
          "line",
          { { "x1", far },
            { "y1", -far },
            { "x2", -far },
            { "y2", far },
            { "width", 1 },
            { "line_style", "dot" } } },
        { "rectangle far corners dotted",
          "rectangle",
          { { "x1", -far },
            { "y1", -far },
            { "x2", far },
            { "y2", 20 },
            { "width", 1 },
            { "line_style", "dashdot" } } },
        { "rectangle widest",
          "rectangle",
          { { "x1", -far }, { "y1", -far }, { "x2", far }, { "y2", far }, { "width", big } } },
        { "ellipse far corners dotted tinted",
          "ellipse",
          { { "x1", -far },
            { "y1", -far },
            { "x2", far },
            { "y2", 20 },
            { "width", 1 },
            { "line_style", "dot" },
            { "fill", "tint" } } },
        { "ellipse widest filled",
          "ellipse",
          { { "x1", -far },
            { "y1", -far },
            { "x2", far },
            { "y2", far },
            { "width", big },
            { "fill", "color" } } },
        { "circle largest dotted",
          "circle",
          { { "cx", 20 },
            { "cy", 15 + big - 10 },
            { "r", big },
            { "width", 1 },
            { "line_style", "dot" } } },
        { "circle largest widest",
          "circle",
          { { "cx", far }, { "cy", far }, { "r", big }, { "width", big } } },
        { "dimension far ends 10k label",
          "dimension",
          { { "x1", -far },
            { "y1", 10 },
            { "x2", far },
            { "y2", 12 },
            { "width", big },
            { "size", big },
            { "text", long_line },
            { "line_style", "dash" } } },
        { "symbol largest at 45 degrees",
          "symbol",
          { { "x", 20 }, { "y", 15 }, { "width", big }, { "height", big }, { "rotation", 45 } } },
        { "symbol largest far away",
          "symbol",
          { { "x", far }, { "y", far }, { "width", big }, { "height", big }, { "rotation", 10 } } },
        { "blur far corners",
          "blur",
          { { "x1", -far }, { "y1", -far }, { "x2", far }, { "y2", far } } },
        { "step largest 10k label",
          "step",
          { { "cx", 20 }, { "cy", 15 }, { "r", big }, { "size", big }, { "text", long_line } } },
        { "pen most points widest", "pen", { { "points", points }, { "width", big } } },
        { "pen most points dotted",
          "pen",
          { { "points", points }, { "width", 1 }, { "line_style", "dot" } } },
        { "highlighter most points widest",
          "highlighter",
          { { "points", points }, { "width", big } } },
        { "redaction far corners",
          "redaction",
          { { "x1", -far }, { "y1", -far }, { "x2", far }, { "y2", far } } },
        { "magnifier largest over the picture showing far away",
          "magnifier",
          { { "x", 20 },
            { "y", 15 },
            { "target_x", far },
            { "target_y", -far },
            { "r", big },
            { "width", big } } },
        { "magnifier far away showing the picture",
          "magnifier",
          { { "x", -far },
            { "y", far },
            { "target_x", 20 },
            { "target_y", 15 },
            { "r", big },
            { "zoom", 4 } } },
        { "spotlight far corners ellipse",
          "spotlight",
          { { "x1", -far },
            { "y1", -far },
            { "x2", far },
            { "y2", far },
            { "shape", "ellipse" } } },
    };
}

} // namespace orvane::testing
