// The catalog reader over arbitrary file content: never crashes, leaves no temporary file, and
// whatever it reads saves and reads back the same.
#include "FuzzSupport.h"
#include "store/CatalogStore.h"

using namespace norvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const fuzz::ScratchFolder& folder = fuzz::ScratchFolder::shared();
    const std::string path = folder.holding("catalog.json", data, size);
    CatalogStore store(path);
    CatalogSnapshot snapshot = store.loadSnapshot();
    folder.requireNoTemporaryFile();

    // A save keeps only the edits with a change; what it keeps must come back unchanged.
    std::erase_if(snapshot.edits, [](const auto& entry) { return !entry.second.hasAnyChange(); });
    store.saveSnapshot(snapshot); // what was read is always encodable: an exception is a finding
    folder.requireNoTemporaryFile();
    if (CatalogStore(path).loadSnapshot() != snapshot)
        fuzz::fail("the saved catalog reads back differently");
    return 0;
}
