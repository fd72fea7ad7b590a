// The engine itself, on one small picture (the sanitizer build is slow): what it reads
// becomes findings whose boxes cover the secrets' ink, light-on-dark text included; missing
// language data is a German message, never a crash.
#include "ocr/secret_finder.h"
#include "samples/quality.h"
#include "samples/sample_screenshot.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::samples;

namespace {

TEST(TextReader, FindsTheSecretsOfASmallPictureWithBoxesOverTheirInk)
{
    ASSERT_TRUE(text_recognition_problem().isEmpty()) << "tesseract-ocr-eng is missing";
    const SampleScreenshot shot = make_small_sample();
    ReadOptions options;
    options.threads = 2;
    const std::vector<SecretFinding> found = find_secrets_in_image(shot.image, options);
    ASSERT_EQ(found.size(), shot.planted.size());
    for (const Planted &p : shot.planted) {
        const auto it = std::find_if(found.begin(), found.end(), [&](const SecretFinding &f) {
            return f.category == *p.category;
        });
        ASSERT_NE(it, found.end()) << category_key(*p.category);
        EXPECT_GE(coverage(it->box, p.ink), 0.98) << category_key(*p.category);
        // A small margin, not the whole line.
        EXPECT_LT(it->box.width(), p.ink.width() + 16);
    }
}

TEST(TextReader, ReadsOnlyTheAreaAskedFor)
{
    const SampleScreenshot shot = make_small_sample();
    const ReadResult read = read_text(shot.image, QRect(0, 36, 420, 34));
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_TRUE(read.lines[0].text.contains(QStringLiteral("IBAN")))
      << read.lines[0].text.toStdString();
    EXPECT_GE(read.lines[0].words.front().box.top(), 36); // in picture pixels
}

TEST(TextReader, CancelledReadingEndsEarly)
{
    const SampleScreenshot shot = make_small_sample();
    ReadOptions options;
    options.threads = 1;
    int calls = 0;
    options.progress = [&](double) { return ++calls < 1; };
    const ReadResult read = read_text(shot.image, {}, options);
    EXPECT_EQ(calls, 1);
    EXPECT_LE(read.lines.size(), 1u);
}

TEST(TextReader, ReadsGermanToWhereItsDataAreInstalled)
{
    EXPECT_EQ(text_languages(), QStringLiteral("deu+eng")); // tesseract-ocr-deu is in the run set
    // Data folder with English only (Debian's place of the data).
    const QString english = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata");
    if (!QFile::exists(english))
        GTEST_SKIP() << "no " << english.toStdString();
    const QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(english, dir.filePath(QStringLiteral("eng.traineddata"))));
    EXPECT_EQ(text_languages(dir.path()), QStringLiteral("eng"));
    ReadOptions options;
    options.data_dir = dir.path();
    options.languages = text_languages(dir.path());
    EXPECT_FALSE(
      read_text(make_small_sample().image, QRect(0, 36, 420, 34), options).lines.empty());
}

TEST(TextReader, DenseLinesAreReadTwiceOnlyForTheSearch)
{
    const SampleScreenshot shot = make_small_sample();
    EXPECT_TRUE(read_text(shot.image).second_lines.empty());
    const ReadResult read = read_for_secrets(shot.image);
    EXPECT_FALSE(read.second_lines.empty());
    EXPECT_EQ(read.second_lines.size(), read.lines.size());
}

TEST(TextReader, MissingLanguageDataIsAGermanMessage)
{
    const QTemporaryDir empty;
    const QString problem = text_recognition_problem(empty.path());
    EXPECT_TRUE(problem.contains(QStringLiteral("tesseract-ocr-eng"))) << problem.toStdString();
    ReadOptions options;
    options.data_dir = empty.path();
    EXPECT_THROW(read_text(make_small_sample().image, {}, options), TextDataMissing);
}

} // namespace
