#pragma once
// Test services the suites start for themselves: an Xvfb server (found by -displayfd) and a
// private D-Bus session bus (found by --print-address). Each is stopped with its object.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace orvane::test {

class SpawnedService
{
public:
    SpawnedService() = default;
    SpawnedService(const SpawnedService &) = delete;
    SpawnedService &operator=(const SpawnedService &) = delete;
    ~SpawnedService();

    // Runs `program` with `arguments`, where "{fd}" stands for a pipe the program writes its
    // first line to; returns that line (empty on failure, with `error` saying why).
    QString start(const QString &program, const QStringList &arguments, int timeout_ms = 10000);
    // Runs `program` (a name on PATH or an absolute path) without waiting for it, with
    // `environment` ("NAME=value") set over this process's own.
    bool launch(const QString &program,
                const QStringList &arguments,
                const QStringList &environment = {});
    void stop();
    bool running() const { return m_pid > 0; }
    QString error() const { return m_error; }

private:
    bool spawn(const QString &program,
               const QStringList &arguments,
               const QStringList &environment,
               int keep_fd);

    pid_t m_pid = -1;
    QString m_error;
};

// True when `program` is found on PATH.
bool have_program(const QString &program);

// An Xvfb with the given screen arguments; display() is ":N" or empty.
class XvfbServer
{
public:
    explicit XvfbServer(const QStringList &screens = { QStringLiteral("-screen"),
                                                       QStringLiteral("0"),
                                                       QStringLiteral("1280x800x24") });
    QString display() const { return m_display; }
    QString error() const { return m_service.error(); }

private:
    SpawnedService m_service;
    QString m_display;
};

// A private session bus that starts no installed services; address() is empty when it could
// not start.
class PrivateBus
{
public:
    PrivateBus();
    QString address() const { return m_address; }
    QString error() const { return m_service.error(); }

private:
    QTemporaryDir m_dir; // its configuration
    SpawnedService m_service;
    QString m_address;
};

} // namespace orvane::test
