// The frame dialog through the window: its shortcut, the live preview on the canvas, OK as one
// history step, Cancel giving back the frame the document had.
#include "window_fixture.h"

#include "ui/frame_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTimer>

namespace orvane::test {
namespace {

class FrameWindow : public ShownWindow
{
protected:
    // Presses Ctrl+Shift+R on the canvas and hands the dialog that opens to `drive`.
    void with_dialog(const std::function<void(FrameDialog &)> &drive)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<FrameDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            seen = true;
            drive(*dialog);
        });
        window->view->setFocus();
        QTest::keyClick(vp(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(seen);
    }
};

TEST_F(FrameWindow, OkKeepsThePreviewAsOneStepAndUndoTakesItAway)
{
    show_picture(QImage(200, 120, QImage::Format_RGB888));
    const size_t steps = state.undo_stack.size();
    with_dialog([&](FrameDialog &dialog) {
        dialog.preset_box->setCurrentIndex(3);
        emit dialog.preset_box->activated(3);
        // The canvas shows the frame while the dialog is open.
        EXPECT_TRUE(state.frame.enabled);
        EXPECT_EQ(window->view->scene()->sceneRect().width(), 200 + 2 * state.frame.padding);
        QTest::keyClick(dialog.padding_box, Qt::Key_Up);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    EXPECT_EQ(state.frame.background, FrameBackground::Gradient);
    EXPECT_EQ(state.frame.padding, FrameStyle::preset(3).padding + 1);
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    ASSERT_TRUE(state.undo());
    EXPECT_FALSE(state.frame.enabled);
    EXPECT_EQ(window->view->scene()->sceneRect(), QRectF(0, 0, 200, 120));
}

TEST_F(FrameWindow, CancelGivesBackTheFrameTheDocumentHad)
{
    show_picture(QImage(80, 60, QImage::Format_RGB888));
    const size_t steps = state.undo_stack.size();
    with_dialog([&](FrameDialog &dialog) {
        QTest::mouseClick(dialog.enabled_box, Qt::LeftButton);
        EXPECT_TRUE(state.frame.enabled);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(state.frame.enabled);
    EXPECT_EQ(state.undo_stack.size(), steps);
    EXPECT_EQ(window->view->scene()->sceneRect(), QRectF(0, 0, 80, 60));
}

} // namespace
} // namespace orvane::test
