// The frame around the picture in every output: the canvas as the page painter paints it, the
// saved PNG and the PDF agree; the project keeps it and refuses values no dialog can make.
#include "io_fixture.h"

#include "canvas/graphics_view.h"
#include "io/pdf_export.h"
#include "io/project_file.h"
#include "io/project_reader.h"
#include "render/frame.h"

#include <QProcess>

#include <cstdio>

namespace orvane::testing {
namespace {

// Framed sizes stay multiples of 25 pixels, whole points at 300 dpi, so the PDF page is exact.
constexpr int W = 150;
// The padding is added on both sides: 150 x 100 with a padding of 25 becomes 200 x 150 pixels,
// which is 48 x 36 points at 72 points and 300 pixels to the inch.
constexpr int H = 100;

// Gives the document manager the scene and border item of a real view, so the PDF is made from the
// same scene that the test paints. It keeps a reference, so the view has to outlive it.
class CanvasHost : public DocumentHost
{
public:
    explicit CanvasHost(PhotoGraphicsView &view)
      : view(view)
    {}
    QWidget *dialog_parent() override { return nullptr; }
    QFont get_font(int size) override { return test_font(size); }
    QGraphicsScene *scene() override { return view.scene(); }
    QGraphicsItem *border_item() override { return view.border_item(); }
    QWidget *focus_widget() override { return nullptr; }
    PhotoGraphicsView &view;
};

struct FrameCase
{
    const char *name;
    FrameStyle style;
};

// Builds an enabled frame with fixed colours; fields not assigned here keep the defaults of
// FrameStyle.
FrameStyle frame(int padding,
                 FrameBackground background,
                 int radius,
                 int blur,
                 int opacity,
                 int dy = 8,
                 int angle = 135)
{
    FrameStyle s;
    s.enabled = true;
    s.padding = padding;
    s.background = background;
    s.color = QStringLiteral("#3050a0");
    s.color2 = QStringLiteral("#f0a040");
    s.angle = angle;
    s.radius = radius;
    s.shadow_blur = blur;
    s.shadow_dy = dy;
    s.shadow_opacity = opacity;
    return s;
}

// The paddings are 25 or 50, for framed sizes of 200 x 150 or 250 x 200. A new case should keep to
// multiples of 25, or the page size may no longer be exact.
const FrameCase CASES[] = {
    { "padding only", frame(25, FrameBackground::Color, 0, 0, 0) },
    { "gradient", frame(50, FrameBackground::Gradient, 0, 0, 0, 0, 45) },
    { "round corners", frame(25, FrameBackground::Color, 18, 0, 0) },
    { "soft shadow", frame(50, FrameBackground::Color, 10, 24, 60) },
    { "hard shadow", frame(25, FrameBackground::Gradient, 0, 0, 80, 12, 90) },
    { "transparent", frame(50, FrameBackground::Transparent, 14, 20, 50) },
};

// Share of pixels whose channels (and alpha) all lie within 24 levels of each other.
double agreement(const QImage &a, const QImage &b)
{
    // RGBA8888 has the same byte order on every platform, so offset 4 * i + c is the same channel
    // in both images.
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    // Images that can't be compared count as no agreement, which fails the caller's limits and
    // also avoids a division by zero.
    if (x.size() != y.size() || x.isNull())
        return 0;
    qint64 same = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width(); ++i) {
            bool close = true;
            for (int c = 0; c < 4; ++c)
                close = close && std::abs(int(p[4 * i + c]) - int(q[4 * i + c])) <= 24;
            // Adds 1 only if all four channels are close: a red of 100 against 124 still counts,
            // 100 against 125 doesn't.
            same += close;
        }
    }
    return double(same) / double(qint64(x.width()) * x.height());
}

// Turns the PDF into an image with the pdftocairo tool, which must be on the path. The 300 dpi
// have to match the export for the page to come out at the framed pixel size.
QImage run_pdftocairo(const QString &pdf, const QString &prefix, bool transparent)
{
    QStringList args{ QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300") };
    if (transparent)
        args << QStringLiteral("-transp");
    // With -singlefile the tool writes prefix.png without a page number, the name that is loaded
    // below.
    args << QStringLiteral("-singlefile") << pdf << prefix;
    QProcess cairo;
    cairo.start(QStringLiteral("pdftocairo"), args);
    EXPECT_TRUE(cairo.waitForFinished(60000));
    EXPECT_EQ(cairo.exitCode(), 0) << cairo.readAllStandardError().toStdString();
    // If the tool failed, this is a null image, and the caller's size check stops the test.
    return QImage(prefix + QStringLiteral(".png"));
}

TEST(FrameOutput, CanvasPngAndPdfShowTheSameFrame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const FrameCase &c : CASES) {
        SCOPED_TRACE(c.name);
        ProjectState state;
        // The view exists before the picture and the frame are set, so the check of the scene
        // rectangle also shows that it follows both changes.
        PhotoGraphicsView view(state);
        state.load_image_from_memory(test_picture(W, H), QStringLiteral("test"));
        add_markups(state);
        ASSERT_TRUE(state.set_frame(c.style));
        const QSize framed = c.style.framed_size(QSize(W, H));
        // The picture stays at the scene's origin and the frame reaches into negative coordinates:
        // a padding of 25 starts the rectangle at (-25, -25).
        ASSERT_EQ(view.scene()->sceneRect(), QRectF(-c.style.picture_offset(), QSizeF(framed)));

        CanvasHost host(view);
        auto fake = std::make_unique<FakeDialogs>();
        // The manager takes ownership of the dialogs; this pointer, valid while the manager lives,
        // is for setting answers and reading messages.
        FakeDialogs *dialogs = fake.get();
        DocumentManager manager(state, host, std::move(fake));
        const QString png = dir.filePath(QStringLiteral("frame.png"));
        dialogs->save_answer = { png, QStringLiteral("PNG Bild (*.png)") };
        ASSERT_TRUE(manager.save_image());
        const QString pdf = dir.filePath(QStringLiteral("frame.pdf"));
        dialogs->save_answer = { pdf, QStringLiteral("PDF Dokument (*.pdf)") };
        manager.save_pdf();
        // The kind of the last message tells whether the export worked. The list must not be
        // empty, since back() needs an element.
        ASSERT_FALSE(dialogs->messages.empty());
        EXPECT_EQ(dialogs->messages.back().kind, MessageKind::Information)
          << dialogs->messages.back().text.toStdString();

        const QImage file(png);
        ASSERT_EQ(file.size(), framed);
        EXPECT_EQ(file.hasAlphaChannel(), c.style.is_transparent());

        QImage canvas(framed, QImage::Format_ARGB32_Premultiplied);
        // Starts out transparent, so areas that the scene leaves unpainted compare equal to
        // transparent ones in the files.
        canvas.fill(Qt::transparent);
        {
            // Deselecting keeps anything the canvas draws for a selection out of the comparison.
            // The enclosing block ends the painter before the image is read.
            state.select_object(nullptr);
            QPainter painter(&canvas);
            paint_scene_page(painter, *view.scene(), QRectF(QPointF(0, 0), QSizeF(framed)));
        }
        const QImage page =
          run_pdftocairo(pdf, dir.filePath(QStringLiteral("page")), c.style.is_transparent());
        ASSERT_EQ(page.size(), framed);

        const double canvas_file = agreement(canvas, file);
        const double canvas_pdf = agreement(canvas, page);
        std::printf("%-16s canvas/png %.4f  canvas/pdf %.4f\n", c.name, canvas_file, canvas_pdf);
        // Of the 30000 pixels in a 200 x 150 frame, 300 may differ in the PNG and 1500 in the PDF,
        // which is drawn by a different renderer.
        EXPECT_GE(canvas_file, 0.99);
        EXPECT_GE(canvas_pdf, 0.95);
    }
}

TEST(FrameOutput, FramedPictureHasRoundCornersShadowAndUntouchedInterior)
{
    const QImage picture = test_picture(W, H);
    FrameStyle style = frame(40, FrameBackground::Color, 16, 20, 70, 10);
    // On white, any darkening comes from the shadow, so lightness can be used to measure it.
    style.color = QStringLiteral("#ffffff");
    const QImage out = apply_frame(picture, style);
    ASSERT_EQ(out.size(), QSize(W + 80, H + 80));
    ASSERT_EQ(out.format(), QImage::Format_RGB888);
    // Away from the corners the picture is copied as it is.
    EXPECT_EQ(out.copy(40 + 16, 40, W - 32, H), picture.copy(16, 0, W - 32, H));
    // The two bands cross: one leaves out 16 columns at each side, the other 16 rows at top and
    // bottom. Together they cover all of the picture but the four 16 x 16 corners.
    EXPECT_EQ(out.copy(40, 40 + 16, W, H - 32), picture.copy(0, 16, W, H - 32));
    // The corner pixel lies outside the rounded area; a pixel half-way along the arc is mixed.
    const QColor corner = out.pixelColor(40, 40);
    EXPECT_NE(corner, picture.pixelColor(0, 0));
    // The shadow falls down: darker below the picture than above it, fading with distance.
    const int cx = 40 + W / 2;
    // The picture fills rows 40 to 139, so the samples are taken at rows 146 and 34, in the middle
    // column.
    const int below = out.pixelColor(cx, 40 + H + 6).lightness();
    const int above = out.pixelColor(cx, 40 - 6).lightness();
    EXPECT_LT(below, above);
    int last = 0;
    // Reads rows 142 to 174 in steps of 4. Equal neighbours are allowed, as the shadow may already
    // have faded out.
    for (int y = 40 + H + 2; y < 40 + H + 38; y += 4) {
        const int l = out.pixelColor(cx, y).lightness();
        EXPECT_GE(l, last) << "at row " << y;
        last = l;
    }
    // The shadow has to be all but gone at the last row, or the edge of the image would cut it off
    // visibly.
    EXPECT_GE(out.pixelColor(cx, out.height() - 1).lightness(), 250);
}

TEST(FrameOutput, GradientHasNoBands)
{
    // A slow ramp from dark to a little lighter: quantised without dither it would show a few
    // wide steps; with the dither neighbouring columns mix the two levels of every step.
    FrameStyle style = frame(0, FrameBackground::Gradient, 0, 0, 0, 0, 0);
    // The channels go from 32 to 40 over 401 columns, so without dither each level would be about
    // 50 columns wide.
    style.color = QStringLiteral("#202020");
    style.color2 = QStringLiteral("#282828");
    style.padding = 200;
    // The single picture pixel lands at (200, 200), below the 64 rows read here, so its colour
    // doesn't matter.
    const QImage out = apply_frame(QImage(1, 1, QImage::Format_RGB888), style);
    // Average over a column of rows: the mean rises smoothly, with no plateau of 40 pixels.
    double previous = -1;
    // "flat" counts the columns in a row whose mean equals the one before; the -1 above can't
    // equal a real mean, so the first column starts at 0.
    int flat = 0, longest = 0;
    for (int x = 0; x < out.width(); ++x) {
        double sum = 0;
        for (int y = 0; y < 64; ++y)
            sum += out.pixelColor(x, y).red();
        const double mean = sum / 64;
        flat = std::abs(mean - previous) < 1e-9 ? flat + 1 : 0;
        longest = std::max(longest, flat);
        previous = mean;
    }
    EXPECT_LT(longest, 8);
}

TEST(FrameOutput, ProjectKeepsTheFrameAndUndoGivesItBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProjectState state;
    load_marked_up(state);
    const FrameStyle style = frame(24, FrameBackground::Gradient, 9, 12, 40, 6, 30);
    ASSERT_TRUE(state.set_frame(style));
    EXPECT_FALSE(state.set_frame(style)); // the same frame records nothing

    StubHost host;
    auto fake = std::make_unique<FakeDialogs>();
    const QString path = dir.filePath(QStringLiteral("framed.orvane"));
    fake->save_answer = { path, QStringLiteral("Orvane Projekt (*.orvane)") };
    DocumentManager manager(state, host, std::move(fake));
    ASSERT_TRUE(manager.save_image());

    // A separate state, so what is compared can only have come from the file.
    ProjectState opened;
    load_document_file(opened, path);
    EXPECT_EQ(opened.frame, style);
    EXPECT_EQ(opened.objects.size(), state.objects.size());

    // One undo must be enough to remove the frame, which also shows that the repeated set_frame()
    // above left no step behind.
    ASSERT_TRUE(state.undo());
    EXPECT_FALSE(state.frame.enabled);
    ASSERT_TRUE(state.redo());
    EXPECT_EQ(state.frame, style);
}

TEST(FrameOutput, ProjectOfAResizedAndExtendedPictureOpensWithItsPixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProjectState state;
    load_marked_up(state);
    // Each step works on the result of the last: 200 x 120 is scaled to 150 x 90, grows by 40 at
    // the right and 10 at the bottom to 190 x 100, and is then turned to 100 x 190.
    ASSERT_TRUE(state.resize_image(QSize(150, 90)));
    ASSERT_TRUE(state.extend_canvas(QMargins(0, 0, 40, 10), QColor(Qt::white)));
    state.rotate_image_90();
    StubHost host;
    auto fake = std::make_unique<FakeDialogs>();
    const QString path = dir.filePath(QStringLiteral("sized.orvane"));
    fake->save_answer = { path, QStringLiteral("Orvane Projekt (*.orvane)") };
    DocumentManager manager(state, host, std::move(fake));
    ASSERT_TRUE(manager.save_image());

    ProjectState opened;
    load_document_file(opened, path);
    EXPECT_EQ(opened.original_image, state.original_image);
    ASSERT_EQ(opened.objects.size(), state.objects.size());
    for (size_t i = 0; i < state.objects.size(); ++i)
        EXPECT_EQ(opened.objects[i]->to_field_map(), state.objects[i]->to_field_map());
}

TEST(FrameOutput, ReaderRefusesFramesNoDialogCanMake)
{
    const QByteArray base = R"({"format": 1, "app_version": "1.8.0",
        "image": {"file": "image.png", "width": 10, "height": 10},
        "next_step_number": 1, "objects": [], "frame": FRAME})";
    const QByteArray good =
      R"({"enabled": true, "padding": 10, "background": "color", "color": "#ffffff",
          "color2": "#000000", "angle": 0, "radius": 4, "shadow_blur": 3, "shadow_dx": 0,
          "shadow_dy": 2, "shadow_opacity": 30, "shadow_color": "#000000"})";
    // The unchanged frame has to be accepted first, so that each refusal below can be put down to
    // its one replacement.
    EXPECT_TRUE(parse_document(QByteArray(base).replace("FRAME", good)).frame.enabled);
    // Each left side must match the text of the good frame exactly; otherwise nothing is replaced
    // and the expected exception doesn't come. Besides ranges, the pairs cover a fraction, a
    // number for a boolean and an unknown key.
    const std::pair<const char *, const char *> bad[] = {
        { "\"padding\": 10", "\"padding\": 100000" },
        { "\"padding\": 10", "\"padding\": 1.5" },
        { "\"background\": \"color\"", "\"background\": \"bogus\"" },
        { "\"color\": \"#ffffff\"", "\"color\": \"red; evil\"" },
        { "\"shadow_opacity\": 30", "\"shadow_opacity\": 101" },
        { "\"radius\": 4", "\"radius\": -1" },
        { "\"enabled\": true", "\"enabled\": 1" },
        { "\"angle\": 0", "\"angle\": 0, \"extra\": 1" },
    };
    for (const auto &[from, to] : bad) {
        SCOPED_TRACE(to);
        // replace() changes the array it is called on, so both templates are copied for each case.
        const QByteArray text =
          QByteArray(base).replace("FRAME", QByteArray(good).replace(from, to));
        EXPECT_THROW(parse_document(text), DocumentError);
    }
    // A frame that isn't a JSON object must be refused as well.
    EXPECT_THROW(parse_document(QByteArray(base).replace("FRAME", "[1]")), DocumentError);
}

} // namespace
} // namespace orvane::testing
