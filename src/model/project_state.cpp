#include "model/project_state.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

#if defined(__GLIBC__)
#include <execinfo.h>
#include <unistd.h>
#endif

namespace orvane {

namespace {

// Set while a JPEG is decoded: the decoder reports a cut-off file only as a warning and
// fills the missing rows with grey (baseline: "Premature end of JPEG file") or shows only
// its first blurred scans (progressive: "premature end of data segment"), which must not
// pass for a good image.
bool g_collect_decoder_warnings = false;
bool g_decoder_reported_truncation = false;
QtMessageHandler g_previous_handler = nullptr;

void decoder_message_handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (g_collect_decoder_warnings && type == QtWarningMsg &&
        msg.contains(QLatin1String("premature end"), Qt::CaseInsensitive)) {
        g_decoder_reported_truncation = true;
        return;
    }
    if (g_previous_handler)
        g_previous_handler(type, ctx, msg);
}

QString reader_error_text(const QImageReader &reader)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("Die Datei wurde nicht gefunden.");
    case QImageReader::DeviceError:
        return QStringLiteral("Die Datei konnte nicht gelesen werden (%1).").arg(reader.errorString());
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("Die Datei ist kein unterstütztes Bild (JPEG oder PNG erwartet).");
    case QImageReader::InvalidDataError:
        return QStringLiteral("Die Bilddaten sind beschädigt oder unvollständig (%1).")
            .arg(reader.errorString());
    default:
        return QStringLiteral("Das Bild konnte nicht dekodiert werden (%1).")
            .arg(reader.errorString());
    }
}

QImage decode(QImageReader &reader)
{
    configure_image_limits();
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MAX_IMAGE_PIXELS)
        throw DocumentError(QStringLiteral("Das Bild ist mit %1 × %2 Pixeln zu groß "
                                           "(höchstens %3 Megapixel).")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(MAX_IMAGE_PIXELS / 1'000'000));

    const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
    g_decoder_reported_truncation = false;
    g_collect_decoder_warnings = jpeg;
    g_previous_handler = qInstallMessageHandler(decoder_message_handler);
    QImage image = reader.read();
    qInstallMessageHandler(g_previous_handler);
    g_collect_decoder_warnings = false;

    if (image.isNull()) {
        if (reader.error() == QImageReader::UnknownError && size.isValid())
            throw DocumentError(
                QStringLiteral("Nicht genug Arbeitsspeicher, um das Bild zu öffnen."));
        throw DocumentError(reader_error_text(reader));
    }
    if (g_decoder_reported_truncation)
        throw DocumentError(
            QStringLiteral("Die Bilddaten sind beschädigt oder unvollständig."));
    return to_rgb888(image);
}

constexpr const char *X_FIELDS[] = {"x", "x1", "x2", "cx", "target_x"};
constexpr const char *Y_FIELDS[] = {"y", "y1", "y2", "cy", "target_y"};

void shift_fields(BaseObject &o, const char *const *names, size_t count, int delta)
{
    for (size_t i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (o.has_field(name))
            o.set(name, o.get(name).toInt() + delta);
    }
}

int round_half_even(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

void configure_image_limits()
{
    // Megabytes for one decoded frame: the pixel cap at four bytes per pixel, plus slack.
    const int limit_mb = int(MAX_IMAGE_PIXELS * 4 / (1024 * 1024)) + 64;
    if (QImageReader::allocationLimit() < limit_mb)
        QImageReader::setAllocationLimit(limit_mb);
}

QImage to_rgb888(const QImage &image)
{
    if (image.isNull())
        return image;
    if (image.format() == QImage::Format_RGB888)
        return image;
    QImage out;
    if (image.hasAlphaChannel()) {
        // Straight (not premultiplied) RGBA keeps each pixel's stored colour; the alpha
        // byte is then dropped instead of blended against a background.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        if (rgba.isNull())
            throw DocumentError(QStringLiteral("Nicht genug Arbeitsspeicher für das Bild."));
        out = QImage(rgba.size(), QImage::Format_RGB888);
        if (out.isNull())
            throw DocumentError(QStringLiteral("Nicht genug Arbeitsspeicher für das Bild."));
        for (int y = 0; y < rgba.height(); ++y) {
            const uchar *src = rgba.constScanLine(y);
            uchar *dst = out.scanLine(y);
            for (int x = 0; x < rgba.width(); ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
        }
    } else {
        out = image.convertToFormat(QImage::Format_RGB888);
        if (out.isNull())
            throw DocumentError(QStringLiteral("Nicht genug Arbeitsspeicher für das Bild."));
    }
    return out;
}

QImage decode_image_file(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DocumentError(QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(path));
    if (!info.isFile())
        throw DocumentError(QStringLiteral("„%1“ ist keine Datei.").arg(path));
    if (info.size() == 0)
        throw DocumentError(QStringLiteral("Die Datei „%1“ ist leer.").arg(path));
    QImageReader reader(path);
    return decode(reader);
}

QImage decode_image_data(const QByteArray &data)
{
    if (data.isEmpty())
        throw DocumentError(QStringLiteral("Es sind keine Bilddaten vorhanden."));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader);
}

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

HistorySnapshot ProjectState::take_snapshot() const
{
    HistorySnapshot s;
    s.objects.reserve(objects.size());
    for (const ObjectPtr &o : objects)
        s.objects.push_back(o->clone());
    s.image = original_image; // shares the pixels; images are never changed in place
    s.image_is_cropped = image_is_cropped;
    return s;
}

void ProjectState::restore(HistorySnapshot snapshot)
{
    objects = std::move(snapshot.objects);
    original_image = std::move(snapshot.image);
    image_is_cropped = snapshot.image_is_cropped;
}

void ProjectState::save_to_undo()
{
    undo_stack.push_back(take_snapshot());
    redo_stack.clear();
    while (undo_stack.size() > size_t(HISTORY_LIMIT))
        undo_stack.erase(undo_stack.begin());
    is_dirty = true;
}

void ProjectState::add_object(const ObjectPtr &object)
{
    save_to_undo();
    objects.push_back(object);
    selected_object = object;
    notify_listeners();
}

void ProjectState::delete_selected()
{
    if (!selected_object)
        return;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (same_object(*it, selected_object)) {
            save_to_undo();
            objects.erase(it);
            selected_object.reset();
            notify_listeners();
            return;
        }
    }
}

void ProjectState::select_object(const ObjectPtr &object)
{
    if (same_object(object, selected_object))
        return;
    selected_object = object;
    notify_listeners();
}

void ProjectState::update_selected_properties(const PropertyChanges &c)
{
    if (!selected_object)
        return;
    BaseObject &o = *selected_object;
    std::vector<std::pair<QString, QVariant>> changing;
    auto consider = [&](const char *name, const auto &arg) {
        if (!arg)
            return;
        const QString key = QString::fromLatin1(name);
        const QVariant value = QVariant::fromValue(*arg);
        if (o.has_field(key) && o.get(key) != value)
            changing.emplace_back(key, value);
    };
    consider("color", c.color);
    consider("width", c.width);
    consider("size", c.size);
    consider("text", c.text);
    consider("bg_color", c.bg_color);
    consider("bg_border", c.bg_border);
    consider("line_style", c.line_style);
    consider("rotation", c.rotation);
    consider("font_family", c.font_family);
    consider("bold", c.bold);
    consider("underline", c.underline);
    consider("shadow", c.shadow);
    if (changing.empty())
        return;

    save_to_undo();
    for (const auto &[key, value] : changing) {
        o.set(key, value);
        if (key == QLatin1String("width")) {
            if (auto symbol = dynamic_cast<SymbolObject *>(&o)) {
                symbol->height = symbol->width;
                current_symbol_size = symbol->width;
            }
        } else if (key == QLatin1String("size")) {
            if (auto step = dynamic_cast<StepObject *>(&o)) {
                step->r = step->size;
                current_step_size = step->size;
            }
        }
    }
    notify_listeners();
}

bool ProjectState::undo()
{
    if (undo_stack.empty())
        return false;
    redo_stack.push_back(take_snapshot());
    HistorySnapshot s = std::move(undo_stack.back());
    undo_stack.pop_back();
    restore(std::move(s));
    selected_object.reset();
    notify_listeners();
    return true;
}

bool ProjectState::redo()
{
    if (redo_stack.empty())
        return false;
    undo_stack.push_back(take_snapshot());
    HistorySnapshot s = std::move(redo_stack.back());
    redo_stack.pop_back();
    restore(std::move(s));
    selected_object.reset();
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
}

void ProjectState::start_document(const QImage &image, const QString &path)
{
    image_path = path;
    original_image = image;
    compute_derived_sizes();
    objects.clear();
    selected_object.reset();
    undo_stack.clear();
    redo_stack.clear();
    is_dirty = false;
    next_step_number = 1;
    image_is_cropped = false;
    notify_listeners();
}

void ProjectState::load_image(const QString &path)
{
    const QImage image = decode_image_file(path); // throws before anything changes
    start_document(image, path);
}

void ProjectState::load_image_from_memory(const QImage &image, const QString &name)
{
    if (image.isNull())
        throw DocumentError(QStringLiteral("Es sind keine Bilddaten vorhanden."));
    start_document(to_rgb888(image), name);
}

void ProjectState::load_image_from_memory(const QByteArray &encoded, const QString &name)
{
    start_document(decode_image_data(encoded), name);
}

void ProjectState::apply_crop(int left, int top, int right, int bottom)
{
    if (!has_image())
        return;
    const int w = original_image.width();
    const int h = original_image.height();
    left = std::clamp(left, 0, w);
    right = std::clamp(right, 0, w);
    top = std::clamp(top, 0, h);
    bottom = std::clamp(bottom, 0, h);
    if (right - left <= 10 || bottom - top <= 10)
        return;

    const QImage cropped = original_image.copy(left, top, right - left, bottom - top);
    if (cropped.isNull())
        throw DocumentError(QStringLiteral("Nicht genug Arbeitsspeicher zum Zuschneiden."));
    save_to_undo();
    original_image = cropped;
    image_is_cropped = true;
    for (const ObjectPtr &o : objects) {
        shift_fields(*o, X_FIELDS, std::size(X_FIELDS), -left);
        shift_fields(*o, Y_FIELDS, std::size(Y_FIELDS), -top);
    }
    selected_object.reset();
    notify_listeners();
}

void ProjectState::rotate_image_90()
{
    if (!has_image())
        return;
    const QImage &src = original_image;
    const int w = src.width();
    const int h = src.height();
    QImage turned(h, w, QImage::Format_RGB888);
    if (turned.isNull())
        throw DocumentError(QStringLiteral("Nicht genug Arbeitsspeicher zum Drehen."));
    // Old (x, y) lands at (h - 1 - y, x): each source row becomes a destination column.
    uchar *dst = turned.bits();
    const qsizetype dst_stride = turned.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        const uchar *row = src.constScanLine(y);
        uchar *column = dst + 3 * qsizetype(h - 1 - y);
        for (int x = 0; x < w; ++x)
            std::memcpy(column + x * dst_stride, row + 3 * x, 3);
    }
    save_to_undo();
    original_image = turned;
    image_is_cropped = true;
    objects.clear();
    selected_object.reset();
    notify_listeners();
}

} // namespace orvane
