#pragma once
// Reading the ZIP container of a project file (libzip). The bytes are treated as hostile:
// member count, size and compression-ratio caps, no names that leave the archive.

#include <QByteArray>

#include <memory>

struct zip;

namespace orvane {

// An archive opened from its bytes for reading. Raises ProjectError.
class ProjectArchive
{
public:
    explicit ProjectArchive(const QByteArray &bytes);
    ProjectArchive(const ProjectArchive &) = delete;
    ProjectArchive &operator=(const ProjectArchive &) = delete;

    // The member's bytes, refused when missing, larger than `cap` or inflating suspiciously.
    QByteArray read(const char *name, qint64 cap) const;

private:
    struct Closer
    {
        void operator()(struct zip *archive) const;
    };
    QByteArray bytes_; // the source reads from it until the archive is closed
    std::unique_ptr<struct zip, Closer> archive_;
};

} // namespace orvane
