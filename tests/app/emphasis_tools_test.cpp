// The magnifier and the spotlight as a user makes them in the window: drawn with the mouse,
// changed by their handles and the panel, turned and undone, and what the screen, the image
// file and the PDF then show.

#include "window_fixture.h"

#include "model/emphasis_models.h"

#include <QComboBox>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>

#include <cmath>

using namespace orvane;
using namespace orvane::test;

namespace {

bool near(const QColor &a, const QColor &b, int tolerance = 6)
{
    return colours_within(a, b, tolerance);
}

class EmphasisTools : public ShownWindow
{
protected:
    // The canvas as the screen shows it, at 1:1, without selection.
    QImage screen()
    {
        QCoreApplication::processEvents();
        return vp()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    }

    // The three outputs a user sees: the screen, the saved PNG and the PDF's page.
    struct Outputs
    {
        QImage shot, png, page;
        std::vector<QColor> at(QPoint p, const EmphasisTools &t) const
        {
            return { shot.pixelColor(t.at(p.x(), p.y())), png.pixelColor(p), page.pixelColor(p) };
        }
    };
    Outputs outputs(const QString &tag)
    {
        state.select_object(nullptr);
        Outputs o;
        o.shot = screen();
        o.png = save_as(tag + QStringLiteral(".png"));
        o.page = rasterised_pdf(save_pdf(tag + QStringLiteral(".pdf")));
        return o;
    }

    static bool have_poppler()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftocairo")).isEmpty();
    }
};

// White with a black box at the left; the redaction drawn below covers its right part in red.
QImage white_with_box()
{
    QImage img(400, 300, QImage::Format_RGB888);
    img.fill(Qt::white);
    for (int y = 60; y < 120; ++y)
        for (int x = 40; x < 90; ++x)
            img.setPixelColor(x, y, Qt::black);
    return img;
}

} // namespace

TEST_F(EmphasisTools, MagnifierShowsTheRedactionInEveryOutputAndFollowsItsHandles)
{
    ASSERT_TRUE(have_poppler()) << "pdftocairo (poppler-utils) is needed";
    show_picture(white_with_box());
    state.current_color = QStringLiteral("#0000ff");
    // The press names the region, the drag carries the lens.
    QTest::keyClick(window->view, Qt::Key_U);
    ASSERT_EQ(state.current_tool, "magnifier");
    drag_through({ { 75, 90 }, { 150, 150 }, { 260, 180 } });
    ASSERT_EQ(state.objects.size(), 1u);
    const auto lens = object_cast<MagnifierObject>(state.objects[0]);
    ASSERT_TRUE(lens);
    EXPECT_EQ(QPoint(lens->target_x, lens->target_y), QPoint(75, 90));
    EXPECT_EQ(QPoint(lens->x, lens->y), QPoint(260, 180));
    EXPECT_EQ(lens->r, 30) << "10 % of the short side";
    EXPECT_EQ(lens->zoom, 2);
    EXPECT_EQ(lens->color, "#0000ff");

    // A redaction box drawn afterwards over the region's right part shows in the lens.
    choose_tool(QStringLiteral("Schwärzen"));
    state.set_current_color_for(RedactionObject::TYPE, QStringLiteral("#ff0000"));
    drag_through({ { 70, 60 }, { 100, 100 }, { 130, 120 } });
    ASSERT_EQ(state.objects.size(), 2u);

    // Left of its centre the lens shows the black box, right of it the red redaction over
    // the box's right part: lens point 260 + 2 d shows picture point 75 + d.
    const Outputs first = outputs(QStringLiteral("lens"));
    for (const QColor &c : first.at({ 244, 180 }, *this))
        EXPECT_TRUE(near(c, Qt::black)) << c.name().toStdString() << " for picture (67, 90)";
    for (const QColor &c : first.at({ 286, 180 }, *this))
        EXPECT_TRUE(near(c, QColor(255, 0, 0))) << c.name().toStdString() << " for (88, 90)";
    for (const QColor &c : first.at({ 260, 148 }, *this))
        EXPECT_TRUE(near(c, QColor(0, 0, 255), 60)) << c.name().toStdString() << " the frame";

    // The region follows its handle, the lens its body; each is one step.
    state.select_object(lens);
    const size_t steps = state.undo_stack.size();
    drag_through({ { 75, 90 }, { 150, 200 }, { 200, 250 } });
    auto now = object_cast<MagnifierObject>(state.find_object(lens->id));
    EXPECT_EQ(QPoint(now->target_x, now->target_y), QPoint(200, 250));
    EXPECT_EQ(QPoint(now->x, now->y), QPoint(260, 180));
    drag_through({ { 260, 190 }, { 280, 170 }, { 300, 150 } });
    now = object_cast<MagnifierObject>(state.find_object(lens->id));
    EXPECT_EQ(QPoint(now->x, now->y), QPoint(300, 140));
    EXPECT_EQ(QPoint(now->target_x, now->target_y), QPoint(200, 250));
    EXPECT_EQ(state.undo_stack.size(), steps + 2);

    // The panel's zoom row, by keyboard; undo takes it back.
    QComboBox *zoom = choice("zoom");
    ASSERT_TRUE(zoom);
    ASSERT_TRUE(zoom->isVisible());
    QTest::keyClick(zoom, Qt::Key_Down);
    EXPECT_EQ(object_cast<MagnifierObject>(state.find_object(lens->id))->zoom, 3);
    keys("Ctrl+Z");
    EXPECT_EQ(object_cast<MagnifierObject>(state.find_object(lens->id))->zoom, 2);

    // A quarter turn moves lens and region with the picture; a duplicate is a second lens.
    const int height = state.original_image.height();
    window->rotate_image();
    now = object_cast<MagnifierObject>(state.find_object(lens->id));
    EXPECT_EQ(QPoint(now->x, now->y), QPoint(height - 140, 300));
    EXPECT_EQ(QPoint(now->target_x, now->target_y), QPoint(height - 250, 200));
    state.select_object(now);
    keys("Ctrl+D");
    EXPECT_EQ(state.objects.size(), 3u);
    // Undo: duplicate, turn, body drag, handle drag, redaction: the lens as drawn.
    for (int i = 0; i < 5; ++i)
        keys("Ctrl+Z");
    ASSERT_EQ(state.objects.size(), 1u);
    now = object_cast<MagnifierObject>(state.objects[0]);
    ASSERT_TRUE(now);
    EXPECT_EQ(QPoint(now->x, now->y), QPoint(260, 180));
    EXPECT_EQ(QPoint(now->target_x, now->target_y), QPoint(75, 90));
}

TEST_F(EmphasisTools, SpotlightsDimTheRestOnceAndShareTheirOpacity)
{
    ASSERT_TRUE(have_poppler()) << "pdftocairo (poppler-utils) is needed";
    QImage grey(400, 300, QImage::Format_RGB888);
    grey.fill(QColor(200, 200, 200));
    show_picture(grey);
    QTest::keyClick(window->view, Qt::Key_D);
    ASSERT_EQ(state.current_tool, "spotlight");
    drag_through({ { 40, 40 }, { 100, 100 }, { 160, 160 } });
    drag_through({ { 120, 120 }, { 200, 200 }, { 260, 240 } });
    ASSERT_EQ(state.objects.size(), 2u);
    for (const ObjectPtr &o : state.objects)
        ASSERT_EQ(o->type(), "spotlight");

    const Outputs dimmed = outputs(QStringLiteral("spot"));
    for (const QPoint p : { QPoint(60, 60), QPoint(140, 140), QPoint(240, 220) })
        for (const QColor &c : dimmed.at(p, *this))
            EXPECT_TRUE(near(c, QColor(200, 200, 200), 2)) << p.x() << "," << p.y();
    for (const QPoint p : { QPoint(350, 40), QPoint(60, 250), QPoint(240, 60) })
        for (const QColor &c : dimmed.at(p, *this))
            EXPECT_TRUE(near(c, QColor(100, 100, 100), 2))
              << c.name().toStdString() << " at " << p.x() << "," << p.y() << ": once";

    // The opacity of one is the opacity of the layer: both take it, in one step.
    state.select_object(state.objects[1]);
    QComboBox *opacity = choice("opacity");
    ASSERT_TRUE(opacity);
    ASSERT_TRUE(opacity->isVisible());
    QTest::keyClick(opacity, Qt::Key_Down); // 50 % -> 70 %
    for (const ObjectPtr &o : state.objects)
        EXPECT_EQ(object_cast<SpotlightObject>(o)->opacity, 70);
    EXPECT_TRUE(near(screen().pixelColor(at(350, 40)), QColor(60, 60, 60), 2));
    // A third spotlight joins the layer as it is.
    drag_through({ { 300, 20 }, { 340, 60 }, { 380, 100 } });
    ASSERT_EQ(state.objects.size(), 3u);
    EXPECT_EQ(object_cast<SpotlightObject>(state.objects[2])->opacity, 70);
    keys("Ctrl+Z");
    keys("Ctrl+Z");
    for (const ObjectPtr &o : state.objects)
        EXPECT_EQ(object_cast<SpotlightObject>(o)->opacity, 50);
}

// What the window's backing store holds: only what was repainted since (a grab of the
// widget would paint everything afresh).
QImage shown_on_screen(QWidget *viewport)
{
    QTest::qWait(50);
    QWidget *top = viewport->window();
    const QImage store = top->screen()->grabWindow(top->winId()).toImage();
    const QPoint offset = viewport->mapTo(top, QPoint(0, 0));
    return store.copy(QRect(offset, viewport->size())).convertToFormat(QImage::Format_RGB888);
}

// While a redaction box is dragged, a lens over what it moves onto and a blurring layer show
// it where it is, not only once it is dropped.
TEST_F(EmphasisTools, LensAndBlurringLayerFollowARedactionBoxWhileItIsDragged)
{
    show_picture(white_with_box());
    state.add_object(create_object(QStringLiteral("magnifier"),
                                   { { "x", 372 },
                                     { "y", 200 },
                                     { "target_x", 320 },
                                     { "target_y", 70 },
                                     { "r", 25 },
                                     { "leader", false },
                                     { "color", "#0000ff" } }));
    state.add_object(create_object(
      QStringLiteral("spotlight"),
      { { "x1", 0 }, { "y1", 0 }, { "x2", 30 }, { "y2", 30 }, { "effect", "blur" } }));
    state.add_object(create_object(
      QStringLiteral("redaction"),
      { { "x1", 150 }, { "y1", 200 }, { "x2", 190 }, { "y2", 240 }, { "color", "#ff0000" } }));
    choose_tool(QStringLiteral("Auswählen"));
    // Selected first: the panel's rows for it change the view's size, which repaints it all.
    click_on(170, 220);
    ASSERT_TRUE(state.is_selected(state.objects.back()));
    const auto red = [](const QColor &c) { return c.red() > 200 && c.green() < 60; };
    const auto white = [](const QColor &c) { return c.green() > 200 && c.blue() > 200; };
    auto shot = shown_on_screen(vp());
    ASSERT_TRUE(white(shot.pixelColor(at(372, 200)))) << "the lens shows white picture";
    ASSERT_TRUE(red(shot.pixelColor(at(170, 220)))) << "the layer shows the box softened";

    // The box goes over the lens's region (300..340 by 50..90 covers the square of 25 around
    // the target); the lens lies outside what the box passes, so nothing else repaints it.
    QTest::mousePress(vp(), Qt::LeftButton, Qt::NoModifier, at(170, 220));
    for (const QPointF p : { QPointF(240, 150), QPointF(320, 70) }) {
        QMouseEvent move(QEvent::MouseMove,
                         QPointF(at(p.x(), p.y())),
                         vp()->mapToGlobal(QPointF(at(p.x(), p.y()))),
                         Qt::NoButton,
                         Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(vp(), &move);
    }
    shot = shown_on_screen(vp());
    EXPECT_TRUE(red(shot.pixelColor(at(372, 200))))
      << shot.pixelColor(at(372, 200)).name().toStdString() << " in the lens while dragging";
    EXPECT_TRUE(red(shot.pixelColor(at(320, 70)))) << "the layer where the box is now";
    EXPECT_TRUE(white(shot.pixelColor(at(170, 220)))) << "and no longer where it was";
    ASSERT_EQ(state.objects.back()->get(QStringLiteral("x1")).toInt(), 150) << "not yet dropped";

    QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, at(320, 70));
    EXPECT_EQ(state.objects.back()->get(QStringLiteral("x1")).toInt(), 300);
    shot = screen();
    EXPECT_TRUE(red(shot.pixelColor(at(372, 200))));
    EXPECT_TRUE(red(shot.pixelColor(at(320, 70))));
    key(Qt::Key_Z, Qt::ControlModifier);
    shot = screen();
    EXPECT_TRUE(white(shot.pixelColor(at(372, 200)))) << "undone";
    EXPECT_TRUE(red(shot.pixelColor(at(170, 220))));
}
