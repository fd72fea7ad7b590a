#pragma once
// The canvas: a zoomable view of the image in image-pixel scene coordinates with one item per
// annotation object. It listens to the state and brings the scene in line after every change,
// passes scene selections back to the state, and turns mouse gestures into new objects
// (the drawing tools live in drawing_tools.cpp).

#include "canvas/graphics_items.h"
#include "canvas/photo_item.h"
#include "canvas/text_editor.h"
#include "model/project_state.h"

#include <QGraphicsView>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGraphicsRectItem;
class QTimer;
class QDropEvent;
class QRubberBand;
class QMimeData;

namespace orvane {

class StartOffer;
class GroupBoxItem;

// The local path of the first dropped URL that names a PNG or JPEG file or a project, if any.
std::optional<QString> first_image_path(const QMimeData *mime);

enum class DropResult
{
    NoImage,
    Loaded,
    Failed,
    // The unsaved-changes question was answered with "Abbrechen".
    Kept
};

// Offered a dropped picture file first while a document is open: places it into the document
// (Loaded), keeps everything (Kept, Failed), or leaves it to open as a new document (absent).
using PictureDropHook = std::function<std::optional<DropResult>(const QString &path)>;

// Loads the first image file of a drop on the window or the canvas. A load error is shown
// through `show_critical` with the drop's error box; later files are not tried. `may_replace`
// (when set) is asked before the document is replaced and keeps it on false. `open` (when
// set) opens the file instead of the state's image load and raises on failure.
DropResult load_dropped_image(
  ProjectState &state,
  const QMimeData *mime,
  const std::function<void(const QString &title, const QString &text)> &show_critical,
  const std::function<bool()> &may_replace = {},
  const std::function<void(const QString &path)> &open = {},
  const PictureDropHook &insert = {});

// Accepts a drag or drop of files as a copy, never as a move; refuses sources that offer no
// copy.
bool accept_as_copy(QDropEvent *event);

// A drop on the window or the canvas: loads its first image file with load_dropped_image and
// accepts the drop when the file was opened; a drop without one goes to `pass_on` (the
// widget's own handler).
void drop_image_file(
  QDropEvent *event,
  ProjectState &state,
  const std::function<void(const QString &title, const QString &text)> &show_critical,
  const std::function<bool()> &may_replace,
  const std::function<void(const QString &path)> &open,
  const std::function<void()> &pass_on,
  const PictureDropHook &insert = {});

// How editing a text on the canvas starts: all of it selected (a new text, so typing replaces
// it), or the word under the pointer (a double-click).
enum class TextEditStart
{
    SelectAll,
    WordAt,
};

class PhotoGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    // Shows a critical message box; replaceable so tests need no modal dialog.
    using CriticalBox =
      std::function<void(QWidget *parent, const QString &title, const QString &text)>;

    // `window` is the parent of the view and of its message boxes.
    PhotoGraphicsView(ProjectState &state, QWidget *window = nullptr);
    ~PhotoGraphicsView() override;

    void on_state_changed();
    void on_scene_selection_changed();
    // Fits the whole image into the view; the fit is kept while the view is resized until
    // the user zooms.
    void fit_to_image();
    // The zoom commands: "100 %" and steps of ZOOM_STEP about the view's centre.
    void zoom_actual_size();
    void zoom_in();
    void zoom_out();
    // Screen pixels per image pixel.
    double zoom_factor() const;
    // The zoom at which fit_to_image() shows a picture of `size` in a viewport of `viewport`
    // (as QGraphicsView::fitInView figures it); any thread.
    static double fit_zoom(QSize viewport, QSize size);
    bool is_fitted() const { return m_fitted; }
    // Hands the crop frame's normalised corners to the state's crop; false without a frame
    // (the crop tool is not current). The state may still refuse a too small frame.
    bool apply_crop_frame();

    // Items read by the window and the export: absent (nullptr) when not shown.
    PhotoItem *bg_item() const { return m_bg_item; }
    QGraphicsRectItem *border_item() const { return m_border_item; }
    CropGraphicsItem *crop_item() const { return m_crop_item; }

    // Object id -> the item that shows it.
    const QHash<QString, BaseGraphicsItem *> &item_map() const { return m_item_map; }
    BaseGraphicsItem *item_for(const ObjectPtr &object) const;

    // The dashed box of a group of several selected objects (hidden otherwise), and the
    // rubber band of the select tool while it is drawn (else nullptr).
    GroupBoxItem *group_box() const { return m_group_box; }
    QRubberBand *rubber_band() const;

    // Drag-tool state.
    bool is_drawing() const { return m_drawing; }
    BaseGraphicsItem *temp_item() const { return m_temp_item; }
    // Items waiting to leave the scene on the next event-loop turn.
    int pending_removal_count() const { return int(m_pending_removals.size()); }

    // Editing the selected text or callout where it stands (view_text_editing.cpp). Starts
    // only for an object whose item has a text face; false otherwise.
    bool begin_text_edit(TextEditStart start, QPointF scene_pos = QPointF());
    void end_text_edit();
    bool is_editing_text() const;
    // The object being edited, or empty.
    QString text_edit_id() const;
    // Selects the object again and edits it with all its text selected, when it still
    // exists (after an undo taken while editing).
    bool resume_text_edit(const QString &id);
    const CanvasTextEditor *text_editor() const { return m_text_editor.get(); }

    void set_critical_box(CriticalBox box) { m_critical_box = std::move(box); }
    // Asked before a drop replaces the document; false keeps it.
    void set_replace_guard(std::function<bool()> guard) { m_replace_guard = std::move(guard); }
    void set_picture_drop(PictureDropHook insert) { m_picture_drop = std::move(insert); }
    // The part of the scene the viewport shows.
    QRectF visible_scene_rect() const;
    // Opens a dropped file (images and projects); raises on failure.
    void set_file_opener(std::function<void(const QString &path)> open)
    {
        m_file_opener = std::move(open);
    }

    // The object menu while it is open (object_commands.cpp), else nullptr.
    QMenu *open_menu() const
    {
        return m_open_menu && m_open_menu->isVisible() ? m_open_menu.data() : nullptr;
    }

    ProjectState &state;
    // The empty canvas's buttons (open, capture) and its clickable "+".
    StartOffer *start_offer = nullptr;

signals:
    // A double-click on the selected object asks to edit its text in the panel (kinds whose
    // text is not edited on the canvas).
    void text_edit_requested();
    void zoom_changed();

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Arrow keys move the selected object; true when the key was used.
    bool nudge_by_key(QKeyEvent *event);
    // Selects the object under a right press (the selected one first); false when there is
    // none.
    bool pick_for_menu(const QPoint &viewport_pos);
    bool needs_rebuild() const;
    void rebuild_scene();
    void clear_scene();
    void build_picture();
    void schedule_pending_removals();
    void process_pending_removals();
    void sync_item_selection();
    // The group box follows the selection and the members' places (selection_tool.cpp).
    void sync_group_box();
    // The select tool's rubber band: started by a press on empty canvas, it selects what it
    // touches (added to the selection at the press when Shift or Ctrl was held).
    void start_rubber_band(const QPoint &viewport_pos, bool adding);
    void drag_rubber_band(const QPoint &viewport_pos);
    void finish_rubber_band();
    std::vector<ObjectPtr> objects_touching(const QRect &viewport_rect) const;
    void sync_crop_frame();
    // Brings the frame items and the scene's extent in line with the document's frame.
    void sync_frame();
    bool is_regular_item(const BaseGraphicsItem *item) const;
    void show_critical(const QString &title, const QString &text);
    // Handle margins are sized in screen pixels: a new zoom changes the items' bounds.
    void announce_zoom_change();
    // Scales by `factor` keeping the scene point under `anchor` (viewport pixels) in place.
    void zoom_about(double factor, QPoint anchor);

    // Text editing on the canvas.
    std::optional<TextFace> edited_face() const;
    void sync_text_edit();
    void apply_edited_text();
    void show_caret();
    void update_text_edit_area();
    bool text_edit_key(QKeyEvent *event);
    // A press while editing: on the text it places the caret (true); elsewhere it ends
    // editing and goes on as usual (false).
    bool text_edit_press(QMouseEvent *event);
    bool text_edit_drag(QMouseEvent *event);

    // Drawing tools.
    void place_click_object(const QString &tool, int x, int y);
    void start_drag_object(const QString &tool, int x, int y);
    void finish_drag();

    QGraphicsScene *m_scene = nullptr;
    QWidget *m_window = nullptr;
    PhotoItem *m_bg_item = nullptr;
    QGraphicsRectItem *m_border_item = nullptr;
    QGraphicsItem *m_frame_backdrop = nullptr;
    QGraphicsItem *m_frame_corners = nullptr;
    bool m_frame_built = false;
    FrameStyle m_shown_frame;
    QSize m_shown_frame_size;
    CropGraphicsItem *m_crop_item = nullptr;
    QHash<QString, BaseGraphicsItem *> m_item_map;

    // What the scene was last built for.
    std::optional<QString> m_shown_path;
    QImage m_shown_image;

    // Items still in the scene that go on the next turn. Emptied when the scene is cleared,
    // so a queued removal never sees an item that no longer exists.
    std::vector<QGraphicsItem *> m_pending_removals;
    bool m_removal_scheduled = false;
    // Items taken out by a rebuild; deleted after the current event, since one of them may
    // be the item whose handler caused the rebuild.
    std::vector<std::unique_ptr<QGraphicsItem>> m_detached;

    bool m_syncing_selection = false;
    bool m_pick_press = false;
    // The press under way began in hand-drag mode and went past the scene.
    bool m_hand_press = false;

    GroupBoxItem *m_group_box = nullptr;
    QRubberBand *m_band = nullptr;
    bool m_banding = false;
    QPoint m_band_origin;
    std::vector<ObjectPtr> m_band_base;

    bool m_drawing = false;
    ObjectPtr m_temp_obj;
    BaseGraphicsItem *m_temp_item = nullptr;

    CriticalBox m_critical_box;
    std::function<bool()> m_replace_guard;
    PictureDropHook m_picture_drop;
    QPointer<QMenu> m_open_menu;
    // The last right press picked an object for the menu.
    bool m_menu_pick = false;
    std::function<void(const QString &path)> m_file_opener;
    bool m_fitted = false;

    std::unique_ptr<CanvasTextEditor> m_text_editor;
    QTimer *m_caret_timer = nullptr;
    bool m_caret_shown = false;
    // The press under way selects text.
    bool m_text_drag = false;
};

// The pick square of the drawing tools, in viewport pixels: half its side.
inline constexpr int PICK_HALF_SIZE = 12;
// The wheel's zoom step.
inline constexpr double ZOOM_STEP = 1.15;

} // namespace orvane
