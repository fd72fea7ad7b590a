// Pictures brought into an open document through the window: Ctrl+V and a drop ask whether
// to open or insert, an inserted picture sits centred in the view at most its size, corner
// drags keep its aspect unless Shift is held, and undo, turns and the saved file follow it.
#include "canvas/items/placed_picture_item.h"
#include "pictures.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

namespace orvane::test {
namespace {

// Brings pictures into an open document by clipboard, drop and tool click, and checks the placed
// object, the document's own picture and the saved file. SetUp swaps the two questions of the
// document manager for lambdas, so no dialog waits for a user; a test sets the answer beforehand
// and reads from the counter how often it was asked. Records are fetched again by id after an undo
// or a turn, as a pointer taken earlier may no longer be the one in the state.
class PictureWindow : public ShownWindow
{
protected:
    int questions = 0;
    PictureAnswer answer = PictureAnswer::Insert;

    void SetUp() override
    {
        // The base class has to run first, since the lines below already use its window.
        ShownWindow::SetUp();
        // The lambda captures this and reads the answer when it is called, so a test can change it
        // between two pastes.
        window->document_manager->ask_picture_question = [this] {
            ++questions;
            return answer;
        };
        // Lets a test replace a document with unsaved changes without stopping at the save
        // question.
        window->document_manager->ask_save_question = [](const QString &) {
            return SaveAnswer::Discard;
        };
    }

    // Returns the first picture in list order, the lowest one if there are several, or null if
    // there is none.
    std::shared_ptr<PictureObject> placed() const
    {
        for (const ObjectPtr &o : state.objects)
            if (auto p = object_cast<PictureObject>(o))
                return p;
        return nullptr;
    }

    // Goes through the system clipboard and the real shortcut. The view gets the focus first, so
    // that no text field takes Ctrl+V for itself.
    void paste(const QImage &image)
    {
        QGuiApplication::clipboard()->setImage(image);
        window->view->setFocus();
        keys("Ctrl+V");
    }
};

TEST_F(PictureWindow, PasteAsksAndPlacesThePictureCentredInTheView)
{
    show_picture(picture_pattern(1600, 1200));
    // After the load's own fitting, at 1:1 again.
    QCoreApplication::processEvents();
    window->view->setTransform(QTransform());
    window->view->centerOn(800, 600);
    // Taken before the paste, because the expected size and centre are derived from it.
    const QRectF visible = window->view->visible_scene_rect();
    ASSERT_LT(visible.width(), 1600) << "the view shows a part of the picture";

    // Larger than the view: brought down to it, aspect kept.
    paste(picture_pattern(3000, 1000));
    EXPECT_EQ(questions, 1);
    const auto p = placed();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->data);
    // The record keeps all the pixels; the fitting shrinks just the box.
    EXPECT_EQ(p->data->image.size(), QSize(3000, 1000));
    EXPECT_TRUE(same_object(state.selected_object, p)) << "placed and selected";
    const CornerRect box = p->box();
    EXPECT_NEAR(box.width(), visible.width(), 1.0);
    // The tolerance allows for rounding to whole pixels: a box 900 wide should be 300 high, and
    // 299 would still pass with a ratio of 3.01.
    EXPECT_NEAR(double(box.width()) / box.height(), 3.0, 0.02);
    EXPECT_NEAR((box.left + box.right) / 2.0, visible.center().x(), 1.0);
    EXPECT_NEAR((box.top + box.bottom) / 2.0, visible.center().y(), 1.0);
    EXPECT_EQ(state.original_image.size(), QSize(1600, 1200)) << "the document stays";

    // The panel's "Rahmen" row edits the selected picture.
    QComboBox *border = nullptr;
    // The label text includes the colon, so the comparison needs it too.
    for (const SidebarWidget::PanelRow &row : window->sidebar->panel_rows)
        if (row.label->text() == QStringLiteral("Rahmen:"))
            border = qobject_cast<QComboBox *>(row.widget);
    ASSERT_TRUE(border);
    ASSERT_TRUE(border->isVisibleTo(window->sidebar));
    border->setCurrentIndex(border->findText(QStringLiteral("Mit Rahmen")));
    EXPECT_TRUE(object_cast<PictureObject>(state.find_object(p->id))->border);
    // The border and the insertion are separate steps: this undo takes the border away and the
    // next one removes the picture.
    ASSERT_TRUE(state.undo());
    EXPECT_FALSE(object_cast<PictureObject>(state.find_object(p->id))->border);

    ASSERT_TRUE(state.undo());
    EXPECT_FALSE(placed());
    ASSERT_TRUE(state.redo());
    EXPECT_TRUE(placed());

    // Cancel leaves everything; "Als neues Dokument öffnen" opens the clipboard's picture.
    answer = PictureAnswer::Cancel;
    paste(picture_pattern(40, 30));
    EXPECT_EQ(state.objects.size(), 1u);
    answer = PictureAnswer::NewDocument;
    paste(picture_pattern(40, 30));
    // One question for each paste so far: insert, cancel and new document.
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(state.original_image.size(), QSize(40, 30));
    EXPECT_TRUE(state.objects.empty());
}

TEST_F(PictureWindow, CornerDragKeepsTheAspectAndShiftFreesIt)
{
    show_picture(picture_pattern(800, 600));
    paste(picture_pattern(200, 100));
    const auto p = placed();
    ASSERT_TRUE(p);
    const CornerRect start = p->box();
    // The drags below count on exactly 200 × 100, so a picture fitted to the view would spoil
    // their numbers.
    ASSERT_EQ(start.width(), 200) << "small enough to come at its own size";
    ASSERT_EQ(start.height(), 100);

    // Down and to the right: the pointer asks for 260 × 120, the aspect gives 260 × 130.
    drag_through({ QPointF(start.right, start.bottom),
                   QPointF(start.right + 30, start.bottom + 10),
                   QPointF(start.right + 60, start.bottom + 20) });
    CornerRect now = p->box();
    EXPECT_EQ(now.left, start.left) << "the opposite corner stays";
    EXPECT_EQ(now.top, start.top);
    EXPECT_EQ(now.width(), 260);
    // The larger of the two ratios decides: 260 / 200 is 1.3 and 120 / 100 is 1.2, so the height
    // becomes 1.3 × 100.
    EXPECT_EQ(now.height(), 130);

    ASSERT_TRUE(state.undo());
    now = object_cast<PictureObject>(state.find_object(p->id))->box();
    EXPECT_EQ(now.width(), 200);

    // Shift held while dragging: the corner follows the pointer. (Shift on the press itself
    // adds to or takes from the selection.)
    const auto again = object_cast<PictureObject>(state.find_object(p->id));
    // Selected anew after the undo, so that the press meets the corner of a selected picture. The
    // undo has also put that corner back at its starting point.
    state.select_object(again);
    QTest::mousePress(vp(), Qt::LeftButton, Qt::NoModifier, at(start.right, start.bottom));
    for (const QPointF &to : { QPointF(start.right + 30, start.bottom + 10),
                               QPointF(start.right + 60, start.bottom + 20) }) {
        // QTest::mouseMove takes no modifiers, so the event is built by hand. A move names no
        // button of its own; the held left button goes into the button state, together with Shift.
        QMouseEvent move(QEvent::MouseMove,
                         QPointF(at(to.x(), to.y())),
                         vp()->mapToGlobal(QPointF(at(to.x(), to.y()))),
                         Qt::NoButton,
                         Qt::LeftButton,
                         Qt::ShiftModifier);
        QApplication::sendEvent(vp(), &move);
    }
    QTest::mouseRelease(
      vp(), Qt::LeftButton, Qt::ShiftModifier, at(start.right + 60, start.bottom + 20));
    now = object_cast<PictureObject>(state.find_object(p->id))->box();
    EXPECT_EQ(now.width(), 260);
    EXPECT_EQ(now.height(), 120);

    // A body drag moves it whole.
    const CornerRect before = now;
    // The press lies 50 units inside the box, away from the corners. From there to the last point
    // it is 40 across and 20 down, the shift expected below.
    drag_through({ QPointF(before.left + 50, before.top + 50),
                   QPointF(before.left + 70, before.top + 60),
                   QPointF(before.left + 90, before.top + 70) });
    now = object_cast<PictureObject>(state.find_object(p->id))->box();
    EXPECT_EQ(now.left, before.left + 40);
    EXPECT_EQ(now.top, before.top + 20);
    EXPECT_EQ(now.width(), before.width());
}

TEST_F(PictureWindow, DroppedFileIsInsertedAndTheSavedFileShowsIt)
{
    show_picture(picture_pattern(800, 600));
    const QString file = dir.filePath(QStringLiteral("einsatz.png"));
    QImage inserted(120, 80, QImage::Format_RGB888);
    // One flat colour, stored without loss in a PNG, lets the saved file be compared exactly at
    // the end.
    inserted.fill(QColor(10, 200, 30));
    ASSERT_TRUE(inserted.save(file));

    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(file) });
    // Drops reach only the widget that accepted the drag's enter event.
    const QPoint where = at(400, 300);
    QDragEnterEvent enter(where, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(where), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp(), &drop);
    EXPECT_EQ(questions, 1);
    const auto p = placed();
    ASSERT_TRUE(p);
    EXPECT_EQ(state.original_image.size(), QSize(800, 600));
    EXPECT_EQ(p->box().width(), 120);

    // Only JPEG and PNG content is taken, whatever the name says.
    const QString gif = dir.filePath(QStringLiteral("getarnt.png"));
    {
        // The inner block closes the file, and so writes it out, before the drop reads it.
        QFile f(gif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end.
        f.write(QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13));
    }
    QMimeData gif_mime;
    gif_mime.setUrls({ QUrl::fromLocalFile(gif) });
    QDragEnterEvent gif_enter(where, Qt::CopyAction, &gif_mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp(), &gif_enter);
    QDropEvent gif_drop(QPointF(where), Qt::CopyAction, &gif_mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp(), &gif_drop);
    // The question still comes for this file; the refusal shows in the unchanged object count and
    // document size.
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(state.objects.size(), 1u) << "refused";
    EXPECT_EQ(state.original_image.size(), QSize(800, 600));

    // The turn turns the picture with the document; the saved file shows it in its place.
    window->view->setFocus();
    state.rotate_image_90();
    const auto turned = object_cast<PictureObject>(state.find_object(p->id));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->turns, 1);
    const CornerRect box = turned->box();
    const QImage saved = save_as(QStringLiteral("mit-bild.png"));
    // A quarter turn swaps the sides, so 800 × 600 is saved as 600 × 800.
    ASSERT_EQ(saved.size(), QSize(600, 800));
    EXPECT_EQ(saved.pixelColor((box.left + box.right) / 2, (box.top + box.bottom) / 2),
              QColor(10, 200, 30));
    // Three pixels outside the corner the colour must be gone, which shows that the picture is
    // drawn no further than its box.
    EXPECT_NE(saved.pixelColor(box.left - 3, box.top - 3), QColor(10, 200, 30));
}

TEST_F(PictureWindow, PictureToolPlacesAPictureOfAnOpenedProject)
{
    show_picture(picture_pattern(800, 600));
    paste(picture_pattern(120, 80));
    ASSERT_TRUE(placed());
    dialogs->save_path = dir.filePath(QStringLiteral("mit-bild.orvane"));
    window->save_image();
    ASSERT_TRUE(QFile::exists(dialogs->save_path));

    // Opened in a new session, before any picture was inserted there.
    ProjectState fresh;
    MainWindow::Options options;
    options.start_update_timer = false;
    options.document_dialogs = std::make_unique<SavingDialogs>();
    MainWindow second(fresh, std::move(options));
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    ASSERT_TRUE(second.document_manager->open_path(dialogs->save_path));
    ASSERT_EQ(fresh.objects.size(), 1u);
    // Scale 1 around the middle of the picture brings the point clicked below into the viewport.
    second.view->setTransform(QTransform());
    second.view->centerOn(400, 300);
    second.view->setFocus();
    QTest::keyClick(second.view, Qt::Key_I);
    ASSERT_EQ(fresh.current_tool, PictureObject::TYPE);
    QTest::mouseClick(second.view->viewport(),
                      Qt::LeftButton,
                      Qt::NoModifier,
                      second.view->mapFromScene(QPointF(600, 450)));
    ASSERT_EQ(fresh.objects.size(), 2u) << "a click of the tool places the picture again";
    const auto again = object_cast<PictureObject>(fresh.objects.back());
    ASSERT_TRUE(again);
    // Compares the data pointers: both objects share one picture instead of holding equal copies.
    EXPECT_EQ(again->data, object_cast<PictureObject>(fresh.objects.front())->data);
    EXPECT_EQ(again->box().width(), 120);
    // The click gives the centre of the new picture, here x = 600, not its corner.
    EXPECT_NEAR((again->box().left + again->box().right) / 2.0, 600, 1);
}

TEST_F(PictureWindow, PictureToolWithoutAPictureSaysHowToGetOne)
{
    show_picture(picture_pattern(800, 600));
    window->view->setTransform(QTransform());
    window->view->centerOn(400, 300);
    // Emptied first, so that the text read below can't be a message left over from loading.
    window->statusBar()->clearMessage();
    window->view->setFocus();
    QTest::keyClick(window->view, Qt::Key_I);
    ASSERT_EQ(state.current_tool, PictureObject::TYPE);
    // The parameter hides the fixture's at(); the scene point is mapped to the viewport here
    // instead.
    const auto click = [this](QPointF at) {
        QTest::mouseClick(
          window->view->viewport(), Qt::LeftButton, Qt::NoModifier, window->view->mapFromScene(at));
    };
    click(QPointF(400, 300));
    EXPECT_TRUE(state.objects.empty());
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QStringLiteral("Strg+V")))
      << window->statusBar()->currentMessage().toStdString();

    // With a picture inserted the click places it, and no hint comes.
    paste(picture_pattern(120, 80));
    ASSERT_EQ(state.objects.size(), 1u);
    QTest::keyClick(window->view, Qt::Key_I);
    // Cleared after the paste and the tool key, so that just a message from the click could fail
    // the check.
    window->statusBar()->clearMessage();
    // The pasted picture sits around (400, 300) and reaches from about 340 to 460 across, so this
    // click meets empty canvas.
    click(QPointF(200, 150));
    EXPECT_EQ(state.objects.size(), 2u);
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty())
      << window->statusBar()->currentMessage().toStdString();
}

} // namespace
} // namespace orvane::test
