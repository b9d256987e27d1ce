// Calorix loaded from the driver directory the way the filter engine loads it: LoadLibraryA on
// "Calorix.dll" and every entry point by name.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel_testing.h"
#include "tests/calorix/reference_tank.h"
#include "thermal/engine1/calorix_exports.h"

namespace calorix_test {

struct CalorixLibrary {
    HMODULE module = nullptr;
    TANKDLLINIT Init = nullptr;
    TANKDLLINITEX InitEx = nullptr;
    TANKDLLFIN Fin = nullptr;
    TANKDLLSETDOTSPERLINE SetDotsPerLine = nullptr;
    TANKDLLSETLINESPERPAGE SetLinesPerPage = nullptr;
    TANKDLLSETPARAMETERTABLENO SetParameterTableNo = nullptr;
    TANKDLLSETPARAMETER SetParameter[4] = {};  // Y, M, C, K
    TANKDLLPREFILTER PreFilter = nullptr;
    TANKDLLFILTER Filter = nullptr;
    TANKDLLFILTER FilterChannel[4] = {};  // Y, M, C, K
    TANKDLLFILTER1PAGE Filter1Page = nullptr;

    bool Load() {
        module = LoadLibraryA(QPX_DRIVER_DIR "\\Calorix.dll");
        if (!module) return false;
        bool all = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(GetProcAddress(module, name));
            all = all && fn != nullptr;
        };
        get(Init, "TankDllInit");
        get(InitEx, "TankDllInitEx");
        get(Fin, "TankDllFin");
        get(SetDotsPerLine, "TankDllSetDotsPerLine");
        get(SetLinesPerPage, "TankDllSetLinesPerPage");
        get(SetParameterTableNo, "TankDllSetParameterTableNo");
        get(SetParameter[0], "TankDllSetYParameter");
        get(SetParameter[1], "TankDllSetMParameter");
        get(SetParameter[2], "TankDllSetCParameter");
        get(SetParameter[3], "TankDllSetKParameter");
        get(PreFilter, "TankDllPreFilter");
        get(Filter, "TankDllFilter");
        get(FilterChannel[0], "TankDllFilterY");
        get(FilterChannel[1], "TankDllFilterM");
        get(FilterChannel[2], "TankDllFilterC");
        get(FilterChannel[3], "TankDllFilterK");
        get(Filter1Page, "TankDllFilter1Page");
        return all;
    }

    void Give(HANDLE engine, int channel, const TankValues& v) const {
        SetParameter[channel](engine, v.ceiling, v.startHeat, v.gainLimit, v.cutLimit, v.spread,
                              v.decay);
    }
};

// One library for the whole test program, as one process of the real system has.
inline CalorixLibrary& Calorix() {
    static CalorixLibrary library;
    static bool loaded = library.Load();
    EXPECT_TRUE(loaded) << "Calorix.so or one of its entry points is missing";
    return library;
}

// A scratch folder per test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("calorix-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                 info->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A parameter file: the count, then per set one tank per colour of `type`.
inline std::vector<std::uint8_t> ParameterFile(std::uint32_t count,
                                               const std::vector<std::vector<TankValues>>& sets) {
    std::vector<std::uint8_t> out;
    PutLe32(out, count);
    for (const auto& set : sets)
        for (const TankValues& v : set)
            for (std::int32_t x : {v.ceiling, v.startHeat, v.gainLimit, v.cutLimit, v.spread, v.decay})
                PutLe32(out, static_cast<std::uint32_t>(x));
    return out;
}

// A page of `lines` x `dots` x `bytesPerDot` light values: random lines, then flat areas with
// sharp edges (the content that drives heat up to its steady state and spreads it sideways).
inline std::vector<std::uint8_t> TestPage(int dots, int lines, int bytesPerDot, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> page(static_cast<std::size_t>(dots) * lines * bytesPerDot);
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < dots; ++x) {
            for (int c = 0; c < bytesPerDot; ++c) {
                std::uint8_t v;
                if (y < lines / 3) v = static_cast<std::uint8_t>(rng());
                else if (y < 2 * lines / 3) v = ((x / 7 + c) % 3 == 0) ? 0 : (x / 7) % 2 ? 255 : 96;
                else v = x < dots / 2 ? static_cast<std::uint8_t>(40 * c) : 255;
                page[(static_cast<std::size_t>(y) * dots + x) * bytesPerDot + c] = v;
            }
        }
    }
    return page;
}

// The reference model run over a page: one tank per channel, bytes interleaved.
inline std::vector<std::uint8_t> ReferencePage(const std::vector<TankValues>& tanks, int dots,
                                               int lines, int bytesPerDot,
                                               const std::vector<std::uint8_t>& page,
                                               BranchTally* tally = nullptr) {
    std::vector<std::uint8_t> out(page.size());
    std::vector<ReferenceTank> model;
    for (const TankValues& v : tanks) {
        model.emplace_back(v);
        model.back().StartPage(dots);
    }
    const std::size_t lineBytes = static_cast<std::size_t>(dots) * bytesPerDot;
    for (int y = 0; y < lines; ++y)
        for (std::size_t c = 0; c < model.size(); ++c)
            model[c].Filter(page.data() + y * lineBytes + c, out.data() + y * lineBytes + c,
                            bytesPerDot, tally);
    return out;
}

// Index of the first differing byte, or -1.
inline long FirstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

}  // namespace calorix_test
