// The canvas, the PDF and the image files show the same picture: one table of small
// documents, each drawn four ways (the canvas scene painted as the PDF export paints it,
// the raster renderer, the PDF rasterised by pdftocairo and by pdftoppm, poppler's own
// rasteriser) and compared by their ink masks.
#include "io_fixture.h"

#include "canvas/graphics_view.h"
#include "canvas/picture_item.h"
#include "io/pdf_export.h"
#include "model/models.h"
#include "pictures.h"
#include "render/render_engine.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <tuple>

using namespace orvane;
using namespace orvane::testing;

namespace {

constexpr int W = 400;
constexpr int H = 300;
const QColor GREY(128, 128, 128);
// pdftoppm draws the embedded picture with a bilinear filter even at 1:1 (a scale error of
// one picture pixel across the page) and lets the antialiased edge of a fill that lies on a
// pixel boundary bleed about 11 % into the next pixel, which shows over the dark bars.
constexpr double POPPLER_FLOOR = 0.75;

// A case: one document. Most hold one object; a few hold the pair whose order matters.
// Other kinds join the table by adding rows; every kind of the model needs at least one.
struct AgreementCase
{
    std::string name;
    QList<QVariantMap> objects;
    bool cropping = false; // the "Zuschneiden" tool is active while exporting
    QSize size{ W, H };
    // Least agreement of the image file and of pdftoppm's page with the canvas, where the
    // default cannot be reached; each lower value says why where it is set.
    double image_floor = 0.95;
    double poppler_floor = POPPLER_FLOOR;
    bool photo = false; // on a textured colour picture instead of the grey one
    // Placed pictures: beyond the ink, the colours must agree (share of pixels within 24
    // levels over the whole picture).
    bool colours = false;
};

QVariantMap obj(const char *type, std::initializer_list<std::pair<const char *, QVariant>> f)
{
    QVariantMap m{ { QStringLiteral("type"), QString::fromLatin1(type) } };
    for (const auto &[k, v] : f)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// A placed picture of the pattern, w × h as stored, in the box.
QVariantMap placed(int w,
                   int h,
                   QRect box,
                   std::initializer_list<std::pair<const char *, QVariant>> extra = {},
                   const char *format = "PNG")
{
    QVariantMap m = obj("picture",
                        { { "x1", box.left() },
                          { "y1", box.top() },
                          { "x2", box.left() + box.width() },
                          { "y2", box.top() + box.height() },
                          { "picture", test::placed_test_picture(w, h, format)->key },
                          { "color", "#ff8000" } });
    for (const auto &[k, v] : extra)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

QVariantMap text(std::initializer_list<std::pair<const char *, QVariant>> extra)
{
    QVariantMap m = obj("text",
                        { { "x", 40 },
                          { "y", 110 },
                          { "text", "Hallo Welt" },
                          { "size", 48 },
                          { "color", "white" } });
    for (const auto &[k, v] : extra)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

QVariantMap
two_point(const char *type, int x1, int y1, int x2, int y2, int width, const char *style = "solid")
{
    return obj(type,
               { { "x1", x1 },
                 { "y1", y1 },
                 { "x2", x2 },
                 { "y2", y2 },
                 { "width", width },
                 { "color", "red" },
                 { "line_style", style } });
}

QVariantMap circle(int r, int width, const char *style = "solid", QPoint centre = { 200, 150 })
{
    return obj("circle",
               { { "cx", centre.x() },
                 { "cy", centre.y() },
                 { "r", r },
                 { "width", width },
                 { "color", "yellow" },
                 { "line_style", style } });
}

// A shape with a fill (rectangle and ellipse by their box, circle around the picture's centre).
QVariantMap filled(QVariantMap shape, const char *fill)
{
    shape.insert(QStringLiteral("fill"), QString::fromLatin1(fill));
    return shape;
}

QVariantMap recoloured(QVariantMap m, const char *color)
{
    m.insert(QStringLiteral("color"), QString::fromLatin1(color));
    return m;
}

QVariantMap dimension(int x1, int y1, int x2, int y2, int size)
{
    QVariantMap m = two_point("dimension", x1, y1, x2, y2, 4);
    m.insert(QStringLiteral("text"), QStringLiteral("120 mm"));
    m.insert(QStringLiteral("size"), size);
    m.insert(QStringLiteral("color"), QStringLiteral("white"));
    return m;
}

QVariantMap callout(int x, int y, int tx, int ty, int size)
{
    return obj("callout",
               { { "x", x },
                 { "y", y },
                 { "target_x", tx },
                 { "target_y", ty },
                 { "text", "Hier" },
                 { "size", size },
                 { "color", "red" },
                 { "bg_color", "white" },
                 { "bg_border", true } });
}

// A lens at the top right showing the lower left of the picture, with its line.
QVariantMap magnifier(std::initializer_list<std::pair<const char *, QVariant>> extra)
{
    QVariantMap m = obj("magnifier",
                        { { "x", 290 },
                          { "y", 90 },
                          { "target_x", 110 },
                          { "target_y", 220 },
                          { "r", 70 },
                          { "zoom", 2 },
                          { "width", 4 },
                          { "color", "red" } });
    for (const auto &[k, v] : extra)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// A freehand stroke: a wave across the picture, one point every 10 pixels (`k` shrinks it).
QVariantMap stroke(const char *type,
                   int width,
                   const char *style,
                   const char *color,
                   double k = 1.0)
{
    QVariantList points;
    for (int x = 40; x <= 360; x += 10)
        points.push_back(QVariantList{ int(x * k), int(k * (150 + 70 * std::sin(x / 40.0))) });
    return obj(
      type,
      { { "points", points }, { "width", width }, { "line_style", style }, { "color", color } });
}

// Thin strokes: every stroked kind in every line style at widths 1, 2 and 3, each in a
// small document of its own (small keeps the table quick).
std::vector<AgreementCase> thin_stroke_cases()
{
    // 45.6 x 28.32 points at 300 dpi: no page of whole points holds the picture 1:1.
    const QSize small(190, 118);
    const char *styles[] = { "solid", "dash", "dot", "dashdot" };
    std::vector<AgreementCase> out;
    for (int width = 1; width <= 3; ++width) {
        for (const char *style : styles) {
            const auto add = [&](const char *kind, QVariantMap m, double image_floor = 0.95) {
                out.push_back({ std::string(kind) + "_" + style + "_w" + std::to_string(width),
                                { m },
                                false,
                                small,
                                image_floor });
            };
            add("line", two_point("line", 15, 105, 185, 20, width, style));
            add("arrow", two_point("arrow", 15, 105, 185, 20, width, style));
            add("rectangle", two_point("rectangle", 25, 15, 175, 110, width, style));
            // Dots of a thin circle are small pieces with much edge: two-fold hard-edged
            // sampling quantises an edge pixel's coverage to quarters, so faint edge pixels
            // (below the ink threshold on the canvas) become ink in the file.
            const bool dotted = std::string(style) == "dot";
            add("circle", circle(48, width, style, { 100, 62 }), dotted && width < 3 ? 0.9 : 0.95);
            // A thin patterned ellipse's pieces are polygons with many short curved edges,
            // which the overlay's hard-edged fill rounds alike (as the pen's outline): a
            // little heavy in the file, most for the smallest dots.
            const bool solid = std::string(style) == "solid";
            add("ellipse",
                two_point("ellipse", 20, 15, 180, 110, width, style),
                solid ? 0.95 : (dotted && width == 1 ? 0.88 : 0.92));
            QVariantMap dim = two_point("dimension", 20, 100, 180, 25, width, style);
            dim.insert(QStringLiteral("text"), QString());
            add("dimension", dim);
            // A thin freehand stroke's outline comes out heavy and a quarter pixel left in
            // the file: the overlay's hard-edged fill of the many short edges of a curved
            // outline rounds them all the same way.
            add("pen", stroke("pen", width, style, "red", 0.5), 0.85);
        }
        // A highlighter is part of the picture, which pdftoppm resamples (see POPPLER_FLOOR):
        // a 1 or 2 pixel wide one blurs and shifts by up to a pixel there.
        out.push_back({ "highlighter_w" + std::to_string(width),
                        { stroke("highlighter", width, "solid", "#ffff00", 0.5) },
                        false,
                        small,
                        0.95,
                        width < 3 ? 0.5 : 0.7 });
    }
    return out;
}

const std::vector<AgreementCase> &cases()
{
    static const std::vector<AgreementCase> table = [] {
        std::vector<AgreementCase> table = {
            { "text_plain", { text({}) } },
            { "text_other_font", { text({ { "font_family", "Times New Roman" } }) } },
            { "text_comic", { text({ { "font_family", "Comic Sans MS" } }) } },
            { "text_bold", { text({ { "bold", true } }) } },
            { "text_underline", { text({ { "underline", true } }) } },
            { "text_shadow", { text({ { "shadow", true } }) } },
            { "text_box_white", { text({ { "bg_color", "white" }, { "bg_border", true } }) } },
            { "text_box_dark", { text({ { "bg_color", "semi_dark" }, { "bg_border", true } }) } },
            { "text_two_lines", { text({ { "text", "Zwei\nZeilen" }, { "size", 40 } }) } },
            { "arrow_thin", { two_point("arrow", 40, 250, 330, 60, 3) } },
            { "arrow_thick", { two_point("arrow", 40, 250, 330, 60, 12) } },
            { "arrow_dashed", { two_point("arrow", 40, 150, 340, 150, 5, "dash") } },
            { "line_solid", { two_point("line", 40, 250, 360, 60, 5) } },
            { "line_dashed", { two_point("line", 40, 150, 360, 150, 5, "dash") } },
            { "line_dotted", { two_point("line", 40, 150, 360, 150, 20, "dot") } },
            { "line_dashdot", { two_point("line", 40, 70, 360, 230, 8, "dashdot") } },
            { "rectangle_solid", { two_point("rectangle", 60, 50, 340, 250, 5) } },
            { "rectangle_dashed", { two_point("rectangle", 60, 50, 340, 250, 5, "dash") } },
            { "rectangle_dotted", { two_point("rectangle", 60, 50, 340, 250, 10, "dot") } },
            { "circle_solid", { circle(110, 5) } },
            { "circle_dashed", { circle(110, 6, "dash") } },
            { "circle_dotted", { circle(110, 5, "dot") } },
            { "circle_dashdot_thick", { circle(100, 14, "dashdot") } },
            { "ellipse_solid", { two_point("ellipse", 40, 60, 360, 240, 5) } },
            { "ellipse_dashed", { two_point("ellipse", 40, 60, 360, 240, 6, "dash") } },
            { "ellipse_dotted", { two_point("ellipse", 40, 60, 360, 240, 5, "dot") } },
            { "ellipse_dashdot_thick", { two_point("ellipse", 60, 40, 340, 260, 14, "dashdot") } },
            { "ellipse_tall_thin", { two_point("ellipse", 180, 20, 220, 280, 3) } },
            { "ellipse_filled", { filled(two_point("ellipse", 40, 60, 360, 240, 5), "color") } },
            { "ellipse_tinted", { filled(two_point("ellipse", 40, 60, 360, 240, 5), "tint") } },
            { "ellipse_tinted_dashed",
              { filled(two_point("ellipse", 40, 60, 360, 240, 6, "dash"), "tint") } },
            { "ellipse_tinted_over_line",
              { recoloured(two_point("line", 20, 150, 380, 150, 12), "#2060ff"),
                filled(two_point("ellipse", 40, 60, 360, 240, 5), "tint") } },
            { "rectangle_filled",
              { filled(two_point("rectangle", 60, 50, 340, 250, 5), "color") } },
            { "rectangle_tinted",
              { filled(two_point("rectangle", 60, 50, 340, 250, 5, "dot"), "tint") } },
            { "circle_filled", { filled(circle(110, 5), "color") } },
            { "circle_tinted", { filled(circle(110, 6, "dash"), "tint") } },
            { "dimension_level", { dimension(60, 200, 340, 200, 36) } },
            // The turned label's glyph edges: drawn at twice the size and brought down in the
            // file, drawn at its own size on the canvas; faint edge pixels fall either side of
            // the ink threshold.
            { "dimension_slanted", { dimension(60, 250, 340, 80, 36) }, false, { W, H }, 0.93 },
            { "step",
              { obj("step",
                    { { "cx", 200 },
                      { "cy", 150 },
                      { "r", 30 },
                      { "size", 30 },
                      { "text", "7" },
                      // The disc in the picture's grey: the ink is the number alone.
                      { "color", "#808080" } }) } },
            { "symbol",
              { obj("symbol",
                    { { "x", 200 },
                      { "y", 150 },
                      { "width", 120 },
                      { "height", 120 },
                      { "symbol_name", "check" },
                      { "color", "red" } }) } },
            { "callout", { callout(180, 60, 80, 230, 36) } },
            { "callout_large", { callout(40, 40, 60, 260, 96) } },
            { "blur",
              { obj("blur", { { "x1", 80 }, { "y1", 60 }, { "x2", 320 }, { "y2", 240 } }) } },
            { "blur_over_line",
              { two_point("line", 40, 150, 360, 150, 8),
                obj("blur", { { "x1", 80 }, { "y1", 60 }, { "x2", 320 }, { "y2", 240 } }) } },
            { "crop_frame_shown", { two_point("rectangle", 60, 50, 340, 250, 5) }, true },
            { "pen_solid", { stroke("pen", 9, "solid", "red") } },
            { "pen_dashed", { stroke("pen", 7, "dash", "red") } },
            { "highlighter", { stroke("highlighter", 30, "solid", "#ffff00") } },
            { "highlighter_straight_over_pen",
              { stroke("pen", 6, "solid", "#2060ff"),
                obj(
                  "highlighter",
                  { { "points", QVariantList{ QVariantList{ 40, 150 }, QVariantList{ 360, 150 } } },
                    { "width", 40 },
                    { "color", "#ff8000" } }) } },
            { "redaction",
              { obj("redaction",
                    { { "x1", 90 },
                      { "y1", 70 },
                      { "x2", 310 },
                      { "y2", 200 },
                      { "color", "white" } }) } },
            { "redaction_under_blur",
              { obj("blur", { { "x1", 60 }, { "y1", 40 }, { "x2", 200 }, { "y2", 160 } }),
                obj("redaction",
                    { { "x1", 100 },
                      { "y1", 80 },
                      { "x2", 300 },
                      { "y2", 250 },
                      { "color", "black" } }) } },
            // The thin frame and line are drawn into the picture, which pdftoppm shifts by a
            // pixel (0.70 measured).
            { "magnifier_circle", { magnifier({}) }, false, { W, H }, 0.95, 0.65 },
            { "magnifier_rounded_4x_no_line",
              { magnifier({ { "lens", "rounded" }, { "zoom", 4 }, { "leader", false } }) } },
            { "magnifier_over_redaction_and_blur",
              { obj("redaction",
                    { { "x1", 60 },
                      { "y1", 180 },
                      { "x2", 110 },
                      { "y2", 260 },
                      { "color", "black" } }),
                obj("blur", { { "x1", 100 }, { "y1", 190 }, { "x2", 160 }, { "y2", 250 } }),
                magnifier({}) } },
            { "spotlight_rectangle",
              { obj("spotlight", { { "x1", 80 }, { "y1", 60 }, { "x2", 240 }, { "y2", 180 } }) } },
            // Softening shows only on a textured picture. The softened texture lies little more
            // than the ink threshold from the photo, so pdftoppm's shift of the photo by a pixel
            // flips much of its mask (0.28 measured), as for the blur region on the photo.
            { "spotlight_blurring_photo",
              { obj("spotlight",
                    { { "x1", 80 },
                      { "y1", 60 },
                      { "x2", 240 },
                      { "y2", 180 },
                      { "effect", "blur" } }) },
              false,
              { W, H },
              0.95,
              0.25,
              true },
            { "spotlights_overlapping_ellipse",
              { obj("spotlight", { { "x1", 60 }, { "y1", 50 }, { "x2", 200 }, { "y2", 170 } }),
                obj("spotlight",
                    { { "x1", 150 },
                      { "y1", 110 },
                      { "x2", 340 },
                      { "y2", 260 },
                      { "shape", "ellipse" },
                      { "opacity", 70 } }) } },
        };
        // Placed pictures: reduced (Lanczos in the file, the viewer's filter in the PDF),
        // enlarged and turned, from a JPEG, with border and shadow, over a line.
        const AgreementCase pictures[] = {
            { "picture_reduced", { placed(300, 200, QRect(60, 50, 240, 160)) } },
            { "picture_enlarged_turned",
              { placed(50, 80, QRect(100, 40, 200, 125), { { "turns", 1 } }) } },
            { "picture_jpeg", { placed(160, 120, QRect(80, 60, 160, 120), {}, "JPEG") } },
            { "picture_border_shadow",
              { placed(120,
                       90,
                       QRect(70, 50, 240, 180),
                       { { "border", true }, { "width", 6 }, { "shadow", true } }) } },
            { "picture_over_line",
              { two_point("line", 40, 150, 360, 150, 8),
                placed(100, 100, QRect(150, 100, 100, 100)) } },
            // Highlighters lie above placed pictures and multiply into them (and their
            // shadow); the colours tell a stroke under the picture from one over it.
            { "highlighter_over_picture",
              { placed(120, 90, QRect(100, 60, 200, 150), { { "shadow", true } }),
                stroke("highlighter", 36, "solid", "#ffff00") } },
            { "highlighter_over_lens_and_spotlight",
              { obj("spotlight", { { "x1", 40 }, { "y1", 120 }, { "x2", 160 }, { "y2", 280 } }),
                magnifier({}),
                stroke("highlighter", 36, "solid", "#00ffff") } },
        };
        for (AgreementCase c : pictures) {
            c.colours = true;
            table.push_back(c);
        }
        const std::vector<AgreementCase> thin = thin_stroke_cases();
        // The kinds drawn into the picture itself, and a plain stroke, on a photo as well.
        std::vector<AgreementCase> on_photo;
        for (const AgreementCase &c : table)
            if (c.name == "blur" || c.name == "highlighter" || c.name == "redaction" ||
                c.name == "line_solid" || c.name == "magnifier_circle" ||
                c.name == "spotlight_rectangle") {
                on_photo.push_back(c);
                on_photo.back().name += "_photo";
                on_photo.back().photo = true;
                // pdftoppm resamples the photo under the mosaic and beside it alike, but
                // whether a block's pixel lies 24 levels from the texture there flips with
                // the resampling's shift (0.57 measured).
                if (c.name == "blur")
                    on_photo.back().poppler_floor = 0.5;
            }
        table.insert(table.end(), on_photo.begin(), on_photo.end());
        table.insert(table.end(), thin.begin(), thin.end());
        return table;
    }();
    return table;
}

// The window's face for raster text.
QFont window_font(int size)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(1, size));
    return font;
}

// Pixels more than 24 levels away from the unmarked picture in any channel.
std::vector<bool> ink_mask(const QImage &picture, const QImage &plain)
{
    const QImage a = picture.convertToFormat(QImage::Format_RGB888);
    const QImage b = plain.convertToFormat(QImage::Format_RGB888);
    const int w = b.width(), h = b.height();
    std::vector<bool> mask(std::size_t(w) * h, false);
    if (a.size() != b.size())
        return mask;
    for (int y = 0; y < h; ++y) {
        const uchar *pa = a.constScanLine(y);
        const uchar *pb = b.constScanLine(y);
        for (int i = 0; i < w * 3; ++i)
            if (std::abs(int(pa[i]) - int(pb[i])) > 24)
                mask[std::size_t(y) * w + i / 3] = true;
    }
    return mask;
}

// Intersection over union of the two pictures' ink, each against its own unmarked picture;
// 1 when neither has any.
double ink_iou(const QImage &a, const QImage &plain_a, const QImage &b, const QImage &plain_b)
{
    const std::vector<bool> ma = ink_mask(a, plain_a);
    const std::vector<bool> mb = ink_mask(b, plain_b);
    std::size_t both = 0, either = 0;
    for (std::size_t i = 0; i < ma.size(); ++i) {
        both += ma[i] && mb[i];
        either += ma[i] || mb[i];
    }
    return either == 0 ? 1.0 : double(both) / double(either);
}

// Bytes in which two pictures of the same size differ, as RGB888.
int differing_bytes(const QImage &picture, const QImage &plain)
{
    const QImage a = picture.convertToFormat(QImage::Format_RGB888);
    const QImage b = plain.convertToFormat(QImage::Format_RGB888);
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 3; ++i)
            n += a.constScanLine(y)[i] != b.constScanLine(y)[i];
    return n;
}

// Share of pixels whose every channel lies within 24 levels in both pictures.
double share_within(const QImage &picture, const QImage &other)
{
    const QImage a = picture.convertToFormat(QImage::Format_RGB888);
    const QImage b = other.convertToFormat(QImage::Format_RGB888);
    if (a.size() != b.size() || a.isNull())
        return 0;
    qint64 close = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const uchar *pa = a.constScanLine(y) + 3 * x;
            const uchar *pb = b.constScanLine(y) + 3 * x;
            close += std::abs(pa[0] - pb[0]) <= 24 && std::abs(pa[1] - pb[1]) <= 24 &&
                     std::abs(pa[2] - pb[2]) <= 24;
        }
    return double(close) / (qint64(a.width()) * a.height());
}

std::size_t ink_count(const QImage &picture, const QImage &plain)
{
    const std::vector<bool> m = ink_mask(picture, plain);
    return std::size_t(std::count(m.begin(), m.end(), true));
}

// The window's side of the export: its canvas scene, the frame around the picture and the
// picture item, as the window lends them.
class CanvasHost : public DocumentHost
{
public:
    CanvasHost(ProjectState &state, PhotoGraphicsView &view)
      : state(state)
      , view(view)
    {}
    QWidget *dialog_parent() override { return nullptr; }
    QFont get_font(int size) override { return window_font(size); }
    QGraphicsScene *scene() override { return view.scene(); }
    QGraphicsItem *border_item() override { return view.border_item(); }
    QWidget *focus_widget() override { return nullptr; }
    QGraphicsItem *picture_item() override { return view.bg_item(); }
    ProjectState &state;
    PhotoGraphicsView &view;
};

// The PDF rasterisers, each with the least agreement it must reach with the canvas.
struct Rasteriser
{
    const char *program;
    bool poppler; // held to the case's poppler_floor
};
const Rasteriser RASTERISERS[] = { { "pdftocairo", false }, { "pdftoppm", true } };
constexpr std::size_t RASTERISER_COUNT = std::size(RASTERISERS);

struct Drawings
{
    QImage plain, canvas, raster;
    QImage pdf[RASTERISER_COUNT];
    // Each rasteriser's page of the unmarked picture: what its ink is measured against, so
    // that how a viewer resamples the embedded picture does not count as ink.
    QImage pdf_plain[RASTERISER_COUNT];
    QString pdf_text; // what pdftotext finds on the page
};

bool has_text(const AgreementCase &c)
{
    return std::any_of(c.objects.begin(), c.objects.end(), [](const QVariantMap &m) {
        const QString type = m.value(QStringLiteral("type")).toString();
        return type == QLatin1String("text") || type == QLatin1String("callout");
    });
}

QString run_tool(const QString &program, const QStringList &args)
{
    QProcess tool;
    tool.start(program, args);
    EXPECT_TRUE(tool.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The grey picture with dark bars, so that a blur region changes pixels too; or a photo: smooth
// colour with fine texture.
QImage plain_picture(QSize size, bool photo)
{
    if (photo) {
        QImage picture = test_picture(size.width(), size.height());
        for (int y = 0; y < size.height(); ++y) {
            uchar *p = picture.scanLine(y);
            for (int x = 0; x < size.width() * 3; ++x) {
                const double texture = 30 * std::sin((x / 3) / 2.3) * std::sin(y / 3.1);
                p[x] = uchar(std::clamp(int(p[x] + texture), 0, 255));
            }
        }
        return picture;
    }
    QImage plain(size, QImage::Format_RGB888);
    plain.fill(GREY);
    QPainter bars(&plain);
    for (int x = 25; x < size.width(); x += 50)
        bars.fillRect(x, 0, 4, size.height(), QColor(20, 20, 20));
    return plain;
}

// Exports the state's document as the window does and rasterises the page both ways.
QString export_pdf(ProjectState &state, PhotoGraphicsView &view, const QString &dir)
{
    CanvasHost host(state, view);
    auto fake = std::make_unique<FakeDialogs>();
    const QString pdf_path = dir + QStringLiteral("/page.pdf");
    fake->save_answer = { pdf_path, QStringLiteral("PDF Dokument (*.pdf)") };
    FakeDialogs *dialogs = fake.get();
    DocumentManager manager(state, host, std::move(fake));
    manager.save_pdf();
    EXPECT_EQ(dialogs->messages.size(), 1u);
    if (!dialogs->messages.empty()) {
        EXPECT_EQ(dialogs->messages.front().kind, MessageKind::Information)
          << dialogs->messages.front().text.toStdString();
    }
    return pdf_path;
}

void rasterise(const QString &pdf_path, QImage (&pages)[RASTERISER_COUNT])
{
    for (std::size_t i = 0; i < RASTERISER_COUNT; ++i) {
        const QString prefix = pdf_path + QStringLiteral("-") + QString::number(i);
        run_tool(QString::fromLatin1(RASTERISERS[i].program),
                 { QStringLiteral("-png"),
                   QStringLiteral("-r"),
                   QString::number(PDF_DPI),
                   QStringLiteral("-singlefile"),
                   pdf_path,
                   prefix });
        pages[i] = QImage(prefix + QStringLiteral(".png"));
    }
}

Drawings render_all_ways(const AgreementCase &c, const QString &dir)
{
    const int w = c.size.width(), h = c.size.height();
    Drawings out;
    out.plain = plain_picture(c.size, c.photo);

    ProjectState state;
    PhotoGraphicsView view(state);
    state.load_image_from_memory(out.plain, QStringLiteral("grey"));
    // One unmarked page per picture.
    using Pages = std::array<QImage, RASTERISER_COUNT>;
    static std::map<std::tuple<int, int, bool>, Pages> unmarked;
    const auto key = std::make_tuple(w, h, c.photo);
    if (!unmarked.count(key)) {
        QImage pages[RASTERISER_COUNT];
        rasterise(export_pdf(state, view, dir), pages);
        // The page is the picture's size at 300 dpi, whatever that is in points, and holds
        // the picture pixel for pixel.
        EXPECT_EQ(differing_bytes(pages[0], out.plain), 0)
          << "pdftocairo's page of the unmarked " << w << " x " << h << " picture";
        std::copy(std::begin(pages), std::end(pages), unmarked[key].begin());
    }
    std::copy(unmarked[key].begin(), unmarked[key].end(), std::begin(out.pdf_plain));
    for (const QVariantMap &m : c.objects)
        state.add_object(create_object(m.value(QStringLiteral("type")).toString(), m));
    if (c.cropping) {
        state.current_tool = QStringLiteral("crop");
        state.notify_listeners();
    }
    // The last object stays selected as after drawing it; the export must not show that.
    state.select_object(state.objects.back());
    const QString pdf_path = export_pdf(state, view, dir);
    rasterise(pdf_path, out.pdf);
    if (has_text(c))
        out.pdf_text = run_tool(QStringLiteral("pdftotext"), { pdf_path, QStringLiteral("-") });

    {
        // The canvas at 1:1 as the export paints it: no selection, no frame.
        const ObjectPtr selected = state.selected_object;
        state.select_object(nullptr);
        view.border_item()->hide();
        out.canvas = QImage(w, h, QImage::Format_RGB888);
        out.canvas.fill(Qt::black);
        QPainter painter(&out.canvas);
        paint_scene_page(painter, *view.scene(), QRectF(0, 0, w, h));
        painter.end();
        view.border_item()->show();
        state.select_object(selected);
    }

    QList<QVariantMap> maps;
    for (const ObjectPtr &o : state.objects)
        maps.append(o->to_field_map());
    out.raster = RenderEngine(window_font).draw_all_objects(out.plain, maps);
    return out;
}

TEST(OutputAgreement, EveryKindHasACase)
{
    QSet<QString> covered;
    for (const AgreementCase &c : cases())
        for (const QVariantMap &m : c.objects)
            covered.insert(m.value(QStringLiteral("type")).toString());
    for (const QString &kind : object_kinds())
        EXPECT_TRUE(covered.contains(kind)) << kind.toStdString() << " has no agreement case";
}

TEST(OutputAgreement, CanvasPdfAndImageFileShowTheSameInk)
{
    for (const Rasteriser &r : RASTERISERS)
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(r.program)).isEmpty())
          << r.program << " (poppler-utils) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // ORVANE_AGREEMENT_DIR keeps the pictures of every case for looking at them.
    const QString keep = qEnvironmentVariable("ORVANE_AGREEMENT_DIR");
    for (const AgreementCase &c : cases()) {
        SCOPED_TRACE(c.name);
        const Drawings r = render_all_ways(c, dir.path());
        // Every case must draw something, or the comparison would pass on nothing.
        EXPECT_GT(ink_count(r.raster, r.plain), 100u);
        const double image_iou = ink_iou(r.canvas, r.plain, r.raster, r.plain);
        double pdf_iou[RASTERISER_COUNT];
        for (std::size_t i = 0; i < RASTERISER_COUNT; ++i) {
            ASSERT_EQ(r.pdf[i].size(), c.size) << "the PDF page is not the picture's size";
            pdf_iou[i] = ink_iou(r.canvas, r.plain, r.pdf[i], r.pdf_plain[i]);
        }
        std::printf("%-30s image %.3f", c.name.c_str(), image_iou);
        for (std::size_t i = 0; i < RASTERISER_COUNT; ++i)
            std::printf("  %s %.3f", RASTERISERS[i].program, pdf_iou[i]);
        std::printf("  ink %zu/%zu/%zu\n",
                    ink_count(r.canvas, r.plain),
                    ink_count(r.raster, r.plain),
                    ink_count(r.pdf[0], r.pdf_plain[0]));
        EXPECT_GE(image_iou, c.image_floor);
        if (c.colours) {
            const double image_share = share_within(r.canvas, r.raster);
            const double pdf_share = share_within(r.canvas, r.pdf[0]);
            std::printf("%-30s colours: image %.3f  pdftocairo %.3f\n",
                        c.name.c_str(),
                        image_share,
                        pdf_share);
            EXPECT_GE(image_share, 0.95);
            EXPECT_GE(pdf_share, 0.95);
        }
        for (std::size_t i = 0; i < RASTERISER_COUNT; ++i) {
            EXPECT_GE(pdf_iou[i], RASTERISERS[i].poppler ? c.poppler_floor : 0.95)
              << RASTERISERS[i].program;
        }
        // Texts are drawn as outlines, but the page still holds them as text.
        for (const QVariantMap &m : c.objects) {
            const QString type = m.value(QStringLiteral("type")).toString();
            if (type != QLatin1String("text") && type != QLatin1String("callout"))
                continue;
            const QString words = m.value(QStringLiteral("text")).toString().section('\n', 0, 0);
            EXPECT_TRUE(r.pdf_text.contains(words)) << r.pdf_text.toStdString();
        }
        if (!keep.isEmpty()) {
            const QString base = keep + QLatin1Char('/') + QString::fromStdString(c.name);
            r.canvas.save(base + QStringLiteral("-canvas.png"));
            r.raster.save(base + QStringLiteral("-image.png"));
            QFile::remove(base + QStringLiteral(".pdf"));
            QFile::copy(dir.filePath(QStringLiteral("page.pdf")), base + QStringLiteral(".pdf"));
            for (std::size_t i = 0; i < RASTERISER_COUNT; ++i)
                r.pdf[i].save(base + QLatin1Char('-') +
                              QString::fromLatin1(RASTERISERS[i].program) + QStringLiteral(".png"));
        }
    }
}

// Ink masks cannot tell a tint from a full fill: the colours of a tinted ellipse over the
// picture and over a line drawn before it must agree as well.
TEST(OutputAgreement, TintedFillMixesTheSameColoursEverywhere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto it = std::find_if(cases().begin(), cases().end(), [](const AgreementCase &c) {
        return c.name == "ellipse_tinted_over_line";
    });
    ASSERT_NE(it, cases().end());
    const Drawings r = render_all_ways(*it, dir.path());
    const auto distance = [](QColor a, QColor b) {
        return std::max({ std::abs(a.red() - b.red()),
                          std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue()) });
    };
    // Inside the ellipse over the grey picture, and over the red line.
    for (const QPoint p : { QPoint(200, 100), QPoint(120, 150) }) {
        SCOPED_TRACE(::testing::Message() << p.x() << "," << p.y());
        const QColor canvas = r.canvas.pixelColor(p);
        EXPECT_NE(canvas, r.plain.pixelColor(p)) << "the tint shows";
        EXPECT_LE(distance(r.raster.pixelColor(p), canvas), 3);
        EXPECT_LE(distance(r.pdf[0].pixelColor(p), canvas), 3) << "pdftocairo";
    }
    EXPECT_NE(r.canvas.pixelColor(200, 100), r.canvas.pixelColor(120, 150))
      << "the line shows through";
}

} // namespace
