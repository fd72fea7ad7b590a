#pragma once
// Shared set-up of the libFuzzer harnesses: a headless application, quiet logging, and a
// scratch directory per process.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvane::fuzz {

inline void ignore_message(QtMsgType, const QMessageLogContext &, const QString &) {}

// Call from LLVMFuzzerInitialize. Decoder warnings would flood the fuzzer's output.
inline void start_application(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    qInstallMessageHandler(ignore_message);
}

inline const QString &scratch_dir()
{
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

inline bool write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

inline QByteArray bytes_of(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace orvane::fuzz
