// The rendered picture handed out band by band: every row as the whole-image renderer draws
// it, for every kind, across band edges and image edges, on one thread and on several.
#include "render/rendered_rows.h"

#include "model/freehand_models.h"
#include "model/kinds.h"
#include "pictures.h"
#include "records.h"
#include "render/imaging.h"
#include "render/symbol_pictures.h"

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace orvane;
using orvane::test::record_of;

namespace {

// Not a multiple of the band height, so the last band is short; odd width.
constexpr int W = 301;
// 203 is three bands of 64 rows and a fourth of 11, so a renderer that assumes full bands would
// run past the last row here.
constexpr int H = 203;

// The font provider handed to the engine in these tests. Its face and pixel size depend on nothing
// but the argument, so whole-image and banded renderings lay out text from equal fonts.
QFont test_font(int size)
{
    QFont f(QStringLiteral("Liberation Sans"));
    // Qt refuses pixel sizes of zero or below with a warning and leaves the font unchanged, hence
    // the floor of 1.
    f.setPixelSize(std::max(1, size));
    return f;
}

QString symbols()
{
    return QString::fromUtf8(ORVANE_TEST_RESOURCES) + "/icons/symbols";
}

// Stripes over a gradient, so that pixelation and compositing change every pixel they reach.
QImage busy_picture(QImage::Format format = QImage::Format_RGB888)
{
    QImage image(W, H, format);
    QPainter p(&image);
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(230, 200, 120));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255), 3));
    // The stripes slant 40 pixels to the right over the full height, so neighbouring rows differ
    // and a band pasted at the wrong row shows up in a comparison.
    for (int x = 0; x < W; x += 9)
        p.drawLine(x, 0, x + 40, H);
    // The painter has to be finished before the image is returned, because an image must not be
    // copied or handed on while a painter is still active on it.
    p.end();
    // The two resolutions differ on purpose, so that swapping the horizontal and the vertical one
    // would be noticed.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(2835);
    return image;
}

using Fields = orvane::test::FieldValues;

// Turns a short field list into the map form the renderer takes, by way of a model record. Fields
// a scene leaves out therefore come from the record: the arrow below names no width, yet its map
// has one.
QVariantMap of(const char *type, Fields fields)
{
    const ObjectPtr o = record_of(QString::fromLatin1(type), std::move(fields));
    // A null record gives an empty map, which carries no type and so names no kind to draw.
    return o ? o->to_field_map() : QVariantMap();
}

// Samples a sine curve every 10 pixels from x0 to x1 inclusive. For example wave(10, 290, 100, 60)
// gives 29 points between about y 41 and y 159, a stroke that crosses the band edges at 64 and 128
// several times.
QVariant wave(int x0, int x1, int y, int amplitude)
{
    std::vector<QPoint> points;
    for (int x = x0; x <= x1; x += 10)
        points.emplace_back(x, y + int(amplitude * std::sin(x / 25.0)));
    return points_to_variant(points);
}

// One object of each kind, placed across the band edges at rows 64 and 128.
std::map<QString, QVariantMap> one_of_each_kind()
{
    // The keys repeat the type names, because the first test looks up each kind of the model in
    // this map. Being a std::map it iterates in alphabetical order, which fixes the stacking order
    // wherever the kinds are combined into one list.
    return {
        { "text",
          of("text",
             { { "x", 30 },
               { "y", 50 },
               { "text", "Bandkante\nzweite" },
               { "size", 30 },
               { "bg_color", "semi_dark" },
               { "bg_border", true },
               { "shadow", true } }) },
        { "callout",
          of("callout",
             { { "x", 150 },
               { "y", 110 },
               { "target_x", 20 },
               { "target_y", 10 },
               { "text", "Hier" },
               { "size", 28 } }) },
        { "arrow", of("arrow", { { "x1", 10 }, { "y1", 190 }, { "x2", 280 }, { "y2", 20 } }) },
        { "line",
          of("line",
             { { "x1", 5 },
               { "y1", 63 },
               { "x2", 295 },
               { "y2", 66 },
               { "width", 3 },
               { "line_style", "dashdot" } }) },
        { "rectangle",
          of("rectangle",
             { { "x1", 40 },
               { "y1", 60 },
               { "x2", 250 },
               { "y2", 131 },
               { "line_style", "dot" } }) },
        { "circle", of("circle", { { "cx", 150 }, { "cy", 100 }, { "r", 70 }, { "width", 7 } }) },
        { "dimension",
          of("dimension",
             { { "x1", 30 }, { "y1", 140 }, { "x2", 270 }, { "y2", 120 }, { "text", "12 mm" } }) },
        { "symbol",
          of("symbol",
             { { "x", 150 },
               { "y", 64 },
               { "width", 90 },
               { "height", 70 },
               { "rotation", 30 },
               { "symbol_name", "check" } }) },
        { "blur", of("blur", { { "x1", 60 }, { "y1", 20 }, { "x2", 230 }, { "y2", 190 } }) },
        { "step", of("step", { { "cx", 100 }, { "cy", 128 }, { "r", 25 }, { "text", "12" } }) },
        { "pen", of("pen", { { "points", wave(10, 290, 100, 60) }, { "width", 6 } }) },
        { "highlighter",
          of("highlighter", { { "points", wave(20, 280, 120, 40) }, { "width", 30 } }) },
        { "redaction",
          of("redaction", { { "x1", 80 }, { "y1", 40 }, { "x2", 200 }, { "y2", 150 } }) },
        { "magnifier",
          of("magnifier",
             { { "x", 210 },
               { "y", 100 },
               { "target_x", 90 },
               { "target_y", 60 },
               { "r", 50 },
               { "zoom", 3 },
               { "lens", "rounded" } }) },
        { "spotlight",
          of(
            "spotlight",
            { { "x1", 30 }, { "y1", 50 }, { "x2", 180 }, { "y2", 140 }, { "shape", "ellipse" } }) },
        // Tinted, so the band edges also see a fill laid over what lies below.
        { "ellipse",
          of("ellipse",
             { { "x1", 20 },
               { "y1", 30 },
               { "x2", 280 },
               { "y2", 170 },
               { "line_style", "dash" },
               { "fill", "tint" } }) },
        // Enlarged, turned, with shadow and border, across a band edge.
        { "picture",
          of("picture",
             { { "x1", 150 },
               { "y1", 30 },
               { "x2", 255 },
               { "y2", 170 },
               { "picture", test::placed_test_picture(90, 70)->key },
               { "turns", 1 },
               { "shadow", true },
               { "border", true },
               { "width", 4 } }) },
    };
}

// A named list of objects to draw over the busy picture. The name labels failures, and the first
// test also matches on it to exempt the unknown kind from having to change the picture.
struct Scene
{
    std::string name;
    QList<QVariantMap> objects;
};

// Builds the cases shared by the whole-image comparison and the late-arrival test: each kind
// alone, all of them together, then combinations where one object's result depends on what another
// left below it or on a band edge.
std::vector<Scene> scenes()
{
    const auto kinds = one_of_each_kind();
    std::vector<Scene> list;
    QList<QVariantMap> all;
    for (const auto &[type, map] : kinds) {
        list.push_back({ type.toStdString(), { map } });
        // The same maps are gathered here for the combined scene, so a kind added to the map joins
        // both without further changes.
        all << map;
    }
    list.push_back({ "every_kind_together", all });
    // Coordinates lie outside the picture on each side, so clipping at the image border has to
    // agree with clipping at band borders. The circle, for instance, is centred on the bottom left
    // corner, with most of its area outside.
    list.push_back(
      { "beyond_every_edge",
        { of("arrow", { { "x1", -40 }, { "y1", -30 }, { "x2", W + 50 }, { "y2", H + 20 } }),
          of("circle", { { "cx", 0 }, { "cy", H }, { "r", 60 } }),
          of("blur", { { "x1", -20 }, { "y1", H - 30 }, { "x2", 60 }, { "y2", H + 40 } }),
          of("redaction", { { "x1", W - 30 }, { "y1", -10 }, { "x2", W + 10 }, { "y2", 70 } }),
          of("text",
             { { "x", W - 60 },
               { "y", H - 20 },
               { "text", "Rand" },
               { "size", 40 },
               { "bg_color", "white" },
               { "bg_border", true } }),
          of("text", { { "x", -15 }, { "y", -10 }, { "text", "Ecke" }, { "size", 30 } }) } });
    // Blurs read pixels that the redaction and the earlier blurs have already changed. The order
    // of the list thus shows in the result, and a band must reproduce the rows its blurs read, not
    // just the rows it hands out.
    list.push_back(
      { "overlapping_blurs_over_a_redaction",
        { of("redaction", { { "x1", 50 }, { "y1", 50 }, { "x2", 120 }, { "y2", 170 } }),
          of("blur", { { "x1", 100 }, { "y1", 130 }, { "x2", 290 }, { "y2", 200 } }),
          of("blur", { { "x1", 20 }, { "y1", 5 }, { "x2", 160 }, { "y2", 150 } }),
          of("blur", { { "x1", 140 }, { "y1", 60 }, { "x2", 200 }, { "y2", 70 } }) } });
    list.push_back(
      { "highlighter_over_redaction_under_text",
        { of("text",
             { { "x", 40 },
               { "y", 100 },
               { "text", "oben" },
               { "size", 50 },
               { "bg_color", "semi_light" } }),
          of("highlighter", { { "points", wave(10, 290, 110, 30) }, { "width", 40 } }),
          of("redaction", { { "x1", 0 }, { "y1", 90 }, { "x2", W }, { "y2", 140 } }) } });
    // Texts one row apart around a band edge: for some, only the box, the frame or the
    // shadow reaches over the edge while the glyphs stay above it.
    QList<QVariantMap> near_edge;
    // The first texts start at y 100 to 118 in steps of two, approaching the edge at 128, and the
    // second ones at 160 to 178, approaching the edge at 192. Stepping k moves the reach of box
    // and shadow across the edge gradually, so an extent estimated a few rows too small cuts off
    // at least some of them.
    for (int k = 0; k < 10; ++k) {
        near_edge << of("text",
                        { { "x", 4 + 30 * k },
                          { "y", 100 + 2 * k },
                          { "text", "Tg" },
                          { "size", 20 },
                          { "bg_color", k % 2 ? "white" : "semi_dark" },
                          { "bg_border", true } });
        near_edge << of("text",
                        { { "x", 4 + 30 * k },
                          { "y", 160 + 2 * k },
                          { "text", "Tg" },
                          { "size", 24 },
                          { "shadow", true } });
    }
    list.push_back({ "text_boxes_and_shadows_at_a_band_edge", near_edge });
    // The lens samples around (100, 80), where redaction, blur and both the dimmed and the lit
    // parts of the spotlights are near, while it is drawn around (230, 60). A band therefore
    // depends on areas away from the rows it outputs.
    list.push_back(
      { "lens_over_a_redaction_and_a_blur_in_a_spotlight",
        { of("redaction", { { "x1", 60 }, { "y1", 40 }, { "x2", 110 }, { "y2", 90 } }),
          of("blur", { { "x1", 90 }, { "y1", 60 }, { "x2", 150 }, { "y2", 130 } }),
          of("spotlight", { { "x1", 10 }, { "y1", 10 }, { "x2", 160 }, { "y2", 150 } }),
          of(
            "spotlight",
            { { "x1", 120 }, { "y1", 100 }, { "x2", 290 }, { "y2", 190 }, { "shape", "ellipse" } }),
          of("magnifier",
             { { "x", 230 },
               { "y", 60 },
               { "target_x", 100 },
               { "target_y", 80 },
               { "r", 55 },
               { "zoom", 2 } }) } });
    list.push_back({ "blurring_spotlight_layer_over_a_redaction",
                     { of("redaction", { { "x1", 60 }, { "y1", 50 }, { "x2", 140 }, { "y2", 90 } }),
                       of("spotlight",
                          { { "x1", 100 },
                            { "y1", 70 },
                            { "x2", 250 },
                            { "y2", 180 },
                            { "shape", "ellipse" },
                            { "effect", "blur" } }) } });
    // A type missing from the table of kinds must be passed over without an error, leaving the
    // picture as it was.
    list.push_back({ "unknown_kind_only", { QVariantMap{ { "type", "nothing" } } } });
    list.push_back({ "no_objects", {} });
    return list;
}

// Today's passes on the whole image: redaction, blur, the spotlights' layer, lenses, the
// multiplying and the supersampled overlays painted in full, reduced and composited, then
// text.
QImage whole_image_reference(const RenderEngine &engine,
                             const QImage &source,
                             const QList<QVariantMap> &objects)
{
    // Converting an image that already is RGB888 gives a shared copy, so the detach gives the
    // passes below their own pixels and keeps the source unmarked.
    QImage out = source.convertToFormat(QImage::Format_RGB888);
    out.detach();
    const auto &table = RenderEngine::raster_kinds();
    // Draws the objects of one group in list order and reports whether there were any. Types
    // missing from the table are skipped, so the order of the calls to this lambda sets the
    // layering between groups and the list sets it within a group.
    auto run = [&](RenderGroup group, RenderPass &pass) {
        bool any = false;
        for (const QVariantMap &obj : objects) {
            const auto it = table.constFind(obj.value("type").toString());
            if (it != table.constEnd() && it->group == group) {
                it->draw(engine, pass, obj);
                any = true;
            }
        }
        return any;
    };
    RenderPass image_pass;
    image_pass.image = &out;
    run(RenderGroup::Redaction, image_pass);
    run(RenderGroup::Blur, image_pass);
    // A second copy of the picture without markup, for passes that need the original pixels as
    // well as the marked ones. The pass keeps plain pointers to it and to the object list, so both
    // must outlive the calls below.
    const QImage unmarked = source.convertToFormat(QImage::Format_RGB888);
    image_pass.source = &unmarked;
    image_pass.objects = &objects;
    run(RenderGroup::Dim, image_pass);
    run(RenderGroup::Lens, image_pass);
    run(RenderGroup::Picture, image_pass);
    // Multiply comes first, so the highlighters tint the picture and the supersampled shapes then
    // lie on top of them untinted.
    for (const auto compositing : { OverlayCompositing::Multiply, OverlayCompositing::Over }) {
        // The overlay is twice the picture in each direction, 602 by 406, and the pass gets the
        // matching scale of 2. The sizes come from W and H and not from the source, so this
        // reference holds just for pictures of that size.
        Overlay overlay(W * 2, H * 2, compositing);
        OverlayDraw draw(overlay);
        RenderPass pass{ nullptr, &overlay, &draw, 2 };
        const RenderGroup group = compositing == OverlayCompositing::Multiply
                                    ? RenderGroup::Highlight
                                    : RenderGroup::Supersampled;
        // With nothing drawn in the group the overlay is left out altogether, and the picture
        // keeps its bytes.
        if (!run(group, pass))
            continue;
        // Brings the overlay back to 301 by 203, so that its rows line up one to one with those of
        // the picture.
        const QImage reduced = lanczos_half(overlay.to_image());
        for (int y = 0; y < H; ++y)
            (compositing == OverlayCompositing::Multiply
               ? detail::multiply_row
               : detail::composite_row)(out.scanLine(y), reduced.constScanLine(y), W);
    }
    // Text goes last and straight onto the finished picture at its own resolution, so it covers
    // the highlighters and shapes whatever its place in the list.
    run(RenderGroup::Text, image_pass);
    return out;
}

// Collects the bands into one image and checks they come in order, each row once.
QImage collect(const RowSource &rows, int *bands = nullptr)
{
    // Takes its size from the row source. Rows that never arrive stay magenta and make the
    // comparison with the expected image fail.
    QImage out(rows.size(), QImage::Format_RGB888);
    out.fill(Qt::magenta);
    int next = 0;
    int count = 0;
    // The sink counts and copies without a lock, so it relies on deliver handing over one band at
    // a time. It returns true each time, hence delivery must report completion.
    const bool complete = rows.deliver([&](const RowBand &band) {
        EXPECT_EQ(band.y0, next) << "bands come in order, each row once";
        EXPECT_GT(band.rows, 0);
        // The stride may exceed the pixel bytes: a row here has 903 bytes, while QImage pads its
        // rows to a multiple of four, 904. Copying therefore steps by the stride but takes the
        // pixel bytes alone.
        EXPECT_GE(band.stride, qsizetype(out.width()) * 3);
        // The check against the height keeps a band that claims too many rows from writing beyond
        // the image; the expectation on next afterwards still reports it.
        for (int i = 0; i < band.rows && band.y0 + i < out.height(); ++i)
            std::memcpy(
              out.scanLine(band.y0 + i), band.bits + i * band.stride, std::size_t(out.width()) * 3);
        next = band.y0 + band.rows;
        ++count;
        return true;
    });
    EXPECT_TRUE(complete);
    // Together with the check on y0 this proves full coverage: bands without gaps or overlaps that
    // end exactly at the height.
    EXPECT_EQ(next, rows.size().height());
    if (bands)
        *bands = count;
    return out;
}

} // namespace

TEST(RenderedRows, EverySceneEqualsTheWholeImageRenderingByteForByte)
{
    const RenderEngine engine(test_font, symbols());
    const QImage picture = busy_picture();
    // Every kind of the model is in the table.
    const auto kinds = one_of_each_kind();
    // A kind added to the model without a scene fails here, so new kinds cannot slip past the
    // banding tests.
    for (const KindInfo &kind : kind_list()) {
        EXPECT_TRUE(kinds.count(kind.type)) << "no scene for " << kind.type.toStdString();
    }

    for (const Scene &scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const QImage whole = engine.draw_all_objects(picture, scene.objects);
        // QImage's comparison takes the format into account, and collect builds RGB888, so a
        // different format would make each later comparison fail for a misleading reason.
        ASSERT_EQ(whole.format(), QImage::Format_RGB888);
        // Ties the engine to an independent pass-by-pass rendering. Without it, an error shared by
        // draw_all_objects and the banded rows would go unnoticed.
        EXPECT_EQ(whole, whole_image_reference(engine, picture, scene.objects));
        // Guards against scenes that pass because nothing is drawn. The two excepted scenes are
        // meant to leave the picture alone.
        if (!scene.objects.isEmpty() && scene.name != "unknown_kind_only") {
            EXPECT_NE(whole, picture) << "the scene draws something";
        }
        // One thread covers the plain sequential path; three make bands overlap in time, while the
        // sink must still see them in order.
        for (int threads : { 1, 3 }) {
            SCOPED_TRACE(threads);
            const RenderedRows rows(engine, picture, scene.objects, threads);
            EXPECT_EQ(rows.size(), picture.size());
            int bands = 0;
            EXPECT_EQ(collect(rows, &bands), whole);
            EXPECT_GT(bands, 2) << "the picture comes in several bands";
        }
    }
}

// A picture that is still being decoded: rows not yet arrived are magenta, and asking for
// rows makes them arrive, so a band that reads a row before asking for it comes out wrong.
TEST(RenderedRows, RowsStillArrivingAreReadOnlyOnceThere)
{
    const RenderEngine engine(test_font, symbols());
    const QImage picture = busy_picture();
    for (const Scene &scene : scenes()) {
        SCOPED_TRACE(scene.name);
        const QImage whole = engine.draw_all_objects(picture, scene.objects);
        for (int threads : { 1, 3 }) {
            SCOPED_TRACE(threads);
            QImage arriving = picture.copy();
            arriving.fill(Qt::magenta);
            // Asking for writable bits detaches a shared QImage. Taken after the renderer holds
            // its copy, the pointer would lead to a separate buffer and the arriving rows would
            // never reach the renderer.
            uchar *bits = arriving.bits(); // before the renderer shares the picture
            std::mutex mutex;
            int arrived = 0;
            // The argument is a count of rows from the top, not a range: asking for 70 means that
            // rows 0 to 69 must be there on return.
            const RowsArrival arrive = [&](int rows) {
                // Several band threads may ask at once. The lock keeps the counter and the copying
                // together, so a caller returns after its rows are really in place.
                std::lock_guard<std::mutex> lock(mutex);
                ASSERT_LE(rows, H);
                // The counter only grows, so a request for fewer rows than have already arrived
                // copies nothing.
                for (; arrived < rows; ++arrived)
                    std::memcpy(bits + arrived * arriving.bytesPerLine(),
                                picture.constScanLine(arrived),
                                std::size_t(W) * 3);
            };
            const RenderedRows rows(engine, arriving, scene.objects, threads, arrive);
            // The expected image comes from the complete picture, so one magenta row read too
            // early, even just as input to a blur or a lens, changes the result.
            EXPECT_EQ(collect(rows), whole);
        }
    }
}

TEST(RenderedRows, BandWorkersRunOnQtsSharedPoolAndLeaveItAsFound)
{
    // Qt's raster engine fills inline only on threads of its shared pool. The font provider
    // is asked from the threads that make the bands: none may be a thread of its own.
    QThreadPool *shared = QThreadPool::globalInstance();
    // Remembered because the pool belongs to the whole process: a limit left changed would affect
    // other users of it.
    const int max_before = shared->maxThreadCount();
    std::mutex mutex;
    int on_pool = 0, elsewhere = 0;
    const QThread *caller = QThread::currentThread();
    // The font provider doubles as a probe, since the engine calls it from whichever thread is
    // rendering text. Calls on the test's own thread are not counted, as that thread may make
    // bands too.
    const RenderEngine engine(
      [&](int size) {
          if (QThread::currentThread() == caller) {
              // A slow caller leaves bands to the workers even on a loaded machine.
              std::this_thread::sleep_for(std::chrono::milliseconds(3));
              return test_font(size);
          }
          // Workers run this at the same time, so both counters are guarded.
          std::lock_guard<std::mutex> lock(mutex);
          ++(shared->contains(QThread::currentThread()) ? on_pool : elsewhere);
          return test_font(size);
      },
      symbols());
    QList<QVariantMap> texts;
    // The twelve texts start between y 10 and y 175, so several bands need a font and there is
    // work for more than one thread.
    for (int k = 0; k < 12; ++k) {
        texts << of("text", { { "x", 10 + 20 * k }, { "y", 15 * k + 10 }, { "text", "Band" } });
        texts.back()["font_family"] = QString(); // the engine's face
    }
    const QImage picture = busy_picture();
    const QImage whole = engine.draw_all_objects(picture, texts);
    for (int threads : { 3, 4 }) {
        const RenderedRows rows(engine, picture, texts, threads);
        EXPECT_EQ(collect(rows), whole);
        // Stopping early and throwing from the sink both leave deliver while workers may still be
        // busy. The exception has to reach the caller, and the pool has to be restored on these
        // paths as well.
        EXPECT_FALSE(rows.deliver([](const RowBand &) { return false; }));
        EXPECT_THROW(
          rows.deliver([](const RowBand &) -> bool { throw std::runtime_error("sink"); }),
          std::runtime_error);
    }
    EXPECT_EQ(elsewhere, 0);
    // Without this the check above could pass simply because no worker ever asked for a font.
    EXPECT_GT(on_pool, 0);
    EXPECT_EQ(shared->maxThreadCount(), max_before);
}

TEST(RenderedRows, TakesAnyFormatAndKeepsTheResolution)
{
    const RenderEngine engine(test_font, symbols());
    const QImage argb = busy_picture(QImage::Format_ARGB32);
    // Run once without objects and once with an arrow, because bands without markup may take a
    // shorter path and still have to come out as RGB888 from an ARGB32 source.
    for (const QList<QVariantMap> &objects :
         { QList<QVariantMap>{}, QList<QVariantMap>{ one_of_each_kind().at("arrow") } }) {
        const RenderedRows rows(engine, argb, objects);
        // Checked on its own, since comparing QImages does not look at the resolution.
        EXPECT_EQ(rows.dots_per_meter_x(), 3780);
        EXPECT_EQ(rows.dots_per_meter_y(), 2835);
        EXPECT_EQ(collect(rows), whole_image_reference(engine, argb, objects));
    }
}

TEST(RenderedRows, SinkThatStopsEndsTheDeliveryAtOnce)
{
    const RenderEngine engine(test_font, symbols());
    QList<QVariantMap> all;
    for (const auto &[type, map] : one_of_each_kind())
        all << map;
    for (int threads : { 1, 4 }) {
        const RenderedRows rows(engine, busy_picture(), all, threads);
        int calls = 0;
        EXPECT_FALSE(rows.deliver([&](const RowBand &band) {
            // The refused band must be the first one, also when four threads may have finished
            // later bands already.
            EXPECT_EQ(band.y0, 0);
            ++calls;
            return false;
        }));
        // One call exactly: no further band may be offered once the sink has returned false.
        EXPECT_EQ(calls, 1);
        // The source can deliver again after an early stop.
        EXPECT_EQ(collect(rows), engine.draw_all_objects(busy_picture(), all));
    }
}

TEST(RenderedRows, MissingEntryOrUnknownColourIsAnError)
{
    const RenderEngine engine(test_font, symbols());
    // The map is altered after it was made from a record, as a record would supply the width
    // again.
    QVariantMap no_width = one_of_each_kind().at("arrow");
    no_width.remove("width");
    QVariantMap bad_colour = one_of_each_kind().at("text");
    bad_colour["color"] = "keine Farbe";
    for (const QVariantMap &obj : { no_width, bad_colour }) {
        // Construction stands outside the expectation, so a bad object has to be reported by
        // deliver and not by the constructor.
        const RenderedRows rows(engine, busy_picture(), { obj }, 2);
        int calls = 0;
        // The comma expression counts the band and then returns true, so the sink never ends the
        // delivery itself and the exception must come from rendering.
        EXPECT_THROW(rows.deliver([&](const RowBand &) { return ++calls, true; }),
                     std::runtime_error);
    }
}

TEST(RenderedRows, BandsNoMarkupReachesComeStraightFromTheSource)
{
    const RenderEngine engine(test_font, symbols());
    const QImage picture = busy_picture();
    // A deep copy, because an ordinary QImage copy shares its pixels and would change along with
    // the source if something wrote through a raw pointer.
    const QImage before = picture.copy();
    // A short arrow and a small redaction in the top band only.
    const QList<QVariantMap> objects = {
        of("arrow", { { "x1", 10 }, { "y1", 20 }, { "x2", 90 }, { "y2", 30 }, { "width", 3 } }),
        of("redaction", { { "x1", 100 }, { "y1", 5 }, { "x2", 140 }, { "y2", 25 } }),
    };
    for (int threads : { 1, 3 }) {
        const RenderedRows rows(engine, picture, objects, threads);
        int from_source = 0, made = 0;
        EXPECT_TRUE(rows.deliver([&](const RowBand &band) {
            // Equal addresses prove that the band points into the source's own pixels instead of
            // holding an equal copy. This needs a source that is RGB888 already, as busy_picture
            // makes by default.
            if (band.bits == picture.constScanLine(band.y0)) {
                EXPECT_EQ(band.stride, picture.bytesPerLine());
                ++from_source;
            } else {
                ++made;
            }
            return true;
        }));
        EXPECT_EQ(made, 1) << "only the top band is drawn on";
        // The division rounds up: (203 + 63) / 64 is 4 bands, less the one drawn on leaves 3.
        EXPECT_EQ(from_source, (H + 63) / 64 - 1);
        EXPECT_EQ(collect(rows), engine.draw_all_objects(picture, objects));
    }
    EXPECT_EQ(picture, before) << "the source stays untouched";
}

TEST(RenderedRows, SymbolStripsJoinToTheWholePicture)
{
    const QDir dir(symbols());
    const QStringList files = dir.entryList({ "*.svg" }, QDir::Files);
    // An empty folder would let the loop pass without testing anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &file : files) {
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray svg = recolor_svg(QString::fromUtf8(f.readAll()), "#20a0ff").toUtf8();
        for (int rotation : { 0, 30, 90, 135 }) {
            SCOPED_TRACE(file.toStdString() + " " + std::to_string(rotation));
            const SymbolPicture whole = render_symbol_picture(svg, 101.0, 67.0, 120, 80, rotation);
            ASSERT_FALSE(whole.image.isNull());
            QImage joined(whole.image.size(), QImage::Format_RGBA8888);
            joined.fill(Qt::magenta);
            // Strips of 37 rows start at 0, 37, 74 and so on. The last may be shorter, which is
            // why the copy goes by the strip's own height.
            for (int first = 0; first < whole.image.height(); first += 37) {
                const SymbolPicture strip =
                  render_symbol_picture(svg, 101.0, 67.0, 120, 80, rotation, first, 37);
                // The offset must be that of the whole picture moved down by the strip's first
                // row, otherwise a correctly drawn strip would still land in the wrong place.
                ASSERT_EQ(strip.top_left, whole.top_left + QPoint(0, first));
                for (int y = 0; y < strip.image.height(); ++y)
                    std::memcpy(joined.scanLine(first + y),
                                strip.image.constScanLine(y),
                                std::size_t(joined.width()) * 4);
            }
            EXPECT_EQ(joined, whole.image);

            // Parts of rows and columns (what meets the overlay) join the same way.
            joined.fill(Qt::magenta);
            // The fill before this loop removes the pixels joined from strips, so a missing tile
            // shows as magenta. Tiles are 41 by 29, smaller at the right and bottom, and are
            // copied at 4 bytes per pixel.
            for (int top = 0; top < whole.image.height(); top += 29)
                for (int left = 0; left < whole.image.width(); left += 41) {
                    const SymbolPicture part = render_symbol_picture(
                      svg, 101.0, 67.0, 120, 80, rotation, QRect(left, top, 41, 29));
                    ASSERT_EQ(part.top_left, whole.top_left + QPoint(left, top));
                    for (int y = 0; y < part.image.height(); ++y)
                        std::memcpy(joined.scanLine(top + y) + std::size_t(left) * 4,
                                    part.image.constScanLine(y),
                                    std::size_t(part.image.width()) * 4);
                }
            EXPECT_EQ(joined, whole.image);
        }
    }
}

TEST(RenderedRows, TurnedSymbolsDoNotDependOnWhereTheBandsFall)
{
    // The same turned symbols moved down by a few pixels: the bands cut them at other rows,
    // and every pixel of them must come out the same, moved.
    const RenderEngine engine(test_font, symbols());
    // A uniform ground looks the same wherever it is cut, so differences after the shift can come
    // from the symbols alone.
    QImage grey(300, 420, QImage::Format_RGB888);
    grey.fill(QColor(128, 128, 128));
    // Moves both symbols by dy to the right and down by the same amount, in whole pixels, so an
    // exact match is possible without any resampling.
    const auto draw = [&](int dy) {
        QList<QVariantMap> objects;
        for (int rotation : { 30, 135 })
            objects.push_back({ { "type", "symbol" },
                                { "x", 150 + dy },
                                { "y", 100 + dy + (rotation == 135 ? 180 : 0) },
                                { "width", 170 },
                                { "height", 150 },
                                { "symbol_name", "check" },
                                { "color", "#20a0ff" },
                                { "rotation", rotation } });
        return engine.draw_all_objects(grey, objects);
    };
    const QImage base = draw(0);
    int changed = 0;
    for (int dy = 1; dy <= 7; ++dy) {
        const QImage moved = draw(dy);
        // Stopping 7 rows short keeps y + dy inside the image for the largest shift. Each row is
        // compared with the one dy lower, starting dy pixels (3 bytes each) further right. With dy
        // 7 that is 293 pixels from byte 21, ending exactly at the row's 900 bytes. A differing
        // row counts once, however many pixels differ.
        for (int y = 0; y + 7 < base.height(); ++y)
            changed += std::memcmp(base.constScanLine(y),
                                   moved.constScanLine(y + dy) + 3 * dy,
                                   std::size_t(base.width() - 7) * 3) != 0;
    }
    EXPECT_EQ(changed, 0) << "rows that differ after moving the document";
}
