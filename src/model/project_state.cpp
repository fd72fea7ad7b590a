#include "model/project_state.h"

#include "model/kinds.h"
#include "model/stacking.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#if defined(__GLIBC__)
#include <execinfo.h>
#include <unistd.h>
#endif

namespace orvane {

void ProjectState::register_listener(Listener listener)
{
    listeners.push_back(std::move(listener));
}

void ProjectState::notify_listeners()
{
    // Copy: a listener may register another one while we run.
    const std::vector<Listener> current = listeners;
    for (size_t i = 0; i < current.size(); ++i) {
        try {
            current[i]();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "Fehler im Zustands-Listener %zu: %s\n", i + 1, e.what());
#if defined(__GLIBC__)
            void *frames[64];
            const int n = backtrace(frames, 64);
            backtrace_symbols_fd(frames, n, STDERR_FILENO);
#endif
        } catch (...) {
            std::fprintf(stderr, "Fehler im Zustands-Listener %zu: unbekannter Fehler\n", i + 1);
        }
    }
}

void ProjectState::set_image(const QImage &loaded,
                             const ImageGeometry &geometry,
                             const QImage &pixels)
{
    m_loaded_image = loaded;
    m_image_geometry = geometry;
    original_image = pixels;
    m_current_image_key = pixels.cacheKey();
}

void ProjectState::adopt_current_image()
{
    if (original_image.cacheKey() == m_current_image_key)
        return;
    set_image(original_image, ImageGeometry::whole(original_image), original_image);
}

HistorySnapshot ProjectState::take_snapshot()
{
    adopt_current_image();
    HistorySnapshot s;
    s.objects.reserve(objects.size());
    for (const ObjectPtr &o : objects)
        s.objects.push_back(o->clone());
    s.loaded_image = m_loaded_image; // shares the pixels; images are never changed in place
    s.image_geometry = m_image_geometry;
    s.image_is_cropped = image_is_cropped;
    s.revision = m_revision;
    s.frame = frame;
    return s;
}

QImage ProjectState::image_of(const HistorySnapshot &snapshot)
{
    adopt_current_image();
    if (snapshot.loaded_image.cacheKey() == m_loaded_image.cacheKey() &&
        snapshot.image_geometry == m_image_geometry)
        return original_image;
    return make_image(snapshot.loaded_image, snapshot.image_geometry);
}

void ProjectState::restore(HistorySnapshot snapshot, QImage image)
{
    objects = std::move(snapshot.objects);
    set_image(snapshot.loaded_image, snapshot.image_geometry, image);
    image_is_cropped = snapshot.image_is_cropped;
    frame = snapshot.frame;
    set_revision(snapshot.revision);
}

namespace {
// A saved revision no document ever has: unsaved until the next save.
constexpr quint64 NEVER_SAVED = ~quint64(0);
} // namespace

void ProjectState::sync_saved_revision()
{
    if (!is_dirty)
        m_saved_revision = m_revision;
    else if (m_saved_revision == m_revision)
        m_saved_revision = NEVER_SAVED;
}

void ProjectState::set_revision(quint64 revision)
{
    m_revision = revision;
    is_dirty = m_revision != m_saved_revision;
}

void ProjectState::new_revision()
{
    sync_saved_revision();
    set_revision(++m_revision_counter);
}

void ProjectState::start_clean_revision()
{
    m_revision = ++m_revision_counter;
    m_saved_revision = m_revision;
    is_dirty = false;
}

void ProjectState::mark_saved()
{
    m_saved_revision = m_revision;
    is_dirty = false;
}

void ProjectState::save_to_undo()
{
    ++m_history_serial;
    sync_saved_revision();
    undo_stack.push_back(take_snapshot());
    redo_stack.clear();
    while (undo_stack.size() > size_t(HISTORY_LIMIT))
        undo_stack.erase(undo_stack.begin());
    set_revision(++m_revision_counter);
}

namespace {

// Gives a record the values of the fields its kind shares across the document, from the first
// other record of the kind (a new spotlight joins the dimmed layer as it is).
void join_layer(const std::vector<ObjectPtr> &objects, BaseObject &record)
{
    const KindInfo *kind = find_kind(record.type());
    if (!kind || kind->layer_fields.isEmpty())
        return;
    for (const ObjectPtr &o : objects)
        if (o->type() == record.type() && o->id != record.id) {
            for (const QString &f : kind->layer_fields)
                record.set(f, o->get(f));
            return;
        }
}

} // namespace

void ProjectState::add_object(const ObjectPtr &object)
{
    drop_emptied_selection();
    save_to_undo();
    join_layer(objects, *object);
    objects.push_back(object);
    set_single_selection(object);
    notify_listeners();
}

void ProjectState::add_objects(const std::vector<ObjectPtr> &added)
{
    if (added.empty())
        return;
    drop_emptied_selection();
    save_to_undo();
    objects.insert(objects.end(), added.begin(), added.end());
    clear_selection();
    notify_listeners();
}

namespace {

// The number a step marker shows, or 0 when its text is not a positive whole number.
int step_number_of(const BaseObject &o)
{
    const auto *step = dynamic_cast<const StepObject *>(&o);
    if (!step)
        return 0;
    bool ok = false;
    const int n = step->text.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

void ProjectState::close_step_gap(int removed)
{
    // The run of markers numbered on from the removed one (removed + 1, + 2, ...) moves down
    // by one, so the numbers stay without a gap; the next marker follows the run.
    int last = removed;
    for (bool found = true; found;) {
        found = false;
        for (const ObjectPtr &o : objects)
            if (step_number_of(*o) == last + 1) {
                found = true;
                ++last;
                break;
            }
    }
    if (last == removed)
        return;
    for (const ObjectPtr &o : objects) {
        const int n = step_number_of(*o);
        if (n > removed && n <= last)
            static_cast<StepObject &>(*o).text = QString::number(n - 1);
    }
    if (next_step_number == last + 1)
        next_step_number = last;
}

void ProjectState::raise_step_counter()
{
    // Undo and redo bring markers back but never a number twice.
    for (const ObjectPtr &o : objects)
        next_step_number = std::max(next_step_number, step_number_of(*o) + 1);
}

void ProjectState::delete_selected()
{
    std::vector<ObjectPtr> removed;
    for (const ObjectPtr &o : selected_objects())
        if (find_object(o->id))
            removed.push_back(o);
    if (removed.empty())
        return;
    save_to_undo();
    std::vector<int> numbers;
    for (const ObjectPtr &o : removed) {
        objects.erase(std::find_if(
          objects.begin(), objects.end(), [&](const ObjectPtr &p) { return same_object(p, o); }));
        if (const int number = step_number_of(*o); number > 0)
            numbers.push_back(number);
    }
    // Highest first: each gap closes among markers that keep their numbers below it.
    std::sort(numbers.rbegin(), numbers.rend());
    for (const int number : numbers)
        close_step_gap(number);
    clear_selection();
    notify_listeners();
}

void ProjectState::select_object(const ObjectPtr &object)
{
    if (same_object(object, selected_object) && !has_group_selection())
        return;
    drop_emptied_selection();
    // A new selection ends any run of edits.
    ++m_history_serial;
    set_single_selection(object);
    notify_listeners();
}

namespace {

// Kinds that show nothing but their text: emptied, they would stay invisible and unpickable.
constexpr const char *TEXT_ONLY_KINDS[] = { TextObject::TYPE, CalloutObject::TYPE };

QString run_key(const QString &id, const PropertyChanges &changes)
{
    QString key = id;
    for (const PropertyChange &c : changes)
        key += QLatin1Char('|') + c.field;
    return key;
}

} // namespace

bool ProjectState::in_run(const QString &key) const
{
    return m_run_serial == m_history_serial && m_run_key == key && !undo_stack.empty();
}

void ProjectState::drop_emptied_selection(bool may_record)
{
    if (!selected_object || has_group_selection())
        return;
    const ObjectPtr target = find_object(selected_object->id);
    if (!target)
        return;
    const QString type = target->type();
    const bool text_only =
      std::any_of(std::begin(TEXT_ONLY_KINDS), std::end(TEXT_ONLY_KINDS), [&](const char *kind) {
          return type == QLatin1String(kind);
      });
    if (!text_only || !target->get(QStringLiteral("text")).toString().trimmed().isEmpty())
        return;
    // Emptied by the edits just made: it leaves in their history step, so one undo gives
    // back the object with its text.
    if (!in_run(run_key(target->id, { { QStringLiteral("text"), {} } }))) {
        if (!may_record)
            return;
        save_to_undo();
    }
    objects.erase(std::find(objects.begin(), objects.end(), target));
    clear_selection();
}

namespace {

// Panel edits that carry a second field with them, and the current setting that follows.
struct LinkedField
{
    const char *type;
    const char *field;
    const char *follower;
    int ProjectState::*current;
};
constexpr LinkedField LINKED_FIELDS[] = {
    { SymbolObject::TYPE, "width", "height", &ProjectState::current_symbol_size },
    { StepObject::TYPE, "size", "r", &ProjectState::current_step_size },
};

} // namespace

void ProjectState::update_selected_properties(const PropertyChanges &changes)
{
    // Each selected object takes the values of the fields it has.
    struct Target
    {
        BaseObject *object;
        PropertyChanges changing;
    };
    std::vector<Target> targets;
    QString ids;
    const std::vector<ObjectPtr> members = selected_objects();
    for (const ObjectPtr &selected : members) {
        BaseObject &o = *selected;
        ids += o.id + QLatin1Char(' ');
        // The words are each object's own: typed for a group they reach only its primary,
        // instead of replacing every other member's text.
        const bool own_text_only = members.size() > 1 && selected != selected_object;
        PropertyChanges changing;
        for (const PropertyChange &c : changes) {
            if (own_text_only && c.field == QLatin1String("text"))
                continue;
            const FieldDef *f = o.field(c.field);
            // A value the field's rule refuses changes nothing, as if it had not been passed.
            if (f && o.accepts(c.field, c.value) && f->get(o) != c.value)
                changing.push_back(c);
        }
        if (!changing.empty())
            targets.push_back({ &o, std::move(changing) });
    }
    if (targets.empty())
        return;

    // A run of edits of the same fields of the same objects, with nothing in between, is one
    // step: typing a word, spin-box arrows, dragging the rotation slider.
    const QString key = run_key(ids.trimmed(), changes);
    if (in_run(key)) {
        new_revision();
    } else {
        save_to_undo();
        m_run_serial = m_history_serial;
        m_run_key = key;
    }
    for (const Target &t : targets) {
        BaseObject &o = *t.object;
        const QString type = o.type();
        const KindInfo *kind = find_kind(type);
        for (const PropertyChange &c : t.changing) {
            o.set(c.field, c.value);
            if (kind && kind->layer_fields.contains(c.field))
                for (const ObjectPtr &other : objects)
                    if (other->type() == type)
                        other->set(c.field, c.value);
            for (const LinkedField &link : LINKED_FIELDS) {
                if (type != QLatin1String(link.type) || c.field != QLatin1String(link.field))
                    continue;
                const int value = o.get(c.field).toInt();
                o.set(QString::fromLatin1(link.follower), value);
                this->*link.current = value;
            }
        }
    }
    notify_listeners();
}

bool ProjectState::undo()
{
    if (undo_stack.empty())
        return false;
    // Pixels first: when they cannot be made, nothing has changed.
    QImage image = image_of(undo_stack.back());
    // Undo ends the selection too: a text just emptied leaves in its step, so redo does not
    // bring it back invisible.
    drop_emptied_selection(false);
    ++m_history_serial;
    sync_saved_revision();
    redo_stack.push_back(take_snapshot());
    HistorySnapshot s = std::move(undo_stack.back());
    undo_stack.pop_back();
    restore(std::move(s), std::move(image));
    clear_selection();
    raise_step_counter();
    notify_listeners();
    return true;
}

bool ProjectState::redo()
{
    if (redo_stack.empty())
        return false;
    QImage image = image_of(redo_stack.back());
    ++m_history_serial;
    sync_saved_revision();
    undo_stack.push_back(take_snapshot());
    HistorySnapshot s = std::move(redo_stack.back());
    redo_stack.pop_back();
    restore(std::move(s), std::move(image));
    clear_selection();
    raise_step_counter();
    notify_listeners();
    return true;
}

void ProjectState::reset_step_number()
{
    next_step_number = 1;
    notify_listeners();
}

ObjectPtr ProjectState::find_object(const QString &id) const
{
    for (const ObjectPtr &o : objects)
        if (o->id == id)
            return o;
    return nullptr;
}

void ProjectState::compute_derived_sizes()
{
    if (!has_image())
        return;
    const double m = std::max(original_image.width(), original_image.height());
    current_width = std::max(5, round_half_even(m / 400.0));
    current_size = std::max(36, round_half_even(m / 50.0));
    current_step_size = std::max(10, round_half_even(current_size * 0.55));
    current_symbol_size = std::max(40, round_half_even(current_size * 1.5));
    current_kind_widths[HighlighterObject::TYPE] =
      highlighter_width_for(original_image.width(), original_image.height());
}

void ProjectState::start_document(const QImage &image,
                                  const QString &path,
                                  const ImageFileSource &file,
                                  bool unsaved)
{
    image_path = path;
    set_image(image, ImageGeometry::whole(image), image);
    m_file_bytes_key = image.cacheKey();
    image_file = file;
    project_path.reset();
    compute_derived_sizes();
    objects.clear();
    clear_selection();
    undo_stack.clear();
    redo_stack.clear();
    start_clean_revision();
    if (unsaved) {
        m_saved_revision = NEVER_SAVED;
        is_dirty = true;
    }
    next_step_number = 1;
    image_is_cropped = false;
    frame = FrameStyle();
    notify_listeners();
}

void ProjectState::load_image(const QString &path)
{
    // The file is described, not held: a project saved later stores it as it was loaded.
    const OpenedImage opened = open_image(path); // throws before anything changes
    start_document(opened.image, path, opened.file);
}

void ProjectState::load_decoded_image(const QImage &image,
                                      const QString &path,
                                      const ImageFileSource &file)
{
    start_document(image, path, file);
}

void ProjectState::load_document(DocumentContent content, const QString &path)
{
    image_path = path;
    set_image(content.loaded_image, content.geometry, content.image);
    m_file_bytes_key = content.loaded_image.cacheKey();
    image_file = ImageFileSource::held(content.image_bytes);
    content.image_bytes = QByteArray();
    project_path = path;
    compute_derived_sizes();
    objects = std::move(content.objects);
    clear_selection();
    undo_stack.clear();
    redo_stack.clear();
    start_clean_revision();
    next_step_number = content.next_step_number;
    image_is_cropped = !content.geometry.is_whole(content.loaded_image.size());
    frame = content.frame;
    notify_listeners();
}

std::pair<QImage, ImageGeometry> ProjectState::image_source() const
{
    // Size changes and margins are kept as the pixels they made.
    if (original_image.cacheKey() != m_current_image_key || !m_image_geometry.steps.empty())
        return { original_image, ImageGeometry::whole(original_image) };
    return { m_loaded_image, m_image_geometry };
}

ImageFileSource ProjectState::loaded_file() const
{
    if (original_image.cacheKey() != m_current_image_key ||
        m_loaded_image.cacheKey() != m_file_bytes_key || !m_image_geometry.steps.empty())
        return {};
    return image_file;
}

void ProjectState::load_image_from_memory(const QImage &image, const QString &name)
{
    if (image.isNull())
        throw DocumentError(
          QCoreApplication::translate("orvane::ImageLoad", "Es sind keine Bilddaten vorhanden."));
    start_document(to_rgb888(image), name);
}

void ProjectState::load_unsaved_image(const QImage &image, const QString &name)
{
    if (image.isNull())
        throw DocumentError(
          QCoreApplication::translate("orvane::ImageLoad", "Es sind keine Bilddaten vorhanden."));
    start_document(to_rgb888(image), name, {}, true);
}

void ProjectState::load_image_from_memory(const QByteArray &encoded, const QString &name)
{
    start_document(decode_image_data(encoded), name);
}

void ProjectState::apply_crop(int left, int top, int right, int bottom)
{
    if (!has_image())
        return;
    CornerRect frame{ left, top, right, bottom };
    if (!crop_frame_in_image(frame, original_image.width(), original_image.height()))
        return;
    left = frame.left;
    top = frame.top;
    right = frame.right;
    bottom = frame.bottom;

    adopt_current_image();
    const QRect kept(left, top, right - left, bottom - top);
    const QImage cropped = crop_image(original_image, kept);
    drop_emptied_selection();
    save_to_undo();
    set_image(m_loaded_image, m_image_geometry.cropped(kept), cropped);
    image_is_cropped = true;
    for (const ObjectPtr &o : objects)
        o->geometry().translate(-left, -top);
    clear_selection();
    notify_listeners();
}

void ProjectState::rotate_image_90()
{
    if (!has_image())
        return;
    adopt_current_image();
    // Old pixel (x, y) lands at (h - 1 - y, x).
    const QImage turned = turn_image(original_image);
    const int height = original_image.height();
    drop_emptied_selection();
    save_to_undo();
    set_image(m_loaded_image, m_image_geometry.turned(m_loaded_image.size()), turned);
    image_is_cropped = true;
    for (const ObjectPtr &o : objects)
        o->geometry().turn_quarter(height);
    clear_selection();
    notify_listeners();
}

bool ProjectState::set_frame(const FrameStyle &style)
{
    if (style == frame)
        return false;
    save_to_undo();
    frame = style;
    notify_listeners();
    return true;
}

} // namespace orvane
