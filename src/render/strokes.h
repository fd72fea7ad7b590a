// Line styles of strokes: the dash patterns and the walks that cut a straight line or a
// circle into the drawn pieces of a pattern. Pure geometry, shared by the raster routines.
#pragma once

#include <QPointF>
#include <QString>

#include <vector>

namespace orvane {

struct StrokePiece
{
    QPointF from;
    QPointF to;
};

// True for "solid" and the empty text: one continuous stroke.
bool is_solid_style(const QString &style);

// Drawn and skipped lengths of a style, alternating and starting with a drawn piece, scaled
// by max(1, width / 3) for a stroke of the given (already scaled) width. Empty for solid.
std::vector<double> dash_pattern(const QString &style, double width);

// The drawn pieces of a straight stroke from a to b: the whole line for a solid style,
// nothing for a patterned stroke shorter than 1 pixel.
std::vector<StrokePiece> dashed_line_pieces(QPointF a,
                                            QPointF b,
                                            double width,
                                            const QString &style);

// Number of chords that approximate a patterned circle of radius r.
int circle_chord_count(double r);

// The drawn pieces of a patterned circle: the pattern runs on across the chords of the
// polygon that starts at the rightmost point and runs clockwise on screen.
std::vector<StrokePiece> dashed_circle_pieces(QPointF centre,
                                              double r,
                                              double width,
                                              const QString &style);

} // namespace orvane
