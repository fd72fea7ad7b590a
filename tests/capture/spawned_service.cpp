#include "spawned_service.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace orvane::test {

SpawnedService::~SpawnedService()
{
    stop();
}

void SpawnedService::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

QString SpawnedService::start(const QString &program, const QStringList &arguments, int timeout_ms)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        m_error = program + QStringLiteral(" not found");
        return {};
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    std::vector<QByteArray> args{ path.toLocal8Bit() };
    for (QString a : arguments)
        args.push_back(a.replace(QStringLiteral("{fd}"), QString::number(fds[1])).toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(fds[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (m_pid < 0) {
        ::close(fds[0]);
        m_error = QStringLiteral("fork failed");
        return {};
    }
    QByteArray line;
    pollfd p{ fds[0], POLLIN, 0 };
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
    config.close();
    m_address = m_service.start(QStringLiteral("dbus-daemon"),
                                { QStringLiteral("--config-file=") + path,
                                  QStringLiteral("--nofork"),
                                  QStringLiteral("--nosyslog"),
                                  QStringLiteral("--print-address={fd}") });
}

} // namespace orvane::test
