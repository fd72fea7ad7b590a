// Shared GoogleTest entry: one QApplication on the offscreen platform for every suite.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The sanitizers read these before main, whatever the environment of the run (CTest's
// per-test environment reaches them only partly). The leak checker misreads glibc's dynamic
// TLS blocks once a plugin with thread-local data is loaded and then crashes at exit;
// without intercepting __tls_get_addr it keeps to what it reads right.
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

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings the program keeps between runs go to a scratch folder, never the user's.
    const QTemporaryDir settings_dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("OrvaneTests"));
    QCoreApplication::setApplicationName(QStringLiteral("OrvaneTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
