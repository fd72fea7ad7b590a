#pragma once
// Symbol pictures for the outputs: the recolouring of a symbol's SVG and its rasterisation,
// whole or a strip of rows, turned about its centre.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace orvane {

// Replaces every exact "#e0e0e6" with the colour's "#rrggbb" name (red when the parsed
// colour gives no such name); upper-case spellings of the placeholder stay untouched.
QString recolor_svg(const QString &svg, const QString &color);

// A symbol rendered for pasting: RGBA8888 straight alpha, with its top-left corner.
struct SymbolPicture
{
    QImage image;
    QPoint top_left;
};

// Where render_symbol_picture puts its picture, and its size, without drawing it.
QRect symbol_picture_rect(double cx, double cy, double w, double h, int rotation);

// Throws std::runtime_error, as render_symbol_picture would, for a document that cannot be
// drawn.
void require_drawable_svg(const QByteArray &svg_utf8);

// Rasterises an SVG document stretched onto w x h pixels, turned clockwise by rotation
// degrees about its centre on a canvas enlarged to hold the whole turned picture, and
// centred on (cx, cy). Throws std::runtime_error when the document cannot be drawn.
//
// first_row and rows give a strip of the picture's rows (rows < 0: to the end), drawn as the
// same rows of the whole picture; its top_left is the strip's.
SymbolPicture render_symbol_picture(const QByteArray &svg_utf8,
                                    double cx,
                                    double cy,
                                    double w,
                                    double h,
                                    int rotation,
                                    int first_row = 0,
                                    int rows = -1);
// The same for any part of the picture (in its own coordinates, clipped to it): only the
// part is painted and converted, exactly as those pixels of the whole picture, so a huge
// symbol costs what falls on the output.
SymbolPicture render_symbol_picture(const QByteArray &svg_utf8,
                                    double cx,
                                    double cy,
                                    double w,
                                    double h,
                                    int rotation,
                                    const QRect &part);

} // namespace orvane
