#pragma once
// Where the text of a screenshot lies, found without the recognition engine: ink is what is
// not part of a long flat run of a row (backgrounds, panels and their borders are flat), and
// ink close together on a row forms a text line. Also how each line is best read (inverted
// when light on dark, enlarged when small) and the box that covers a word's ink.

#include <QImage>
#include <QRect>

#include <vector>

namespace orvane {

// The ink of an 8-bit grey picture: 1 where a pixel belongs to no flat run, else 0; rows of
// `width` bytes.
std::vector<unsigned char> ink_mask(const QImage &grey);

// The boxes of the text lines of the picture, top to bottom, each covering all of its ink
// (accents and the dots of i and j included). Lone specks, rules and blocks too tall for
// text are left out.
std::vector<QRect> find_text_lines(const QImage &grey, const std::vector<unsigned char> &ink);

// True when the area's background, its most common grey, is darker than its text.
bool light_on_dark(const QImage &grey, QRect area);

// The factor a line of this ink height is enlarged by before reading: small screen text is
// read far better at 1.5 to 2 times its size.
double read_scale(int line_height);

// `box` grown to take in every ink pixel of `line` that it touches or nearly touches, over the
// line's full height, plus a margin.
QRect cover_ink(const std::vector<unsigned char> &ink, int width, QRect line, QRect box);

} // namespace orvane
