#include "canvas/graphics_view.h"

#include "canvas/frame_item.h"
#include "canvas/group_box_item.h"

#include "canvas/object_commands.h"
#include "canvas/picture_item.h"
#include "canvas/start_offer.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <exception>

namespace orvane {

namespace {

QPixmap checker_tile()
{
    // The surround follows the window's dark theme; the faint checkers still tell it apart
    // from a dark picture's edge.
    QPixmap tile(16, 16);
    tile.fill(QColor(QStringLiteral("#1e1e24")));
    QPainter p(&tile);
    const QColor shade(QStringLiteral("#26262e"));
    p.fillRect(0, 0, 8, 8, shade);
    p.fillRect(8, 8, 8, 8, shade);
    return tile;
}

// Same picture: the same pixel buffer first (history snapshots share it), then content.
bool same_image(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.cacheKey() == b.cacheKey())
        return true;
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    if (a.constBits() == b.constBits())
        return true;
    return a == b;
}

} // namespace

std::optional<QString> first_image_path(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return std::nullopt;
    for (const QUrl &url : mime->urls()) {
        const QString path = url.toLocalFile();
        const QString lower = path.toLower();
        if (lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg")) ||
            lower.endsWith(QLatin1String(".jpeg")) || lower.endsWith(QLatin1String(".orvane")))
            return path;
    }
    return std::nullopt;
}

DropResult load_dropped_image(
  ProjectState &state,
  const QMimeData *mime,
  const std::function<void(const QString &title, const QString &text)> &show_critical,
  const std::function<bool()> &may_replace,
  const std::function<void(const QString &path)> &open,
  const PictureDropHook &insert)
{
    const std::optional<QString> path = first_image_path(mime);
    if (!path)
        return DropResult::NoImage;
    if (insert && state.has_image() &&
        !path->endsWith(QLatin1String(".orvane"), Qt::CaseInsensitive))
        if (const std::optional<DropResult> placed = insert(*path))
            return *placed;
    if (may_replace && !may_replace())
        return DropResult::Kept;
    try {
        if (open)
            open(*path);
        else
            state.load_image(*path);
        return DropResult::Loaded;
    } catch (const std::exception &e) {
        const bool project = path->endsWith(QLatin1String(".orvane"), Qt::CaseInsensitive);
        show_critical(
          QCoreApplication::translate("orvane::PhotoGraphicsView", "Fehler beim Laden"),
          (project ? QCoreApplication::translate("orvane::PhotoGraphicsView",
                                                 "Das Projekt konnte nicht geöffnet werden.")
                   : QCoreApplication::translate("orvane::PhotoGraphicsView",
                                                 "Das hineingezogene Bild konnte nicht geladen "
                                                 "werden. Möglicherweise ist das Dateiformat "
                                                 "nicht unterstützt oder die Datei ist "
                                                 "beschädigt.")) +
            QStringLiteral("\n\nDetails: %1").arg(QString::fromUtf8(e.what())));
        return DropResult::Failed;
    }
}

bool accept_as_copy(QDropEvent *event)
{
    // The file is only read: a source that honours "move" would delete the user's original.
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void drop_image_file(
  QDropEvent *event,
  ProjectState &state,
  const std::function<void(const QString &title, const QString &text)> &show_critical,
  const std::function<bool()> &may_replace,
  const std::function<void(const QString &path)> &open,
  const std::function<void()> &pass_on,
  const PictureDropHook &insert)
{
    switch (
      load_dropped_image(state, event->mimeData(), show_critical, may_replace, open, insert)) {
        case DropResult::NoImage:
            if (pass_on)
                pass_on();
            break;
        case DropResult::Loaded:
            accept_as_copy(event);
            break;
        case DropResult::Failed:
        case DropResult::Kept:
            event->ignore();
            break;
    }
}

PhotoGraphicsView::PhotoGraphicsView(ProjectState &state, QWidget *window)
  : QGraphicsView(window)
  , state(state)
  , m_window(window)
{
    m_scene = new QGraphicsScene(this);
    // Items learn of changes to their objects (undo, panel edits) only after the fact, so a
    // spatial index would still file them under their old rectangles and hand out deleted
    // items later. A markup scene holds few items; a linear search costs nothing.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(m_scene);
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, true);
    setTransformationAnchor(AnchorUnderMouse);
    setResizeAnchor(AnchorUnderMouse);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setBackgroundBrush(QBrush(checker_tile()));

    m_critical_box = [](QWidget *parent, const QString &title, const QString &text) {
        QMessageBox::critical(parent, title, text);
    };

    // The state outlives no one in particular; a destroyed view simply stops listening.
    state.register_listener([view = QPointer<PhotoGraphicsView>(this)] {
        if (view)
            view->on_state_changed();
    });
    connect(m_scene,
            &QGraphicsScene::selectionChanged,
            this,
            &PhotoGraphicsView::on_scene_selection_changed);
    start_offer = new StartOffer(state, viewport());
}

PhotoGraphicsView::~PhotoGraphicsView()
{
    // The scene is deleted with the view's children, after this object is gone in part:
    // it must not call back into it.
    disconnect(m_scene, nullptr, this, nullptr);
    m_pending_removals.clear();
    m_detached.clear();
}

BaseGraphicsItem *PhotoGraphicsView::item_for(const ObjectPtr &object) const
{
    if (!object)
        return nullptr;
    return m_item_map.value(object->id, nullptr);
}

bool PhotoGraphicsView::is_regular_item(const BaseGraphicsItem *item) const
{
    return item && item->obj && m_item_map.value(item->obj->id, nullptr) == item;
}

void PhotoGraphicsView::show_critical(const QString &title, const QString &text)
{
    if (m_critical_box)
        m_critical_box(m_window ? m_window : this, title, text);
}

bool PhotoGraphicsView::needs_rebuild() const
{
    return state.image_path != m_shown_path || !same_image(state.original_image, m_shown_image);
}

void PhotoGraphicsView::on_state_changed()
{
    if (needs_rebuild())
        rebuild_scene();
    if (!state.has_image()) {
        end_text_edit();
        return;
    }
    sync_frame();

    // Re-key: carry items over to the current records with the same id.
    QHash<QString, ObjectPtr> current;
    current.reserve(qsizetype(state.objects.size()));
    for (const ObjectPtr &o : state.objects)
        current.insert(o->id, o);
    for (auto it = m_item_map.begin(); it != m_item_map.end();) {
        const auto found = current.constFind(it.key());
        if (found != current.constEnd()) {
            it.value()->obj = found.value();
            ++it;
        } else {
            m_pending_removals.push_back(it.value());
            it = m_item_map.erase(it);
        }
    }
    schedule_pending_removals();

    for (const ObjectPtr &o : state.objects) {
        if (m_item_map.contains(o->id))
            continue;
        BaseGraphicsItem *item = make_item_for_object(o, state);
        if (!item)
            continue;
        m_scene->addItem(item);
        m_item_map.insert(o->id, item);
    }

    apply_stacking(state.objects, m_item_map);
    for (BaseGraphicsItem *item : std::as_const(m_item_map))
        item->update_from_model();
    sync_item_selection();
    sync_crop_frame();
    sync_text_edit();
}

void PhotoGraphicsView::sync_crop_frame()
{
    const bool cropping = state.current_tool == QLatin1String(CROP_TOOL);
    if (cropping && !m_crop_item) {
        m_crop_item = new CropGraphicsItem(state);
        m_crop_item->setZValue(100);
        m_scene->addItem(m_crop_item);
    } else if (!cropping && m_crop_item) {
        CropGraphicsItem *frame = m_crop_item;
        m_crop_item = nullptr;
        if (frame->scene() == m_scene)
            m_scene->removeItem(frame);
        // A press on the frame may still be running when a tool change arrives.
        m_detached.emplace_back(frame);
        QTimer::singleShot(0, this, [this] { m_detached.clear(); });
    }
}

void PhotoGraphicsView::sync_frame()
{
    if (!m_bg_item)
        return;
    const FrameStyle &style = state.frame;
    const QSize size = state.original_image.size();
    if (m_frame_built && style == m_shown_frame && size == m_shown_frame_size)
        return;
    for (QGraphicsItem **item : { &m_frame_backdrop, &m_frame_corners }) {
        if (!*item)
            continue;
        m_scene->removeItem(*item);
        m_detached.emplace_back(*item);
        *item = nullptr;
    }
    QTimer::singleShot(0, this, [this] { m_detached.clear(); });
    m_frame_built = true;
    m_shown_frame = style;
    m_shown_frame_size = size;
    if (style.enabled) {
        m_frame_backdrop = new FrameGraphicsItem(FrameGraphicsItem::Layer::Backdrop, size, style);
        m_frame_backdrop->setZValue(-2);
        m_scene->addItem(m_frame_backdrop);
        m_frame_corners = new FrameGraphicsItem(FrameGraphicsItem::Layer::Corners, size, style);
        // Over every markup, below the crop frame.
        m_frame_corners->setZValue(99);
        m_scene->addItem(m_frame_corners);
    }
    if (m_border_item)
        m_border_item->setVisible(!style.enabled);
    m_scene->setSceneRect(QRectF(-style.picture_offset(), style.framed_size(size)));
    if (m_fitted)
        fit_to_image();
}

void PhotoGraphicsView::rebuild_scene()
{
    m_shown_path = state.image_path;
    m_shown_image = state.original_image;
    clear_scene();
    if (!state.has_image())
        return;
    try {
        build_picture();
    } catch (const std::exception &e) {
        show_critical(
          QCoreApplication::translate("orvane::PhotoGraphicsView", "Fehler bei der Anzeige"),
          QCoreApplication::translate(
            "orvane::PhotoGraphicsView",
            "Das geladene Bild konnte in der Zeichenfläche nicht dargestellt "
            "werden.\n\nDetails: %1")
            .arg(QString::fromUtf8(e.what())));
    }
}

void PhotoGraphicsView::clear_scene()
{
    // Detach everything at once; delete after the current event. Pending removals refer to
    // items detached here, so they are dropped rather than left for the queued task.
    m_pending_removals.clear();
    m_item_map.clear();
    m_bg_item = nullptr;
    m_border_item = nullptr;
    m_frame_backdrop = nullptr;
    m_frame_corners = nullptr;
    m_frame_built = false;
    m_crop_item = nullptr;
    m_group_box = nullptr;
    finish_rubber_band();
    m_temp_item = nullptr;
    m_temp_obj.reset();
    m_drawing = false;

    const QScopedValueRollback syncing(m_syncing_selection, true);
    const QList<QGraphicsItem *> all = m_scene->items();
    for (QGraphicsItem *item : all) {
        if (item->parentItem())
            continue;
        m_scene->removeItem(item);
        m_detached.emplace_back(item);
    }
    if (!m_detached.empty())
        QTimer::singleShot(0, this, [this] { m_detached.clear(); });
}

void PhotoGraphicsView::build_picture()
{
    // The canvas always shows the state's own pixels, shared rather than copied: the decoded
    // file may differ from the document (an alpha channel, for one), and a screen copy of a
    // 100-megapixel photo would cost 400 MB.
    const QImage &image = state.original_image;
    m_bg_item = new PictureItem(state, image);
    m_bg_item->setZValue(-1);
    m_scene->addItem(m_bg_item);

    // The frame runs just outside the picture: its pen's inner edge lies on the picture's
    // edge, so it never covers the outermost ring of pixels.
    QPen pen(QColor(QStringLiteral("#a0a0ab")));
    pen.setWidthF(1.0);
    pen.setStyle(Qt::SolidLine);
    m_border_item = m_scene->addRect(
      QRectF(-0.5, -0.5, image.width() + 1.0, image.height() + 1.0), pen, Qt::NoBrush);
    m_border_item->setZValue(-0.5);
    m_border_item->setAcceptedMouseButtons(Qt::NoButton);

    m_scene->setSceneRect(0, 0, image.width(), image.height());
    fit_to_image();
    // The whole picture is painted next, at this zoom: its tiles are made while the window
    // handles the events before that paint and draws everything else.
    if (isVisible())
        m_bg_item->prepare(viewportTransform());
}

void PhotoGraphicsView::schedule_pending_removals()
{
    if (m_pending_removals.empty() || m_removal_scheduled)
        return;
    m_removal_scheduled = true;
    QTimer::singleShot(0, this, [this] { process_pending_removals(); });
}

void PhotoGraphicsView::process_pending_removals()
{
    m_removal_scheduled = false;
    std::vector<QGraphicsItem *> items;
    items.swap(m_pending_removals);
    const QScopedValueRollback syncing(m_syncing_selection, true);
    for (QGraphicsItem *item : items) {
        // Every entry is still alive: clearing the scene empties this list.
        if (item->scene() != m_scene)
            continue;
        m_scene->removeItem(item);
        delete item;
    }
}

void PhotoGraphicsView::announce_zoom_change()
{
    for (BaseGraphicsItem *item : std::as_const(m_item_map))
        item->announce_geometry_change();
    if (m_crop_item)
        m_crop_item->announce_geometry_change();
    if (m_group_box)
        m_group_box->refresh();
}

bool PhotoGraphicsView::apply_crop_frame()
{
    if (!m_crop_item)
        return false;
    const CornerRect f = m_crop_item->frame();
    state.apply_crop(f.left, f.top, f.right, f.bottom);
    return true;
}

void PhotoGraphicsView::wheelEvent(QWheelEvent *event)
{
    const double factor = event->angleDelta().y() > 0 ? ZOOM_STEP : 1.0 / ZOOM_STEP;
    // Anchored at the wheel event's own position: Qt's mouse anchor uses the last move that
    // reached QGraphicsView, and the moves of a drawing drag never do.
    zoom_about(factor, event->position().toPoint());
    event->accept();
}

void PhotoGraphicsView::drawBackground(QPainter *painter, const QRectF &rect)
{
    // The photo is opaque: checkers under it would be painted over at once. They stay in a
    // band of one screen pixel along its edges, which a fractional zoom covers only in part.
    const QTransform &world = painter->worldTransform();
    const double s = std::abs(world.m11());
    if (!m_bg_item || world.type() > QTransform::TxScale || !(s > 0.0)) {
        QGraphicsView::drawBackground(painter, rect);
        return;
    }
    const double px = 1.0 / s;
    const QRectF inside =
      m_bg_item->sceneBoundingRect().adjusted(px, px, -px, -px).intersected(rect);
    if (inside.isEmpty()) {
        QGraphicsView::drawBackground(painter, rect);
        return;
    }
    const QRectF pieces[] = {
        QRectF(QPointF(rect.left(), rect.top()), QPointF(rect.right(), inside.top())),
        QRectF(QPointF(rect.left(), inside.bottom()), QPointF(rect.right(), rect.bottom())),
        QRectF(QPointF(rect.left(), inside.top()), QPointF(inside.left(), inside.bottom())),
        QRectF(QPointF(inside.right(), inside.top()), QPointF(rect.right(), inside.bottom())),
    };
    for (const QRectF &piece : pieces)
        if (piece.width() > 0 && piece.height() > 0)
            QGraphicsView::drawBackground(painter, piece);
}

void PhotoGraphicsView::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    if (state.has_image())
        return;

    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF rect = viewport()->rect();
    p.fillRect(rect, QColor(QStringLiteral("#1e1e24")));
    const QRectF plus = start_plus_rect(rect);
    const double cx = plus.center().x();
    const double top = plus.top();
    const QColor accent(QStringLiteral("#007acc"));

    QPen frame_pen(accent);
    frame_pen.setWidthF(3);
    p.setPen(frame_pen);
    p.setBrush(QColor(0, 122, 204, 15));
    p.drawRoundedRect(plus, 8, 8);

    QPen plus_pen(accent);
    plus_pen.setWidthF(4);
    p.setPen(plus_pen);
    p.drawLine(QPointF(cx, top + 15), QPointF(cx, top + 45));
    p.drawLine(QPointF(cx - 15, top + 30), QPointF(cx + 15, top + 30));

    QFont font = p.font();
    font.setPointSize(16);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(QStringLiteral("#e0e0e6")));
    p.drawText(rect.translated(0, 40),
               Qt::AlignCenter,
               QCoreApplication::translate("orvane::PhotoGraphicsView", "Bild hierher ziehen"));

    font.setPointSize(12);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(QStringLiteral("#7e7e8a")));
    p.drawText(rect.translated(0, 80),
               Qt::AlignCenter,
               QCoreApplication::translate("orvane::PhotoGraphicsView",
                                           "oder ein Bild öffnen, aufnehmen oder mit Strg+V "
                                           "einfügen"));
}

void PhotoGraphicsView::dragEnterEvent(QDragEnterEvent *event)
{
    if (first_image_path(event->mimeData())) {
        accept_as_copy(event);
        return;
    }
    QGraphicsView::dragEnterEvent(event);
}

void PhotoGraphicsView::dragMoveEvent(QDragMoveEvent *event)
{
    if (first_image_path(event->mimeData())) {
        accept_as_copy(event);
        return;
    }
    QGraphicsView::dragMoveEvent(event);
}

void PhotoGraphicsView::dropEvent(QDropEvent *event)
{
    const auto box = [this](const QString &title, const QString &text) {
        show_critical(title, text);
    };
    drop_image_file(
      event,
      state,
      box,
      m_replace_guard,
      m_file_opener,
      [this, event] { QGraphicsView::dropEvent(event); },
      m_picture_drop);
}

QRectF PhotoGraphicsView::visible_scene_rect() const
{
    return mapToScene(viewport()->rect()).boundingRect();
}

} // namespace orvane
