/*
 * Builds the field tables of the magnifier and the spotlight, through which their members are read
 * and written by name, and works out the picture area a lens shows.
 */
#include "model/emphasis_models.h"

#include "model/field_defs.h"

namespace orvane {

FieldTable MagnifierObject::make_field_table()
{
    using O = MagnifierObject;
    return with_base({ member<O>("x", &O::x),
                       member<O>("y", &O::y),
                       member<O>("target_x", &O::target_x),
                       member<O>("target_y", &O::target_y),
                       member<O>("r", &O::r),
                       member<O>("zoom", &O::zoom),
                       member<O>("lens", &O::lens),
                       member<O>("width", &O::width),
                       member<O>("leader", &O::leader) });
}

FieldTable SpotlightObject::make_field_table()
{
    using O = SpotlightObject;
    return two_point_kind<O>({ member<O>("shape", &O::shape),
                               member<O>("opacity", &O::opacity),
                               member<O>("effect", &O::effect) });
}

QRectF magnified_region(int target_x, int target_y, int r, int zoom)
{
    // A lens 2 r wide shows 2 r / zoom of the picture: r 80 at zoom 2 gives half 40, an 80-pixel
    // square. A zoom below 1 counts as 1, which rules out dividing by zero.
    const double half = double(r) / std::max(1, zoom);
    return QRectF(target_x - half, target_y - half, 2 * half, 2 * half);
}

} // namespace orvane
