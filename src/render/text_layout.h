#pragma once
// How the canvas items (and so the PDF) and the raster output lay out, measure and rasterise
// text: one set of routines, so every output places the same glyphs.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

class QPainter;

namespace orvane {

// Ink box of a text in whole pixels: left, top, right, bottom.
struct TextBox
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Distance from the ascender line (the anchor's height) to the baseline.
int text_ascent(const QFont &font);

// Vertical distance between the anchors of two consecutive lines: the ink bottom of a
// capital A below the ascender line, plus 4 pixels.
int line_pitch(const QFont &font);

// Draws the lines of a text with the painter's pen: the first line's ascender line at
// anchor, each further line line_pitch() below. The canvas items (and so the PDF) and the
// raster text lay text out through this one routine.
void paint_text_lines(QPainter &painter, const QFont &font, const QString &text, QPointF anchor);

// The same lines as glyph runs with the painter's pen: on a PDF page they stay text that a
// reader can find and copy. Drawn with a transparent pen over the outlines, they add no ink.
void paint_text_runs(QPainter &painter, const QFont &font, const QString &text, QPointF anchor);

// Where editing places the caret before character `index` of a text laid out by
// paint_text_lines: a rectangle of no width spanning the line's ascent and descent.
QRectF text_caret_rect(const QFont &font, const QString &text, QPointF anchor, int index);

// The caret position (0 ... length) nearest to `point`: its line by height, then the nearest
// boundary between characters on that line.
int text_index_at(const QFont &font, const QString &text, QPointF anchor, QPointF point);

// The rectangles, one per line, that cover the characters from `from` to `to`.
QList<QRectF> text_range_rects(const QFont &font,
                               const QString &text,
                               QPointF anchor,
                               int from,
                               int to);

// Ink of a (possibly multi-line) text laid out by paint_text_lines, underlines included;
// a null rectangle when nothing is drawn.
QRectF text_ink_rect(const QFont &font, const QString &text, QPointF anchor);

// The ink rectangle in whole pixels (widened outwards).
TextBox text_bbox(const QFont &font, const QString &text, QPointF anchor);

// Glyph coverage of a text: an Alpha8 mask placed at origin in target coordinates. `turn`
// maps the text's own frame (where anchor lies) onto the target, for turned labels.
struct Coverage
{
    QImage mask;
    QPoint origin;
};
// Only the part inside `clip` (target coordinates; null: everything) is made, so a long text
// costs what falls on the picture, not its whole length.
Coverage text_coverage(const QFont &font,
                       const QString &text,
                       QPointF anchor,
                       const QTransform &turn = QTransform(),
                       const QRect &clip = QRect());

// Mixes ink into an RGB888 or RGBA8888 target by coverage: every channel (alpha included,
// with ink alpha 255) becomes ink * m + old * (1 - m), m being the coverage times the ink's
// own alpha. target_origin is the target's position in the coverage's coordinate system.
void blend_coverage(QImage &target,
                    QPoint target_origin,
                    const Coverage &coverage,
                    const QColor &ink);

} // namespace orvane
