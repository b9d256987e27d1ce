// The engine's part of the ordinal table: every function under its plain name and its decorated
// alias, spelled from the argument bytes each function takes on the 32-bit platform.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "colour/colour_export_entries.h"

namespace {

TEST(ColourExportEntries, PlainNamesThenAliasesWithTheirArgumentBytes) {
    const std::map<std::string, int> argumentBytes = {
        {"SDKCMOpenProfile", 8},          {"SDKCMCloseProfile", 4},
        {"SDKCMGetProfileHeader", 8},     {"SDKCMGetTagTableInfo", 12},
        {"SDKCMGetPartialProfileElement", 20},
        {"SDKCMCreateColorWorld", 20},    {"SDKCMDisposeColorWorld", 4},
        {"SDKCMGetNumsOfInPixComp", 4},   {"SDKCMGetNumsOfOutPixComp", 4},
        {"SDKCMCreatLUT", 24},            {"SDKCMConvertColorWorldToIPB", 8},
        {"SDKCMMatchPixelMap", 12},       {"SDKCMMatchPlaneMap", 12},
    };
    const auto& entries = kColourExportEntries;
    ASSERT_EQ(std::size(entries), 2 * argumentBytes.size());
    // std::map orders the names byte by byte, the order of the table.
    std::size_t i = 0;
    for (int half = 0; half < 2; ++half) {
        for (const auto& [name, bytes] : argumentBytes) {
            const MODULE_EXPORT_ENTRY& e = entries[i];
            EXPECT_EQ(e.ordinal, 11 + i) << name;
            EXPECT_STREQ(e.name, name.c_str());
            if (half == 0) {
                EXPECT_EQ(e.alias, nullptr) << name;
            } else {
                ASSERT_NE(e.alias, nullptr) << name;
                EXPECT_EQ(std::string(e.alias), "_" + name + "_@" + std::to_string(bytes));
            }
            ++i;
        }
    }
}

}  // namespace
