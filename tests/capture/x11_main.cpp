// Entry of the X11 capture suite: starts its own Xvfb before the application object, so the
// suite reads a real X11 screen on any machine, with or without a display of its own. With
// --scale-2 Qt runs at scale factor 2 on it, as on a high-density screen.
#include "spawned_service.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

extern "C" const char *__asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0";
}
extern "C" const char *__lsan_default_options()
{
    return "suppressions=" ORVANE_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace orvane::test {
bool scale_2 = false;
QString xvfb_skip_reason;
} // namespace orvane::test

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale-2") == 0)
            orvane::test::scale_2 = true;
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            listing = true;
    }
    std::optional<orvane::test::XvfbServer> xvfb;
    if (!listing) {
        if (!orvane::test::have_program(QStringLiteral("Xvfb"))) {
            orvane::test::xvfb_skip_reason = QStringLiteral("Xvfb is not installed");
        } else {
            xvfb.emplace(QStringList{
              QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24") });
            if (xvfb->display().isEmpty()) {
                std::fprintf(stderr, "Xvfb: %s\n", qPrintable(xvfb->error()));
                return 1;
            }
            qputenv("DISPLAY", xvfb->display().toLocal8Bit());
        }
    }
    if (orvane::test::xvfb_skip_reason.isEmpty() && !listing) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (orvane::test::scale_2)
            qputenv("QT_SCREEN_SCALE_FACTORS", "2");
        else
            qunsetenv("QT_SCREEN_SCALE_FACTORS");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    int code = 0;
    {
        QApplication app(argc, argv);
        const QTemporaryDir settings_dir;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("OrvaneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("OrvaneTests"));
        code = RUN_ALL_TESTS();
    }
    return code;
}
