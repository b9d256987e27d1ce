// The thermal engines called directly, the way the filter engine is meant to call them, as the
// reference that the filter engine's output is compared with.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "filter/pipeline/thermal_bridge.h"
#include "platform/kernel.h"

namespace filter_test {

using LevelTables = std::array<std::array<WORD, 256>, 3>;

// One line of 9-bit values packed bit by bit, exactly as the printer data is described: the
// bits falling into the first byte are OR-ed into it, the following byte is written whole.
inline void ReferencePackLine(const WORD* values, DWORD width, BYTE* const planes[3]) {
    for (DWORD x = 0; x < width; ++x) {
        for (DWORD j = 0; j < 3; ++j) {
            DWORD v = values[3 * x + j] & 0x1ff;
            DWORD bit = 9 * x;
            BYTE* p = planes[j] + bit / 8;
            DWORD offset = bit % 8;
            p[0] = static_cast<BYTE>(p[0] | (v >> (offset + 1)));
            p[1] = static_cast<BYTE>(v << (7 - offset));
        }
    }
}

inline DWORD ReferencePlaneLineBytes(DWORD width) {
    DWORD bytes = (9 * width + 7) / 8;
    return bytes % 2 ? bytes + 1 : bytes;
}

class EngineLibrary {
public:
    EngineLibrary(const std::string& dir, const char* name) {
        module_ = LoadLibraryA((dir + "/" + name).c_str());
    }
    ~EngineLibrary() {
        if (module_) FreeLibrary(module_);
    }
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;
    bool loaded() const { return module_ != nullptr; }
    template <typename P>
    P Proc(const char* name) const {
        P p = reinterpret_cast<P>(GetProcAddress(module_, name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }

private:
    HMODULE module_ = nullptr;
};

// The first engine over a whole page: set up with TankPram.bin and set 0, every line filtered
// into a line buffer of 4 bytes per dot and copied back.
inline std::vector<BYTE> FirstEnginePage(const std::string& dir, std::vector<BYTE> raster,
                                         DWORD width, DWORD lines) {
    EngineLibrary lib(dir, "Calorix.dll");
    EXPECT_TRUE(lib.loaded());
    if (!lib.loaded()) return {};
    SHORT status = -1;
    std::string parameters = dir + "/TankPram.bin";
    TANK_HANDLE engine = lib.Proc<TankInitExProc>("TankDllInitEx")(3, parameters.c_str(), &status);
    EXPECT_NE(engine, nullptr);
    if (!engine) return {};
    lib.Proc<TankSetValueProc>("TankDllSetDotsPerLine")(engine, static_cast<LONG>(width));
    lib.Proc<TankSetValueProc>("TankDllSetLinesPerPage")(engine, static_cast<LONG>(lines));
    lib.Proc<TankSetValueProc>("TankDllSetParameterTableNo")(engine, 0);
    lib.Proc<TankPreFilterProc>("TankDllPreFilter")(engine);
    auto filter = lib.Proc<TankFilterBytesProc>("TankDllFilter");
    std::vector<BYTE> line(SIZE_T{width} * 4);
    for (DWORD y = 0; y < lines; ++y) {
        BYTE* row = raster.data() + SIZE_T{y} * width * 3;
        filter(engine, row, line.data());
        std::copy(line.begin(), line.begin() + SIZE_T{width} * 3, row);
    }
    lib.Proc<TankFinProc>("TankDllFin")(engine);
    return raster;
}

// The second engine over a whole page with the given level tables, packed into the three
// planes in their output order (the plane of value 2 first).
inline std::vector<BYTE> SecondEnginePage(const std::string& dir, const std::vector<BYTE>& raster,
                                          DWORD width, DWORD lines, const LevelTables& tables) {
    EngineLibrary lib(dir, "Calorix2.dll");
    EXPECT_TRUE(lib.loaded());
    if (!lib.loaded()) return {};
    SHORT status = -1;
    TANK_HANDLE engine = lib.Proc<TankInitProc>("TankDllInit")(&status);
    EXPECT_NE(engine, nullptr);
    if (!engine) return {};
    const WORD* addresses[3] = {tables[0].data(), tables[1].data(), tables[2].data()};
    lib.Proc<TankSetValueProc>("TankDllSetParameterTableNo")(engine, 0);
    lib.Proc<TankSetToneTableProc>("TankDllSetToneTable")(engine, addresses);
    lib.Proc<TankSetValueProc>("TankDllSetDotsPerLine")(engine, static_cast<LONG>(width));
    lib.Proc<TankPreFilterProc>("TankDllPreFilter")(engine);
    lib.Proc<TankSetValueProc>("TankDllSetTankSW")(engine, 1);
    auto filter = lib.Proc<TankFilterLevelsProc>("TankDllFilter");

    const DWORD planeLine = ReferencePlaneLineBytes(width);
    const SIZE_T planeBytes = SIZE_T{lines} * planeLine;
    std::vector<BYTE> planes(3 * planeBytes, 0);
    std::vector<WORD> values(SIZE_T{width} * 3);
    for (DWORD y = 0; y < lines; ++y) {
        filter(engine, raster.data() + SIZE_T{y} * width * 3, values.data());
        BYTE* lineStarts[3];
        for (DWORD j = 0; j < 3; ++j) lineStarts[j] = planes.data() + (2 - j) * planeBytes + SIZE_T{y} * planeLine;
        ReferencePackLine(values.data(), width, lineStarts);
    }
    lib.Proc<TankFinProc>("TankDllFin")(engine);
    return planes;
}

}  // namespace filter_test
