// The magnifier and the spotlight layer in the image output: a lens shows the picture as
// every output covers it (redaction boxes, blur regions) and nothing else, and the
// spotlights of a document dim the rest of the picture once, together.
#include "render/emphasis_raster.h"

#include "records.h"
#include "render/render_engine.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvane;
using orvane::test::record_of;

namespace {

constexpr int W = 320;
constexpr int H = 240;

using Fields = orvane::test::FieldValues;

QVariantMap of(const char *type, Fields fields)
{
    const ObjectPtr o = record_of(QString::fromLatin1(type), std::move(fields));
    return o ? o->to_field_map() : QVariantMap();
}

// Every pixel its own colour in a smooth ramp, so a lens pixel tells which picture pixel
// it shows; a fine black and white checker where the blur region lies, which its
// pixelation turns grey.
QImage ramp()
{
    QImage image(W, H, QImage::Format_RGB888);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / W, y * 255 / H, 90));
    for (int y = 82; y < 120; ++y)
        for (int x = 40; x < 80; ++x)
            image.setPixelColor(x, y, (x / 2 + y / 2) % 2 ? Qt::white : Qt::black);
    return image;
}

QImage render(const QImage &picture, const QList<QVariantMap> &objects)
{
    return RenderEngine(nullptr).draw_all_objects(picture, objects);
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// A lens of radius 40 at (240, 120) showing the region around (80, 80) twice enlarged: the
// lens point (240 + 2 d) shows the picture point (80 + d).
QVariantMap lens(Fields more = {})
{
    Fields f = { { "x", 240 }, { "y", 120 },  { "target_x", 80 }, { "target_y", 80 },
                 { "r", 40 },  { "zoom", 2 }, { "width", 3 },     { "leader", false } };
    f.insert(f.end(), more.begin(), more.end());
    return of("magnifier", f);
}

TEST(MagnifierOutput, ShowsThePictureEnlargedWithItsRedactionsAndBlursButNoOtherMarkup)
{
    const QImage picture = ramp();
    const QVariantMap redaction =
      of("redaction",
         { { "x1", 80 }, { "y1", 60 }, { "x2", 120 }, { "y2", 100 }, { "color", "#00ff00" } });
    const QVariantMap blur =
      of("blur", { { "x1", 40 }, { "y1", 82 }, { "x2", 80 }, { "y2", 120 } });
    // A markup over the region stays out of the lens.
    const QVariantMap arrow = of("arrow",
                                 { { "x1", 60 },
                                   { "y1", 70 },
                                   { "x2", 79 },
                                   { "y2", 70 },
                                   { "color", "blue" },
                                   { "width", 6 } });
    const QImage out = render(picture, { redaction, blur, arrow, lens() });
    ASSERT_EQ(out.size(), picture.size());

    // Right of the target the region is the redaction box: the lens is green there.
    EXPECT_EQ(out.pixelColor(260, 110), QColor(0, 255, 0)) << "picture point (90, 75)";
    // Up and left of it the plain picture, enlarged: (70, 70) shows at (220, 100).
    EXPECT_TRUE(near(out.pixelColor(220, 100), picture.pixelColor(70, 70), 4))
      << "no arrow in the lens";
    // Below and left the blur region's mosaic as the image shows it: (70, 90) at (220, 140).
    const QImage blurred = render(picture, { redaction, blur });
    EXPECT_TRUE(near(out.pixelColor(220, 140), blurred.pixelColor(70, 90), 6));
    EXPECT_FALSE(near(out.pixelColor(220, 140), picture.pixelColor(70, 90), 40))
      << "the blur region changes what the lens shows";
    // The frame in the object's colour, and the picture beyond the lens untouched.
    EXPECT_EQ(out.pixelColor(240, 80), QColor(255, 0, 0)) << "top of the frame";
    EXPECT_EQ(out.pixelColor(300, 200), picture.pixelColor(300, 200));
}

TEST(MagnifierOutput, ZoomLeaderAndRegionBeyondThePicture)
{
    const QImage picture = ramp();
    // Four times: (85, 80) shows at (240 + 20, 120).
    const QImage four = render(picture, { lens({ { "zoom", 4 } }) });
    EXPECT_TRUE(near(four.pixelColor(260, 120), picture.pixelColor(85, 80), 4));
    // The line to the region runs between them, in the colour; without it nothing does.
    const QImage with = render(picture, { lens({ { "leader", true } }) });
    const QImage without = render(picture, { lens() });
    int drawn = 0;
    for (int x = 110; x < 190; ++x)
        for (int y = 70; y < 130; ++y)
            drawn += with.pixelColor(x, y) != without.pixelColor(x, y);
    EXPECT_GT(drawn, 40);
    // A region past the picture's corner shows dark where it leaves the picture.
    const QImage edge = render(picture, { lens({ { "target_x", 2 }, { "target_y", 2 } }) });
    EXPECT_LT(edge.pixelColor(220, 100).lightness(), 50) << "picture point (-8, -8)";
    EXPECT_TRUE(near(edge.pixelColor(260, 140), picture.pixelColor(12, 12), 4));
}

TEST(SpotlightOutput, OverlappingSpotlightsDimTheRestOnceAndKeepTheirAreas)
{
    QImage grey(W, H, QImage::Format_RGB888);
    grey.fill(QColor(200, 200, 200));
    const QVariantMap a =
      of("spotlight", { { "x1", 20 }, { "y1", 20 }, { "x2", 120 }, { "y2", 120 } });
    const QVariantMap b =
      of("spotlight", { { "x1", 80 }, { "y1", 80 }, { "x2", 200 }, { "y2", 200 } });
    const QImage out = render(grey, { a, b });
    for (const QPoint p : { QPoint(30, 30), QPoint(100, 100), QPoint(150, 150) })
        EXPECT_EQ(out.pixelColor(p), QColor(200, 200, 200)) << p.x() << "," << p.y();
    // 50 % black, once: 100, not the 50 that two layers would give.
    for (const QPoint p : { QPoint(300, 10), QPoint(150, 40), QPoint(40, 150) })
        EXPECT_TRUE(near(out.pixelColor(p), QColor(100, 100, 100), 1)) << p.x() << "," << p.y();

    // The layer takes the first spotlight's colour and opacity; an ellipse keeps only its
    // inside.
    QVariantMap strong = a;
    strong.insert("opacity", 70);
    strong.insert("color", "#0000ff");
    QVariantMap round = b;
    round.insert("shape", "ellipse");
    const QImage second = render(grey, { strong, round });
    EXPECT_TRUE(near(second.pixelColor(300, 10), QColor(60, 60, 239), 1));
    EXPECT_TRUE(near(second.pixelColor(195, 195), QColor(60, 60, 239), 1)) << "box corner";
    EXPECT_EQ(second.pixelColor(140, 140), QColor(200, 200, 200)) << "ellipse inside";
}

TEST(SpotlightOutput, BlurringLayerSoftensTheRestButNeverWhatARedactionHides)
{
    // Two pictures that differ only under the redaction box.
    QImage a = ramp();
    QImage b = a.copy();
    for (int y = 20; y < 60; ++y)
        for (int x = 200; x < 260; ++x)
            b.setPixelColor(x, y, (x + y) % 3 ? Qt::white : Qt::magenta);
    const QVariantMap redaction =
      of("redaction", { { "x1", 200 }, { "y1", 20 }, { "x2", 260 }, { "y2", 60 } });
    const QVariantMap spot =
      of("spotlight",
         { { "x1", 20 }, { "y1", 100 }, { "x2", 140 }, { "y2", 220 }, { "effect", "blur" } });
    const QImage from_a = render(a, { redaction, spot });
    EXPECT_EQ(from_a, render(b, { redaction, spot })) << "the hidden pixels leave no trace";
    // The spotlight's area stays; the checker around the blur region is softened to grey.
    EXPECT_EQ(from_a.pixelColor(80, 160), a.pixelColor(80, 160));
    const QColor soft = from_a.pixelColor(60, 95);
    EXPECT_TRUE(near(soft, QColor(128, 128, 128), 60)) << soft.name().toStdString();
    EXPECT_NE(from_a.pixelColor(300, 200), a.pixelColor(300, 200)) << "far away it is changed";
    EXPECT_TRUE(near(from_a.pixelColor(300, 200), a.pixelColor(300, 200), 12))
      << "but a smooth ramp stays close";
    // The softened blocks are the means of the covered picture.
    const QImage small = softened_picture(a, { redaction });
    const int k = softening_block(a.size());
    ASSERT_EQ(k, 5);
    EXPECT_EQ(small.size(), QSize(W / k + 2, H / k + 2));
    EXPECT_EQ(small.pixelColor(1 + 200 / k, 1 + 20 / k), QColor(0, 0, 0)) << "redacted block";
}

} // namespace
