/*
 * Opens a project's ZIP archive from memory and unpacks single members of it. The constructor
 * checks the signature, the structure, the number of members and every name; read then finds one
 * member, checks its stated sizes before it allocates anything and unpacks it in full. libzip
 * works directly on the bytes held by the object, so these must stay unchanged for as long as the
 * archive is open. Faults raise ProjectError, and the handles are released by their owners on the
 * way out.
 */
#include "io/project_zip.h"

#include "io/project_format.h"

#include <QCoreApplication>
#include <QString>

#include <zip.h>

#include <algorithm>

namespace orvane {

namespace {

// The mark of a local file header. An archive without members starts with a different record and
// is therefore refused, as is one with other data in front.
const QByteArray ZIP_SIGNATURE("PK\x03\x04", 4);

[[noreturn]] void fail(const QString &reason)
{
    project_fail(reason);
}

struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

QString zip_error_text(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// Names that could point outside the archive or hide behind another name.
bool is_safe_member_name(const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains(':'))
        return false;
    // Whole path parts are compared: "a/../b" is refused, "a..b" is not.
    for (const QByteArray &part : name.split('/'))
        if (part == "..")
            return false;
    return true;
}

} // namespace

ProjectArchive::ProjectArchive(const QByteArray &bytes)
  : bytes_(bytes)
{
    if (!bytes_.startsWith(ZIP_SIGNATURE))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Die Datei ist kein Orvane-Projekt (kein ZIP-Archiv)."));
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It does not copy it either, so bytes_ has to
    // outlive archive_.
    zip_source_t *source =
      zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
    if (!source) {
        // The text is copied before zip_error_fini, which releases what the error holds.
        const QString text = zip_error_text(&error);
        zip_error_fini(&error);
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Das Archiv konnte nicht gelesen werden (%1).")
               .arg(text));
    }
    // ZIP_CHECKCONS adds consistency checks of the archive's structure on opening.
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        // Only a successful open takes over the source. After a failure it still belongs to this
        // code and has to be freed; after a success that would be a double free.
        zip_source_free(source);
        const QString text = zip_error_text(&error);
        zip_error_fini(&error);
        fail(
          QCoreApplication::translate("orvane::ProjectFile", "Das ZIP-Archiv ist beschädigt (%1).")
            .arg(text));
    }
    zip_error_fini(&error);
    // From here on archive_ owns the handle. If a check below throws, the destructor does not run,
    // but the finished member is still destroyed and closes the archive.
    archive_.reset(archive);

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > MAX_ARCHIVE_MEMBERS)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Das Archiv enthält zu viele Einträge (%1, höchstens %2).")
               .arg(count)
               .arg(MAX_ARCHIVE_MEMBERS));
    for (zip_int64_t i = 0; i < count; ++i) {
        // The raw name is the one stored in the archive, without conversion by libzip, so the
        // check sees the actual bytes.
        const char *name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name || !is_safe_member_name(QByteArray(name)))
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Das Archiv enthält einen unzulässigen Pfad („%1“).")
                   .arg(name ? QString::fromUtf8(name) : QString()));
    }
}

void ProjectArchive::Closer::operator()(zip_t *archive) const
{
    // Closes without writing anything back, unlike zip_close; the archive is only ever read.
    zip_discard(archive);
}

// Returns the whole member, at most `cap` bytes, or throws. Size and compression are judged by the
// stated values before unpacking. The ratio counts only above 1 MiB and is a whole-number
// division: 10,485,760 bytes packed into 50,000 give 209 and are refused, while exactly 200
// passes.
QByteArray ProjectArchive::read(const char *name, qint64 cap) const
{
    const zip_int64_t index = zip_name_locate(archive_.get(), name, 0);
    if (index < 0)
        fail(
          QCoreApplication::translate("orvane::ProjectFile", "Im Projekt fehlt der Eintrag „%1“.")
            .arg(QLatin1String(name)));
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks in `valid` which entries it has filled in; without both sizes the checks below
    // would have nothing to go by.
    if (zip_stat_index(archive_.get(), zip_uint64_t(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
        fail(QCoreApplication::translate("orvane::ProjectFile", "Der Eintrag „%1“ ist beschädigt.")
               .arg(QLatin1String(name)));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        fail(
          QCoreApplication::translate("orvane::ProjectFile", "Der Eintrag „%1“ ist verschlüsselt.")
            .arg(QLatin1String(name)));
    if (st.size > zip_uint64_t(cap))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Der Eintrag „%1“ ist zu groß (%2 MB, höchstens %3 MB).")
               .arg(QLatin1String(name))
               .arg(double(st.size) / (1024 * 1024), 0, 'f', 1)
               .arg(cap / (1024 * 1024)));
    // A ZIP bomb packs a huge member into a few bytes; real members never come close.
    if (st.size > 1024 * 1024 &&
        st.size / std::max<zip_uint64_t>(st.comp_size, 1) > zip_uint64_t(MAX_COMPRESSION_RATIO))
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Der Eintrag „%1“ ist verdächtig stark komprimiert.")
               .arg(QLatin1String(name)));

    // The handle closes itself when one of the checks below throws.
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
      zip_fopen_index(archive_.get(), zip_uint64_t(index), 0));
    if (!file)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Der Eintrag „%1“ kann nicht entpackt werden (%2).")
               .arg(QLatin1String(name), QString::fromUtf8(zip_strerror(archive_.get()))));
    QByteArray data;
    data.resize(qsizetype(st.size));
    zip_uint64_t done = 0;
    // zip_fread may deliver less than asked for, so the loop goes on until the stated size is
    // reached. A member of size 0 skips it.
    while (done < st.size) {
        const zip_int64_t n = zip_fread(file.get(), data.data() + done, st.size - done);
        // A stream that ends early is no error to libzip ("No error"): the member is short.
        if (n == 0)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Der Eintrag „%1“ ist kürzer als angegeben.")
                   .arg(QLatin1String(name)));
        if (n < 0)
            fail(QCoreApplication::translate("orvane::ProjectFile",
                                             "Der Eintrag „%1“ ist beschädigt (%2).")
                   .arg(QLatin1String(name), QString::fromUtf8(zip_file_strerror(file.get()))));
        done += zip_uint64_t(n);
    }
    // The stated size is the archive's word only: more data than that is damage.
    char extra;
    // Only 0, the end of the data, is accepted. A further byte is refused, and so is a negative
    // result, which means that the read failed.
    if (zip_fread(file.get(), &extra, 1) != 0)
        fail(QCoreApplication::translate("orvane::ProjectFile",
                                         "Der Eintrag „%1“ ist länger als angegeben.")
               .arg(QLatin1String(name)));
    return data;
}

} // namespace orvane
