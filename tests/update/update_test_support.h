// Runs the update threads to their end in a test and records what they reported.
#pragma once

#include "update/updates.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QList>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace orvane::test {

inline void deliver_queued_signals()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Waits until the thread has ended and its queued signals have arrived.
inline void wait_for_end(QThread &thread, int timeout_ms = 20000)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isFinished(); }, timeout_ms))
      << "thread still running";
    deliver_queued_signals();
}

struct CheckOutcome
{
    QStringList available;
    int no_update = 0;
    QStringList errors;
    int count() const { return int(available.size()) + no_update + int(errors.size()); }
};

inline CheckOutcome run_check(const QUrl &url,
                              const QSslConfiguration &ssl,
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    UpdateCheckThread thread(QStringLiteral("1.8.0"), url);
    thread.set_ssl_configuration(ssl);
    thread.set_timeout(timeout);
    CheckOutcome outcome;
    QObject receiver;
    QObject::connect(&thread,
                     &UpdateCheckThread::update_available,
                     &receiver,
                     [&](const QString &version) { outcome.available << version; });
    QObject::connect(
      &thread, &UpdateCheckThread::no_update_available, &receiver, [&] { ++outcome.no_update; });
    QObject::connect(&thread,
                     &UpdateCheckThread::error_occurred,
                     &receiver,
                     [&](const QString &description) { outcome.errors << description; });
    thread.start();
    wait_for_end(thread);
    return outcome;
}

struct DownloadOutcome
{
    QList<int> progress;
    QStringList finished;
    QStringList errors;
};

// Connects a recorder to a download thread; the receiver lives on the GUI thread.
inline void record(DownloadUpdateThread &thread, QObject &receiver, DownloadOutcome &outcome)
{
    QObject::connect(&thread, &DownloadUpdateThread::progress, &receiver, [&outcome](int percent) {
        outcome.progress << percent;
    });
    QObject::connect(&thread,
                     &DownloadUpdateThread::finished,
                     &receiver,
                     [&outcome](const QString &path) { outcome.finished << path; });
    QObject::connect(&thread,
                     &DownloadUpdateThread::error,
                     &receiver,
                     [&outcome](const QString &description) { outcome.errors << description; });
}

// Bytes that differ from block to block, so a lost or repeated block changes the digest.
inline QByteArray make_payload(qint64 size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 31 + i / 8192 * 7) & 0xff);
    return data;
}

inline QByteArray sha256_line(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() +
           "  Orvane_Setup.exe\n";
}

} // namespace orvane::test
