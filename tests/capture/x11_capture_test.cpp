// Capture on a real X11 server (Xvfb started by the suite's main).
#include "capture/desktop_grab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

namespace orvane::test {
extern bool two_screens;
extern QString xvfb_skip_reason;
} // namespace orvane::test

namespace orvane {
namespace {

TEST(X11Probe, Screens)
{
    if (!test::xvfb_skip_reason.isEmpty())
        GTEST_SKIP() << qPrintable(test::xvfb_skip_reason);
    for (QScreen *s : QGuiApplication::screens()) {
        const QImage g = s->grabWindow(0).toImage();
        std::printf("%s geo %d,%d %dx%d dpr %g grab %dx%d dpr %g\n",
                    qPrintable(s->name()),
                    s->geometry().x(),
                    s->geometry().y(),
                    s->geometry().width(),
                    s->geometry().height(),
                    s->devicePixelRatio(),
                    g.width(),
                    g.height(),
                    g.devicePixelRatio());
    }
}

} // namespace
} // namespace orvane
