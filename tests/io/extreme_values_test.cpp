// Extreme but accepted values of every kind on a small picture: each record takes them, the
// project round trip keeps them, the raster output draws them, and what is laid out stays
// within the picture (text coverage, symbol parts, stroke pieces), so the cost follows the
// picture, not the values. The figures (time, peak memory) are measured in bench/.
#include "extreme_objects.h"
#include "io/project_file.h"
#include "io_fixture.h"
#include "render/render_engine.h"
#include "render/strokes.h"
#include "render/symbol_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QSet>

using namespace orvane;
using namespace orvane::testing;

namespace {

constexpr QSize PICTURE(40, 30);

QImage grey_picture()
{
    QImage image(PICTURE, QImage::Format_RGB888);
    image.fill(QColor(128, 128, 128));
    return image;
}

ObjectPtr record_of(const ExtremeObject &row)
{
    ObjectPtr o = create_object(row.type);
    for (auto it = row.fields.cbegin(); it != row.fields.cend(); ++it)
        EXPECT_TRUE(o->set(it.key(), it.value())) << row.name << ": " << it.key().toStdString();
    return o;
}

TEST(ExtremeValues, EveryKindHasARowAndTheRulesTakeEveryValue)
{
    QSet<QString> covered;
    for (const ExtremeObject &row : extreme_objects()) {
        ASSERT_NE(find_kind(row.type), nullptr) << row.name;
        covered.insert(row.type);
        record_of(row);
    }
    for (const KindInfo &kind : kind_list())
        EXPECT_TRUE(covered.contains(kind.type))
          << "no extreme row for " << kind.type.toStdString();
}

TEST(ExtremeValues, EachRowIsReadBackAndDrawnOnASmallPicture)
{
    const RenderEngine engine(test_font,
                              QString::fromUtf8(ORVANE_TEST_RESOURCES) + "/icons/symbols");
    const QImage picture = grey_picture();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "png");
    for (const ExtremeObject &row : extreme_objects()) {
        SCOPED_TRACE(row.name);
        const ObjectPtr o = record_of(row);
        const ProjectContent read = read_project(
          write_project(document_json({ o }, 1, "image.png", PICTURE), png, {}, { o }));
        ASSERT_EQ(read.objects.size(), 1u);
        EXPECT_EQ(read.objects[0]->to_field_map(), o->to_field_map());
        const QImage out = engine.draw_all_objects(picture, { o->to_field_map() });
        EXPECT_EQ(out.size(), PICTURE);
        EXPECT_EQ(picture, grey_picture()) << "the source stays as it was";
    }
}

TEST(ExtremeValues, WhatIsLaidOutStaysWithinThePicture)
{
    const QRect clip(QPoint(0, 0), PICTURE);
    // The longest text at size 200, placed with its glyphs over the picture, is some two
    // million pixels wide; only the picture's part of its glyphs is made.
    const Coverage glyphs =
      text_coverage(test_font(200), QString(MAX_TEXT_LENGTH, 'W'), QPointF(2, -150), {}, clip);
    EXPECT_LE(glyphs.mask.width(), clip.width());
    EXPECT_LE(glyphs.mask.height(), clip.height());
    EXPECT_FALSE(glyphs.mask.isNull());

    // A dotted line across the whole coordinate range: only the pieces near the picture.
    const double far = MAX_COORDINATE;
    const std::vector<StrokePiece> pieces =
      dashed_line_pieces({ -far, 15 }, { far, 15 }, 2, "dot", 2.0, QRectF(clip));
    ASSERT_FALSE(pieces.empty());
    EXPECT_LT(pieces.size(), 20u);
    for (const StrokePiece &p : pieces)
        EXPECT_LT(std::abs(p.from.x()), 100.0);
    // ... in the same places as without the clip.
    const std::vector<StrokePiece> near =
      dashed_line_pieces({ -1008, 15 }, { 1000, 15 }, 2, "dot", 2.0, QRectF(clip));
    ASSERT_EQ(near.size(), pieces.size());
    for (size_t i = 0; i < near.size(); ++i)
        EXPECT_NEAR(near[i].from.x(), pieces[i].from.x(), 1e-6);

    // A symbol part is only the part asked for, however large the symbol.
    QFile check(QString::fromUtf8(ORVANE_TEST_RESOURCES) + "/icons/symbols/check.svg");
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    const SymbolPicture part = render_symbol_picture(
      check.readAll(), 20, 15, MAX_EXTENT, MAX_EXTENT, 45, QRect(70000, 70000, 40, 30));
    EXPECT_EQ(part.image.size(), QSize(40, 30));
}

} // namespace
