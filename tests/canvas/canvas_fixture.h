/*
 * Gives canvas tests a real, shown view on a project state, with no main window around it. SetUp
 * builds the view, records its critical boxes and counts state notifications. Tests then load a
 * picture, fix the zoom and send mouse events at viewport pixels that at() computes from scene
 * points. Items may leave the scene with a delay, so next_turn() has to run before a test checks
 * that they are gone.
 */
#pragma once
// A shown canvas view over a fresh state, with helpers that drive real mouse events through
// its viewport at scene positions.

#include "canvas/graphics_view.h"
#include "model/project_state.h"
#include "records.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {

// A picture whose pixels differ from row to row and column to column.
inline QImage make_test_image(int w, int h, int seed = 0)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        // Rows are padded to four bytes, so each is fetched by scanLine: 401 pixels take 1203
        // bytes but occupy 1204.
        uchar *row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            // Channels wrap at 256: with seed 0 the pixel at x = 40, y = 10 has red 280 & 0xff =
            // 24, green 50 and blue 400 & 0xff = 144.
            row[3 * x] = uchar((x * 7 + seed) & 0xff);
            row[3 * x + 1] = uchar((y * 5 + seed) & 0xff);
            row[3 * x + 2] = uchar((x * y + seed) & 0xff);
        }
    }
    return img;
}

struct Box
{
    QString title;
    QString text;
};

class CanvasFixture : public ::testing::Test
{
protected:
    ProjectState state;
    std::unique_ptr<PhotoGraphicsView> view;
    int notifications = 0;
    std::vector<Box> boxes;

    void SetUp() override
    {
        view = std::make_unique<PhotoGraphicsView>(state);
        view->set_critical_box([this](QWidget *, const QString &title, const QString &text) {
            boxes.push_back({ title, text });
        });
        state.register_listener([this] { ++notifications; });
        view->resize(640, 480);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override
    {
        // The view goes first; what it left in the event queue then runs while the state and the
        // lists still exist.
        view.reset();
        QCoreApplication::processEvents();
    }

    void load(int w = 400, int h = 300, int seed = 0)
    {
        state.load_image_from_memory(make_test_image(w, h, seed));
        // Zeroed so that tests count only what follows the load.
        notifications = 0;
    }

    // Fixed zoom with the given scene point in the middle of the viewport.
    void set_zoom(double zoom, QPointF centre)
    {
        // Replaces the old transform instead of multiplying it, so repeated calls do not add up.
        view->setTransform(QTransform::fromScale(zoom, zoom));
        view->centerOn(centre);
    }

    // Rounded to a whole viewport pixel, and valid only until the view scrolls or zooms.
    QPoint at(double x, double y) const { return view->mapFromScene(QPointF(x, y)); }
    QWidget *vp() const { return view->viewport(); }

    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mousePress(vp(), b, Qt::NoModifier, p);
    }
    void move(QPoint p) { QTest::mouseMove(vp(), p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(vp(), b, Qt::NoModifier, p);
    }
    void drag(QPoint from, QPoint to, Qt::MouseButton b = Qt::LeftButton)
    {
        press(from, b);
        move(QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        move(to);
        release(to, b);
    }
    void click(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        press(p, b);
        release(p, b);
    }

    // Runs the queued zero-delay tasks (deferred removals, detached items).
    static void next_turn() { QCoreApplication::processEvents(); }

    std::shared_ptr<RectangleObject> add_rect(int x1, int y1, int x2, int y2, int width = 5)
    {
        auto r = rectangle(x1, y1, x2, y2, width);
        state.add_object(r);
        return r;
    }

    void set_tool(const QString &tool)
    {
        // Writing the field tells nobody; the notification lets the view react to the new tool.
        state.current_tool = tool;
        state.notify_listeners();
    }

    bool in_scene(const QGraphicsItem *item) const
    {
        // Only pointers are compared, so the item is not dereferenced and may already be deleted.
        // The const_cast just matches the list's element type.
        return view->scene()->items().contains(const_cast<QGraphicsItem *>(item));
    }
};

} // namespace orvane::test
