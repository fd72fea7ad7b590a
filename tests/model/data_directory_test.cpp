// The program finds its data beside itself (build tree) or in ../share/orvane (installed).
#include "model/data_directory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The files stay empty, since the tests need just their presence. A failed ASSERT leaves this
// helper only; the calling test goes on.
void make_data(const QString &dir)
{
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/icons")));
    for (const char *name : { "/style.qss", "/icons/symbols.json" }) {
        QFile file(dir + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

TEST(DataDirectory, FindsBuildTreeInstalledLayoutOrNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString tree = root.path() + QStringLiteral("/build/bin");
    const QString prefix = root.path() + QStringLiteral("/usr");
    ASSERT_TRUE(QDir().mkpath(tree));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));

    // Has to run before make_data fills the same folder.
    EXPECT_EQ(orvane::find_data_directory(tree), QString()) << "empty folder has no data";

    make_data(tree);
    EXPECT_EQ(orvane::find_data_directory(tree), tree);

    // The usr/bin folder holds no data of its own, so the result must come from the share folder
    // beside it. The path is compared as text and therefore must not contain "..".
    make_data(prefix + QStringLiteral("/share/orvane"));
    EXPECT_EQ(orvane::find_data_directory(prefix + QStringLiteral("/bin")),
              prefix + QStringLiteral("/share/orvane"));

    // A style sheet alone is not the data: the symbols would still be missing.
    const QString half = root.path() + QStringLiteral("/half/bin");
    ASSERT_TRUE(QDir().mkpath(half));
    QFile style(half + QStringLiteral("/style.qss"));
    ASSERT_TRUE(style.open(QIODevice::WriteOnly));
    style.close();
    EXPECT_EQ(orvane::find_data_directory(half), QString());
}

TEST(DataDirectory, RunningTestsFindTheCopiedResources)
{
    // Looks at the running program's own data directory instead of a temporary one, so it fails if
    // the resources were not put where the lookup goes.
    EXPECT_TRUE(orvane::data_directory_found());
    EXPECT_TRUE(QFile::exists(orvane::data_directory() + QStringLiteral("/style.qss")));
}

} // namespace
