// The ellipse and the fills of rectangles, circles and ellipses in the image output.
#include "render/render_engine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {

const QColor GREY(128, 128, 128);

QImage grey(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(GREY);
    return img;
}

QImage draw(const QList<QVariantMap> &objects, int w = 400, int h = 300)
{
    return RenderEngine([](int size) {
               QFont f(QStringLiteral("Liberation Sans"));
               f.setPixelSize(std::max(1, size));
               return f;
           })
      .draw_all_objects(grey(w, h), objects);
}

QVariantMap shape(const char *type, const char *fill, const char *style = "solid")
{
    QVariantMap m{ { "type", type },
                   { "color", "#ff0000" },
                   { "line_style", style },
                   { "width", 6 },
                   { "fill", fill } };
    if (QLatin1String(type) == QLatin1String("circle")) {
        m.insert({ { "cx", 200 }, { "cy", 150 }, { "r", 100 } });
    } else {
        m.insert({ { "x1", 100 }, { "y1", 50 }, { "x2", 300 }, { "y2", 250 } });
    }
    return m;
}

// Largest channel difference.
int distance(QColor a, QColor b)
{
    return std::max({ std::abs(a.red() - b.red()),
                      std::abs(a.green() - b.green()),
                      std::abs(a.blue() - b.blue()) });
}

QColor mix(QColor ink, QColor below, double alpha)
{
    return QColor(int(std::lround(ink.red() * alpha + below.red() * (1 - alpha))),
                  int(std::lround(ink.green() * alpha + below.green() * (1 - alpha))),
                  int(std::lround(ink.blue() * alpha + below.blue() * (1 - alpha))));
}

} // namespace

TEST(ShapeFill, EachFillLaysTheColourAtItsOpacityOverWhatLiesBelow)
{
    const QColor red(255, 0, 0), blue(0, 0, 255);
    const struct
    {
        const char *fill;
        double alpha;
    } fills[] = { { "none", 0.0 }, { "color", 1.0 }, { "tint", 77 / 255.0 } };
    for (const char *type : { "rectangle", "circle", "ellipse" }) {
        for (const auto &f : fills) {
            SCOPED_TRACE(std::string(type) + " " + f.fill);
            // A blue line drawn before it crosses the middle: a tint shows it through.
            const QVariantMap line{ { "type", "line" },
                                    { "color", "#0000ff" },
                                    { "line_style", "solid" },
                                    { "width", 20 },
                                    { "x1", 0 },
                                    { "y1", 150 },
                                    { "x2", 400 },
                                    { "y2", 150 } };
            const QImage out = draw({ line, shape(type, f.fill) });
            EXPECT_LE(distance(out.pixelColor(200, 100), mix(red, GREY, f.alpha)), 2);
            EXPECT_LE(distance(out.pixelColor(200, 150), mix(red, blue, f.alpha)), 2);
            // Outside the shape the picture and the line stay as they were.
            EXPECT_EQ(out.pixelColor(20, 20), GREY);
            EXPECT_LE(distance(out.pixelColor(20, 150), blue), 2);
        }
    }
}

TEST(Ellipse, RingLiesInsideItsBoxInEveryStyle)
{
    // Box 40..360 x 60..240, ring 6 wide: on the ring's middle line all red when solid, in
    // pieces otherwise; nothing outside the box, inside the ring or at the centre.
    for (const char *style : { "solid", "dash", "dot", "dashdot" }) {
        SCOPED_TRACE(style);
        QVariantMap e = shape("ellipse", "none", style);
        e.insert({ { "x1", 360 }, { "y1", 240 }, { "x2", 40 }, { "y2", 60 } }); // any corner order
        const QImage out = draw({ e });
        for (const QPoint outside : { QPoint(37, 150),
                                      QPoint(363, 150),
                                      QPoint(200, 57),
                                      QPoint(200, 243),
                                      QPoint(200, 150),
                                      QPoint(48, 150) })
            // The 2:1 reduction's ringing may move a channel by a level beside the ring.
            EXPECT_LE(distance(out.pixelColor(outside), GREY), 1)
              << outside.x() << "," << outside.y();
        // The pattern starts drawn at the rightmost point.
        EXPECT_LE(distance(out.pixelColor(357, 151), QColor(255, 0, 0)), 8);
        int red = 0, untouched = 0;
        for (int i = 0; i < 720; ++i) {
            const double t = i * M_PI / 360;
            const QColor c = out.pixelColor(int(std::lround(200 + 157 * std::cos(t))),
                                            int(std::lround(150 + 87 * std::sin(t))));
            red += distance(c, QColor(255, 0, 0)) <= 8;
            untouched += distance(c, GREY) <= 1;
        }
        EXPECT_GT(red, 100);
        if (QLatin1String(style) == QLatin1String("solid"))
            EXPECT_EQ(untouched, 0);
        else
            EXPECT_GT(untouched, 100);
    }
}
