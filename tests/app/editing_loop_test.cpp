// The editing loop as a user meets it in the window: where the keys go, what the "*" says,
// what the panel shows, where objects may start and how they are picked, ordered and saved.

#include "window_fixture.h"

#include "model/freehand_models.h"
#include "ui/color_swatches.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

using namespace orvane;
using namespace orvane::test;

namespace {

// Starts each test from a shown window with a white picture loaded. Input goes in mostly as key
// and mouse events at the window, and the results are read back from `state`, the widgets or the
// painted pixels.
struct EditingLoop : ShownWindow
{
    void SetUp() override
    {
        // GoogleTest calls just this override, so the base has to be run by hand, and before the
        // picture is loaded.
        ShownWindow::SetUp();
        start_on_white_picture();
    }

    // The keys go to whatever holds the focus, not to a named editor, so a test that types also
    // proves that the step before it moved the focus to the right place.
    void type(const char *text) { QTest::keyClicks(focused(), QString::fromUtf8(text)); }
    QString editor_text() const { return window->sidebar->text_entry->toPlainText(); }

    // Puts the rectangle straight into `state`, without tool or mouse. The returned pointer shares
    // the object with `state`, so tests can compare it with entries of `objects` or read its
    // colour after a command.
    std::shared_ptr<RectangleObject> add_rect(int x1, int y1, int x2, int y2)
    {
        auto r = std::make_shared<RectangleObject>();
        r->x1 = x1;
        r->y1 = y1;
        r->x2 = x2;
        r->y2 = y2;
        state.add_object(r);
        return r;
    }

    // A grab paints the viewport afresh, and RGB32 drops the alpha channel, so the pixel tests
    // compare plain opaque colours.
    QImage canvas() const { return vp()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// Pixels of the accent blue of handles and selection frames.
int accent_pixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Blue must lead red by more than 60 and green by more than 20: (100, 150, 200)
            // counts, while white does not, as 255 is not above 315.
            const QColor c = image.pixelColor(x, y);
            // Antialiased thin strokes of the accent blue come out lighter.
            n += c.blue() > c.red() + 60 && c.blue() > c.green() + 20;
        }
    return n;
}

} // namespace

TEST_F(EditingLoop, EscGivesTheKeysBackToTheCanvas)
{
    // Tools are chosen by their German names, while `current_tool` and `type()` hold English ids:
    // "Pfeil" here is "arrow" there.
    choose_tool(QStringLiteral("Text"));
    click_on(100, 100);
    ASSERT_EQ(state.objects.size(), 1u);
    const ObjectPtr text = state.objects.front();
    type("Hallo");
    EXPECT_EQ(text->get(QStringLiteral("text")).toString(), QStringLiteral("Hallo"));

    key(Qt::Key_Escape);
    EXPECT_EQ(focused(), window->view);
    key(Qt::Key_P);
    EXPECT_EQ(state.current_tool, QStringLiteral("arrow")) << "p is the arrow tool again";
    drag_through({ { 200, 150 }, { 300, 220 } });
    ASSERT_EQ(state.objects.size(), 2u);
    EXPECT_EQ(state.objects.back()->type(), QStringLiteral("arrow"));
    // Had the P reached the text editor instead of the canvas, this text would have gained a
    // letter.
    EXPECT_EQ(text->get(QStringLiteral("text")).toString(), QStringLiteral("Hallo"));

    // The window's shortcuts work again too, and a success needs no box.
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied just before, so an image found in it comes from this shortcut and
    // not from an earlier test.
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    EXPECT_TRUE(window->statusBar()->currentMessage().startsWith(QStringLiteral("Kopiert")));
}

TEST_F(EditingLoop, ToolKeysWorkAfterAToolbarCommandAndEscLeavesAPanelChoice)
{
    // A click on a toolbar command keeps the keyboard on the canvas.
    QTest::mouseClick(window->top_toolbar->btn_rotate, Qt::LeftButton);
    // A quarter turn swaps the sides, so the new width is the height the picture had before the
    // click.
    EXPECT_EQ(state.original_image.width(), 300) << "the picture turned";
    key(Qt::Key_P);
    EXPECT_EQ(state.current_tool, QStringLiteral("arrow"));

    // A choice list of the panel keeps it until Esc, then letters are tool keys again.
    QComboBox *style = window->sidebar->line_style_combo;
    // A hidden widget cannot take the focus, and the Esc step below would then prove nothing.
    ASSERT_TRUE(style->isVisible());
    // The focus is set directly because a real click would open the list's popup, which would take
    // the keys itself.
    style->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(focused(), style);
    key(Qt::Key_Escape);
    EXPECT_EQ(focused(), window->view);
    // With the focus still in the list, a letter would search its entries instead of choosing a
    // tool.
    key(Qt::Key_T);
    EXPECT_EQ(state.current_tool, QStringLiteral("text"));
}

TEST_F(EditingLoop, ModifiedMarkerFollowsTheHistoryPositionAndClicksRecordNothing)
{
    choose_tool(QStringLiteral("Rechteck"));
    drag_through({ { 100, 100 }, { 150, 130 }, { 200, 180 } });
    ASSERT_EQ(state.objects.size(), 1u);
    EXPECT_TRUE(window->isWindowModified());
    // The modified state goes by the position in the history: undoing the one step clears it,
    // redoing that step sets it again.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(state.is_dirty) << "back at the opened state";
    EXPECT_FALSE(window->isWindowModified());
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(window->isWindowModified());

    // Saved as a project; Ctrl+S then writes there again without asking for a file.
    dialogs->save_path = dir.filePath(QStringLiteral("plan.orvane"));
    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QFileInfo::exists(dialogs->save_path));
    EXPECT_FALSE(window->isWindowModified());

    // Clicks that only select, on a corner handle and on the body, change nothing.
    const size_t steps = state.undo_stack.size();
    // The rectangle spans (100, 100) to (200, 180), so the first click meets its lower right
    // corner and the second the middle of its top edge.
    click_on(200, 180);
    click_on(150, 100);
    EXPECT_TRUE(state.selected_object);
    EXPECT_EQ(state.undo_stack.size(), steps);
    EXPECT_FALSE(state.is_dirty);
    EXPECT_FALSE(window->isWindowModified());

    drag_through({ { 150, 100 }, { 160, 110 }, { 170, 120 } });
    EXPECT_TRUE(window->isWindowModified());
    // Deleting the project and naming another path tells the two outcomes apart: a silent save
    // brings plan.orvane back, whereas a dialog would create anders.orvane.
    QFile::remove(dialogs->save_path);
    dialogs->save_path = dir.filePath(QStringLiteral("anders.orvane"));
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("plan.orvane"))));
    EXPECT_FALSE(QFileInfo::exists(dialogs->save_path)) << "no dialog was asked";
    EXPECT_FALSE(state.is_dirty);
    // Saving keeps the undo steps and moves the clean position to the saved one. One undo steps
    // off it and makes the project dirty, one redo returns to it.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(state.is_dirty);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(state.is_dirty) << "redo returns to the saved revision";
}

TEST_F(EditingLoop, PanelShowsTheNextTextOnceTheSelectionEnds)
{
    choose_tool(QStringLiteral("Text"));
    click_on(100, 100);
    type("Achtung");
    key(Qt::Key_Escape);
    EXPECT_EQ(editor_text(), QString()) << "nothing selected: the next text's setting";

    // The point lies 8 right of and 14 below where the text was placed, so the click selects that
    // text although the text tool is still chosen.
    click_on(108, 114);
    ASSERT_TRUE(state.selected_object);
    EXPECT_EQ(editor_text(), QStringLiteral("Achtung"));
    key(Qt::Key_Delete);
    EXPECT_TRUE(state.objects.empty());
    EXPECT_EQ(editor_text(), QString());

    click_on(200, 200);
    ASSERT_EQ(state.objects.size(), 1u);
    EXPECT_EQ(state.objects.front()->get(QStringLiteral("text")).toString(), QStringLiteral("Text"))
      << "the deleted text does not come back";
    type("Neu");
    // A single undo takes back all three typed letters. If each letter were its own step, "Ne"
    // would be left.
    key(Qt::Key_Z, Qt::ControlModifier);
    // Undone while typed on the canvas: the text as it was, still being edited.
    EXPECT_EQ(editor_text(), QStringLiteral("Text")) << "after undo the panel is not stale";
}

TEST_F(EditingLoop, NewObjectsStartOnThePictureAndTheCanvasClipsAtItsEdge)
{
    // At half scale the picture leaves a surround free in the view, so that points outside it can
    // be clicked.
    window->view->setTransform(QTransform::fromScale(0.5, 0.5));
    window->view->centerOn(200, 150);
    QApplication::processEvents();
    choose_tool(QStringLiteral("Text"));
    // The points lie left of, right of and below the picture.
    for (const QPointF &outside : { QPointF(-30, 50), QPointF(430, 100), QPointF(200, 320) })
        click_on(outside.x(), outside.y());
    EXPECT_TRUE(state.objects.empty());
    choose_tool(QStringLiteral("Pfeil"));
    // This drag ends on the picture, so it is the point of the press that decides.
    drag_through({ { -40, 100 }, { 100, 100 } });
    EXPECT_TRUE(state.objects.empty()) << "a drag from the surround makes nothing either";

    auto line = std::make_shared<LineObject>();
    line->x1 = 300;
    line->y1 = 150;
    line->x2 = 520;
    line->y2 = 150;
    // At half scale the stroke is still 12 pixels thick, so samples on its middle line meet solid
    // colour and not a softened edge.
    line->width = 24;
    line->color = QStringLiteral("#ff0000");
    state.add_object(line);
    // `add_object()` leaves the line selected, and its selection marks could cover the sampled
    // pixels.
    state.select_object(nullptr);
    QApplication::processEvents();
    const QImage shown = canvas();
    // `at()` maps a picture point to a viewport pixel, so x stays in picture coordinates at any
    // scale. The white picture fails the test on green, the dark surround on red.
    const auto red = [&](double x) {
        const QColor c = shown.pixelColor(at(x, 150));
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    EXPECT_TRUE(red(350));
    EXPECT_TRUE(red(395));
    EXPECT_FALSE(red(420)) << "clipped at the picture's edge";
    EXPECT_FALSE(red(480));
}

TEST_F(EditingLoop, OrderShortcutsWorkWithoutBracketKeys)
{
    auto a = add_rect(50, 50, 150, 150);
    auto b = add_rect(80, 80, 180, 180);
    auto c = add_rect(110, 110, 210, 210);
    // Spells the stacking from back to front. It compares pointers, so reordering has to keep the
    // same objects, and whatever is neither a nor b reads as c.
    const auto order = [&] {
        QString ids;
        for (const ObjectPtr &o : state.objects)
            ids += o == a ? QLatin1Char('a') : o == b ? QLatin1Char('b') : QLatin1Char('c');
        return ids;
    };
    state.select_object(a);
    window->view->setFocus();
    // The rows build on each other, so their order matters. From "abc" with a selected, a goes to
    // the front, one place back, to the very back and one place forward.
    const struct
    {
        Qt::KeyboardModifiers mods;
        Qt::Key key;
        const char *after;
    } steps[] = {
        { Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_PageUp, "bca" },
        { Qt::ControlModifier, Qt::Key_PageDown, "bac" },
        { Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_PageDown, "abc" },
        { Qt::ControlModifier, Qt::Key_PageUp, "bac" },
    };
    for (const auto &step : steps) {
        key(step.key, step.mods);
        EXPECT_EQ(order(), QLatin1String(step.after));
    }
    // The same from the panel's text field while the object stays selected.
    window->sidebar->size_spin->setFocus();
    // Page Up in a spin box normally steps its value, so the window's shortcut has to win here.
    // The loop ended at "bac", and a goes to the front again.
    key(Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(order(), QStringLiteral("bca"));
}

TEST_F(EditingLoop, SelectedPenStrokeShowsItsSelection)
{
    for (const char *tool : { "Stift", "Textmarker" }) {
        SCOPED_TRACE(tool);
        // Emptying the list directly bypasses the state's own methods, so the listeners must be
        // told by hand or the view would keep the previous stroke.
        state.objects.clear();
        state.notify_listeners();
        choose_tool(QString::fromUtf8(tool));
        drag_through({ { 100, 100 }, { 150, 130 }, { 200, 100 }, { 250, 140 } });
        ASSERT_EQ(state.objects.size(), 1u);
        ASSERT_TRUE(state.selected_object);
        QApplication::processEvents();
        const int selected = accent_pixels(canvas());
        // The same stroke is counted with and without its selection, so blue pixels of the stroke
        // itself cancel out. The margin of 100 keeps a few stray pixels from passing as a frame.
        state.select_object(nullptr);
        QApplication::processEvents();
        const int unselected = accent_pixels(canvas());
        EXPECT_GT(selected, unselected + 100);
    }
}

TEST_F(EditingLoop, SymbolBesideAnotherIsPlacedAndOnItIsPicked)
{
    choose_tool(QStringLiteral("Symbole"));
    click_on(100, 100);
    ASSERT_EQ(state.objects.size(), 1u);
    const ObjectPtr first = state.objects.front();
    // The symbol is centred on the click. With a size of 40, for example, it spans 80 to 120: the
    // next click at 126 misses it and places a symbol over 106 to 146, and the last one at 84
    // meets the first symbol alone.
    const int half = state.current_symbol_size / 2;
    click_on(100 + half + 6, 100);
    EXPECT_EQ(state.objects.size(), 2u) << "6 pixels beside it, a new symbol";
    click_on(100 - half + 4, 100);
    EXPECT_EQ(state.objects.size(), 2u);
    EXPECT_TRUE(same_object(state.selected_object, first)) << "on the symbol it is picked";
}

// With the real file dialog: after "Speichern unter" a new name, the next save offers it.
TEST(EditingLoopDialogs, SaveAfterSaveAsSuggestsTheLatestName)
{
    QTemporaryDir dir;
    // Declared before the window that is built on it, so it is destroyed after that window.
    ProjectState state;
    MainWindow::Options options;
    options.start_update_timer = false;
    MainWindow window(state, std::move(options));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The save button stays disabled without a picture, and the clicks below would do nothing.
    state.load_image_from_memory(white_picture(120, 80));
    state.add_object(std::make_shared<ArrowObject>());

    QStringList suggested;
    const auto answer_with = [&](const QString &name) {
        // The click below blocks in the dialog's own event loop until the dialog closes. The
        // answer is therefore queued first and runs inside that loop; queued after the click, it
        // would never get its turn. `name` is copied so that it outlives the call.
        QTimer::singleShot(0, [&, name] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // A failed ASSERT leaves just this lambda. Nothing is then added to `suggested`, so
            // the size check at the end fails as well.
            ASSERT_NE(dialog, nullptr);
            // Read before anything is changed in the dialog, so this is the name the window
            // offered.
            suggested << dialog->selectedFiles().value(0);
            if (name.isEmpty()) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            const QString project = QStringLiteral("Orvane-Projekt (*.orvane)");
            dialog->selectNameFilter(project);
            // Selecting the filter in code does not emit this signal, so it is sent by hand as if
            // the user had chosen it.
            emit dialog->filterSelected(project);
            // The directory comes first, because `selectFile()` resolves a bare name against it.
            dialog->setDirectory(dir.path());
            dialog->selectFile(name);
            // `accept()` is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(window.top_toolbar->btn_save, Qt::LeftButton);
    };
    // The first dialog creates alt.orvane, which is then opened. The second should offer that name
    // and is answered with neu.orvane; the third should offer neu.orvane and is cancelled, since
    // its suggestion is all that counts.
    answer_with(QStringLiteral("alt.orvane"));
    ASSERT_TRUE(window.open_path(dir.filePath(QStringLiteral("alt.orvane"))));
    state.add_object(std::make_shared<ArrowObject>());
    answer_with(QStringLiteral("neu.orvane"));
    answer_with(QString());
    // ASSERT, because the checks below index into the list.
    ASSERT_EQ(suggested.size(), 3);
    EXPECT_EQ(QFileInfo(suggested[1]).fileName(), QStringLiteral("alt.orvane"));
    EXPECT_EQ(QFileInfo(suggested[2]).fileName(), QStringLiteral("neu.orvane"));
}

TEST(EditingLoopStart, CommandsWaitForAPictureAndTheSurroundIsDark)
{
    ProjectState state;
    MainWindow::Options options;
    options.start_update_timer = false;
    MainWindow window(state, std::move(options));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ToolbarWidget *bar = window.top_toolbar;
    QPushButton *const need_picture[] = {
        bar->btn_save, bar->btn_save_pdf, bar->btn_copy_image, bar->btn_rotate, bar->btn_delete
    };
    for (QPushButton *button : need_picture)
        EXPECT_FALSE(button->isEnabled()) << qPrintable(button->text());
    EXPECT_TRUE(bar->btn_open->isEnabled());

    state.load_image_from_memory(white_picture(200, 100));
    // A picture alone enables all of these but delete, which also needs a selected object.
    for (QPushButton *button : need_picture)
        EXPECT_EQ(button->isEnabled(), button != bar->btn_delete) << qPrintable(button->text());
    state.add_object(std::make_shared<ArrowObject>());
    EXPECT_TRUE(bar->btn_delete->isEnabled()) << "with a selection";

    // The 200 by 100 picture shrinks to 100 by 50 pixels, which leaves the viewport's corner to
    // the surround.
    window.view->setTransform(QTransform::fromScale(0.5, 0.5));
    QApplication::processEvents();
    const QImage shown = window.view->viewport()->grab().toImage();
    const QColor corner = shown.pixelColor(2, 2);
    EXPECT_LT(corner.lightness(), 60) << "the surround follows the dark theme";
}

TEST_F(EditingLoop, DeletingAStepMarkerRenumbersTheLaterOnesInOneStep)
{
    choose_tool(QStringLiteral("Schritt-Nummerierung"));
    // The markers stand at x = 60, 140, 220 and 300, far enough apart that each click places a new
    // one instead of picking its neighbour.
    for (int i = 0; i < 4; ++i)
        click_on(60 + 80 * i, 150);
    const auto numbers = [&] {
        QStringList texts;
        for (const ObjectPtr &o : state.objects)
            texts << o->get(QStringLiteral("text")).toString();
        return texts.join(QLatin1Char(','));
    };
    ASSERT_EQ(numbers(), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(state.next_step_number, 5);
    key(Qt::Key_Escape);
    click_on(140, 150); // marker 2
    ASSERT_TRUE(state.selected_object);
    const size_t steps = state.undo_stack.size();
    // Markers 3 and 4 become 2 and 3, and the next number drops from 5 to 4.
    key(Qt::Key_Delete);
    EXPECT_EQ(numbers(), QStringLiteral("1,2,3"));
    EXPECT_EQ(state.undo_stack.size(), steps + 1) << "deletion and renumbering are one step";
    EXPECT_EQ(state.next_step_number, 4) << "the next number follows";
    // Esc left the tool chosen, so a click on a free spot still places a marker.
    click_on(300, 250);
    EXPECT_EQ(numbers(), QStringLiteral("1,2,3,4"));

    // The first undo removes the marker just placed, the second brings back the deleted one
    // together with the old numbers of those after it.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(numbers(), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(state.next_step_number, 5) << "after undo no number is given twice";
}

TEST_F(EditingLoop, ColourSwatchesColourTheSelectionAndKeepTheLastColoursUsed)
{
    auto r = add_rect(50, 50, 150, 150);
    SidebarWidget *panel = window->sidebar;
    ASSERT_EQ(panel->color_swatches->swatches().size(), 8);
    const size_t steps = state.undo_stack.size();
    // The swatches start with the eight common colours in the order of `common_colors()`, so the
    // same index names the same colour in both lists.
    QTest::mouseClick(panel->color_swatches->swatches()[4], Qt::LeftButton);
    EXPECT_EQ(r->color, ColorSwatches::common_colors()[4]);
    EXPECT_EQ(state.current_color, r->color);
    EXPECT_EQ(state.undo_stack.size(), steps + 1);

    // The recent colours run newest first, without duplicates, and three remain. After three picks
    // they are 0a0b0c, abcdef, 123456; picking 123456 again moves it to the front, and fedcba then
    // pushes abcdef out.
    const QStringList picked = { "#123456", "#abcdef", "#0a0b0c", "#123456", "#fedcba" };
    for (const QString &color : picked) {
        // Replaces the colour dialog, which would block the test. The colour is captured by copy
        // because the panel keeps the picker after this turn of the loop.
        panel->color_picker = [color](const QColor &, QWidget *, const QString &) {
            return QColor(color);
        };
        QTest::mouseClick(panel->btn_color, Qt::LeftButton);
    }
    QApplication::processEvents();
    EXPECT_EQ(panel->color_swatches->recent_colors(),
              QStringList({ "#fedcba", "#123456", "#0a0b0c" }));
    ASSERT_EQ(panel->color_swatches->swatches().size(), 11);
    // The recent colours follow the eight common ones, so index 9 is the second most recent,
    // #123456.
    QTest::mouseClick(panel->color_swatches->swatches()[9], Qt::LeftButton);
    EXPECT_EQ(r->color, QStringLiteral("#123456"));
}
