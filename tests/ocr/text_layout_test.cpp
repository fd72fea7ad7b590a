// Finding text lines and their reading without the engine: lines and their boxes, light on
// dark, and the box over a word's ink; and the finder's mapping from matches to boxes.
#include "ocr/secret_finder.h"
#include "ocr/text_layout.h"
#include "samples/quality.h"
#include "samples/sample_screenshot.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace orvane;
using namespace orvane::samples;

namespace {

QImage grey_of(const QImage &image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

TEST(TextLayout, FindsEachTextLineWithAllItsInk)
{
    const SampleScreenshot shot = make_small_sample();
    const QImage grey = grey_of(shot.image);
    const auto ink = ink_mask(grey);
    const std::vector<QRect> lines = find_text_lines(grey, ink);
    // The e-mail line and the IBAN line; the edge of the dark strip is no line.
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_GE(coverage(lines[i], shot.planted[i].ink), 1.0) << i;
    EXPECT_LT(lines[0].bottom(), lines[1].top());
    EXPECT_FALSE(light_on_dark(grey, lines[0]));
    EXPECT_TRUE(light_on_dark(grey, lines[1]));
}

TEST(TextLayout, LeavesOutRulesSpecksAndBlocks)
{
    QImage image(300, 200, QImage::Format_Grayscale8);
    image.fill(255);
    QPainter p(&image);
    p.fillRect(QRect(0, 50, 300, 1), Qt::black);  // a rule across
    p.fillRect(QRect(100, 0, 1, 200), Qt::black); // a border down
    p.fillRect(QRect(20, 20, 2, 2), Qt::black);   // a speck
    p.fillRect(QRect(150, 80, 100, 100), QColor(40, 40, 40));
    for (int y = 80; y < 180; y += 3) // a striped picture, far too tall for a line
        p.fillRect(QRect(150, y, 100, 1), QColor(200, 200, 200));
    p.end();
    EXPECT_TRUE(find_text_lines(image, ink_mask(image)).empty());
}

TEST(TextLayout, SmallTextIsEnlarged)
{
    EXPECT_EQ(read_scale(10), 2.0);
    EXPECT_EQ(read_scale(16), 1.5);
    EXPECT_EQ(read_scale(40), 1.0);
}

// A read line made by hand, with ink under each word's box.
using HandWords = std::vector<std::pair<QString, QRect>>;

ReadLine line_by_hand(ReadResult &read, const HandWords &words)
{
    ReadLine line;
    for (const auto &[text, box] : words) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                read.ink[size_t(y) * 400 + size_t(x)] = 1;
        line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        line.words.push_back({ text, box });
        line.line_boxes.push_back(QRect(0, 10, 400, 14));
    }
    return line;
}

ReadResult read_by_hand(const HandWords &words, const HandWords &second = {})
{
    ReadResult read;
    read.area = QRect(0, 0, 400, 40);
    read.ink.assign(400 * 40, 0);
    read.lines.push_back(line_by_hand(read, words));
    if (!second.empty())
        read.second_lines.push_back(line_by_hand(read, second));
    return read;
}

TEST(SecretFinder, ASecretSplitOverWordsIsOneBoxOverAllTheirInk)
{
    const ReadResult read = read_by_hand({ { "IBAN", QRect(5, 12, 30, 10) },
                                           { "DE89", QRect(45, 12, 30, 10) },
                                           { "3704", QRect(85, 12, 30, 10) },
                                           { "0044", QRect(125, 12, 30, 10) },
                                           { "0532", QRect(165, 12, 30, 10) },
                                           { "0130", QRect(205, 12, 30, 10) },
                                           { "00", QRect(245, 12, 15, 10) },
                                           { "Danke", QRect(275, 12, 40, 10) } });
    const std::vector<SecretFinding> found = locate_secrets(read);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].category, SecretCategory::Iban);
    EXPECT_TRUE(found[0].box.contains(QRect(45, 10, 215, 14))); // all words, full line height
    EXPECT_LT(found[0].box.right(), 275);                       // not the next word
    EXPECT_GT(found[0].box.left(), 35);
}

TEST(SecretFinder, RejoinsAKeyTheEngineSplitAtANarrowGap)
{
    // "sk_live_" and the rest read as two words 2 px apart: one key, one box.
    const ReadResult read = read_by_hand({ { "Key", QRect(5, 12, 25, 10) },
                                           { "sk_live_4eC39Hq", QRect(40, 12, 100, 10) },
                                           { "LyjWDarjtT1zdp7dc", QRect(143, 12, 110, 10) } });
    const std::vector<SecretFinding> found = locate_secrets(read);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].category, SecretCategory::Token);
    EXPECT_TRUE(found[0].box.contains(QRect(40, 12, 213, 10)));
}

TEST(SecretFinder, TwoReadingsGiveOneBoxPerSecretTheFullerOne)
{
    // The first reading cuts the key's prefix off, the second misreads the IBAN: both
    // secrets once each, the key over all its ink.
    const ReadResult read =
      read_by_hand({ { "sk.", QRect(40, 12, 15, 10) },
                     { "_live_4eC39HqLyjWDarjtT1zdp7dc", QRect(62, 12, 150, 10) },
                     { "DE89370400440532013000", QRect(225, 12, 160, 10) } },
                   { { "sk_live_4eC39HqLyjWDarjtT1zdp7dc", QRect(40, 12, 172, 10) },
                     { "DE89370400440S3Z013000", QRect(225, 12, 160, 10) } });
    const std::vector<SecretFinding> found = locate_secrets(read);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].category, SecretCategory::Token);
    EXPECT_TRUE(found[0].box.contains(QRect(40, 10, 172, 14)));
    EXPECT_LT(found[0].box.right(), 225);
    EXPECT_EQ(found[1].category, SecretCategory::Iban);
    EXPECT_TRUE(found[1].box.contains(QRect(225, 10, 160, 14)));
}

} // namespace
