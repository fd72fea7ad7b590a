/*
 * Runs helper programs as child processes and learns where they can be reached from the first line
 * they write to an inherited pipe. spawn() prepares arguments and environment and forks; start()
 * adds the pipe and waits for the line, while launch() returns at once. The Xvfb and D-Bus
 * wrappers call start() in their constructors and keep the line as display or address, where empty
 * means failure. Each service object holds a single pid, so a running program has to be stopped
 * before the object starts another.
 */
#include "spawned_service.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvane::test {

// PrivateBus declares its directory before its service, so the daemon is stopped here before its
// configuration is deleted.
SpawnedService::~SpawnedService()
{
    stop();
}

void SpawnedService::stop()
{
    // kill() with 0 or -1 would signal the whole process group or every process we may signal.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Reaps the child so that no zombie is left; this blocks until the program has ended.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // Makes a second stop() do nothing and running() false.
    m_pid = -1;
}

// True only means that the fork worked; a failed execve shows as the child's exit code 127. With
// keep_fd 7, "--print-address={fd}" becomes "--print-address=7".
bool SpawnedService::spawn(const QString &program,
                           const QStringList &arguments,
                           const QStringList &environment,
                           int keep_fd)
{
    // execve does not search PATH, so a bare name is resolved here.
    const QString path =
      program.startsWith(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty() || !QFileInfo(path).isExecutable()) {
        m_error = program + QStringLiteral(" not found");
        return false;
    }
    std::vector<QByteArray> args{ path.toLocal8Bit() };
    for (QString a : arguments)
        args.push_back(a.replace(QStringLiteral("{fd}"), QString::number(keep_fd)).toLocal8Bit());
    // argv only points into `args`, which must stay alive and unchanged until execve; envp and
    // `env` work the same way.
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The environment is put together before fork: the child only calls execve.
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // The '=' stays in the name, so setting "PATHS=x" does not remove "PATH=/bin".
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](auto &v) {
            return v.toLocal8Bit().startsWith(name);
        });
        if (!replaced)
            env.push_back(entry);
    }
    for (const QString &v : environment)
        env.push_back(v.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    m_pid = ::fork();
    // The child gets past execve only if that failed; _exit then ends it without running the test
    // process's exit handlers.
    if (m_pid == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (m_pid < 0) {
        m_error = QStringLiteral("fork failed");
        return false;
    }
    return true;
}

bool SpawnedService::launch(const QString &program,
                            const QStringList &arguments,
                            const QStringList &environment)
{
    return spawn(program, arguments, environment, -1);
}

// timeout_ms limits each wait for data, not the whole start.
QString SpawnedService::start(const QString &program, const QStringList &arguments, int timeout_ms)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    // The reading end must not stay open in the child, or a program that dies would not
    // end our read.
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Our copy of the writing end is closed right after this, or the read would never see the end
    // when the program dies.
    const bool started = spawn(program, arguments, {}, fds[1]);
    ::close(fds[1]);
    if (!started) {
        ::close(fds[0]);
        return {};
    }
    QByteArray line;
    pollfd p{ fds[0], POLLIN, 0 };
    // The line may arrive in pieces. A timeout, the end of the pipe or an error also ends the
    // loop.
    while (!line.contains('\n') && ::poll(&p, 1, timeout_ms) > 0) {
        char buffer[256];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, n);
    }
    ::close(fds[0]);
    line = line.trimmed();
    if (line.isEmpty()) {
        m_error = program + QStringLiteral(" did not start");
        stop();
    }
    return QString::fromLocal8Bit(line);
}

bool have_program(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

XvfbServer::XvfbServer(const QStringList &screens)
{
    // -displayfd lets Xvfb choose a free display number itself, so parallel runs don't collide;
    // -noreset keeps it from resetting when its last client leaves.
    QStringList args{ QStringLiteral("-displayfd"),
                      QStringLiteral("{fd}"),
                      QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"),
                      QStringLiteral("-noreset") };
    args += screens;
    const QString number = m_service.start(QStringLiteral("Xvfb"), args);
    if (!number.isEmpty())
        m_display = QLatin1Char(':') + number;
}

PrivateBus::PrivateBus()
{
    // A session bus of its own configuration without service folders: nothing installed on
    // the machine (a real xdg-desktop-portal, say) is started on it by activation.
    const QString path = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(path);
    if (!m_dir.isValid() || !config.open(QIODevice::WriteOnly))
        return;
    config.write(
      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
      "<busconfig>\n"
      "  <type>session</type>\n"
      "  <listen>unix:tmpdir=/tmp</listen>\n"
      "  <auth>EXTERNAL</auth>\n"
      "  <policy context=\"default\">\n"
      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
      "    <allow eavesdrop=\"true\"/>\n"
      "    <allow own=\"*\"/>\n"
      "  </policy>\n"
      "</busconfig>\n");
    // Closing writes out the buffered text before the daemon reads the file.
    config.close();
    // --nofork keeps the daemon in the process whose pid we hold, so stop() reaches it.
    m_address = m_service.start(QStringLiteral("dbus-daemon"),
                                { QStringLiteral("--config-file=") + path,
                                  QStringLiteral("--nofork"),
                                  QStringLiteral("--nosyslog"),
                                  QStringLiteral("--print-address={fd}") });
}

} // namespace orvane::test
