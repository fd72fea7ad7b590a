// The photo a program start is given is read and decoded while the window is built; the
// load of that path takes the result, any other load leaves it.
#include "canvas/graphics_view.h"
#include "canvas/photo_item.h"
#include "codec/document_error.h"
#include "image_bytes.h"
#include "io/document_work.h"
#include "model/project_state.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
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

namespace {

// A JPEG of a picture without a pattern; with an Exif orientation when `orientation` is set.
QString write_jpeg(const QTemporaryDir &dir, const char *name, quint16 orientation)
{
    QImage image(1200, 900, QImage::Format_RGB888);
    quint32 x = 7;
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < 3 * image.width(); ++i) {
            x = x * 1664525u + 1013904223u;
            image.scanLine(y)[i] = uchar(x >> 24);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPEG", 90));
    if (orientation) {
        const QByteArray exif = QByteArray("Exif\0\0", 6) + test_bytes::exif_tiff(orientation);
        const int length = int(exif.size()) + 2;
        bytes.insert(2, QByteArray("\xff\xe1", 2) + char(length >> 8) + char(length & 0xff) + exif);
    }
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The canvas's photo painted at a quarter, and how many tiles it made for that.
std::pair<QImage, int> paint_quarter(const PhotoItem &item)
{
    QStyleOptionGraphicsItem option;
    option.exposedRect = item.boundingRect();
    QImage screen(item.image().size() / 4, QImage::Format_RGB32);
    QPainter p(&screen);
    p.scale(0.25, 0.25);
    const_cast<PhotoItem &>(item).paint(&p, &option, nullptr);
    return { screen, item.cache_counts().tiles };
}

} // namespace

// A photo read ahead with the level of its first picture known has that level's tiles made
// during the decode, and the canvas starts with them; a photo the load turns upright is
// another picture than the decoded one and is reduced from what it shows.
TEST(ReadAhead, TheCanvasStartsWithTilesMadeDuringTheDecode)
{
    QTemporaryDir dir;
    for (const quint16 orientation : { 0, 6 }) {
        const QString photo =
          write_jpeg(dir, orientation ? "gedreht.jpg" : "foto.jpg", orientation);
        read_image_ahead(photo);
        plan_first_picture(photo, [](QSize) { return 2; });
        ProjectState state;
        PhotoGraphicsView view(state);
        load_document_file_in_background(state, nullptr, photo);
        ASSERT_TRUE(view.bg_item());
        ASSERT_EQ(view.bg_item()->image().size(),
                  orientation ? QSize(900, 1200) : QSize(1200, 900));
        const auto [shown, made] = paint_quarter(*view.bg_item());
        const PhotoItem own(state.original_image);
        EXPECT_EQ(shown, paint_quarter(own).first) << "orientation " << orientation;
        EXPECT_EQ(made, orientation ? 1 : 0) << "orientation " << orientation;
    }
}
