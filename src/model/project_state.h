#pragma once
// The one document state: image, objects, selection, current settings and edit history.
// Every change goes through it; after each change it calls its listeners.

#include "model/emphasis_models.h"
#include "model/frame_style.h"
#include "model/freehand_models.h"
#include "model/image_file.h"
#include "model/image_history.h"
#include "model/image_load.h"
#include "model/models.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvane {

// The tool values that make no record (the others are the TYPEs): cropping, and selecting,
// the tool at start, which picks objects and draws a rubber band on empty picture.
inline constexpr const char *CROP_TOOL = "crop";
inline constexpr const char *SELECT_TOOL = "select";

// Set by the build from the project version.
inline constexpr const char *APP_VERSION = ORVANE_VERSION;
inline constexpr int HISTORY_LIMIT = 50;
// A step of the history. The image is kept as the loaded image (pixels shared by every
// snapshot of the document) and its turns and crop, not as pixels of its own.
struct HistorySnapshot
{
    std::vector<ObjectPtr> objects;
    QImage loaded_image; // null when there was no image
    ImageGeometry image_geometry;
    bool image_is_cropped = false;
    // The document revision the snapshot holds; a save remembers the revision it wrote.
    quint64 revision = 0;
    FrameStyle frame;
};

// A document as a project file holds it: the picture as its bytes decode, how the current
// image derives from it, and the markups.
struct DocumentContent
{
    QImage loaded_image;    // Format_RGB888, as `image_bytes` decode
    ImageGeometry geometry; // turns and crop of the current image
    QImage image;           // the current image: `loaded_image` after `geometry`
    QByteArray image_bytes; // the image member as stored (JPEG or PNG)
    std::vector<ObjectPtr> objects;
    int next_step_number = 1;
    FrameStyle frame;
};

// One argument of update_selected_properties: a field by its name in the field tables and
// its new value. Objects without the field are not touched.
struct PropertyChange
{
    QString field;
    QVariant value;
};
using PropertyChanges = std::vector<PropertyChange>;

// The order commands: one step up or down within the object's stacking band, or to its end.
enum class OrderStep
{
    Forward,
    Backward,
    ToFront,
    ToBack
};

class ProjectState
{
public:
    using Listener = std::function<void()>;

    std::optional<QString> image_path;
    QImage original_image; // Format_RGB888; null means absent
    std::vector<ObjectPtr> objects;
    // The selected object; with several selected, the group's primary: the one the panel
    // shows. Assigned directly, it is a selection of one.
    ObjectPtr selected_object;

    QString current_tool = QString::fromLatin1(SELECT_TOOL);
    QString current_color = QStringLiteral("red");
    int current_width = 5;
    int current_size = 36;
    // Text of the next text (or callout); dimension lines keep their own next label.
    QString current_text;
    QString current_dimension_text;
    QString current_symbol_name = QStringLiteral("check");
    QString current_bg_color = QStringLiteral("none");
    bool current_bg_border = false;
    QString current_line_style = QStringLiteral("solid");
    QString current_font_family = QStringLiteral("Arial");
    bool current_bold = false;
    bool current_underline = false;
    bool current_shadow = false;
    bool is_dirty = false;
    int next_step_number = 1;
    // The frame around the finished picture; off for a new document.
    FrameStyle frame;
    int current_step_size = 20;
    int current_symbol_size = 60;
    // Folder the canvas reads the symbol pictures from; empty: icons/symbols in the program
    // directory. Set by those who bring their own pictures (tests, as the render engine's
    // constructor takes its folder).
    QString symbol_folder;
    bool image_is_cropped = false;
    // The encoded bytes `original_image` was decoded from (the loaded file, or a project's
    // image member); they stand for the pixels only while `image_is_cropped` is false. Empty
    // for images taken from memory.
    ImageFileSource image_file;
    // The project file the document was opened from or last saved to; absent otherwise.
    std::optional<QString> project_path;
    // Settings a kind keeps apart from current_color and current_width, by TYPE: the
    // highlighter's yellow and wide stroke (4 % of the short side after each load) and the
    // redaction's black.
    QHash<QString, QString> current_kind_colors = { { HighlighterObject::TYPE, "#ffff00" },
                                                    { RedactionObject::TYPE, "black" },
                                                    { SpotlightObject::TYPE, "black" } };
    // The next object's value of each field with a set of choices (field_choices), by field
    // name: a magnifier's zoom, lens and leader, a spotlight's shape, effect and opacity. A field
    // not held here takes the kind's default.
    QVariantMap current_choices;
    QHash<QString, int> current_kind_widths = { { HighlighterObject::TYPE, 24 } };
    QString current_color_for(const QString &kind) const
    {
        return current_kind_colors.value(kind, current_color);
    }
    int current_width_for(const QString &kind) const
    {
        return current_kind_widths.value(kind, current_width);
    }
    void set_current_color_for(const QString &kind, const QString &color)
    {
        (current_kind_colors.contains(kind) ? current_kind_colors[kind] : current_color) = color;
    }
    void set_current_width_for(const QString &kind, int width)
    {
        (current_kind_widths.contains(kind) ? current_kind_widths[kind] : current_width) = width;
    }

    std::vector<HistorySnapshot> undo_stack;
    std::vector<HistorySnapshot> redo_stack;
    std::vector<Listener> listeners;

    bool has_image() const { return !original_image.isNull(); }
    // The image as it was loaded; `original_image` is it turned and cropped as
    // `image_geometry()` says.
    const QImage &loaded_image() const { return m_loaded_image; }
    const ImageGeometry &image_geometry() const { return m_image_geometry; }

    void register_listener(Listener listener);
    void notify_listeners();
    void save_to_undo();
    // The document as it is now has been written to its project: `is_dirty` becomes false and
    // stays false while undo and redo return to this revision. Writing `is_dirty` directly
    // means the same (false: saved now; true: unsaved until the next save).
    void mark_saved();

    void add_object(const ObjectPtr &object);
    // Appends several objects in one history step; selects none.
    void add_objects(const std::vector<ObjectPtr> &added);
    void delete_selected();
    void update_selected_properties(const PropertyChanges &changes);
    // Selects this one object (or none), ending a group.
    void select_object(const ObjectPtr &object);
    // The selected objects (project_state_selection.cpp): with a group, its members in list
    // order; else the selected object alone.
    std::vector<ObjectPtr> selected_objects() const;
    bool is_selected(const ObjectPtr &object) const;
    // More than one object is selected.
    bool has_group_selection() const;
    // Selects these objects of the list. The primary is `primary` when it is among them,
    // else the current one when it is, else the topmost. Notifies when the selection changed.
    void select_objects(const std::vector<ObjectPtr> &group, const ObjectPtr &primary = {});
    // Adds the object to the selection, as its primary, or takes it out.
    void toggle_selected(const ObjectPtr &object);
    void select_all();
    bool undo();
    bool redo();
    void reset_step_number();
    static QString get_app_version() { return QString::fromLatin1(APP_VERSION); }

    // Decoding errors raise DocumentError and leave the state untouched.
    void load_image(const QString &path);
    // load_image after the file was read and decoded elsewhere (off the GUI thread).
    void load_decoded_image(const QImage &image, const QString &path, const ImageFileSource &file);
    void load_image_from_memory(const QImage &image,
                                const QString &name = QStringLiteral("Zwischenablage"));
    // A picture that exists nowhere else (a screen shot): loaded as from memory and unsaved
    // from the start, so that closing asks; one notification.
    void load_unsaved_image(const QImage &image, const QString &name);
    // Encoded bytes (e.g. PNG from the clipboard); EXIF orientation is applied.
    void load_image_from_memory(const QByteArray &encoded,
                                const QString &name = QStringLiteral("Zwischenablage"));
    // Starts a document from a project file's content: its picture, turns and crop, objects
    // and step counter, not dirty, empty history. `path` becomes `image_path` and
    // `project_path`.
    void load_document(DocumentContent content, const QString &path);
    // The bytes the loaded image was decoded from, while they still are (an image taken from
    // memory has none); the current image is them after `image_geometry()`.
    ImageFileSource loaded_file() const;
    // The picture the current image is made of and how: loaded_image() and image_geometry(),
    // or the current image itself, whole, when `original_image` was assigned directly.
    std::pair<QImage, ImageGeometry> image_source() const;
    void apply_crop(int left, int top, int right, int bottom);
    // Sets the frame as one history step; records nothing when it is the current one.
    bool set_frame(const FrameStyle &style);
    // Scales the picture to `size` (Lanczos-3 where it shrinks, a smooth cubic where it grows)
    // and every markup with it: positions, extents, stroke widths and text sizes. One history
    // step; false, recording nothing, for the current size. Raises DocumentError for a size
    // above the pixel cap or when the memory runs out.
    bool resize_image(QSize size);
    // Adds margins filled with `color`; the markups keep their place on the content. One
    // history step; raises DocumentError as resize_image does.
    bool extend_canvas(const QMargins &margins, const QColor &color);
    void rotate_image_90();

    // The object in `objects` with the same id, or nullptr.
    ObjectPtr find_object(const QString &id) const;

    // Order, copies and nudges of the selected objects (project_state_edit.cpp). Each is one
    // history step and returns false, recording nothing, when it changes nothing.
    // Each selected object moves within its stacking band; a group keeps its inner order.
    bool reorder_selected(OrderStep step);
    // Whether reorder_selected(step) would move a selected object.
    bool can_reorder_selected(OrderStep step) const;
    // Copies the selected objects with new ids, shifted by duplicate_offset() to the right and
    // down, puts the copies on top of their bands and selects them.
    bool duplicate_selected();
    // 2 % of the image's short side, at least one pixel.
    int duplicate_offset() const;
    // Moves the selected objects by whole image pixels. Nudges of the same selection that
    // follow each other with no other history step in between share one history step.
    bool nudge_selected(int dx, int dy);

private:
    HistorySnapshot take_snapshot();
    void restore(HistorySnapshot snapshot, QImage image);
    // The pixels a snapshot's image stands for; the current image when it is the same one.
    QImage image_of(const HistorySnapshot &snapshot);
    // Adopts an image that was put into `original_image` directly as a new loaded image.
    void adopt_current_image();
    void set_image(const QImage &loaded, const ImageGeometry &geometry, const QImage &pixels);
    void start_document(const QImage &image,
                        const QString &path,
                        const ImageFileSource &file = {},
                        bool unsaved = false);
    void compute_derived_sizes();
    // After a step marker numbered `removed` left: the markers numbered on from it close up.
    void close_step_gap(int removed);
    // The step counter stays above every marker's number.
    void raise_step_counter();
    // The object list after `step` moved the selected objects.
    std::vector<ObjectPtr> reordered(OrderStep step) const;
    // Ends the selection, a group's too.
    void clear_selection();
    void set_single_selection(const ObjectPtr &object);
    // The ids of the selection: the group's members, or the selected object alone.
    std::vector<QString> selection_ids() const;
    // Makes `lead` the primary of a group of these members (lead among them).
    void set_group(const ObjectPtr &lead, const std::vector<ObjectPtr> &members);
    // Ids of a group's members and of its primary; the group holds only while the selected
    // object is that primary (a direct assignment of `selected_object` ends it).
    std::vector<QString> m_group_ids;
    QString m_group_primary;

    // Counts snapshots, undos and redos, so a nudge can tell that nothing came in between.
    quint64 m_history_serial = 0;
    // The revision of the document as it is and of the one last saved; every change without
    // a snapshot of its own (a run of edits) makes a new revision too.
    quint64 m_revision = 0;
    quint64 m_saved_revision = 0;
    quint64 m_revision_counter = 0;
    // Takes over a direct write of `is_dirty` into the saved revision.
    void sync_saved_revision();
    // The document changed: a new revision, and `is_dirty` from it.
    void new_revision();
    void set_revision(quint64 revision);
    void start_clean_revision();
    quint64 m_nudge_serial = 0;
    // The selection a run of nudges moves, as ids.
    QString m_nudge_id;
    // The run of property edits under way: its history serial and its object and fields.
    quint64 m_run_serial = 0;
    QString m_run_key;
    bool in_run(const QString &key) const;
    // Removes the selected text or callout when its text is empty, and clears the selection;
    // outside the run of edits that emptied it only when it may record a step of its own.
    void drop_emptied_selection(bool may_record = true);

    QImage m_loaded_image;
    ImageGeometry m_image_geometry;
    // Cache key of the pixels set_image last put into `original_image`.
    qint64 m_current_image_key = 0;
    // Cache key of the loaded image that `image_file` decodes to.
    qint64 m_file_bytes_key = 0;
};

} // namespace orvane
