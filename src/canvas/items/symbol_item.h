#pragma once
// Item of a symbol object: an SVG picture from the symbol library, recoloured to the
// object's colour, stretched into its box and turned about the box's centre.

#include "canvas/items/base_item.h"

#include <QByteArray>
#include <QTransform>

#include <memory>
#include <optional>

class QSvgRenderer;

namespace orvane {

class SymbolGraphicsItem : public BaseGraphicsItem
{
public:
    enum
    {
        Type = SymbolItemType
    };
    SymbolGraphicsItem(ObjectPtr object, ProjectState &state);
    ~SymbolGraphicsItem() override;
    int type() const override { return Type; }

    // Folder of the symbol files: the state's symbol_folder, else `icons/symbols` in the
    // program directory.
    QString symbol_directory() const;
    QString symbol_file_path() const;

    // Rebuilds the recoloured renderer when the colour or the symbol changed.
    void update_renderer();
    void update_from_model() override;
    bool picks_by_area() const override { return true; }

    QRectF compute_bounding_rect() const override;
    QPainterPath compute_shape() const override;
    void paint_object(QPainter *painter,
                      const QStyleOptionGraphicsItem *option,
                      QWidget *widget) override;

    HandleId get_handle_at(const QPointF &pos) const override;
    void move_handle(const QString &handle, double x, double y) override;

    // From the symbol's own unturned frame, centred on (0, 0), into the scene.
    QTransform symbol_transform() const;
    // The four corners in the scene, in handle order.
    QList<QPointF> turned_corners() const;

    std::unique_ptr<QSvgRenderer> renderer;
    std::optional<QString> last_color;
    std::optional<QString> last_symbol_name;

private:
    QRectF local_box() const;
};

} // namespace orvane
