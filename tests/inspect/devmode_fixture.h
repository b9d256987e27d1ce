// Devmodes and settings objects of both driver builds, made by the drivers' own settings code,
// with the offsets a test needs to find their fields in qpx-inspect's listing. The fixture is
// compiled once per build (devmode_fixture.cpp), into inspect_test::xp and inspect_test::vista.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace inspect_test {

struct DevmodeFacts {
    const char* build;          // "XP", "Vista"
    uint32_t devmodeSize;       // public part + private part
    uint32_t privateSize;       // dmDriverExtra
    uint32_t recordSize;        // printer settings record
    uint32_t privateOffset;     // of the private part in the devmode
    // Offsets within the private part.
    uint32_t paperCode, orientation, copies, zoom, blockValid, blockLength, parameterArea, signature;
    // Offset within the printer settings record.
    uint32_t nupHandling;
};

struct DevmodeBuild {
    DevmodeFacts (*facts)();
    // A whole default settings object (devmode followed by the printer settings record).
    std::vector<uint8_t> (*defaults)(const char16_t* printerName);
    // Sets a private field; with `rebuild` the public part is written again from the private
    // part, as the driver does after every change.
    void (*setPrivate)(std::vector<uint8_t>* object, uint32_t offset, int32_t value, bool rebuild);
    int32_t (*getPrivate)(const std::vector<uint8_t>& object, uint32_t offset);
};

// Test names and failure messages name the build, not the bytes of the function pointers.
inline void PrintTo(const DevmodeBuild& build, std::ostream* os) { *os << build.facts().build; }

namespace xp {
DevmodeBuild Build();
}
namespace vista {
DevmodeBuild Build();
}

}  // namespace inspect_test
