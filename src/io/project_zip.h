#pragma once
// The ZIP container of a project file (libzip), both ways. Reading treats the bytes as
// hostile: member count, size and compression-ratio caps, no names that leave the archive.

#include <QByteArray>

#include <memory>
#include <vector>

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

// One member of an archive to be written.
struct ZipMember
{
    QByteArray name;
    QByteArray data;
    bool compress = false; // the pictures are compressed already
};

// The archive of these members, in this order. Raises DocumentError.
QByteArray pack_zip(const std::vector<ZipMember> &members);

} // namespace orvane
