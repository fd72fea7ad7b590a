#include "codec/pixel_memory.h"
#include "render/imaging.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace orvane {
namespace {

// Sets this thread's CPU mask for the test's lifetime; getaffinity(0) reads the caller's.
struct PinnedToCpus
{
    cpu_set_t old;
    explicit PinnedToCpus(int count)
    {
        sched_getaffinity(0, sizeof old, &old);
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &old)) {
                CPU_SET(cpu, &narrow);
                ++taken;
            }
        sched_setaffinity(0, sizeof narrow, &narrow);
    }
    ~PinnedToCpus() { sched_setaffinity(0, sizeof old, &old); }
};

TEST(PixelMemory, WorkerThreadsFollowTheCpuMaskNotTheMachine)
{
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "needs two CPUs";
    {
        const PinnedToCpus pinned(1);
        EXPECT_EQ(usable_cpus(), 1);
        EXPECT_EQ(worker_threads(), 1);
    }
    {
        const PinnedToCpus pinned(2);
        EXPECT_EQ(usable_cpus(), 2);
        EXPECT_EQ(worker_threads(), 2);
    }
}

TEST(PixelMemory, LargeImageIsAnOrdinaryWritableImage)
{
    struct Case
    {
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {
        { { 7, 5 }, QImage::Format_RGB888 },       // small: plain QImage
        { { 2001, 1501 }, QImage::Format_RGB888 }, // odd width: padded rows, own mapping
        { { 1500, 1500 }, QImage::Format_ARGB32_Premultiplied },
    };
    for (const Case &c : cases) {
        QImage image = large_image(c.size, c.format);
        const QImage reference(c.size, c.format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.bytesPerLine(), reference.bytesPerLine());
        image.fill(Qt::red);
        // A copy shares the pixels until one side writes; the original stays intact.
        QImage copy = image;
        copy.setPixelColor(0, 0, Qt::blue);
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(c.size.width() - 1, c.size.height() - 1), QColor(Qt::red));
    }
}

TEST(PixelMemory, CopyOfALargePhotoEqualsTheSource)
{
    QImage source(2500, 1700, QImage::Format_RGB888);
    for (int y = 0; y < source.height(); ++y) {
        uchar *row = source.scanLine(y);
        for (int x = 0; x < source.width() * 3; ++x)
            row[x] = uchar(x * 7 + y * 13);
    }
    const QImage copy = copy_rgb888(source);
    EXPECT_NE(copy.constBits(), source.constBits());
    EXPECT_EQ(copy, source);
}

TEST(PixelMemory, RowSlicesCoverEveryRowOnceAndPassFailuresOn)
{
    for (int threads : { 1, 3, 8 }) {
        std::vector<std::atomic<int>> hits(1000);
        for_row_slices(1000, threads, [&](int a, int b) {
            for (int y = a; y < b; ++y)
                ++hits[y];
        });
        for (const auto &h : hits)
            ASSERT_EQ(h.load(), 1);
    }
    EXPECT_THROW(for_row_slices(100,
                                4,
                                [](int a, int) {
                                    if (a > 0)
                                        throw std::runtime_error("slice");
                                }),
                 std::runtime_error);
}

} // namespace
} // namespace orvane
