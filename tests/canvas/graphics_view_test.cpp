#include "canvas_fixture.h"

#include <QDropEvent>
#include <QGraphicsRectItem>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <set>

namespace orvane::test {
namespace {

using CanvasView = CanvasFixture;

TEST_F(CanvasView, PictureFrameLeavesEveryPixelOfThePictureVisible)
{
    load(60, 40);
    // The scene at 1:1 and at 3:1 with a margin, frame shown, as the view paints it.
    for (int zoom : { 1, 3 }) {
        SCOPED_TRACE(zoom);
        const int m = 2 * zoom;
        QImage shot(60 * zoom + 2 * m, 40 * zoom + 2 * m, QImage::Format_RGB32);
        shot.fill(Qt::black);
        {
            QPainter p(&shot);
            p.setRenderHint(QPainter::Antialiasing, true);
            view->scene()->render(&p,
                                  QRectF(0, 0, shot.width(), shot.height()),
                                  QRectF(-2, -2, 64, 44),
                                  Qt::IgnoreAspectRatio);
        }
        const QImage picture = state.original_image.convertToFormat(QImage::Format_RGB32);
        for (int x = 0; x < 60; ++x)
            for (int y : { 0, 39 }) {
                EXPECT_EQ(shot.pixel(m + x * zoom, m + y * zoom), picture.pixel(x, y))
                  << x << "," << y;
            }
        for (int y = 0; y < 40; ++y)
            for (int x : { 0, 59 }) {
                EXPECT_EQ(shot.pixel(m + x * zoom, m + y * zoom), picture.pixel(x, y))
                  << x << "," << y;
            }
        // The frame shows just outside.
        EXPECT_NE(shot.pixel(m - 1, m + 20 * zoom), qRgb(0, 0, 0));
    }
}

TEST_F(CanvasView, LoadBuildsPictureFrameAndFits)
{
    EXPECT_FALSE(view->bg_item());
    load(400, 300);
    ASSERT_TRUE(view->bg_item());
    ASSERT_TRUE(view->border_item());
    EXPECT_EQ(view->bg_item()->zValue(), -1);
    EXPECT_EQ(view->border_item()->zValue(), -0.5);
    // The frame's one-unit pen lies wholly outside the picture.
    EXPECT_EQ(view->border_item()->rect(), QRectF(-0.5, -0.5, 401, 301));
    EXPECT_EQ(view->border_item()->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_EQ(view->scene()->sceneRect(), QRectF(0, 0, 400, 300));
    // The picture shows the document's own pixels, not a copy of them.
    EXPECT_EQ(view->bg_item()->image().constBits(), state.original_image.constBits());
    // Fitted: the whole image is visible and fills one viewport side.
    const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
    EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(QRectF(0, 0, 400, 300)));
    EXPECT_GT(view->transform().m11(), 1.2);
}

TEST_F(CanvasView, PlaceholderPaintsWithoutImage)
{
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(3, 3), QColor(QStringLiteral("#1e1e24")));
    const QPoint c = view->viewport()->rect().center();
    // Outline of the rounded box, 40 left of the centre, and the plus bar above the centre.
    EXPECT_EQ(shot.pixelColor(c.x() - 40, c.y() - 40), QColor(QStringLiteral("#007acc")));
    EXPECT_EQ(shot.pixelColor(c.x(), c.y() - 50), QColor(QStringLiteral("#007acc")));
    load();
    const QImage with_image = view->viewport()->grab().toImage();
    EXPECT_NE(with_image.pixelColor(3, 3), QColor(QStringLiteral("#1e1e24")));
}

TEST_F(CanvasView, StateSelectionSelectsExactlyItsItemWithoutEcho)
{
    load();
    auto a = add_rect(10, 10, 50, 50);
    auto b = add_rect(100, 100, 150, 150);
    EXPECT_TRUE(view->item_for(b)->isSelected());
    EXPECT_FALSE(view->item_for(a)->isSelected());
    notifications = 0;
    state.select_object(a);
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(view->item_for(a)->isSelected());
    EXPECT_FALSE(view->item_for(b)->isSelected());
    EXPECT_EQ(view->scene()->selectedItems().size(), 1);

    // A selection made in the scene reaches the state.
    view->scene()->clearSelection();
    EXPECT_FALSE(state.selected_object);
    view->item_for(b)->setSelected(true);
    EXPECT_TRUE(same_object(state.selected_object, b));
}

TEST_F(CanvasView, DeletedObjectsItemLeavesOnNextTurn)
{
    load();
    auto keep = add_rect(10, 10, 50, 50);
    auto gone = add_rect(100, 100, 150, 150);
    BaseGraphicsItem *keep_item = view->item_for(keep);
    BaseGraphicsItem *gone_item = view->item_for(gone);
    state.delete_selected();
    EXPECT_FALSE(view->item_for(gone));
    EXPECT_TRUE(in_scene(gone_item));
    EXPECT_EQ(view->pending_removal_count(), 1);
    next_turn();
    EXPECT_FALSE(in_scene(gone_item));
    EXPECT_EQ(view->pending_removal_count(), 0);

    // Undo builds a new item for the deleted object and keeps the other one.
    state.undo();
    EXPECT_EQ(view->item_for(keep), keep_item);
    ASSERT_TRUE(view->item_for(gone));
    EXPECT_TRUE(in_scene(view->item_for(gone)));
    EXPECT_EQ(view->item_map().size(), 2);
}

TEST_F(CanvasView, RebuildBeforeQueuedRemovalIsSafe)
{
    load();
    add_rect(10, 10, 50, 50);
    state.delete_selected();
    ASSERT_EQ(view->pending_removal_count(), 1);
    // A new picture clears the scene before the queued removal runs.
    load(200, 100, 7);
    EXPECT_EQ(view->pending_removal_count(), 0);
    next_turn();
    next_turn();
    EXPECT_EQ(view->scene()->items().size(), 2); // picture and frame

    // The same while a drag tool holds a provisional item.
    state.current_tool = QStringLiteral("rectangle");
    press(at(50, 50));
    ASSERT_TRUE(view->temp_item());
    load(300, 200, 3);
    EXPECT_FALSE(view->is_drawing());
    EXPECT_FALSE(view->temp_item());
    move(at(120, 90));
    release(at(120, 90));
    next_turn();
    EXPECT_TRUE(state.objects.empty());
}

TEST_F(CanvasView, UndoOfMoveKeepsZoomScrollAndItems)
{
    load();
    auto a = add_rect(50, 50, 120, 120);
    auto b = add_rect(200, 150, 300, 250);
    set_zoom(2.0, QPointF(150, 120));
    const QTransform zoom = view->transform();
    const int h = view->horizontalScrollBar()->value();
    const int v = view->verticalScrollBar()->value();
    const std::set<BaseGraphicsItem *> items{ view->item_for(a), view->item_for(b) };
    PhotoItem *picture = view->bg_item();

    drag(at(50, 80), at(60, 90)); // body drag on the left edge of a
    ASSERT_EQ(state.find_object(a->id)->get(QStringLiteral("x1")).toInt(), 60);
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.find_object(a->id)->get(QStringLiteral("x1")).toInt(), 50);
    EXPECT_EQ(view->transform(), zoom);
    EXPECT_EQ(view->horizontalScrollBar()->value(), h);
    EXPECT_EQ(view->verticalScrollBar()->value(), v);
    EXPECT_EQ(view->bg_item(), picture);
    const std::set<BaseGraphicsItem *> after{ view->item_for(a), view->item_for(b) };
    EXPECT_EQ(after, items);
    // The items now show the restored copies.
    for (const ObjectPtr &o : state.objects)
        EXPECT_EQ(view->item_for(o)->obj.get(), o.get());
    EXPECT_EQ(view->item_for(a)->pos(), QPointF(0, 0));
}

TEST_F(CanvasView, UndoOfCropRebuildsAndRefits)
{
    load(400, 300);
    const QTransform fitted = view->transform();
    auto r = add_rect(100, 100, 200, 200);
    BaseGraphicsItem *before = view->item_for(r);
    set_tool(QStringLiteral("crop"));
    CropGraphicsItem *first_frame = view->crop_item();
    ASSERT_TRUE(first_frame);

    first_frame->x1 = 250; // corners in any order
    first_frame->y1 = 250;
    first_frame->x2 = 50;
    first_frame->y2 = 50;
    ASSERT_TRUE(view->apply_crop_frame());
    ASSERT_EQ(state.original_image.size(), QSize(200, 200));
    EXPECT_EQ(object_cast<RectangleObject>(state.objects[0])->x1, 50);
    EXPECT_NE(view->item_for(state.objects[0]), before) << "a new picture rebuilds the items";
    EXPECT_EQ(view->scene()->sceneRect(), QRectF(0, 0, 200, 200));
    // Still the crop tool: a fresh frame on the new picture.
    ASSERT_TRUE(view->crop_item());
    EXPECT_EQ(view->crop_item()->frame().left, 20);
    EXPECT_EQ(view->crop_item()->frame().right, 180);

    view->scale(3, 3);
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(view->scene()->sceneRect(), QRectF(0, 0, 400, 300));
    EXPECT_NEAR(view->transform().m11(), fitted.m11(), 1e-9);
    EXPECT_NE(view->item_for(r), nullptr);
    EXPECT_EQ(view->item_map().size(), 1);
    EXPECT_EQ(view->crop_item()->frame().right, 360);

    set_tool(QStringLiteral("text"));
    EXPECT_FALSE(view->apply_crop_frame());
}

TEST_F(CanvasView, EqualPictureDoesNotRebuild)
{
    load(400, 300, 1);
    PhotoItem *picture = view->bg_item();
    add_rect(10, 10, 50, 50);
    view->scale(2, 2);
    const QTransform zoom = view->transform();
    // Same name and pixels from another buffer: a new, empty document in the same scene.
    load(400, 300, 1);
    EXPECT_EQ(view->bg_item(), picture);
    EXPECT_EQ(view->transform(), zoom);
    EXPECT_EQ(view->pending_removal_count(), 1);
    next_turn();
    EXPECT_EQ(view->scene()->items().size(), 2);

    // One changed pixel is a different picture.
    QImage changed = make_test_image(400, 300, 1);
    changed.setPixelColor(399, 299, Qt::black);
    state.load_image_from_memory(changed);
    EXPECT_NE(view->bg_item(), picture);
}

TEST_F(CanvasView, CropFrameFollowsTool)
{
    load(1001, 801);
    EXPECT_FALSE(view->crop_item());
    set_tool(QStringLiteral("crop"));
    CropGraphicsItem *frame = view->crop_item();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->zValue(), 100);
    EXPECT_EQ(QRect(QPoint(frame->x1, frame->y1), QPoint(frame->x2, frame->y2)),
              QRect(QPoint(100, 80), QPoint(900, 720)));
    // Other changes keep it as the user left it.
    frame->x1 = 5;
    add_rect(10, 10, 40, 40);
    EXPECT_EQ(view->crop_item(), frame);
    EXPECT_EQ(frame->x1, 5);
    set_tool(QStringLiteral("arrow"));
    EXPECT_FALSE(view->crop_item());
    EXPECT_FALSE(in_scene(frame));
    next_turn();
    set_tool(QStringLiteral("crop"));
    EXPECT_EQ(view->crop_item()->x1, 100);
}

TEST_F(CanvasView, DropLoadsFirstImageAndReportsFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.PNG"));
    ASSERT_TRUE(make_test_image(60, 40).save(good, "PNG"));
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    auto drop = [&](const QList<QUrl> &urls) {
        QMimeData mime;
        mime.setUrls(urls);
        // The toolkit delivers a drop only after an accepted enter.
        QDragEnterEvent enter_event(
          QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp(), &enter_event);
        QDropEvent e(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp(), &e);
        return e.isAccepted() && e.dropAction() == Qt::CopyAction;
    };

    drop({ QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt"))) });
    EXPECT_FALSE(state.has_image());
    EXPECT_TRUE(boxes.empty());

    EXPECT_TRUE(drop({ QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt"))),
                       QUrl::fromLocalFile(good) }));
    EXPECT_EQ(state.original_image.size(), QSize(60, 40));
    EXPECT_EQ(state.image_path, good);
    EXPECT_TRUE(boxes.empty());

    drop({ QUrl::fromLocalFile(broken), QUrl::fromLocalFile(good) });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Fehler beim Laden"));
    EXPECT_TRUE(boxes[0].text.startsWith(
      QStringLiteral("Das hineingezogene Bild konnte nicht geladen werden. Möglicherweise ist "
                     "das Dateiformat nicht unterstützt oder die Datei ist beschädigt.\n\n"
                     "Details: ")));
    EXPECT_GT(boxes[0].text.size(), boxes[0].text.indexOf(QStringLiteral("Details: ")) + 9);
    EXPECT_EQ(state.image_path, good) << "the state is unchanged and no later URL is tried";
}

// Shift proposes a move; a file manager that carried it out would delete the dropped file.
TEST_F(CanvasView, DroppedFileIsTakenAsACopyEvenWhenAMoveIsProposed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(make_test_image(60, 40).save(file, "PNG"));
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(file) });
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter_event(
      QPoint(100, 100), offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(enter_event.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(vp(), &enter_event);
    EXPECT_TRUE(enter_event.isAccepted());
    EXPECT_EQ(enter_event.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(100, 100), offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(vp(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(state.image_path, file);

    // A source that offers only a move gets nothing: the file stays where it is.
    QDragEnterEvent move_only(
      QPoint(100, 100), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp(), &move_only);
    EXPECT_FALSE(move_only.isAccepted());
}

TEST_F(CanvasView, ItemsWhoseObjectChangedOutsideADragLeaveNoStaleSceneEntries)
{
    load(400, 300);
    // Undo gives the item back its small rectangle in the top-left corner after the drag
    // had stretched it over the picture; then a second undo deletes it.
    auto r = std::make_shared<RectangleObject>();
    r->x1 = 10;
    r->y1 = 10;
    r->x2 = 60;
    r->y2 = 60;
    state.add_object(r);
    next_turn();
    BaseGraphicsItem *item = view->item_for(r);
    ASSERT_TRUE(item);
    state.save_to_undo();
    item->move_handle(QStringLiteral("bottom_right"), 380, 280);
    state.notify_listeners();
    const QRectF far(300, 200, 60, 60);
    ASSERT_TRUE(view->scene()->items(far, Qt::IntersectsItemBoundingRect).contains(item));

    ASSERT_TRUE(state.undo());
    next_turn();
    EXPECT_FALSE(view->scene()->items(far, Qt::IntersectsItemBoundingRect).contains(item));
    ASSERT_TRUE(state.undo());
    next_turn();
    ASSERT_TRUE(state.objects.empty());
    // A stale entry would hand out the deleted item here (use after free) and when painting.
    for (QGraphicsItem *found : view->scene()->items(far, Qt::IntersectsItemBoundingRect))
        EXPECT_FALSE(as_annotation_item(found));
    view->viewport()->repaint();
}

} // namespace
} // namespace orvane::test
