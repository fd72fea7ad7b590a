#pragma once
// The names, numbers and caps of the Orvane project format, and its error type; shared by
// the ZIP wrapper, the document.json writer and reader and the project file operations.

#include "codec/document_error.h"

#include <QString>
#include <QtGlobal>

namespace orvane {

// 2: the image member is the loaded picture, with the turns and crop of the current image.
inline constexpr int PROJECT_FORMAT = 2;
inline constexpr const char *PROJECT_SUFFIX = ".orvane";
inline constexpr const char *DOCUMENT_MEMBER = "document.json";
inline constexpr const char *PREVIEW_MEMBER = "preview.png";
inline constexpr int PREVIEW_SIZE = 512;

// Caps of the reader. An archive member larger than these, or one that inflates more than
// MAX_COMPRESSION_RATIO times, is refused before it is unpacked.
inline constexpr qint64 MAX_DOCUMENT_BYTES = 32LL * 1024 * 1024;
inline constexpr qint64 MAX_IMAGE_MEMBER_BYTES = 1024LL * 1024 * 1024;
inline constexpr qint64 MAX_PROJECT_FILE_BYTES = MAX_IMAGE_MEMBER_BYTES + 2 * MAX_DOCUMENT_BYTES;
inline constexpr qint64 MAX_COMPRESSION_RATIO = 200;
inline constexpr int MAX_ARCHIVE_MEMBERS = 64;
// Placed pictures, each a member of its own beside document.json, the image and the preview.
inline constexpr int MAX_PICTURE_MEMBERS = MAX_ARCHIVE_MEMBERS - 4;
inline constexpr int MAX_OBJECTS = 100'000;

// A project that cannot be read (or written); message() is the reason, in German.
class ProjectError : public DocumentError
{
public:
    using DocumentError::DocumentError;
};

[[noreturn]] inline void project_fail(const QString &reason)
{
    throw ProjectError(reason);
}

} // namespace orvane
