// Shows every annotation item kind twice, unselected in the upper band and selected in the
// lower band, on a generated picture, and writes a screenshot of the window; beside it the
// same document as the image output draws it (<name>-image.png) and as the PDF export
// writes it (<name>.pdf), for comparing the three by eye (scripts/items-showcase.sh); not a
// test.

#include "canvas/graphics_items.h"
#include "io/document_manager.h"
#include "model/kinds.h"
#include "model/project_state.h"
#include "render/render_engine.h"
#include "render/symbols.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace orvane;

namespace {

// A colour gradient with faint vertical lines every 40 pixels. The lines give see-through fills
// and the blur sample something visible to act on.
QImage make_picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(70, 110, 150));
    g.setColorAt(1, QColor(200, 190, 160));
    // Covers the whole image, which matters because a QImage of a given size starts with undefined
    // pixels.
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    for (int x = 0; x < w; x += 40)
        p.drawLine(x, 0, x, h);
    return img;
}

// A record of a registered kind, by its TYPE, with the given fields.
template<class Record>
ObjectPtr make(std::initializer_list<std::pair<const char *, QVariant>> f)
{
    // A name given twice keeps its last value, as QVariantMap::insert() replaces.
    QVariantMap fields;
    for (const auto &[name, value] : f)
        fields.insert(QString::fromLatin1(name), value);
    // The record type serves only to supply the TYPE string; the object is built by the same
    // create_object() call as any other kind. The result may be null, which main() filters out
    // when it sorts the samples.
    return create_object(QString::fromLatin1(Record::TYPE), fields);
}

// The objects of one band, its top edge at y0.
std::vector<ObjectPtr> band(int y0)
{
    // Positions are laid out for a picture 1580 wide and a band 380 high. Each y is an offset from
    // y0, so the same list serves both bands; the lowest point used is y0 + 320. A new sample has
    // to fit between the others, or the comparison by eye gets harder.
    std::vector<ObjectPtr> v;
    v.push_back(make<TextObject>({ { "x", 30 },
                                   { "y", y0 + 20 },
                                   { "text", "Text\nzwei Zeilen" },
                                   { "size", 30 },
                                   { "bg_color", "white" },
                                   { "bg_border", true } }));
    // Combines shadow, frame, bold and a half-transparent fill, so their order of painting can be
    // compared between the outputs.
    v.push_back(make<TextObject>({ { "x", 30 },
                                   { "y", y0 + 150 },
                                   { "text", "Schatten" },
                                   { "size", 34 },
                                   { "bg_color", "semi_dark" },
                                   { "bg_border", true },
                                   { "shadow", true },
                                   { "color", "#ffdd00" },
                                   { "bold", true } }));
    v.push_back(make<TextObject>({ { "x", 30 },
                                   { "y", y0 + 260 },
                                   { "text", "Hell, unterstrichen" },
                                   { "size", 26 },
                                   { "bg_color", "semi_light" },
                                   { "underline", true },
                                   { "color", "#003366" },
                                   { "font_family", "Times New Roman" } }));
    v.push_back(
      make<ArrowObject>({ { "x1", 330 }, { "y1", y0 + 40 }, { "x2", 480 }, { "y2", y0 + 130 } }));
    // Runs upwards to the right, with a thick dashed shaft, to show the head at another angle than
    // the first arrow's.
    v.push_back(make<ArrowObject>({ { "x1", 330 },
                                    { "y1", y0 + 300 },
                                    { "x2", 500 },
                                    { "y2", y0 + 200 },
                                    { "width", 10 },
                                    { "line_style", "dash" },
                                    { "color", "#00cc44" } }));
    v.push_back(make<LineObject>({ { "x1", 540 },
                                   { "y1", y0 + 40 },
                                   { "x2", 640 },
                                   { "y2", y0 + 300 },
                                   { "line_style", "dot" },
                                   { "width", 6 },
                                   { "color", "#ffffff" } }));
    v.push_back(make<CircleObject>({ { "cx", 760 },
                                     { "cy", y0 + 110 },
                                     { "r", 70 },
                                     { "line_style", "dashdot" },
                                     { "color", "#ff00ff" } }));
    v.push_back(make<StepObject>(
      { { "cx", 720 }, { "cy", y0 + 270 }, { "r", 26 }, { "size", 26 }, { "text", "1" } }));
    // Two digits in the same radius of 26 as the single digit before, on a light colour.
    v.push_back(make<StepObject>({ { "cx", 800 },
                                   { "cy", y0 + 270 },
                                   { "r", 26 },
                                   { "size", 26 },
                                   { "text", "12" },
                                   { "color", "#ffff00" } }));
    // The label fits the geometry: 1130 - 890 = 240. The upright one after it spans 300 - 30 =
    // 270.
    v.push_back(make<DimensionObject>({ { "x1", 890 },
                                        { "y1", y0 + 70 },
                                        { "x2", 1130 },
                                        { "y2", y0 + 70 },
                                        { "text", "240 mm" },
                                        { "size", 28 } }));
    v.push_back(make<DimensionObject>({ { "x1", 1170 },
                                        { "y1", y0 + 30 },
                                        { "x2", 1170 },
                                        { "y2", y0 + 300 },
                                        { "text", "270 mm" },
                                        { "size", 24 },
                                        { "color", "#0044ff" },
                                        { "line_style", "dash" } }));
    // For symbols x and y are the centre, so this one covers 910 to 990 across.
    v.push_back(make<SymbolObject>({ { "symbol_name", "check" },
                                     { "x", 950 },
                                     { "y", y0 + 220 },
                                     { "width", 80 },
                                     { "height", 80 },
                                     { "color", "#00aa00" } }));
    // Wider than high and turned by 30 degrees, which shows whether the outputs agree on the ratio
    // and the direction of turning.
    v.push_back(make<SymbolObject>({ { "symbol_name", "warning" },
                                     { "x", 1070 },
                                     { "y", y0 + 230 },
                                     { "width", 90 },
                                     { "height", 60 },
                                     { "rotation", 30 } }));
    v.push_back(make<CalloutObject>({ { "x", 1280 },
                                      { "y", y0 + 40 },
                                      { "target_x", 1230 },
                                      { "target_y", y0 + 280 },
                                      { "text", "Hinweis" },
                                      { "size", 28 },
                                      { "color", "#cc0000" } }));
    // No box and a target to the lower right, while the callout before has its box and points to
    // the lower left.
    v.push_back(make<CalloutObject>({ { "x", 1300 },
                                      { "y", y0 + 170 },
                                      { "target_x", 1520 },
                                      { "target_y", y0 + 320 },
                                      { "text", "ohne Box" },
                                      { "size", 24 },
                                      { "bg_color", "none" } }));
    v.push_back(make<RectangleObject>({ { "x1", 1420 },
                                        { "y1", y0 + 30 },
                                        { "x2", 1540 },
                                        { "y2", y0 + 120 },
                                        { "color", "#ff8800" } }));
    // Lies across the picture's lines at x = 1440, 1480 and 1520, so the effect can be seen.
    v.push_back(
      make<BlurObject>({ { "x1", 1430 }, { "y1", y0 + 200 }, { "x2", 1540 }, { "y2", y0 + 280 } }));
    return v;
}

} // namespace

// Builds the scene, shows it, and writes the three outputs from a timer once the event loop runs.
// The optional first argument is the path of the screenshot. The exit code is 1 when a kind has no
// sample or no item, or when saving the screenshot or the image fails.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("showcase.png");

    ProjectState state;
    // Two bands of 380 make up the height of 760.
    state.load_image_from_memory(make_picture(1580, 760));
    QGraphicsScene scene;
    // Below the items, which would otherwise share its depth of 0 unless they set their own.
    scene.addPixmap(QPixmap::fromImage(state.original_image))->setZValue(-1);
    // Fixed, so that margins and handles reaching past the picture do not enlarge the scene and
    // shift the view.
    scene.setSceneRect(0, 0, 1580, 760);

    for (const auto &[y0, selected] : { std::pair{ 0, false }, std::pair{ 380, true } }) {
        const std::vector<ObjectPtr> samples = band(y0);
        // Every registered kind is shown; a kind without a sample fails the showcase.
        std::vector<ObjectPtr> shown;
        // Walking the registered kinds rather than the samples is what exposes a newly added kind
        // without one. It also groups the shown objects by kind, in the order of the registry.
        for (const KindInfo &kind : kind_list()) {
            const size_t before = shown.size();
            std::copy_if(samples.begin(),
                         samples.end(),
                         std::back_inserter(shown),
                         [&](const ObjectPtr &o) { return o && o->type() == kind.type; });
            // Nothing was appended for this kind.
            if (shown.size() == before) {
                std::fprintf(stderr, "no sample of kind %s\n", qPrintable(kind.type));
                return 1;
            }
        }
        for (const ObjectPtr &o : shown) {
            // The record goes into the state as well as into the item: the image output below is
            // drawn from state.objects, in the same order in which the items enter the scene.
            state.objects.push_back(o);
            BaseGraphicsItem *item = make_item_for_object(o, state);
            if (!item) {
                std::fprintf(stderr, "no item for kind %s\n", qPrintable(o->type()));
                return 1;
            }
            // The scene takes ownership of the item and deletes it at the end.
            scene.addItem(item);
            item->setSelected(selected);
        }
    }

    QGraphicsView view(&scene);
    view.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    view.setWindowTitle(QStringLiteral("Canvas items"));
    // Slightly larger than the picture, so it fits at scale 1 without scroll bars.
    view.resize(1600, 800);
    view.show();
    // The delay gives the window time to be laid out and painted. The lambda captures locals by
    // reference, which holds because main() stays in app.exec() until the lambda has called
    // app.exit().
    QTimer::singleShot(500, [&] {
        // Has to come before the selection is cleared for the PDF, or the lower band would lose
        // its handles in the screenshot.
        bool ok = view.grab().save(out);
        std::fprintf(
          ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
        // showcase.png leads to showcase-image.png and showcase.pdf. A path with another ending is
        // kept whole, so out.jpg gives out.jpg-image.png.
        QString base = out;
        if (base.endsWith(QStringLiteral(".png")))
            base.chop(4);

        // The image output of the same objects, with the window's face.
        QList<QVariantMap> maps;
        // The engine takes plain field maps instead of the live objects, so this also exercises
        // to_field_map() for each kind.
        for (const ObjectPtr &o : state.objects)
            maps.append(o->to_field_map());
        const RenderEngine engine(
          [](int size) {
              QFont font(QStringLiteral("Arial"));
              font.setStyleHint(QFont::SansSerif);
              // QFont accepts only pixel sizes above 0, hence the lower bound of 1.
              font.setPixelSize(std::max(1, size));
              return font;
          },
          default_symbol_folder());
        const QString image_path = base + QStringLiteral("-image.png");
        // The save stands before the && so that it still runs when the screenshot could not be
        // written.
        ok = engine.draw_all_objects(state.original_image, maps).save(image_path) && ok;
        std::printf("wrote %s\n", qPrintable(image_path));

        // The PDF page as the export paints it: nothing selected.
        for (QGraphicsItem *item : scene.items())
            item->setSelected(false);
        const QString pdf_path = base + QStringLiteral(".pdf");
        {
            // The inner block ends the painter first and then the writer, which completes the PDF
            // before the message is printed.
            QPdfWriter writer(pdf_path);
            writer.setResolution(300);
            // At 300 dots per inch one picture pixel becomes one dot: 1580 * 25.4 / 300 = 133.8 mm
            // by 64.3 mm. Resolution and layout have to be set before the painter starts the first
            // page.
            writer.setPageLayout(QPageLayout(
              QPageSize(QSizeF(1580 * 25.4 / 300, 760 * 25.4 / 300), QPageSize::Millimeter),
              QPageLayout::Portrait,
              QMarginsF()));
            QPainter painter(&writer);
            // With no margins the viewport is the whole page, so the scene fills it edge to edge.
            paint_scene_page(painter, scene, QRectF(painter.viewport()));
        }
        std::printf("wrote %s\n", qPrintable(pdf_path));
        app.exit(ok ? 0 : 1);
    });
    return app.exec();
}
