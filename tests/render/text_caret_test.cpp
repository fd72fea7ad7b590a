// The caret geometry of text edited on the canvas agrees with where the lines are drawn.
#include "render/text_layout.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

QFont caret_font()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(30);
    return f;
}

} // namespace

TEST(TextCaret, SitsAfterTheLettersBeforeItOnItsOwnLine)
{
    const QFont font = caret_font();
    const QFontMetricsF fm(font);
    const QPointF anchor(10, 20);
    const QString text = QStringLiteral("Ab\nCde\n");
    const struct
    {
        int index;
        QString before; // the letters of its line before it
        int line;
    } cases[] = { { 0, "", 0 }, { 2, "Ab", 0 }, { 3, "", 1 }, { 5, "Cd", 1 }, { 7, "", 2 } };
    for (const auto &c : cases) {
        const QRectF caret = text_caret_rect(font, text, anchor, c.index);
        EXPECT_DOUBLE_EQ(caret.x(), anchor.x() + fm.horizontalAdvance(c.before)) << c.index;
        EXPECT_DOUBLE_EQ(caret.y(), anchor.y() + c.line * line_pitch(font)) << c.index;
        EXPECT_GT(caret.height(), fm.ascent()) << c.index;
    }
}

TEST(TextCaret, APointFindsTheNearestPositionAndRangesCoverTheirLines)
{
    const QFont font = caret_font();
    const QPointF anchor(10, 20);
    const QString text = QStringLiteral("Wort\nzwei");
    // Every position is found again at its own caret; points beside the text clamp.
    for (int i = 0; i <= text.size(); ++i) {
        if (i == 4)
            continue; // the end of line 1 and the line break share their place
        const QRectF caret = text_caret_rect(font, text, anchor, i);
        EXPECT_EQ(text_index_at(font, text, anchor, caret.center()), i);
    }
    EXPECT_EQ(text_index_at(font, text, anchor, QPointF(-100, 0)), 0);
    EXPECT_EQ(text_index_at(font, text, anchor, QPointF(1000, 1000)), text.size());

    const QList<QRectF> rects = text_range_rects(font, text, anchor, 2, 7);
    ASSERT_EQ(rects.size(), 2) << "one rectangle per line";
    EXPECT_DOUBLE_EQ(rects[0].left(), text_caret_rect(font, text, anchor, 2).x());
    EXPECT_GT(rects[0].right(), text_caret_rect(font, text, anchor, 4).x()) << "the break";
    EXPECT_DOUBLE_EQ(rects[1].left(), anchor.x());
    EXPECT_DOUBLE_EQ(rects[1].right(), text_caret_rect(font, text, anchor, 7).x());
    EXPECT_TRUE(text_range_rects(font, text, anchor, 3, 3).isEmpty());
}
