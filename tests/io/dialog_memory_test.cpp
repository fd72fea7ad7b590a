// The save dialogs suggest a name after the opened file and the dialogs start where the user
// was last time.
#include "io/dialog_memory.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvane;

TEST(DialogMemory, SuggestedNameFollowsTheOpenedFile)
{
    const struct
    {
        std::optional<QString> source;
        const char *ending;
        const char *expected;
    } cases[] = {
        { QStringLiteral("/home/a/Bilder/foto.jpg"), ".jpg", "foto_markiert.jpg" },
        { QStringLiteral("/home/a/Bilder/foto.jpg"), ".pdf", "foto_markiert.pdf" },
        { QStringLiteral("/tmp/scan.2024.PNG"), ".png", "scan.2024_markiert.png" },
        { std::nullopt, ".png", "bild_markiert.png" }, // pasted from the clipboard
        { QStringLiteral("/home/a/plan.orvane"), ".orvane", "plan.orvane" },
        { QStringLiteral("/home/a/plan.orvane"), ".png", "plan_markiert.png" },
        { QStringLiteral("Zwischenablage"), ".png", "Zwischenablage_markiert.png" },
        // A screen shot has no original to keep apart from.
        { QStringLiteral("Bildschirmfoto 2026-12-21 07-02-11.png"),
          ".png",
          "Bildschirmfoto 2026-12-21 07-02-11.png" },
        { QStringLiteral("Bildschirmfoto 2026-12-21 07-02-11.png"),
          ".jpg",
          "Bildschirmfoto 2026-12-21 07-02-11.jpg" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(suggested_save_name(c.source, QLatin1String(c.ending)),
                  QLatin1String(c.expected));
}

TEST(DialogMemory, FoldersAreRememberedAndGoneFoldersForgotten)
{
    QSettings().clear();
    QTemporaryDir opened, saved;
    ASSERT_TRUE(opened.isValid() && saved.isValid());
    const QString image = opened.filePath(QStringLiteral("foto.jpg"));

    EXPECT_TRUE(QFileInfo(remembered_open_folder()).isDir());
    // No save yet: the dialog starts beside the opened image.
    EXPECT_EQ(remembered_save_folder(image), opened.path());

    remember_open_path(image);
    EXPECT_EQ(remembered_open_folder(), opened.path());
    remember_save_path(saved.filePath(QStringLiteral("x_markiert.png")));
    EXPECT_EQ(remembered_save_folder(image), saved.path());

    const QString gone = saved.path();
    saved.remove();
    EXPECT_EQ(remembered_save_folder(image), opened.path()) << "folder " << qPrintable(gone);
    QSettings().clear();
}
