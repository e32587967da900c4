// The preset-library reader over arbitrary file content: never crashes, leaves no temporary
// file, and whatever it reads saves and reads back the same.
#include "FuzzSupport.h"
#include "presets/PresetStore.h"

using namespace norvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz::ScratchFolder& folder = fuzz::ScratchFolder::shared();
    const std::string path = folder.holding(PresetStore::fileName, data, size);
    PresetStore store(path);
    const PresetLibrary library = store.load();
    folder.requireNoTemporaryFile();

    store.save(library); // what was read is always encodable: an exception is a finding
    folder.requireNoTemporaryFile();
    if (store.load() != library)
        fuzz::fail("the saved library reads back differently");
    return 0;
}
