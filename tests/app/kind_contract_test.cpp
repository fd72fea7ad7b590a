// Every kind of the model's kind list is known to every layer's table, and the layers agree on
// it: the tool makes a record of the kind, the canvas gives it an item, the raster output and
// the PDF page draw it. A kind registered only halfway fails here.
#include "canvas/graphics_items.h"
#include "io/document_manager.h"
#include "model/kinds.h"
#include "model/project_state.h"
#include "render/render_engine.h"
#include "ui/panel_controls.h"
#include "ui/sidebar.h"
#include "ui/tool_keys.h"

#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPainter>
#include <QSet>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace orvane {
namespace {

constexpr int W = 400;
constexpr int H = 300;

// Stripes over a gradient, so that a pixelated region differs from what it covers.
QImage busy_picture()
{
    QImage image(W, H, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, QColor(40, 90, 160));
    g.setColorAt(1, QColor(230, 200, 120));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255), 3));
    for (int x = 0; x < W; x += 9)
        p.drawLine(x, 0, x + 40, H);
    return image;
}

QFont contract_font(int size)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(std::max(1, size));
    return font;
}

// The scene as the PDF export paints its page, on white.
QImage pdf_page(QGraphicsScene &scene)
{
    QImage page(W, H, QImage::Format_RGB888);
    page.fill(Qt::white);
    QPainter painter(&page);
    paint_scene_page(painter, scene, QRectF(0, 0, W, H));
    painter.end();
    return page;
}

bool listed(const QString &type)
{
    return find_kind(type) != nullptr;
}

class KindContract : public ::testing::Test
{
protected:
    const QString symbols = QString::fromUtf8(ORVANE_TEST_RESOURCES) + "/icons/symbols";
    QTranslator english;
    void SetUp() override
    {
        ASSERT_TRUE(english.load(QStringLiteral("orvane_en"), QStringLiteral(":/i18n")));
    }
};

TEST_F(KindContract, EveryLayerKnowsEveryKindAndAgreesOnIt)
{
    ASSERT_FALSE(kind_list().empty());
    const RenderEngine engine(contract_font, symbols);
    for (const KindInfo &kind : kind_list()) {
        SCOPED_TRACE(kind.type.toStdString());

        // Model: the record and its table.
        const ObjectPtr prototype = kind.make();
        ASSERT_TRUE(prototype);
        EXPECT_EQ(prototype->type(), kind.type);
        EXPECT_EQ(prototype->get(QStringLiteral("type")).toString(), kind.type);

        // Ui: the palette offers the kind's tool under a translated label with a key, and
        // the panel has a row that edits a field of the kind.
        const ToolEntry *tool = find_tool_entry(kind.type);
        ASSERT_TRUE(tool) << "no tool entry";
        EXPECT_STRNE(tool->label, "");
        EXPECT_FALSE(english.translate("orvane::SidebarWidget", tool->label).isEmpty())
          << "no English label for " << tool->label;
        EXPECT_FALSE(tool_key(kind.type).isEmpty()) << "no key";
        // Every row the panel shows for the kind edits fields the kind has (a pixelation
        // has nothing to edit and shows none).
        for (const PanelControl &control : panel_controls()) {
            if (!control.applies_to(kind.type))
                continue;
            EXPECT_TRUE(std::all_of(control.fields.cbegin(),
                                    control.fields.cend(),
                                    [&](const QString &f) { return prototype->has_field(f); }))
              << "panel row " << control.label;
        }

        // Canvas: the tool is a click or a drag tool, and it makes a record of the kind.
        const CanvasKind *canvas = find_canvas_kind(kind.type);
        ASSERT_TRUE(canvas) << "no canvas entry";
        ASSERT_TRUE(canvas->make_item);
        ASSERT_NE(bool(canvas->place), bool(canvas->drag.start)) << "a click or a drag tool";
        ProjectState state;
        state.load_image_from_memory(busy_picture());
        state.symbol_folder = symbols;
        state.current_tool = kind.type;
        if (canvas->place) {
            canvas->place(state, 150, 140);
        } else {
            ASSERT_TRUE(canvas->drag.grow && canvas->drag.keep);
            const ObjectPtr o = canvas->drag.start(state, 150, 140);
            ASSERT_TRUE(o);
            canvas->drag.grow(state, *o, 280, 230);
            EXPECT_TRUE(canvas->drag.keep(*o)) << "a long drag keeps the record";
            state.add_object(o);
        }
        ASSERT_EQ(state.objects.size(), 1u);
        const ObjectPtr made = state.objects.front();
        EXPECT_EQ(made->type(), kind.type);

        auto *item = make_item_for_object(made, state);
        ASSERT_TRUE(item) << "no item";
        EXPECT_TRUE(same_object(item->obj, made));

        // Render: the raster routine draws the record.
        ASSERT_TRUE(RenderEngine::raster_kinds().contains(kind.type)) << "no raster routine";
        const QImage plain = state.original_image;
        const QImage drawn = engine.draw_all_objects(plain, { made->to_field_map() });
        EXPECT_NE(drawn, plain) << "the image output shows nothing";

        // Io: the PDF page shows the item.
        QGraphicsScene scene;
        scene.setSceneRect(0, 0, W, H);
        QGraphicsScene empty;
        empty.setSceneRect(0, 0, W, H);
        scene.addItem(item);
        EXPECT_NE(pdf_page(scene), pdf_page(empty)) << "the PDF page shows nothing";
    }
}

TEST(KindContractTables, LayerTablesNameOnlyListedKinds)
{
    for (auto it = RenderEngine::raster_kinds().cbegin(); it != RenderEngine::raster_kinds().cend();
         ++it)
        EXPECT_TRUE(listed(it.key())) << "raster table names " << it.key().toStdString();
    for (auto it = canvas_kinds().cbegin(); it != canvas_kinds().cend(); ++it)
        EXPECT_TRUE(listed(it.key())) << "canvas table names " << it.key().toStdString();
    for (const PanelControl &control : panel_controls())
        for (const QString &kind : control.kinds + control.not_for)
            EXPECT_TRUE(listed(kind))
              << "panel row " << control.label << " names " << kind.toStdString();
    // Tool entries may also name tools that make no record (cropping); those have no item.
    // Every tool has its own key.
    QSet<int> keys;
    for (const ToolEntry &entry : tool_entries()) {
        EXPECT_EQ(listed(QString::fromLatin1(entry.tool)),
                  find_canvas_kind(QString::fromLatin1(entry.tool)) != nullptr)
          << entry.tool;
        EXPECT_FALSE(keys.contains(entry.key)) << "the key of " << entry.tool << " is taken";
        keys.insert(entry.key);
    }
}

} // namespace
} // namespace orvane
