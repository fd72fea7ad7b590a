// `orvane --find-secrets` and `--redact-secrets` as a script runs them: JSON lines with the
// category and box but never the text, a written picture with the secrets blacked out, and
// German reasons with a non-zero status when something is wrong.
#include "samples/quality.h"
#include "samples/sample_screenshot.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace orvane;
using namespace orvane::samples;

namespace {

struct CommandRun
{
    // Stays -1 on a timeout, a crash or a failed start. A check for non-zero alone would accept
    // that, so such checks are paired with one on the error text.
    int code = -1;
    QByteArray out, err;
};

CommandRun orvane(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The failure test looks for German words, so the language is pinned here instead of being
    // taken from the machine.
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVANE_BINARY), args);
    CommandRun r;
    // The limit is in milliseconds, so 120 seconds. A process still running after that is killed
    // when the QProcess is destroyed.
    if (process.waitForFinished(120'000) && process.exitStatus() == QProcess::NormalExit)
        r.code = process.exitCode();
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

struct SecretCommands : ::testing::Test
{
    // Has to be declared before the picture path, whose initializer reads it; members are
    // initialized in order of declaration.
    QTemporaryDir dir;
    SampleScreenshot shot = make_small_sample();
    QString picture = dir.filePath(QStringLiteral("mail.png"));
    void SetUp() override { ASSERT_TRUE(shot.image.save(picture)); }
};

TEST_F(SecretCommands, FindPrintsCategoryAndBoxButNeverTheSecret)
{
    const CommandRun r = orvane({ QStringLiteral("--find-secrets"), picture });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Without the trim, the newline after the last object would give a third, empty element and
    // the count of 2 would fail.
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    QStringList categories;
    for (const QByteArray &line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        categories << o.value(QStringLiteral("category")).toString();
        const QRect box(o.value(QStringLiteral("x")).toInt(),
                        o.value(QStringLiteral("y")).toInt(),
                        o.value(QStringLiteral("width")).toInt(),
                        o.value(QStringLiteral("height")).toInt());
        // A missing key reads as 0, so an object without width or height gives an empty box and
        // fails here.
        EXPECT_FALSE(box.isEmpty());
    }
    // Sorted, so the test does not depend on the order in which the secrets are reported.
    categories.sort();
    EXPECT_EQ(categories, (QStringList{ QStringLiteral("email"), QStringLiteral("iban") }));
    // Fragments rather than whole secrets, so that a partly printed address or number is caught
    // too, on either stream.
    for (const char *part : { "mustermann", "firma", "3704", "0532" })
        EXPECT_FALSE(r.out.contains(part) || r.err.contains(part)) << part;
}

TEST_F(SecretCommands, RedactWritesThePictureWithEverySecretBlack)
{
    const QString out = dir.filePath(QStringLiteral("geschwärzt.png"));
    const CommandRun r = orvane({ QStringLiteral("--redact-secrets"), out, picture });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage written(out);
    ASSERT_EQ(written.size(), shot.image.size());
    for (const Planted &p : shot.planted) {
        // QRect's bottomRight is the last pixel inside the box, so all three samples lie on the
        // ink itself.
        for (const QPoint corner : { p.ink.topLeft(), p.ink.bottomRight(), p.ink.center() })
            EXPECT_EQ(written.pixelColor(corner), QColor(Qt::black)) << p.text.toStdString();
    }
    // What is no secret stays: the words before them.
    EXPECT_NE(written.pixelColor(2, 2), QColor(Qt::black));
}

TEST_F(SecretCommands, FailuresGiveAGermanReasonAndNonZeroStatus)
{
    const CommandRun missing =
      orvane({ QStringLiteral("--find-secrets"), dir.filePath("fehlt.png") });
    EXPECT_NE(missing.code, 0);
    EXPECT_TRUE(missing.err.contains("konnte nicht")) << missing.err.toStdString();
    const CommandRun no_file = orvane({ QStringLiteral("--find-secrets") });
    EXPECT_EQ(no_file.code, 2);
    // The input picture is the valid one, which leaves the .gif ending of the output as the only
    // cause of failure.
    const CommandRun bad_out =
      orvane({ QStringLiteral("--redact-secrets"), dir.filePath("x.gif"), picture });
    EXPECT_NE(bad_out.code, 0);
    EXPECT_TRUE(bad_out.err.contains("Endung")) << bad_out.err.toStdString();
}

} // namespace
