// The luminance-cache reader over arbitrary file content: never crashes, leaves no temporary
// file, and whatever it reads saves and reads back the same.
#include "FuzzSupport.h"
#include "store/LuminanceStore.h"

using namespace norvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz::ScratchFolder& folder = fuzz::ScratchFolder::shared();
    const std::string path = folder.holding("luminance.json", data, size);
    LuminanceStore store(path);
    const auto entries = store.load();
    folder.requireNoTemporaryFile();

    store.save(entries);
    folder.requireNoTemporaryFile();
    if (store.load() != entries)
        fuzz::fail("the saved cache reads back differently");
    return 0;
}
