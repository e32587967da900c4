#include "imageio/Raster.h"

#include <gtest/gtest.h>
#include <vector>

namespace norvane::imageio {
namespace {

    // Fifteen workers, each with a full-size photo and two small pictures: asked to keep that
    // much, the pool gives every photo buffer back, its old contents showing that no fresh
    // (cleared) pages were mapped for it.
    TEST(PixelMemory, ReuseSizedForTheWorkersKeepsEachWorkersBuffers)
    {
        constexpr int workers = 15;
        constexpr size_t photo = size_t(6000) * 4000 * 4;
        const size_t sizes[] = { photo, size_t(1600) * 1067 * 4, size_t(6000) * 288 * 4 };
        const PixelMemoryReuse reuse(size_t(workers) * (size_t(128) << 20), 3 * workers);
        {
            std::vector<PixelBuffer> buffers;
            for (int w = 0; w < workers; ++w)
                for (size_t size : sizes) {
                    buffers.emplace_back(size);
                    buffers.back()[0] = 0x5A;
                }
        }
        std::vector<PixelBuffer> again;
        int reused = 0;
        for (int w = 0; w < workers; ++w) {
            again.emplace_back(photo);
            reused += again.back()[0] == 0x5A ? 1 : 0;
        }
        EXPECT_EQ(reused, workers);
        again.clear();
        PixelMemoryReuse::releaseKept();
    }

} // namespace
} // namespace norvane::imageio
