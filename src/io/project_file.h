#pragma once
// Orvane project files (.orvane): a ZIP holding document.json (format number, writer
// version, the image's member name and size, the step counter and every object as its
// field map in list order), the image (the loaded file's own bytes while its pixels are
// unchanged, else a lossless PNG) and preview.png for file managers.
//
// The reader treats every byte as hostile: member count, size and compression-ratio caps,
// no paths that leave the archive, type and range checks on every field, the image's pixel
// cap. Any fault raises ProjectError before anything outside the reader is touched.

#include "io/project_format.h"
#include "io/project_json.h"
#include "model/project_state.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace orvane {

class JpegStream;
class RowSource;

// The content of a project file, as the state needs it.
using ProjectContent = DocumentContent;

// Reads a whole project from its bytes or from a file. Raises ProjectError.
ProjectContent read_project(const QByteArray &bytes);
ProjectContent read_project_file(const QString &path);
// The same for a document that is only read, not shown: when its image member is a JPEG
// shown whole and upright, `stream` gets its decode, still running on a thread of its own,
// and the content's images are the stream's, final row by row as it says; else `stream`
// stays empty and everything is decoded on return.
ProjectContent read_project_file(const QString &path, std::unique_ptr<JpegStream> &stream);
// The reason given when the project's image member does not decode.
QString unusable_project_image(const QString &detail);
// The same members unpacked in a directory (the recovery store keeps them so).
ProjectContent read_project_directory(const QString &dir);

// The image member of a document and how the current image derives from it: the loaded
// file's bytes with the document's turns and crop while they still decode to the loaded
// picture, else the current pixels as PNG.
struct ProjectImage
{
    ImageFileSource file;   // the loaded file; empty: the member is `picture` as PNG
    QImage picture;         // the current image
    ImageGeometry geometry; // how `picture` derives from `file` (whole for a PNG of it)

    // "image.jpg" or "image.png".
    QString member_name() const;
    // Writes the member's bytes: the file's in pieces (SourceChanged when it is no longer
    // what was loaded), or the picture encoded as PNG straight into `out`.
    ImageFileSource::Copy write_to(QIODevice &out) const;
    // The member's bytes in memory. Raises DocumentError.
    QByteArray encoded() const;
    // The same picture as a PNG of its pixels, for a file that changed after it was opened.
    ProjectImage as_png() const;
};
ProjectImage project_image(const ProjectState &state);
// The same from copies of the state's image, loaded_file() and geometry (for a worker).
ProjectImage project_image(const QImage &image,
                           const ImageFileSource &loaded,
                           const ImageGeometry &geometry);

// document.json for that image member.
QByteArray project_document_json(const std::vector<ObjectPtr> &objects,
                                 int next_step_number,
                                 const ProjectImage &image,
                                 const FrameStyle &frame = {});

// The whole archive in memory, with a member for each picture the objects place (their
// original bytes). `preview` may be null (recovery saves go without one). Raises
// DocumentError, also for more than MAX_PICTURE_MEMBERS pictures.
QByteArray write_project(const QByteArray &document,
                         const QByteArray &image_bytes,
                         const QImage &preview,
                         const std::vector<ObjectPtr> &objects = {});

// The distinct pictures the objects place, in list order. Raises DocumentError for more than
// MAX_PICTURE_MEMBERS of them.
std::vector<PicturePtr> placed_pictures(const std::vector<ObjectPtr> &objects);

// The preview member: the flattened picture at most PREVIEW_SIZE on its long side.
QImage project_preview(const QImage &flattened);
// The same from rows made band by band, averaged down as they come, so the flattened
// picture never exists whole. Exceptions of the rows pass through.
QImage project_preview(const RowSource &rows);

// Writes atomically (QSaveFile); an existing file survives a failure. Raises DocumentError.
void write_project_file(const QString &path, const QByteArray &archive);

// Everything a project file holds, taken from the document (copies: a worker writes them).
struct ProjectParts
{
    std::vector<ObjectPtr> objects;
    int next_step_number = 1;
    FrameStyle frame;
    ProjectImage image;
    QImage preview; // may be null
};
// Writes the project atomically, the image member streamed from its file or encoder into
// the archive; a file that changed since it was opened is stored as a PNG of the picture
// instead. Raises DocumentError; an existing file survives a failure.
void write_project_file(const QString &path, const ProjectParts &parts);

// True when the path names a project by its ending (any case).
bool is_project_path(const QString &path);

// Opens an image or a project file into the state. Raises ProjectError for projects and
// DocumentError for images; the state stays untouched on failure.
void load_document_file(ProjectState &state, const QString &path);

// "image.jpg" or "image.png", by the bytes' signature (the first eight suffice); empty when
// they are neither.
QString image_member_name(const QByteArray &image_bytes);

} // namespace orvane
