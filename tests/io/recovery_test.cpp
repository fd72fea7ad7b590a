// The recovery store: the picture is written once per loaded image, the document after
// every save, and what it holds reads back as the project it stands for.
#include "io/project_file.h"
#include "io/recovery.h"
#include "io_fixture.h"

#include <QBuffer>
#include <QImageWriter>

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::testing;

namespace {

ino_t inode(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

TEST(RecoverySession, WritesThePictureOncePerImageAndTheDocumentEveryTime)
{
    QTemporaryDir root;
    ProjectState state;
    const QString file = root.filePath(QStringLiteral("foto.jpg"));
    // Encoded in memory: a JPEG QImage::save to a path here made LeakSanitizer's exit scan
    // crash ("Tracer caught signal 11") under this toolchain.
    QByteArray jpeg_bytes;
    QBuffer buffer(&jpeg_bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(test_picture(90, 60)));
    ASSERT_TRUE(write_file(file, jpeg_bytes));
    state.load_image(file);
    add_markups(state);

    RecoverySession session(root.filePath(QStringLiteral("recovery")));
    ASSERT_TRUE(session.is_active());
    const QDir dir(session.directory());
    session.write(capture_recovery(state));
    const QString jpeg = dir.filePath(QStringLiteral("image.jpg"));
    EXPECT_EQ(read_file(jpeg), read_file(file)) << "the loaded file's own bytes";
    const ino_t first = inode(jpeg);
    const QByteArray first_document = read_file(dir.filePath(QStringLiteral("document.json")));

    state.add_object(create_object(QStringLiteral("circle"), { { "r", 9 } }));
    session.write(capture_recovery(state));
    EXPECT_EQ(inode(jpeg), first) << "the picture was written again";
    EXPECT_NE(read_file(dir.filePath(QStringLiteral("document.json"))), first_document);

    // A crop makes new pixels: a PNG member replaces the file's bytes.
    state.apply_crop(10, 10, 80, 50);
    session.write(capture_recovery(state));
    EXPECT_FALSE(QFileInfo::exists(jpeg));
    const ProjectContent back = read_project_directory(session.directory());
    EXPECT_EQ(back.image, state.original_image);
    ASSERT_EQ(back.objects.size(), state.objects.size());
    for (size_t i = 0; i < back.objects.size(); ++i)
        EXPECT_EQ(back.objects[i]->to_field_map(), state.objects[i]->to_field_map());

    session.finish();
    EXPECT_FALSE(QFileInfo::exists(session.directory()));
}

TEST(RecoveryController, SavedDocumentLeavesNothingToRecover)
{
    QTemporaryDir root;
    ProjectState state;
    state.load_image_from_memory(test_picture(40, 30), QStringLiteral("Zwischenablage"));
    RecoveryController controller(state, root.path());
    const QString document = QDir(controller.session().directory()).filePath("document.json");
    controller.on_state_changed();
    controller.wait_for_idle();
    EXPECT_FALSE(QFileInfo::exists(document)) << "an unchanged document needs no recovery";

    add_markups(state);
    controller.on_state_changed();
    controller.wait_for_idle();
    ASSERT_TRUE(QFileInfo::exists(document));

    state.is_dirty = false; // as after saving a project
    controller.on_state_changed();
    EXPECT_FALSE(QFileInfo::exists(document));
    EXPECT_TRUE(find_orphaned_recoveries(root.path()).empty());
}

} // namespace
