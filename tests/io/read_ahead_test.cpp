// The photo a program start is given is read and decoded while the window is built; the
// load of that path takes the result, any other load leaves it.
#include "codec/document_error.h"
#include "io/document_work.h"
#include "model/project_state.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

QString write_png(const QTemporaryDir &dir, const char *name, QColor color)
{
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(color);
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

QColor first_pixel(const ProjectState &state)
{
    return state.original_image.pixelColor(0, 0);
}

} // namespace

// A read-ahead serves one load of its path only; a later open, or an open after another
// path's, shows the file as it is then, never the pixels read at the start.
TEST(ReadAhead, ServesOneLoadOfItsPathAndNeverAStalePicture)
{
    QTemporaryDir dir;
    const QString photo = write_png(dir, "foto.png", Qt::red);
    const QString other = write_png(dir, "anderes.png", Qt::blue);

    read_image_ahead(photo);
    ProjectState state;
    load_document_file_in_background(state, nullptr, photo);
    EXPECT_EQ(first_pixel(state), QColor(Qt::red));
    EXPECT_EQ(state.image_path.value_or(QString()), photo);
    write_png(dir, "foto.png", Qt::green);
    load_document_file_in_background(state, nullptr, photo);
    EXPECT_EQ(first_pixel(state), QColor(Qt::green)) << "the second open reads the file";

    read_image_ahead(photo);
    load_document_file_in_background(state, nullptr, other);
    EXPECT_EQ(first_pixel(state), QColor(Qt::blue));
    EXPECT_EQ(state.image_path.value_or(QString()), other);
    write_png(dir, "foto.png", Qt::yellow);
    load_document_file_in_background(state, nullptr, photo);
    EXPECT_EQ(first_pixel(state), QColor(Qt::yellow)) << "the dropped read-ahead stays unused";
}

TEST(ReadAhead, AnErrorComesWithTheLoadAsWithoutIt)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("kaputt.jpg");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\xd8\xff\xe0 not a picture");
    f.close();

    QString without;
    try {
        ProjectState state;
        load_document_file_in_background(state, nullptr, broken);
        ADD_FAILURE() << "a broken file must not load";
    } catch (const DocumentError &e) {
        without = e.message();
    }
    read_image_ahead(broken);
    ProjectState state;
    try {
        load_document_file_in_background(state, nullptr, broken);
        ADD_FAILURE() << "a broken file must not load";
    } catch (const DocumentError &e) {
        EXPECT_EQ(e.message(), without);
    }
    EXPECT_FALSE(state.has_image());
}
