// The frame dialog through the window: its shortcut, the live preview on the canvas, OK as one
// history step, Cancel giving back the frame the document had.
#include "window_fixture.h"

#include "ui/frame_dialog.h"
#include "ui/picture_size_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QSpinBox>
#include <QTimer>

namespace orvane::test {
namespace {

// Opens modal dialogs in a shown window by key press, works their controls as a user would, and
// then compares the document state with the canvas scene. A timer queued before the key press runs
// the test's callback inside the open dialog, so each test reads from top to bottom although the
// dialog blocks. The tests count undo steps and check that undoing or cancelling restores the
// scene rectangle. The last one saves a project and has the program's binary export it in a
// separate process, then reads pixels of the result.
class FrameWindow : public ShownWindow
{
protected:
    // Presses the keys on the canvas and hands the dialog that opens to `drive`.
    template<typename Dialog>
    void with_dialog(Qt::Key key,
                     Qt::KeyboardModifiers modifiers,
                     const std::function<void(Dialog &)> &drive)
    {
        // A closed dialog leaves the offscreen window inactive, and shortcuts need it active.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->view->setFocus();
        bool seen = false;
        // Queued before the key press because the press returns only once the modal dialog has
        // closed; the dialog's own event loop fires the timer. Capturing by reference works since
        // this function is still waiting then.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            // The assertion leaves only this lambda, not the test, so `seen` stays false and is
            // checked separately after the key press.
            ASSERT_NE(dialog, nullptr);
            seen = true;
            drive(*dialog);
            // A failed check inside must not leave the dialog waiting for ever.
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::keyClick(vp(), key, modifiers);
        EXPECT_TRUE(seen);
    }
    void with_dialog(const std::function<void(FrameDialog &)> &drive)
    {
        with_dialog<FrameDialog>(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, drive);
    }
};

TEST_F(FrameWindow, OkKeepsThePreviewAsOneStepAndUndoTakesItAway)
{
    show_picture(QImage(200, 120, QImage::Format_RGB888));
    const size_t steps = state.undo_stack.size();
    with_dialog([&](FrameDialog &dialog) {
        dialog.preset_box->setCurrentIndex(3);
        // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand.
        emit dialog.preset_box->activated(3);
        // The canvas shows the frame while the dialog is open.
        EXPECT_TRUE(state.frame.enabled);
        EXPECT_EQ(window->view->scene()->sceneRect().width(), 200 + 2 * state.frame.padding);
        // One step up raises the padding by one, the + 1 expected below on top of the preset's
        // padding.
        QTest::keyClick(dialog.padding_box, Qt::Key_Up);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    EXPECT_EQ(state.frame.background, FrameBackground::Gradient);
    EXPECT_EQ(state.frame.padding, FrameStyle::preset(3).padding + 1);
    // Choosing the preset and changing the padding were two edits in the dialog, yet they add a
    // single undo step.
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
    // The preview had changed the frame, but cancelling must leave no step behind.
    EXPECT_EQ(state.undo_stack.size(), steps);
    EXPECT_EQ(window->view->scene()->sceneRect(), QRectF(0, 0, 80, 60));
}

TEST_F(FrameWindow, PictureSizeAndMoreCanvasByKeyboard)
{
    show_picture(QImage(200, 120, QImage::Format_RGB888));
    with_dialog<ResizeDialog>(
      Qt::Key_I, Qt::ControlModifier | Qt::AltModifier, [&](ResizeDialog &d) {
          d.width_box->setFocus();
          // Selecting the old number first makes the typed digits replace it instead of joining
          // it.
          d.width_box->selectAll();
          // The picture is 200 x 120, so a width of 100 is half of it: 60 high and 50 percent.
          QTest::keyClicks(d.width_box, QStringLiteral("100"));
          // The aspect is kept: the height follows.
          EXPECT_EQ(d.height_box->value(), 60);
          EXPECT_EQ(d.percent_box->value(), 50);
          QTest::keyClick(&d, Qt::Key_Return);
      });
    EXPECT_EQ(state.original_image.size(), QSize(100, 60));

    with_dialog<ExtendDialog>(
      Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, [&](ExtendDialog &d) {
          d.left_box->setFocus();
          d.left_box->selectAll();
          QTest::keyClicks(d.left_box, QStringLiteral("10"));
          QTest::keyClick(&d, Qt::Key_Return);
      });
    // The right margin's default of 200 and the 10 typed on the left.
    EXPECT_EQ(state.original_image.size(), QSize(310, 60));
    EXPECT_EQ(window->view->scene()->sceneRect(), QRectF(0, 0, 310, 60));
    // The first undo takes back the added canvas, the second the resize, which leads from 310 x 60
    // over 100 x 60 to 200 x 120.
    ASSERT_TRUE(state.undo());
    ASSERT_TRUE(state.undo());
    EXPECT_EQ(state.original_image.size(), QSize(200, 120));
}

TEST_F(FrameWindow, ExportFromTheCommandLineKeepsTheFrame)
{
    QImage grey(120, 80, QImage::Format_RGB888);
    grey.fill(QColor(128, 128, 128));
    show_picture(grey);
    FrameStyle style = FrameStyle::preset(1);
    // A green that differs from the grey picture, so the corner pixel read below can only come
    // from the frame.
    style.color = QStringLiteral("#10c020");
    ASSERT_TRUE(state.set_frame(style));
    const QString project = dir.filePath(QStringLiteral("framed.orvane"));
    dialogs->save_path = project;
    ASSERT_TRUE(window->document_manager->save_image());

    const QString out = dir.filePath(QStringLiteral("out.png"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child's environment loses these variables: the export has to run without a display
    // and without the platform plugin chosen for the tests.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVANE_BINARY), { QStringLiteral("--export"), out, project });
    ASSERT_TRUE(process.waitForFinished(60'000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage file(out);
    EXPECT_EQ(file.size(), style.framed_size(grey.size()));
    // Pixel (1, 1) lies in the padding and shows the frame's colour; the next check adds the
    // padding to (60, 40), the middle of the 120 x 80 picture.
    EXPECT_EQ(file.pixelColor(1, 1), QColor(0x10, 0xc0, 0x20));
    EXPECT_EQ(file.pixelColor(style.padding + 60, style.padding + 40), QColor(128, 128, 128));
}

} // namespace
} // namespace orvane::test
