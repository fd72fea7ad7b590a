// The ellipse and the fill of the outlined shapes as a user makes them in the window, and
// what the screen, the image file, the PDF and the project file then hold.

#include "window_fixture.h"

#include "io/project_file.h"
#include "model/models.h"

#include <QComboBox>
#include <QFile>
#include <QStandardPaths>

#include <cmath>

using namespace orvane;
using namespace orvane::test;

namespace {

const QColor BLUE(0, 0, 255);

int distance(QColor a, QColor b)
{
    return std::max({ std::abs(a.red() - b.red()),
                      std::abs(a.green() - b.green()),
                      std::abs(a.blue() - b.blue()) });
}

class ShapeTools : public ShownWindow
{
protected:
    void SetUp() override
    {
        ShownWindow::SetUp();
        show_picture(white_picture(400, 300));
        state.current_color = QStringLiteral("#0000ff");
        state.current_width = 6;
        choose_tool(QStringLiteral("Ellipse"));
        ASSERT_EQ(state.current_tool, "ellipse");
    }

    QColor on_screen(double x, double y)
    {
        // The repaints the change asked for are done first, as the screen shows them.
        QCoreApplication::processEvents();
        return vp()->grab().toImage().pixelColor(at(x, y));
    }

    std::shared_ptr<EllipseObject> ellipse(size_t i = 0) const
    {
        return i < state.objects.size() ? object_cast<EllipseObject>(state.objects[i]) : nullptr;
    }
};

} // namespace

TEST_F(ShapeTools, EllipseIsDrawnCornerToCornerAndWithShiftAsACircle)
{
    drag_through({ { 100, 80 }, { 200, 150 }, { 300, 200 } });
    ASSERT_EQ(state.objects.size(), 1u);
    auto e = ellipse();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->box().to_qrect(), QRect(QPoint(100, 80), QPoint(299, 199)));
    EXPECT_EQ(e->color, "#0000ff");
    EXPECT_EQ(e->width, 6);
    EXPECT_EQ(e->fill, "none");
    EXPECT_TRUE(same_object(state.selected_object, e));
    // Outlined inside its box: the ring at the left end of the middle, white within.
    EXPECT_LE(distance(on_screen(102, 140), BLUE), 40);
    EXPECT_EQ(on_screen(200, 140), QColor(Qt::white));

    // The selected ellipse's corner handle moves that corner, in one step.
    const size_t steps = state.undo_stack.size();
    drag_through({ { 300, 200 }, { 310, 220 }, { 330, 250 } });
    e = ellipse();
    EXPECT_EQ(e->x2, 330);
    EXPECT_EQ(e->y2, 250);
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    keys("Ctrl+Z");
    EXPECT_EQ(ellipse()->x2, 300);

    // With Shift the box is the square on the drag's longer side: a circle.
    drag_through({ { 320, 20 }, { 350, 30 }, { 380, 40 } }, Qt::ShiftModifier);
    ASSERT_EQ(state.objects.size(), 2u);
    const auto circle = ellipse(1);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->box().to_qrect(), QRect(QPoint(320, 20), QPoint(379, 79)));
    keys("Ctrl+Z");
    EXPECT_EQ(state.objects.size(), 1u);
    keys("Ctrl+Y");
    EXPECT_EQ(state.objects.size(), 2u);
}

TEST_F(ShapeTools, FillChosenInThePanelShowsInEveryOutputAndTheProject)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftocairo")).isEmpty())
      << "pdftocairo (poppler-utils) is needed";
    drag_through({ { 100, 80 }, { 200, 150 }, { 300, 200 } });
    ASSERT_TRUE(ellipse());
    QComboBox *fill = choice("fill");
    ASSERT_TRUE(fill);
    ASSERT_TRUE(fill->isVisible()) << "the fill row is offered for the ellipse";

    // "Farbe 30 %" by keyboard: two steps down from "Keine", one history step.
    const size_t steps = state.undo_stack.size();
    fill->setFocus();
    QTest::keyClick(fill, Qt::Key_Down);
    QTest::keyClick(fill, Qt::Key_Down);
    EXPECT_EQ(fill->currentText(), QStringLiteral("Farbe 30 %"));
    EXPECT_EQ(ellipse()->fill, "tint");
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    const QColor tint(179, 179, 255); // 30 % blue over white
    EXPECT_LE(distance(on_screen(200, 140), tint), 3);
    EXPECT_LE(distance(save_as(QStringLiteral("tint.png")).pixelColor(200, 140), tint), 3);
    dialogs->save_path = dir.filePath(QStringLiteral("tint.pdf"));
    window->save_pdf();
    EXPECT_LE(distance(rasterised_pdf(dialogs->save_path).pixelColor(200, 140), tint), 3);

    // The project keeps the kind and the fill.
    dialogs->save_path = dir.filePath(QStringLiteral("shapes.orvane"));
    keys("Ctrl+S");
    ASSERT_TRUE(QFile::exists(dialogs->save_path));
    const ProjectContent saved = read_project_file(dialogs->save_path);
    ASSERT_EQ(saved.objects.size(), 1u);
    EXPECT_EQ(saved.objects[0]->type(), "ellipse");
    EXPECT_EQ(saved.objects[0]->get(QStringLiteral("fill")).toString(), "tint");

    // Undone, the fill is none again, and the panel shows it once selected.
    keys("Ctrl+Z");
    ASSERT_TRUE(ellipse());
    EXPECT_EQ(ellipse()->fill, "none");
    state.select_object(state.objects[0]);
    EXPECT_EQ(fill->currentText(), QStringLiteral("Keine"));
    EXPECT_EQ(on_screen(200, 140), QColor(Qt::white));
}
