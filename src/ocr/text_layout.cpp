#include "ocr/text_layout.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

namespace orvane {

namespace {

// A run of this many pixels of nearly one grey is background, not ink.
constexpr int FLAT_RUN = 6;
constexpr int FLAT_STEP = 6;    // largest step between neighbours inside a run
constexpr int FLAT_SPREAD = 20; // largest difference to the run's first pixel
// Ink this close on a row belongs to one line: letter and word gaps are smaller.
constexpr int WORD_GAP = 7;
constexpr int MAX_LINE_HEIGHT = 64;
constexpr int MIN_LINE_HEIGHT = 5;

struct UnionFind
{
    std::vector<int> parent;
    int add()
    {
        parent.push_back(int(parent.size()));
        return parent.back();
    }
    int find(int i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(int a, int b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b);
    }
};

struct Run
{
    int x0, x1, label; // [x0, x1)
};

bool overlaps_rows(const QRect &a, const QRect &b, double share)
{
    const int top = std::max(a.top(), b.top());
    const int bottom = std::min(a.bottom(), b.bottom());
    return bottom - top + 1 >= share * std::min(a.height(), b.height());
}

} // namespace

std::vector<unsigned char> ink_mask(const QImage &grey)
{
    const int w = grey.width(), h = grey.height();
    std::vector<unsigned char> ink(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const uchar *row = grey.constScanLine(y);
        unsigned char *out = ink.data() + size_t(y) * size_t(w);
        int start = 0;
        for (int x = 1; x <= w; ++x) {
            const bool ends = x == w || std::abs(row[x] - row[x - 1]) > FLAT_STEP ||
                              std::abs(row[x] - row[start]) > FLAT_SPREAD;
            if (!ends)
                continue;
            if (x - start < FLAT_RUN)
                std::fill(out + start, out + x, 1);
            start = x;
        }
    }
    return ink;
}

std::vector<QRect> find_text_lines(const QImage &grey, const std::vector<unsigned char> &ink)
{
    const int w = grey.width(), h = grey.height();
    UnionFind sets;
    std::vector<Run> previous, current;
    std::vector<std::array<int, 4>> extent; // per label: x0, y0, x1, y1
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = ink.data() + size_t(y) * size_t(w);
        current.clear();
        // Runs of ink with gaps up to WORD_GAP closed.
        for (int x = 0; x < w;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int end = x + 1, gap = 0;
            for (int k = x + 1; k < w && gap <= WORD_GAP; ++k) {
                if (row[k]) {
                    end = k + 1;
                    gap = 0;
                } else {
                    ++gap;
                }
            }
            current.push_back({ x, end, sets.add() });
            extent.push_back({ x, y, end - 1, y });
            x = end;
        }
        // Join with touching runs of the row above (8-connected).
        size_t j = 0;
        for (Run &r : current) {
            while (j < previous.size() && previous[j].x1 < r.x0)
                ++j;
            for (size_t k = j; k < previous.size() && previous[k].x0 <= r.x1; ++k)
                sets.join(r.label, previous[k].label);
        }
        std::swap(previous, current);
    }
    // Components: the union of their runs' extents.
    std::vector<QRect> parts;
    std::vector<int> index(sets.parent.size(), -1);
    for (size_t i = 0; i < sets.parent.size(); ++i) {
        const int root = sets.find(int(i));
        const QRect r(QPoint(extent[i][0], extent[i][1]), QPoint(extent[i][2], extent[i][3]));
        if (index[root] < 0) {
            index[root] = int(parts.size());
            parts.push_back(r);
        } else {
            parts[index[root]] |= r;
        }
    }
    // Dots, accents and commas join the line they sit on or under; parts on one band of rows
    // with a small gap form one line.
    std::sort(parts.begin(), parts.end(), [](const QRect &a, const QRect &b) {
        return a.height() > b.height();
    });
    std::vector<QRect> lines;
    for (const QRect &p : parts) {
        if (p.height() > MAX_LINE_HEIGHT)
            continue;
        bool joined = false;
        for (QRect &l : lines) {
            const bool beside = overlaps_rows(p, l, 0.5) && p.left() - l.right() <= 2 * WORD_GAP &&
                                l.left() - p.right() <= 2 * WORD_GAP;
            const bool over = p.left() >= l.left() - 2 && p.right() <= l.right() + 2 &&
                              p.bottom() >= l.top() - 4 && p.top() <= l.bottom() + 4 &&
                              p.height() < l.height();
            if (beside || over) {
                l |= p;
                joined = true;
                break;
            }
        }
        if (!joined && p.height() >= MIN_LINE_HEIGHT && p.width() >= 3)
            lines.push_back(p);
    }
    // Lines that grew into each other's rows merge once more.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t a = 0; a < lines.size() && !merged; ++a) {
            for (size_t b = a + 1; b < lines.size() && !merged; ++b) {
                if (lines[a].intersects(lines[b]) && overlaps_rows(lines[a], lines[b], 0.5)) {
                    lines[a] |= lines[b];
                    lines.erase(lines.begin() + b);
                    merged = true;
                }
            }
        }
    }
    std::sort(lines.begin(), lines.end(), [](const QRect &a, const QRect &b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    return lines;
}

bool light_on_dark(const QImage &grey, QRect area)
{
    area &= grey.rect();
    std::array<int, 16> bins{};
    std::array<long, 16> sums{};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            ++bins[row[x] >> 4];
            sums[row[x] >> 4] += row[x];
        }
    }
    const size_t mode = size_t(std::max_element(bins.begin(), bins.end()) - bins.begin());
    if (bins[mode] == 0)
        return false;
    const long background = sums[mode] / bins[mode];
    // Against the mean of everything else: the ink's side of the background.
    const long total = std::accumulate(sums.begin(), sums.end(), 0L) - sums[mode];
    const long count = long(area.width()) * area.height() - bins[mode];
    if (count <= 0)
        return background < 128;
    return total / count > background;
}

double read_scale(int line_height)
{
    if (line_height <= 12)
        return 2.0;
    if (line_height <= 20)
        return 1.5;
    return 1.0;
}

QRect cover_ink(const std::vector<unsigned char> &ink, int width, QRect line, QRect box)
{
    auto column_has_ink = [&](int x) {
        for (int y = line.top(); y <= line.bottom(); ++y)
            if (ink[size_t(y) * size_t(width) + size_t(x)])
                return true;
        return false;
    };
    int left = std::max(box.left(), line.left());
    int right = std::min(box.right(), line.right());
    // Out to the end of the glyph the box edge cuts: up to the first empty column, and never
    // further than half a line height (then the box met the next word, not a cut glyph).
    const int reach = std::max(2, line.height() / 2);
    for (int k = 0; k < reach && left > line.left() && column_has_ink(left - 1); ++k)
        --left;
    for (int k = 0; k < reach && right < line.right() && column_has_ink(right + 1); ++k)
        ++right;
    const int margin = std::max(2, line.height() / 6);
    return QRect(QPoint(left, line.top()), QPoint(right, line.bottom()))
      .adjusted(-margin, -margin, margin, margin);
}

} // namespace orvane
