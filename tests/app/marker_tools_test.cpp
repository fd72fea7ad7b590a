// The pen, the highlighter and the redaction box as a user makes them in the window, and
// what the canvas, the image files and the PDF then show.

#include "window_fixture.h"

#include "model/freehand_models.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cmath>

using namespace orvane;
using namespace orvane::test;

namespace {

// The bar covers columns 190 to 209 over the full height, so in a picture 400 wide a stroke from
// left to right has to cross it.
QImage white_with_bar(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::white);
    for (int y = 0; y < h; ++y)
        for (int x = 190; x < 210; ++x)
            img.setPixelColor(x, y, Qt::black);
    return img;
}

// Every picture embedded in a PDF, as PNG files extracted by pdfimages.
QList<QImage> embedded_pictures(const QString &pdf)
{
    // pdfimages adds a number and the ending to this prefix. It is derived from the PDF's own
    // path, so pictures from differently named PDFs in one directory do not mix.
    const QString prefix = pdf + QStringLiteral("-img");
    QProcess images;
    images.start(QStringLiteral("pdfimages"), { QStringLiteral("-png"), pdf, prefix });
    // Waits up to 30 seconds. A failure is recorded but does not stop the function, which then
    // returns whatever pictures it finds.
    EXPECT_TRUE(images.waitForFinished(30000));
    EXPECT_EQ(images.exitCode(), 0) << images.readAllStandardError().toStdString();
    QList<QImage> out;
    // Splits the prefix into directory and file name for the listing. Sorting by name keeps the
    // pictures in numbered order, so the lists of two PDFs can be compared index by index.
    const QFileInfo info(prefix);
    for (const QString &name :
         QDir(info.path())
           .entryList({ info.fileName() + QStringLiteral("*.png") }, QDir::Files, QDir::Name))
        out << QImage(info.path() + QLatin1Char('/') + name);
    return out;
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return colours_within(a, b, tolerance);
}

class MarkerTools : public ShownWindow
{
protected:
    // The canvas as the screen shows it, at 1:1.
    QImage screen() { return vp()->grab().toImage().convertToFormat(QImage::Format_RGB888); }
    // Takes picture coordinates and uses the matching viewport position as a pixel index into the
    // grab. That holds at a device pixel ratio of 1; a scaled grab would need scaled indices.
    QColor on_screen(const QImage &shot, double x, double y) const
    {
        return shot.pixelColor(at(x, y));
    }

    // Looks for both programs on the search path. The tests assert on the result, so a machine
    // without them reports a failure and not a skipped test.
    static bool have_poppler()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftocairo")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty();
    }
};

} // namespace

TEST_F(MarkerTools, PenStrokeIsDrawnMovedCroppedTurnedUndoneAndSaved)
{
    ASSERT_TRUE(have_poppler()) << "pdftocairo and pdfimages (poppler-utils) are needed";
    show_picture(white_with_bar(400, 300));
    state.current_color = QStringLiteral("#0000ff");
    state.current_width = 8;
    choose_tool(QStringLiteral("Stift"));
    ASSERT_EQ(state.current_tool, "pen");
    std::vector<QPointF> path;
    // The 21 points run from x = 60 to x = 300 in steps of 12 along a sine wave around y = 150.
    // Points 11 and 12, at x = 192 and 204, lie on the black bar.
    for (int i = 0; i <= 20; ++i)
        path.emplace_back(60 + i * 12, 150 + 60 * std::sin(i / 3.0));
    drag_through(path);
    ASSERT_EQ(state.objects.size(), 1u);
    const auto pen = object_cast<PenObject>(state.objects[0]);
    ASSERT_TRUE(pen);
    // At least 15 of the 21 positions must survive, which leaves the tool room to drop some. The
    // first must be exact, because the later checks measure from it.
    EXPECT_GE(pen->points.size(), 15u);
    EXPECT_EQ(pen->points.front(), QPoint(60, 150));
    EXPECT_EQ(pen->color, "#0000ff");
    EXPECT_EQ(pen->width, 8);
    EXPECT_TRUE(same_object(state.selected_object, pen));

    // The stroke in blue on the saved image and the PDF page, also where it crosses the bar.
    const QPoint on_stroke = pen->points[size_t(pen->points.size() / 2)];
    // The sample is one of the stroke's own points, so it lies on the stroke's centre line. The
    // same position is read from the image, the PDF page and the canvas, which ties all three to
    // picture coordinates.
    const QImage png = save_as(QStringLiteral("pen.png"));
    EXPECT_TRUE(near(png.pixelColor(on_stroke), QColor(0, 0, 255), 40));
    const QImage page = rasterised_pdf(save_pdf(QStringLiteral("pen.pdf")));
    EXPECT_TRUE(near(page.pixelColor(on_stroke), QColor(0, 0, 255), 40));
    EXPECT_TRUE(near(on_screen(screen(), on_stroke.x(), on_stroke.y()), QColor(0, 0, 255), 40));

    // A click tool press on the stroke picks it; dragging moves every point, one step.
    const std::vector<QPoint> drawn = pen->points;
    const size_t steps = state.undo_stack.size();
    // Two moves of (15, 10) add up to the (30, 20) expected of every point, and the whole drag may
    // record one undo step only.
    drag_through({ QPointF(on_stroke),
                   QPointF(on_stroke) + QPointF(15, 10),
                   QPointF(on_stroke) + QPointF(30, 20) });
    // Looked up by id because an edit or undo may put another instance in the list. From here on
    // the old pointer serves only for its id; the points to compare with were copied before the
    // drag.
    const auto moved = object_cast<PenObject>(state.find_object(pen->id));
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->points.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(moved->points[i], drawn[i] + QPoint(30, 20));
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    keys("Ctrl+Z");
    EXPECT_EQ(object_cast<PenObject>(state.find_object(pen->id))->points, drawn);

    // Cropping keeps it over the same picture content; a quarter turn turns it with it.
    choose_tool(QStringLiteral("Zuschneiden"));
    ASSERT_TRUE(window->view->crop_item());
    // Copied before the button is pressed, since applying the crop ends the tool and its frame
    // item. The corner is needed below to work out the shift.
    const CornerRect frame = window->view->crop_item()->frame();
    QTest::mouseClick(window->sidebar->btn_apply_crop, Qt::LeftButton);
    const auto cropped = object_cast<PenObject>(state.find_object(pen->id));
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->points.front(), drawn.front() - QPoint(frame.left, frame.top));
    // The height is read before the turn because the turn swaps the sides. A clockwise quarter
    // turn sends (x, y) to (height - y, x): in a picture 300 high, (60, 150) becomes (150, 60).
    const int height = state.original_image.height();
    const QPoint c = cropped->points.front();
    window->rotate_image();
    const auto turned = object_cast<PenObject>(state.find_object(pen->id));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->points.front(), QPoint(height - c.y(), c.x()));

    // Undo back to the drawing, then the drawing itself.
    keys("Ctrl+Z");
    // The undo before this one took back the turn, and this one takes back the crop. The next one
    // removes the stroke itself.
    keys("Ctrl+Z");
    EXPECT_EQ(object_cast<PenObject>(state.find_object(pen->id))->points, drawn);
    keys("Ctrl+Z");
    EXPECT_TRUE(state.objects.empty());
    // One redo brings back just the drawing, not the crop or the turn that followed it.
    keys("Ctrl+Y");
    ASSERT_EQ(state.objects.size(), 1u);
    EXPECT_EQ(object_cast<PenObject>(state.objects[0])->points, drawn);
}

TEST_F(MarkerTools, HighlighterMultipliesOnScreenInTheImageAndInThePdf)
{
    ASSERT_TRUE(have_poppler()) << "pdftocairo and pdfimages (poppler-utils) are needed";
    show_picture(white_with_bar(400, 300));
    choose_tool(QStringLiteral("Textmarker"));
    // Shift held: straight from the press to the pointer, whatever the path between.
    drag_through({ { 80, 150 }, { 200, 90 }, { 260, 170 }, { 320, 152 } }, Qt::ShiftModifier);
    ASSERT_EQ(state.objects.size(), 1u);
    const auto marker = object_cast<HighlighterObject>(state.objects[0]);
    ASSERT_TRUE(marker);
    // Of the four positions dragged through, only the press and the release remain; the detours to
    // y = 90 and y = 170 leave no points.
    EXPECT_EQ(marker->points, (std::vector<QPoint>{ { 80, 150 }, { 320, 152 } }));
    EXPECT_EQ(marker->color, "#ffff00");
    EXPECT_EQ(marker->width, 12) << "4 % of the short side 300";

    // On white the marker shows its colour; the black bar under it stays black.
    state.select_object(nullptr);
    // Grabbed after deselecting, so that no selection marks are drawn over the pixels sampled
    // below.
    const QImage shot = screen();
    const QImage png = save_as(QStringLiteral("marker.png"));
    const QImage page = rasterised_pdf(save_pdf(QStringLiteral("marker.pdf")));
    // At x = 120 the line is near y = 150.3 and the 12-pixel band reaches about 6 to each side, so
    // y = 151 is inside it and y = 120 is plain paper. At x = 200 yellow multiplied by black gives
    // black; painting over it would give yellow.
    for (const QImage *out : { &png, &page }) {
        EXPECT_TRUE(near(out->pixelColor(120, 151), QColor(255, 255, 0)));
        EXPECT_TRUE(near(out->pixelColor(200, 151), QColor(0, 0, 0)));
        EXPECT_TRUE(near(out->pixelColor(120, 120), QColor(255, 255, 255)));
    }
    EXPECT_TRUE(near(on_screen(shot, 120, 151), QColor(255, 255, 0)));
    EXPECT_TRUE(near(on_screen(shot, 200, 151), QColor(0, 0, 0)));

    // Without Shift the stroke follows the pointer.
    drag_through({ { 80, 250 }, { 150, 200 }, { 220, 260 } });
    ASSERT_EQ(state.objects.size(), 2u);
    // Three points are the least that can hold the press, the bend and the release.
    EXPECT_GE(object_cast<HighlighterObject>(state.objects[1])->points.size(), 3u);
}

TEST_F(MarkerTools, NothingUnderARedactionBoxReachesAnyOutput)
{
    ASSERT_TRUE(have_poppler()) << "pdftocairo and pdfimages (poppler-utils) are needed";
    const QRect box(120, 80, 140, 90); // what the drag below covers
    // Two photos that differ only under the box, both noisy there.
    QImage a(400, 300, QImage::Format_RGB888), b;
    // The fixed seed makes every run use the same noise, so a failure can be repeated.
    QRandomGenerator noise(7);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            a.setPixelColor(x, y, QColor::fromRgb(noise.generate() | 0xff000000u));
    b = a.copy();
    // The generator carries on from where the first picture ended, so the box gets other noise
    // while everything outside stays a copy. QRect's right and bottom are inclusive, here 259 and
    // 169, hence the <= in both loops.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            b.setPixelColor(x, y, QColor::fromRgb(noise.generate() | 0xff000000u));
    // If the two pictures were equal, every comparison below would pass without proving anything.
    ASSERT_NE(a, b);

    struct Outputs
    {
        QByteArray jpeg;
        QImage png, page, shot;
        QList<QImage> embedded;
    };
    // Runs the same drawing and the same exports on one photo. The photo passed in must be the
    // only difference between two calls, so any difference in the outputs comes from pixels under
    // the box.
    auto outputs_of = [&](const QImage &photo, const QString &tag) {
        show_picture(photo);
        choose_tool(QStringLiteral("Schwärzen"));
        drag_through({ QPointF(box.topLeft()),
                       QPointF(200, 130),
                       QPointF(box.right() + 1, box.bottom() + 1) });
        // Also holds for the second call, so opening a picture must have emptied the list of the
        // three objects from the first.
        EXPECT_EQ(state.objects.size(), 1u);
        // A blur region across the box's edge and a highlighter over it: both work on the
        // picture after the box has replaced its pixels.
        state.add_object(
          create_object("blur", { { "x1", 60 }, { "y1", 40 }, { "x2", 180 }, { "y2", 120 } }));
        state.add_object(create_object(
          "highlighter",
          { { "points", QVariantList{ QVariantList{ 100, 120 }, QVariantList{ 300, 140 } } },
            { "width", 30 } }));
        state.select_object(nullptr);
        Outputs out;
        // The dialog script still holds this file's path after the save, so the JPEG has to be
        // read before the next save replaces it. Its raw bytes are kept, not the decoded picture,
        // so metadata is compared as well.
        save_as(tag + QStringLiteral(".jpg"));
        QFile jpeg(dialogs->save_path);
        EXPECT_TRUE(jpeg.open(QIODevice::ReadOnly));
        out.jpeg = jpeg.readAll();
        out.png = save_as(tag + QStringLiteral(".png"));
        const QString pdf = save_pdf(tag + QStringLiteral(".pdf"));
        out.page = rasterised_pdf(pdf);
        out.embedded = embedded_pictures(pdf);
        out.shot = screen();
        return out;
    };
    const Outputs from_a = outputs_of(a, QStringLiteral("a"));
    // Checked before the second run, while the state still holds the first run's objects. The box
    // was drawn first and is therefore at index 0; the pointer is borrowed from that list.
    const auto *redaction =
      state.objects.empty() ? nullptr : dynamic_cast<RedactionObject *>(state.objects[0].get());
    ASSERT_TRUE(redaction);
    EXPECT_EQ(redaction->box().to_qrect(), box);
    EXPECT_EQ(redaction->color, "black");
    const Outputs from_b = outputs_of(b, QStringLiteral("b"));

    EXPECT_FALSE(from_a.jpeg.isEmpty());
    EXPECT_EQ(from_a.jpeg, from_b.jpeg) << "the JPEG files are the same, byte for byte";
    EXPECT_EQ(from_a.png, from_b.png);
    EXPECT_EQ(from_a.page, from_b.page);
    // Without this, two empty lists would count as equal and the embedded pictures would go
    // unchecked.
    ASSERT_FALSE(from_a.embedded.isEmpty());
    ASSERT_EQ(from_a.embedded.size(), from_b.embedded.size());
    for (qsizetype i = 0; i < from_a.embedded.size(); ++i)
        EXPECT_EQ(from_a.embedded[i], from_b.embedded[i]) << "embedded picture " << i;
    EXPECT_EQ(from_a.shot, from_b.shot) << "the canvas shows nothing of them either";
    // Samples every seventh pixel inside the box, leaving out the blur region and the rows 105 to
    // 155. The marker's centre runs from y = 120 to 140 and its width of 30 adds 15 on each side,
    // which gives those rows.
    for (int y = box.top() + 1; y < box.bottom(); y += 7)
        for (int x = box.left() + 1; x < box.right(); x += 7)
            if (!QRect(60, 40, 120, 80).contains(x, y) && std::abs(y - 130) > 25) {
                EXPECT_EQ(from_a.png.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
            }
}

TEST_F(MarkerTools, TooltipsTellWhichToolIsSafeForSecrets)
{
    // Each of the two tooltips must contain both phrases, so rewording either one breaks the test.
    // The labels go through fromUtf8 because one has a non-ASCII letter.
    for (const char *label : { "Verpixeln", "Schwärzen" }) {
        QAbstractButton *b = tool_button(QString::fromUtf8(label));
        ASSERT_TRUE(b) << label;
        EXPECT_TRUE(b->toolTip().contains(QStringLiteral("kleiner Schrift"))) << label;
        EXPECT_TRUE(b->toolTip().contains(QStringLiteral("sichere Wahl"))) << label;
    }
}
