// Soak of the document model: a seeded random sequence of edits (add, select, delete,
// property change, move, crop, turn) and undo/redo on a 3000 x 2000 image. After every edit,
// undo must give back exactly the state before it and redo exactly the state after it; undo
// and redo steps must walk a shadow history kept here; the history never holds more than
// its limit, and resident memory stays within what that many images can take.
// Usage: orvane_soak [--steps N] [--seed S]
#include "model/kinds.h"
#include "model/project_state.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <unistd.h>

using namespace orvane;

namespace {

// What undo and redo must bring back: the objects field by field (ids included) in list
// order, the image's pixels and the cropped flag.
struct Fingerprint
{
    // Objects are compared as field values, not as pointers, so a history that puts back copies of
    // the records still matches as long as their fields and order are the same.
    std::vector<QVariantMap> objects;
    QImage image;
    bool cropped = false;

    // The flag and the objects are compared first, so the costly pixel comparison runs only when
    // both already agree.
    bool operator==(const Fingerprint &o) const
    {
        return cropped == o.cropped && objects == o.objects && image == o.image;
    }
};

Fingerprint fingerprint(const ProjectState &s)
{
    Fingerprint f;
    for (const ObjectPtr &o : s.objects)
        f.objects.push_back(o->to_field_map());
    // QImage shares its pixels between copies until one is written to, so keeping many
    // fingerprints in the shadow history doesn't take a full pixel buffer for each.
    f.image = s.original_image;
    f.cropped = s.image_is_cropped;
    return f;
}

// The second number in statm is the count of resident pages, which the page size turns into bytes.
// If the file can't be opened or has no second number the result is 0, and the memory check then
// has nothing to measure.
qint64 resident_bytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Pixel buffers the state holds at once: the current image and the loaded image every
// snapshot shares.
size_t distinct_images(const ProjectState &s)
{
    // Images that share a buffer have the same pixel address, so the set counts them once.
    // constBits() matters here: bits() would detach a shared image and create the very copies
    // being counted.
    std::set<const uchar *> buffers;
    auto add = [&](const QImage &img) {
        if (!img.isNull())
            buffers.insert(img.constBits());
    };
    add(s.original_image);
    for (const HistorySnapshot &h : s.undo_stack)
        add(h.loaded_image);
    for (const HistorySnapshot &h : s.redo_stack)
        add(h.loaded_image);
    return buffers.size();
}

// Ends the process with status 1 at the first broken rule, so later steps never run on a state
// already known to be wrong. The printed step, together with the seed, tells where to stop when
// repeating the run.
[[noreturn]] void fail(long step, const char *what)
{
    std::fprintf(stderr, "soak: step %ld: %s\n", step, what);
    std::exit(1);
}

// Drives one ProjectState and keeps its own expectation beside it. run() draws an operation per
// step; the five editing ones and the turn go through edit(), which checks them and records them
// in the shadow stacks, while undo() and redo() move states between those stacks and compare.
// check_bounds() follows each step. The shadow stacks start empty, so loading the image must leave
// no history behind.
class Soak
{
public:
    explicit Soak(unsigned seed)
      : rng_(seed)
    {
        // The three channels mix x and y differently and wrap at 256, so a shifted or turned
        // picture has different pixels. At x = 40, y = 10 the bytes are 290 - 256 = 34, 30 and 40
        // ^ 10 = 34.
        QImage img(3000, 2000, QImage::Format_RGB888);
        for (int y = 0; y < img.height(); ++y) {
            uchar *row = img.scanLine(y);
            for (int x = 0; x < img.width(); ++x) {
                row[3 * x] = uchar(x * 7 + y);
                row[3 * x + 1] = uchar(y * 3);
                row[3 * x + 2] = uchar(x ^ y);
            }
        }
        // A row takes 3 x 3000 = 9000 bytes, already a multiple of four, so 2000 rows make
        // 18,000,000 bytes, the unit of the memory bound.
        image_bytes_ = img.sizeInBytes();
        state_.load_image_from_memory(img, QStringLiteral("Soak"));
        // Measured after loading, so the bound has to cover only what the edits add.
        baseline_rss_ = resident_bytes();
    }

    void run(long steps)
    {
        static const char *const names[] = { "add",  "select", "delete", "property", "move",
                                             "crop", "turn",   "undo",   "redo" };
        // The weights add up to 100 and can be read as percentages. Names, weights and the case
        // numbers below share one order, so a new operation has to be put in the same place in
        // each, and the counter array must grow with them.
        static const int weights[] = { 18, 12, 8, 16, 14, 4, 2, 16, 10 };
        std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
        long counts[9] = {};
        long recorded = 0;
        for (step_ = 1; step_ <= steps; ++step_) {
            const int op = pick(rng_);
            ++counts[op];
            switch (op) {
                case 0:
                    recorded += edit([&] { return add(); });
                    break;
                case 1:
                    select();
                    break;
                case 2:
                    recorded += edit([&] { return delete_selected(); });
                    break;
                case 3:
                    recorded += edit([&] { return change_property(); });
                    break;
                case 4:
                    recorded += edit([&] { return move(); });
                    break;
                case 5:
                    recorded += edit([&] { return crop(); });
                    break;
                case 6:
                    recorded += edit([&] { return turn(); });
                    break;
                case 7:
                    undo();
                    break;
                case 8:
                    redo();
                    break;
            }
            check_bounds();
        }
        std::printf("soak: %ld steps (seed-reproducible), %ld recorded edits\n", steps, recorded);
        for (int i = 0; i < 9; ++i)
            std::printf("  %-8s %ld\n", names[i], counts[i]);
        std::printf("  objects at the end %zu, most images held at once %zu (limit %d)\n",
                    state_.objects.size(),
                    max_images_,
                    HISTORY_LIMIT + 1);
        std::printf("  resident memory: %.0f MB after load, peak %.0f MB, bound %.0f MB\n",
                    baseline_rss_ / 1e6,
                    peak_rss_ / 1e6,
                    rss_bound() / 1e6);
    }

private:
    // Both ends are included, which is why callers picking an index pass size - 1 and must rule
    // out an empty list first. Each random choice draws from rng_, so one added or removed draw
    // changes the rest of the sequence for a given seed.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool coin() { return uniform(0, 1) == 1; }

    // The type of the current value decides what is drawn, and the field name narrows it. Strings
    // without a branch of their own and other types come back unchanged, so change_property() sees
    // no difference for them.
    QVariant random_value(const QVariant &current, const QString &field)
    {
        static const char *const colors[] = { "red",   "blue",  "green",  "yellow",
                                              "black", "white", "orange", "#336699" };
        // "dashed" is no line style: the record refuses it.
        static const char *const styles[] = { "solid", "dash", "dot", "dashdot", "dashed" };
        const int extent = std::max(state_.original_image.width(), state_.original_image.height());
        switch (current.typeId()) {
            case QMetaType::Int:
                if (field == QLatin1String("rotation"))
                    return uniform(0, 359);
                if (field == QLatin1String("width") || field == QLatin1String("height") ||
                    field == QLatin1String("size") || field == QLatin1String("r"))
                    return uniform(1, 200);
                // Remaining integers are treated as positions and may lie up to 50 outside the
                // longer side: -50 to 3050 on the 3000 x 2000 image, for x and y alike.
                return uniform(-50, extent + 50);
            case QMetaType::Bool:
                return coin();
            case QMetaType::QString:
                if (field == QLatin1String("color"))
                    return QString::fromLatin1(colors[uniform(0, 7)]);
                if (field == QLatin1String("line_style"))
                    return QString::fromLatin1(styles[uniform(0, 4)]);
                // The step number makes the text differ from that of earlier steps, so a text
                // change is a real one.
                if (field == QLatin1String("text"))
                    return QStringLiteral("Schritt %1").arg(step_);
                return current;
            default:
                return current;
        }
    }

    // Every kind of the model's list, with random values for its own fields.
    bool add()
    {
        const std::vector<KindInfo> &kinds = kind_list();
        const KindInfo &kind = kinds[size_t(uniform(0, int(kinds.size()) - 1))];
        ObjectPtr o = kind.make();
        // The id is left out so that the record keeps the one it was made with. The result of
        // set() is not checked, since a drawn value may be refused.
        for (const FieldDef &f : kind.fields())
            if (f.set && f.name != QLatin1String("id"))
                o->set(f.name, random_value(f.get(*o), f.name));
        state_.add_object(o);
        if (!same_object(state_.selected_object, o))
            fail(step_, "an added object is not selected");
        return true;
    }

    void select()
    {
        ObjectPtr o;
        // With objects present, one time in six the pointer stays null, so clearing the selection
        // is exercised too.
        if (!state_.objects.empty() && uniform(0, 5) > 0)
            o = state_.objects[size_t(uniform(0, int(state_.objects.size()) - 1))];
        const Fingerprint fp = fingerprint(state_);
        const size_t undo_size = state_.undo_stack.size();
        state_.select_object(o);
        if (!(fingerprint(state_) == fp) || state_.undo_stack.size() != undo_size)
            fail(step_, "selecting changed the document or the history");
    }

    // undo() and redo() require an empty selection afterwards, so an edit often starts without
    // one. With no objects the selection stays null, and callers have to handle that.
    void ensure_selection()
    {
        if (!state_.selected_object && !state_.objects.empty())
            state_.select_object(
              state_.objects[size_t(uniform(0, int(state_.objects.size()) - 1))]);
    }

    bool delete_selected()
    {
        ensure_selection();
        // Read before the call, because deleting changes the selection this answer depends on.
        const bool expected = state_.selected_object != nullptr;
        state_.delete_selected();
        return expected;
    }

    bool change_property()
    {
        ensure_selection();
        if (!state_.selected_object)
            return false;
        static const char *const properties[] = { "color",      "width",     "size",
                                                  "text",       "bg_color",  "bg_border",
                                                  "line_style", "rotation",  "font_family",
                                                  "bold",       "underline", "shadow" };
        const BaseObject &o = *state_.selected_object;
        PropertyChanges changes;
        bool differs = false;
        // Shuffling the indices gives distinct names within one batch: n = 3 uses entries 3, 2 and
        // 1. Each value can therefore be compared with the record as it is now, without regard to
        // earlier changes in the same batch.
        std::vector<int> order(std::size(properties));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng_);
        for (int n = uniform(1, 3); n > 0; --n) {
            const QString name = QString::fromLatin1(properties[order[size_t(n)]]);
            // A property the kind lacks is still sent, with an integer as its value, so the update
            // also meets names that don't fit the selected record.
            const QVariant current = o.has_field(name) ? o.get(name) : QVariant(1);
            // Now and then the value it already has, which must record nothing.
            const QVariant value = uniform(0, 4) == 0 ? current : random_value(current, name);
            // A value the field's rule refuses changes nothing.
            if (o.accepts(name, value) && o.get(name) != value)
                differs = true;
            // Refused and unchanged values are sent as well; the returned flag predicts whether
            // the whole batch records a snapshot, one however many values differ.
            changes.push_back({ name, value });
        }
        state_.update_selected_properties(changes);
        return differs;
    }

    // As the canvas items do after a drag: record, change the record, notify.
    bool move()
    {
        ensure_selection();
        if (!state_.selected_object)
            return false;
        const int dx = uniform(-40, 40), dy = uniform(-40, 40);
        // The snapshot has to come before the coordinates change, or undo would return to the new
        // position. It is taken even when dx and dy are both 0, so the move still counts as
        // recorded.
        state_.save_to_undo();
        BaseObject &o = *state_.selected_object;
        // Only the coordinate fields the kind has are shifted, and a target moves along with its
        // object.
        for (const char *f : { "x", "x1", "x2", "cx", "target_x" })
            if (o.has_field(QLatin1String(f)))
                o.set(QLatin1String(f), o.get(QLatin1String(f)).toInt() + dx);
        for (const char *f : { "y", "y1", "y2", "cy", "target_y" })
            if (o.has_field(QLatin1String(f)))
                o.set(QLatin1String(f), o.get(QLatin1String(f)).toInt() + dy);
        state_.notify_listeners();
        return true;
    }

    bool crop()
    {
        const int w = state_.original_image.width(), h = state_.original_image.height();
        // Mostly small trims, now and then one that is too small or reaches beyond the image.
        int left = uniform(-5, w / 40), top = uniform(-5, h / 40);
        int right = w - uniform(-5, w / 40), bottom = h - uniform(-5, h / 40);
        // Here the sides are at most 12, so of the sizes 0 to 12 only 11 and 12 pass the limit
        // below. With left = 30, right lies between 30 and 42. An image already under 400 on a
        // side takes this branch each time, which keeps it from being trimmed away step by step.
        if (w < 400 || h < 400 || uniform(0, 9) == 0) {
            right = std::clamp(left, 0, w) + uniform(0, 12);
            bottom = std::clamp(top, 0, h) + uniform(0, 12);
        }
        // The expected size is worked out here while apply_crop() gets the raw edges, so its own
        // clamping is tested. Edges of -5 and 3005 on a width of 3000 become 0 and 3000, which
        // still counts as an edit.
        const int cl = std::clamp(left, 0, w), cr = std::clamp(right, 0, w);
        const int ct = std::clamp(top, 0, h), cb = std::clamp(bottom, 0, h);
        state_.apply_crop(left, top, right, bottom);
        const bool expected = cr - cl > 10 && cb - ct > 10;
        if (expected && state_.original_image.size() != QSize(cr - cl, cb - ct))
            fail(step_, "a crop gave the wrong size");
        return expected;
    }

    bool turn()
    {
        const QSize before = state_.original_image.size();
        const size_t count = state_.objects.size();
        state_.rotate_image_90();
        if (state_.original_image.size() != before.transposed() || state_.objects.size() != count)
            fail(step_, "a quarter turn gave the wrong size or lost objects");
        return true;
    }

    // Runs one edit; when it recorded a snapshot, undo and redo are checked against the states
    // around it and the shadow history moves on.
    template<class Edit>
    long edit(Edit &&run_edit)
    {
        const Fingerprint before = fingerprint(state_);
        const size_t undo_size = state_.undo_stack.size();
        // The edit returns its own prediction of whether a snapshot is due, which is then held
        // against what the state did.
        const bool recorded = run_edit();
        const Fingerprint after = fingerprint(state_);
        if (!recorded) {
            if (!(after == before) || state_.undo_stack.size() != undo_size)
                fail(step_, "an edit that changes nothing touched the document or history");
            return 0;
        }
        // A full history drops its oldest entry, so its size stays at the limit instead of growing
        // by one.
        if (state_.undo_stack.size() != std::min<size_t>(undo_size + 1, HISTORY_LIMIT) ||
            !state_.redo_stack.empty() || !state_.is_dirty)
            fail(step_, "an edit did not record exactly one snapshot");
        // These calls go to the state directly, not through undo() and redo() below, which would
        // move the shadow stacks. The pair ends on the state after the edit, so the shadow history
        // then advances just once.
        if (!state_.undo() || !(fingerprint(state_) == before))
            fail(step_, "undo did not restore the state before the edit");
        if (!state_.redo() || !(fingerprint(state_) == after))
            fail(step_, "redo did not restore the state after the edit");
        shadow_undo_.push_back(before);
        if (shadow_undo_.size() > size_t(HISTORY_LIMIT))
            shadow_undo_.erase(shadow_undo_.begin());
        // A new edit makes the undone states unreachable, as the state's empty redo stack showed
        // above.
        shadow_redo_.clear();
        return 1;
    }

    void undo()
    {
        const Fingerprint now = fingerprint(state_);
        const bool done = state_.undo();
        if (done != !shadow_undo_.empty())
            fail(step_, "undo's result disagrees with the history");
        if (!done) {
            if (!(fingerprint(state_) == now))
                fail(step_, "an empty undo changed the document");
            return;
        }
        if (!(fingerprint(state_) == shadow_undo_.back()) || state_.selected_object)
            fail(step_, "undo did not give back the recorded state");
        // One entry leaves one stack and one joins the other, so the total is unchanged and no
        // trimming is needed here or in redo().
        shadow_undo_.pop_back();
        shadow_redo_.push_back(now);
    }

    void redo()
    {
        const Fingerprint now = fingerprint(state_);
        const bool done = state_.redo();
        if (done != !shadow_redo_.empty())
            fail(step_, "redo's result disagrees with the history");
        if (!done) {
            if (!(fingerprint(state_) == now))
                fail(step_, "an empty redo changed the document");
            return;
        }
        if (!(fingerprint(state_) == shadow_redo_.back()) || state_.selected_object)
            fail(step_, "redo did not give back the undone state");
        shadow_redo_.pop_back();
        shadow_undo_.push_back(now);
    }

    // Slack over the images: objects, allocator caches and, under AddressSanitizer, its
    // quarantine of freed blocks (256 MB by default).
    qint64 rss_bound() const
    {
        // One image per snapshot plus the current one. Crops shrink and turns keep the pixel
        // count, so the loaded image's size serves for each. The cast makes the product 64-bit.
        return baseline_rss_ + qint64(HISTORY_LIMIT + 1) * image_bytes_ + (320LL << 20);
    }

    void check_bounds()
    {
        // Undo and redo entries share one limit, because undoing moves a snapshot across rather
        // than freeing it.
        if (state_.undo_stack.size() + state_.redo_stack.size() > size_t(HISTORY_LIMIT))
            fail(step_, "the history holds more snapshots than its limit");
        max_images_ = std::max(max_images_, distinct_images(state_));
        if (max_images_ > size_t(HISTORY_LIMIT + 1))
            fail(step_, "more images are held than the history can need");
        // Memory is sampled every 25th step, so a run shorter than that reports a peak of 0.
        if (step_ % 25 == 0) {
            peak_rss_ = std::max(peak_rss_, resident_bytes());
            if (peak_rss_ > rss_bound())
                fail(step_, "resident memory beyond the history's bound");
        }
    }

    std::mt19937 rng_;
    ProjectState state_;
    // The newest state is at the back: the back of shadow_undo_ is what the next undo must
    // produce, and likewise for redo.
    std::vector<Fingerprint> shadow_undo_, shadow_redo_;
    qint64 image_bytes_ = 0;
    qint64 baseline_rss_ = 0;
    qint64 peak_rss_ = 0;
    size_t max_images_ = 0;
    long step_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    long steps = 10'000;
    unsigned seed = 1;
    // Options are read as name and value pairs. An unknown name is skipped with its value, and a
    // last name without a value is ignored: after "--steps 50 --seed" the seed stays 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--steps"))
            steps = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed"))
            seed = unsigned(std::atol(argv[i + 1]));
    }
    Soak soak(seed);
    soak.run(steps);
    return 0;
}
