// Opening an instance needs both thermal engines beside the filter engine, with every entry
// point, and both must initialise; otherwise open fails with 1007 and nothing stays loaded.
#include <gtest/gtest.h>

#include "filter_test_support.h"

namespace filter_test {
namespace {

// Opens the filter library on copies of the driver package, first with one damage per copy and
// then intact. The two name lists feed a table of damages, and each damage is applied to its
// temporary directory before the library there is loaded and opened. Around every open the tests
// compare the live-allocation count and ask whether either engine is still loaded. The intact run
// goes on through close and disposal, which give back different things and must come in that
// order.
constexpr const char* kFirstEngineEntries[] = {
    "TankDllInit",         "TankDllInitEx",         "TankDllFin",
    "TankDllSetDotsPerLine", "TankDllSetLinesPerPage", "TankDllSetParameterTableNo",
    "TankDllSetYParameter", "TankDllSetMParameter",  "TankDllSetCParameter",
    "TankDllPreFilter",    "TankDllFilter",         "TankDllFilterY",
    "TankDllFilterM",      "TankDllFilterC",        "TankDllFilterK",
    "TankDllFilter1Page"};
constexpr const char* kSecondEngineEntries[] = {
    "TankDllInit",      "TankDllFin",    "TankDllSetDotsPerLine", "TankDllSetParameterTableNo",
    "TankDllPreFilter", "TankDllFilter", "TankDllSetToneTable",   "TankDllSetTankSW"};

// A step whose file name is empty is skipped, so each entry either removes a file or swaps one.
// The stub name matters only when replaceFile is set.
struct Damage {
    std::string what;
    std::string removeFile;       // taken out of the driver directory
    std::string replaceFile;      // replaced by a stub engine ...
    std::string stub;             // ... built in the stub folder
};

// Gives 29 cases: 5 written out, 16 from the first list and 8 from the second. A name added to a
// list needs a stub of the matching name, for example stub_calorix_without_TankDllFin.so for
// TankDllFin.
std::vector<Damage> AllDamages() {
    std::vector<Damage> damages = {
        {"no Calorix", "Calorix.so", "", ""},
        {"no Calorix2", "Calorix2.so", "", ""},
        {"no TankPram.bin", "TankPram.bin", "", ""},
        {"Calorix does not initialise", "", "Calorix.so", "stub_calorix_null_init.so"},
        {"Calorix2 does not initialise", "", "Calorix2.so", "stub_calorix2_null_init.so"},
    };
    for (const char* name : kFirstEngineEntries) {
        damages.push_back({std::string("Calorix without ") + name, "", "Calorix.so",
                           std::string("stub_calorix_without_") + name + ".so"});
    }
    for (const char* name : kSecondEngineEntries) {
        damages.push_back({std::string("Calorix2 without ") + name, "", "Calorix2.so",
                           std::string("stub_calorix2_without_") + name + ".so"});
    }
    return damages;
}

TEST(EngineLoading, EveryMissingPieceFailsOpenWith1007AndLeavesNothingLoaded) {
    for (const Damage& damage : AllDamages()) {
        SCOPED_TRACE(damage.what);
        TempDriverDir dir;
        ASSERT_FALSE(dir.path().empty());
        dir.CopyDriverPackage();
        if (!damage.removeFile.empty()) dir.Remove(damage.removeFile);
        if (!damage.replaceFile.empty()) {
            // The stub takes the real engine's file name, so the open finds a file there and has
            // to fail on what is in it.
            dir.CopyFile(std::string(FILTER_STUB_DIR) + "/" + damage.stub, damage.replaceFile);
        }
        FilterLibrary lib(dir.path());
        ASSERT_TRUE(lib.complete());
        // Counted after the library is loaded, so that only blocks left by the failed open make a
        // difference.
        SIZE_T before = PlatformLiveAllocationCount();
        SHORT error = 0;
        EXPECT_EQ(lib.open(&error), nullptr);
        EXPECT_EQ(error, 1007);
        EXPECT_EQ(PlatformLiveAllocationCount(), before);
        EXPECT_FALSE(HostLibraryLoaded(dir.File("Calorix.so")));
        EXPECT_FALSE(HostLibraryLoaded(dir.File("Calorix2.so")));
    }
}

TEST(EngineLoading, EnginesAreHeldFromOpenToClose) {
    TempDriverDir dir;
    ASSERT_FALSE(dir.path().empty());
    dir.CopyDriverPackage();
    FilterLibrary lib(dir.path());
    ASSERT_TRUE(lib.complete());
    // Compared twice below: one block more after close, and the same count again after disposal.
    SIZE_T before = PlatformLiveAllocationCount();
    void* instance = lib.open(nullptr);  // the error address may be null
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(HostLibraryLoaded(dir.File("Calorix.so")));
    EXPECT_TRUE(HostLibraryLoaded(dir.File("Calorix2.so")));
    lib.close(instance);
    EXPECT_FALSE(HostLibraryLoaded(dir.File("Calorix.so")));
    EXPECT_FALSE(HostLibraryLoaded(dir.File("Calorix2.so")));
    // Only the instance itself is left, until it is disposed of.
    EXPECT_EQ(PlatformLiveAllocationCount(), before + 1);
    lib.disposPtr(instance);
    EXPECT_EQ(PlatformLiveAllocationCount(), before);
}

}  // namespace
}  // namespace filter_test
