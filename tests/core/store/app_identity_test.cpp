/*
 * Checks where the stores keep their files under three environments: a usable data home, a data
 * home that cannot hold a folder, and no home at all. Each test sets the environment first, since
 * the default stores take their location from it, and then compares AppIdentity's answers with the
 * paths the stores report. Loading gives empty content in the failing environments, while saving a
 * catalog there throws.
 */
#include "StoreTestSupport.h"
#include "TempDir.h"

#include "platform/Error.h"
#include "store/AppIdentity.h"
#include "store/CatalogStore.h"
#include "store/LuminanceStore.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace norvane;
using norvane::test::EnvironmentOverride;
using norvane::test::TempDir;
using norvane::test::writeBytes;

TEST(AppIdentity, StoresDefaultToTheSupportFolderUnderTheDataHome)
{
    TempDir dir;
    EnvironmentOverride environment;
    environment.set("XDG_DATA_HOME", dir.path() + "/data");
    environment.set("XDG_CACHE_HOME", dir.path() + "/cache");

    const std::string support = dir.path() + "/data/Norvane";
    EXPECT_EQ(AppIdentity::supportDirectoryPath(), support);
    // Asking for the path must leave the disk alone; the folder appears with supportDirectory()
    // below.
    EXPECT_FALSE(std::filesystem::exists(support));
    EXPECT_EQ(AppIdentity::supportDirectory(), support);
    EXPECT_TRUE(std::filesystem::is_directory(support));
    EXPECT_EQ(AppIdentity::cachesDirectory(), dir.path() + "/cache/org.norvane.Norvane");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/cache"));

    // The folder is still empty here, so a plain remove works. The default store must then bring
    // it back without a call to supportDirectory().
    std::filesystem::remove(support);
    CatalogStore catalog;
    EXPECT_EQ(catalog.fileURL(), support + "/catalog.json");
    EXPECT_TRUE(std::filesystem::is_directory(support));
    EXPECT_EQ(catalog.loadSnapshot(), CatalogSnapshot {});
    catalog.saveSnapshot({ {}, { "/p/a.jpg" } });
    // A second default store reads the file back, so the two agree on the location.
    EXPECT_EQ(CatalogStore().loadSnapshot().hiddenPhotoIDs.size(), 1u);

    EXPECT_EQ(LuminanceStore().fileURL(), support + "/luminance.json");
}

TEST(AppIdentity, UncreatableSupportFolderKeepsTheLocationAndSavesReportIt)
{
    TempDir dir;
    writeBytes(dir.path() + "/data", "a file where the data home should be");
    EnvironmentOverride environment;
    environment.set("XDG_DATA_HOME", dir.path() + "/data");

    EXPECT_EQ(AppIdentity::supportDirectory(), std::nullopt);
    CatalogStore catalog;
    EXPECT_EQ(catalog.fileURL(), dir.path() + "/data/Norvane/catalog.json");
    EXPECT_EQ(catalog.loadSnapshot(), CatalogSnapshot {});
    EXPECT_THROW(catalog.saveSnapshot({}), FileError);
}

TEST(AppIdentity, NoHomeAtAllGivesNoLocation)
{
    EnvironmentOverride environment;
    environment.set("XDG_DATA_HOME", std::nullopt);
    environment.set("XDG_CACHE_HOME", std::nullopt);
    // HOME goes too, because the XDG rules fall back to folders beneath it.
    environment.set("HOME", std::nullopt);

    EXPECT_EQ(AppIdentity::supportDirectory(), std::nullopt);
    EXPECT_EQ(AppIdentity::cachesDirectory(), std::nullopt);
    CatalogStore catalog;
    EXPECT_EQ(catalog.fileURL(), "");
    EXPECT_EQ(catalog.loadSnapshot(), CatalogSnapshot {});
    EXPECT_THROW(catalog.saveSnapshot({}), FileError);
    LuminanceStore luminance;
    // Saving luminance values without a location neither throws nor keeps them, unlike the catalog
    // save above.
    luminance.save({ { "/p/a.jpg", { 0.5, 1, Date { 0 } } } });
    EXPECT_TRUE(luminance.load().empty());
}
