// Project file bytes through the reader and into the state, then the history over what
// opened; whatever the reader accepts must also survive being written and read again, and
// draw on a small picture within the harness's time and memory limits (a field value must
// never make an object cost more than the part of it on the picture).
// The first byte chooses what the rest is: odd, a whole archive; even, the text of
// document.json, packed with a small picture into an archive that is otherwise sound (the
// archive's checksums would stop most mutations long before the document is read).
#include "fuzz_support.h"

#include "io/project_file.h"
#include "render/render_engine.h"

#include <QBuffer>

using namespace orvane;

namespace {

std::vector<QVariantMap> field_maps(const std::vector<ObjectPtr> &objects)
{
    std::vector<QVariantMap> maps;
    for (const ObjectPtr &o : objects)
        maps.push_back(o->to_field_map());
    return maps;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QByteArray picture = [] {
        QImage img(6, 4, QImage::Format_RGB888);
        img.fill(QColor(20, 120, 220));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "png");
        return png;
    }();
    const QByteArray rest = fuzz::bytes_of(data + 1, size - 1);
    const QByteArray bytes = (data[0] & 1) ? rest : write_project(rest, picture, QImage());
    ProjectContent content;
    try {
        content = read_project(bytes);
    } catch (const DocumentError &) {
        return 0;
    }
    if (content.image.isNull() || content.image.format() != QImage::Format_RGB888)
        __builtin_trap();

    // Written again, the project reads back to the same objects and pixels.
    const QByteArray again = write_project(document_json(content.objects,
                                                         content.next_step_number,
                                                         image_member_name(content.image_bytes),
                                                         content.geometry,
                                                         content.frame),
                                           content.image_bytes,
                                           QImage(),
                                           content.objects);
    const ProjectContent reread = read_project(again);
    if (field_maps(reread.objects) != field_maps(content.objects) ||
        reread.image != content.image || reread.next_step_number != content.next_step_number)
        __builtin_trap();

    // Drawn onto a small picture as the image export does.
    static const QImage small = [] {
        QImage img(40, 30, QImage::Format_RGB888);
        img.fill(QColor(128, 128, 128));
        return img;
    }();
    static const RenderEngine engine([](int px) {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(std::max(1, px));
        return font;
    });
    QList<QVariantMap> maps;
    for (const ObjectPtr &o : content.objects)
        maps.append(o->to_field_map());
    if (engine.draw_all_objects(small, maps).size() != small.size())
        __builtin_trap();

    // Opened through the state as the open command does, then edited and undone.
    const QString path = fuzz::scratch_dir() + QStringLiteral("/eingabe.orvane");
    if (!fuzz::write_file(path, bytes))
        return 0;
    ProjectState state;
    load_document_file(state, path);
    const std::vector<QVariantMap> opened = field_maps(state.objects);
    if (opened != field_maps(content.objects))
        __builtin_trap();
    state.add_object(create_object(QStringLiteral("step")));
    state.rotate_image_90();
    state.undo();
    state.undo();
    if (field_maps(state.objects) != opened || state.original_image != content.image)
        __builtin_trap();
    return 0;
}
