// Page files of any content through TankDllFilter1Page. The first 26 bytes choose the engine
// (type, three tanks of arbitrary values, which file kinds); the rest is the input file. The
// bitmap's width and height fields are kept small so that every run stays fast.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "thermal/engine1/calorix_exports.h"

extern "C" HANDLE WINAPI TankDllInitEx(INT type, LPCSTR parameterFile, SHORT* status);
extern "C" void WINAPI TankDllFin(HANDLE engine);
extern "C" LONG WINAPI TankDllSetDotsPerLine(HANDLE engine, LONG dots);
extern "C" LONG WINAPI TankDllSetLinesPerPage(HANDLE engine, LONG lines);
extern "C" LONG WINAPI TankDllSetYParameter(HANDLE, LONG, LONG, LONG, LONG, LONG, LONG);
extern "C" LONG WINAPI TankDllSetMParameter(HANDLE, LONG, LONG, LONG, LONG, LONG, LONG);
extern "C" LONG WINAPI TankDllSetCParameter(HANDLE, LONG, LONG, LONG, LONG, LONG, LONG);
extern "C" LONG WINAPI TankDllFilter1Page(HANDLE engine, LPCSTR inputPath, LPCSTR outputPath);

namespace {

constexpr std::size_t kControlBytes = 26;

// A parameter value from two bytes: small magnitudes mostly, the extremes sometimes.
LONG Value(const std::uint8_t* p) {
    const int v = static_cast<std::int8_t>(p[1]) * 256 + p[0];
    switch (p[1] >> 5) {
        case 0: return 0x7FFFFFFF;
        case 1: return static_cast<LONG>(0x80000000u);
        default: return v;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kControlBytes) return 0;
    const std::string base = "/tmp/calorix-fuzz-page-" + std::to_string(getpid());
    const std::uint8_t mode = data[0];
    const INT type = 1 + (mode & 3);
    const std::string in = base + ((mode & 4) ? "-in.bmp" : "-in.raw");
    const std::string out = base + ((mode & 8) ? "-out.BMP" : "-out.raw");

    std::string file(reinterpret_cast<const char*>(data + kControlBytes), size - kControlBytes);
    if (file.size() >= 24) {
        file[19] = 0;             // width below 256
        file[22] = static_cast<char>(static_cast<std::uint8_t>(file[22]) % 64);
        file[23] = 0;             // height below 64
    }
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    SHORT status = 0;
    HANDLE engine = TankDllInitEx(type, nullptr, &status);
    if (!engine) __builtin_trap();
    using Setter = LONG(WINAPI*)(HANDLE, LONG, LONG, LONG, LONG, LONG, LONG);
    const Setter setters[3] = {TankDllSetYParameter, TankDllSetMParameter, TankDllSetCParameter};
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t* p = data + 1 + c * 8;
        // Ceiling, start heat, decay from the input; limits and spread one byte each.
        setters[c](engine, Value(p), Value(p + 2), p[4], p[5], p[6], Value(p + 6) & 0x1FFFF);
    }
    TankDllSetDotsPerLine(engine, data[25] % 50);
    TankDllSetLinesPerPage(engine, data[25] / 50);
    const LONG result = TankDllFilter1Page(engine, in.c_str(), out.c_str());
    if (result != 0 && result != -1) __builtin_trap();
    TankDllFin(engine);
    return 0;
}
