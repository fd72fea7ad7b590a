// Markups far larger than the view, in the window: the painter is handed their outlines only
// where the view shows them (handing it the whole outline cost seconds per repaint, as the
// rasteriser walks it all), and they look as before.
#include "extreme_objects.h"
#include "window_fixture.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <climits>

namespace orvane::test {
namespace {

// A device the size of the viewport that notes, in its own coordinates, the bounds of every
// outline drawn on it.
class OutlineBounds : public QPaintDevice
{
    class Engine : public QPaintEngine
    {
    public:
        Engine()
          : QPaintEngine(QPaintEngine::AllFeatures)
        {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        void updateState(const QPaintEngineState &s) override
        {
            if (s.state() & DirtyTransform)
                transform = s.transform();
        }
        void drawPath(const QPainterPath &path) override
        {
            bounds.push_back(transform.mapRect(path.controlPointRect()));
        }
        void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override
        {
            bounds.push_back(
              transform.mapRect(QPolygonF(QList<QPointF>(points, points + count)).boundingRect()));
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &,
                       const QImage &,
                       const QRectF &,
                       Qt::ImageConversionFlags) override
        {}

        QTransform transform;
        std::vector<QRectF> bounds;
    };

public:
    explicit OutlineBounds(QSize size)
      : m_size(size)
    {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const std::vector<QRectF> &bounds() const { return m_engine.bounds; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
            case PdmWidth:
                return m_size.width();
            case PdmHeight:
                return m_size.height();
            case PdmWidthMM:
                return m_size.width() / 4;
            case PdmHeightMM:
                return m_size.height() / 4;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable Engine m_engine;
};

class HugeMarkupWindow : public ShownWindow
{
protected:
    // The extreme row of that name alone on a small picture, the whole picture in the view.
    void show_alone(const char *row)
    {
        QImage picture(40, 30, QImage::Format_RGB888);
        picture.fill(Qt::white);
        state.load_image_from_memory(picture);
        for (const testing::ExtremeObject &o : testing::extreme_objects())
            if (QByteArray(o.name) == row)
                state.add_object(create_object(o.type, o.fields));
        ASSERT_EQ(state.objects.size(), 1u) << row;
        state.select_object(nullptr);
        state.notify_listeners();
        window->view->fit_to_image();
        QCoreApplication::processEvents();
    }

    // The markups painted as the view paints them, onto a device the viewport's size that
    // notes outlines instead of filling pixels.
    std::vector<QRectF> outline_bounds()
    {
        OutlineBounds device(vp()->size());
        QPainter painter(&device);
        QStyleOptionGraphicsItem option;
        for (QGraphicsItem *item : window->view->items(vp()->rect())) {
            if (!dynamic_cast<BaseGraphicsItem *>(item))
                continue;
            painter.setWorldTransform(item->sceneTransform() * window->view->viewportTransform());
            option.exposedRect = item->boundingRect();
            item->paint(&painter, &option, vp());
        }
        painter.end();
        return device.bounds();
    }

    QColor shown_at(double x, double y) { return vp()->grab().toImage().pixelColor(at(x, y)); }
};

TEST_F(HugeMarkupWindow, AHugeTurnedSymbolIsOutlinedOnlyWhereTheViewShowsIt)
{
    show_alone("symbol largest at 45 degrees");
    ASSERT_GT(window->view->transform().m11(), 10) << "the small picture is zoomed in";
    const std::vector<QRectF> bounds = outline_bounds();
    ASSERT_FALSE(bounds.empty());
    const QRectF shown = QRectF(vp()->rect()).adjusted(-4, -4, 4, 4);
    for (const QRectF &b : bounds)
        EXPECT_TRUE(shown.contains(b)) << b.width() << " x " << b.height();
    // The middle of the check mark's dark outline covers the picture.
    for (const QPointF p : { QPointF(1, 1), QPointF(20, 15), QPointF(39, 29) })
        EXPECT_EQ(shown_at(p.x(), p.y()), QColor(0x1e, 0x1e, 0x24)) << p.x() << "," << p.y();
}

} // namespace
} // namespace orvane::test
