/*
 * Places text line by line and derives ink boxes, caret positions, selection rectangles and
 * coverage masks from that placement. Line i has its baseline at anchor.y + ascent + i * pitch;
 * painting and ink measurement each compute this themselves, so a change to one has to be made in
 * the others. For raster output, text_coverage takes the ink box, clips it, paints the outlines on
 * a transparent canvas and keeps the alpha, which blend_coverage then mixes into a target image.
 */
#include "render/text_layout.h"

#include "render/image_memory.h"
#include "render/imaging_kernels.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

QStringList text_lines(const QString &text)
{
    // Empty parts are kept: an empty text gives one empty line and "a\n" gives two lines. The list
    // is therefore never empty, and text_index_at relies on that when it indexes it.
    return text.split(QLatin1Char('\n'));
}

} // namespace

int text_ascent(const QFont &font)
{
    return QFontMetrics(font).ascent();
}

int line_pitch(const QFont &font)
{
    // The box is relative to the baseline, so its bottom is near 0 for a letter standing on it.
    // With an ascent of 15 and a bottom of 0.2 the pitch is 15 + 1 + 4 = 20.
    const QRectF a = QFontMetricsF(font).tightBoundingRect(QStringLiteral("A"));
    return text_ascent(font) + static_cast<int>(std::ceil(a.bottom())) + 4;
}

namespace {

// Ink of one line relative to its baseline origin, the underline included when the font
// draws one (Qt lays it from the origin to the advance, below the baseline).
QRectF line_ink(const QFontMetricsF &fm, const QFont &font, const QString &line)
{
    QRectF r = fm.tightBoundingRect(line);
    if (font.underline() && !line.isEmpty()) {
        const double thick = std::max(1.0, fm.lineWidth());
        // The band runs from one thickness above the underline position to two below it: position
        // 2 and thickness 1 give 1 to 4.
        const QRectF under(0, fm.underlinePos() - thick, fm.horizontalAdvance(line), 3 * thick);
        // A line of spaces has an empty glyph box but still shows its underline, which then is the
        // whole ink.
        r = (r.width() <= 0 || r.height() <= 0) ? under : r.united(under);
    }
    return r;
}

} // namespace

void paint_text_lines(QPainter &painter, const QFont &font, const QString &text, QPointF anchor)
{
    const int ascent = text_ascent(font);
    const QStringList lines = text_lines(text);
    const int pitch = lines.size() > 1 ? line_pitch(font) : 0;
    // Glyph outlines filled as paths: the PDF then holds the same outlines, and every
    // rasteriser (the canvas, the image output, a PDF viewer) covers the same pixels, where
    // glyph rendering with hinting would differ from one to the next.
    QPainterPath path;
    for (qsizetype i = 0; i < lines.size(); ++i)
        path.addText(QPointF(anchor.x(), anchor.y() + ascent + double(i) * pitch), font, lines[i]);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // fillPath paints with a brush, so the pen's brush is passed to keep the caller's pen colour
    // in charge.
    painter.fillPath(path, painter.pen().brush());
    painter.restore();
}

void paint_text_runs(QPainter &painter, const QFont &font, const QString &text, QPointF anchor)
{
    const int ascent = text_ascent(font);
    const QStringList lines = text_lines(text);
    const int pitch = lines.size() > 1 ? line_pitch(font) : 0;
    painter.save();
    painter.setFont(font);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(anchor.x(), anchor.y() + ascent + double(i) * pitch), lines[i]);
    painter.restore();
}

QRectF text_ink_rect(const QFont &font, const QString &text, QPointF anchor)
{
    const QFontMetricsF fm(font);
    const int ascent = text_ascent(font);
    const QStringList lines = text_lines(text);
    const int pitch = lines.size() > 1 ? line_pitch(font) : 0;
    QRectF ink;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A skipped line still counts in i, so the lines below it keep their height.
        if (lines[i].isEmpty())
            continue;
        QRectF r = line_ink(fm, font, lines[i]);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        r.translate(anchor.x(), anchor.y() + ascent + double(i) * pitch);
        // ink stays null until a line with ink is found; text_bbox and text_coverage test for that
        // to recognise a text that draws nothing.
        ink = ink.isNull() ? r : ink.united(r);
    }
    return ink;
}

namespace {

// The line of a text position and where that line starts in the text.
struct LinePlace
{
    int line = 0;
    int start = 0;
};

LinePlace line_of(const QString &text, int index)
{
    LinePlace place;
    for (int i = 0; i < index && i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            ++place.line;
            place.start = i + 1;
        }
    }
    return place;
}

// The top of line `line` and the height of every line, as paint_text_lines places them.
double line_top(const QFont &font, const QString &text, QPointF anchor, int line)
{
    const int pitch = text.contains(QLatin1Char('\n')) ? line_pitch(font) : 0;
    return anchor.y() + double(line) * pitch;
}

} // namespace

QRectF text_caret_rect(const QFont &font, const QString &text, QPointF anchor, int index)
{
    index = std::clamp(index, 0, int(text.size()));
    const LinePlace place = line_of(text, index);
    const QFontMetricsF fm(font);
    // The part of the line before the caret is measured as one string, so kerning inside it
    // counts; adding up single character widths could drift from the painted glyphs.
    const double x = anchor.x() + fm.horizontalAdvance(text.mid(place.start, index - place.start));
    return QRectF(x, line_top(font, text, anchor, place.line), 0.0, fm.ascent() + fm.descent());
}

int text_index_at(const QFont &font, const QString &text, QPointF anchor, QPointF point)
{
    const QStringList lines = text_lines(text);
    const int pitch = lines.size() > 1 ? line_pitch(font) : 0;
    int line = 0;
    if (pitch > 0)
        line =
          std::clamp(int(std::floor((point.y() - anchor.y()) / pitch)), 0, int(lines.size()) - 1);
    int start = 0;
    // The extra 1 per line is the line break that the split removed.
    for (int i = 0; i < line; ++i)
        start += int(lines[i].size()) + 1;
    const QString &content = lines[line];
    const QFontMetricsF fm(font);
    const double x = point.x() - anchor.x();
    // The search begins with the boundary before the first character. Only a strictly smaller
    // distance replaces it, so a point exactly between two boundaries goes to the left one.
    int best = 0;
    double best_distance = std::abs(x);
    for (int i = 1; i <= content.size(); ++i) {
        // Never between the two halves of a character outside the basic plane.
        if (i < content.size() && content[i].isLowSurrogate())
            continue;
        const double distance = std::abs(fm.horizontalAdvance(content.left(i)) - x);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return start + best;
}

QList<QRectF> text_range_rects(const QFont &font,
                               const QString &text,
                               QPointF anchor,
                               int from,
                               int to)
{
    QList<QRectF> rects;
    from = std::clamp(from, 0, int(text.size()));
    to = std::clamp(to, 0, int(text.size()));
    if (from > to)
        std::swap(from, to);
    // Each turn covers one line and then steps over its break. For "ab\ncd" from 1 to 4, the first
    // rectangle spans 1 to 2 plus the room for the break, and the second spans 3 to 4. A selected
    // empty line gets a rectangle of that room alone.
    while (from < to) {
        const int end = std::min(to,
                                 int(text.indexOf(QLatin1Char('\n'), from) < 0
                                       ? text.size()
                                       : text.indexOf(QLatin1Char('\n'), from)));
        const QRectF a = text_caret_rect(font, text, anchor, from);
        const QRectF b = text_caret_rect(font, text, anchor, end);
        // A selected line break shows as a little room after its line.
        const double room = end < to ? QFontMetricsF(font).averageCharWidth() / 2 : 0.0;
        rects << QRectF(a.topLeft(), QPointF(b.right() + room, a.bottom()));
        from = end + 1;
    }
    return rects;
}

TextBox text_bbox(const QFont &font, const QString &text, QPointF anchor)
{
    const QRectF ink = text_ink_rect(font, text, anchor);
    // Without ink the box shrinks to the anchor, rounded to whole pixels.
    if (ink.isNull()) {
        const QPoint a = anchor.toPoint();
        return { a.x(), a.y(), a.x(), a.y() };
    }
    return { static_cast<int>(std::floor(ink.left())),
             static_cast<int>(std::floor(ink.top())),
             static_cast<int>(std::ceil(ink.right())),
             static_cast<int>(std::ceil(ink.bottom())) };
}

Coverage text_coverage(const QFont &font,
                       const QString &text,
                       QPointF anchor,
                       const QTransform &turn,
                       const QRect &clip)
{
    const QRectF ink = text_ink_rect(font, text, anchor);
    if (ink.isNull())
        return {};
    // A margin for antialiased edges that reach past the outline box.
    constexpr int margin = 3;
    // The turned ink is replaced by its upright bounding box, since the mask is an upright image.
    const QRectF placed = turn.mapRect(ink);
    // A QRect built from two corners includes both, hence the - 1 on the right and bottom. Ink
    // from 2.3 to 7.1 covers the pixels 2 to 7, and with the margin the region runs from -1 to 10.
    QRect region(
      QPoint(int(std::floor(placed.left())) - margin, int(std::floor(placed.top())) - margin),
      QPoint(int(std::ceil(placed.right())) + margin - 1,
             int(std::ceil(placed.bottom())) + margin - 1));
    if (!clip.isNull())
        region = region.intersected(clip);
    // Text wholly outside the clip yields an empty Coverage, which blend_coverage ignores.
    if (region.isEmpty())
        return {};
    QImage canvas(region.size(), QImage::Format_ARGB32_Premultiplied);
    require_allocated(canvas, region.width(), region.height());
    canvas.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the canvas is converted.
        QPainter p(&canvas);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Only the alpha is kept, so the pen's colour does not matter, but it has to be opaque for
        // the alpha to equal the coverage.
        p.setPen(Qt::white);
        // Qt applies the left factor first: the text is turned in target coordinates, then shifted
        // so that the region's corner lands on the canvas's (0, 0).
        p.setTransform(turn * QTransform::fromTranslate(-region.left(), -region.top()));
        paint_text_lines(p, font, text, anchor);
    }
    QImage mask = canvas.convertToFormat(QImage::Format_Alpha8);
    require_allocated(mask, region.width(), region.height());
    return { mask, region.topLeft() };
}

void blend_coverage(QImage &target,
                    QPoint target_origin,
                    const Coverage &coverage,
                    const QColor &ink)
{
    if (coverage.mask.isNull())
        return;
    const int ch = target.format() == QImage::Format_RGB888     ? 3
                   : target.format() == QImage::Format_RGBA8888 ? 4
                                                                : 0;
    if (ch == 0)
        throw std::invalid_argument("blend_coverage expects an RGB888 or RGBA8888 target");
    const QRect target_rect(target_origin, target.size());
    // The overlap is computed in the coverage's coordinate system; the row pointers below subtract
    // each image's own origin to get back to its pixels.
    const QRect area = QRect(coverage.origin, coverage.mask.size()).intersected(target_rect);
    if (area.isEmpty())
        return;
    const int inkv[4] = { ink.red(), ink.green(), ink.blue(), 255 };
    const int ink_alpha = ink.alpha();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *m = coverage.mask.constScanLine(y - coverage.origin.y()) +
                         (area.left() - coverage.origin.x());
        uchar *t = target.scanLine(y - target_origin.y()) +
                   std::size_t(area.left() - target_origin.x()) * ch;
        for (int x = 0; x < area.width(); ++x, t += ch) {
            // Adding 127 before dividing rounds to nearest: coverage 128 with ink alpha 128 gives
            // 16511 / 255 = 64. Opaque ink uses the mask value as it is.
            const int a = ink_alpha == 255 ? m[x] : (m[x] * ink_alpha + 127) / 255;
            if (a == 0)
                continue;
            // Ink 200 over an old value of 100 with a = 64 gives (12800 + 19100 + 127) / 255 =
            // 125. In a four-channel target the alpha is mixed towards 255 in the same way.
            for (int c = 0; c < ch; ++c)
                t[c] = uchar((inkv[c] * a + t[c] * (255 - a) + 127) / 255);
        }
    }
}

} // namespace orvane
