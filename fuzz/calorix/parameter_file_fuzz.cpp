// Parameter files of any content: the first byte picks the engine type (also out-of-range ones),
// the rest is the file. Whatever loads must then select and filter without fault.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/kernel.h"
#include "thermal/engine1/calorix_exports.h"

extern "C" HANDLE WINAPI TankDllInitEx(INT type, LPCSTR parameterFile, SHORT* status);
extern "C" void WINAPI TankDllFin(HANDLE engine);
extern "C" LONG WINAPI TankDllSetDotsPerLine(HANDLE engine, LONG dots);
extern "C" LONG WINAPI TankDllSetParameterTableNo(HANDLE engine, LONG setNumber);
extern "C" LONG WINAPI TankDllPreFilter(HANDLE engine);
extern "C" LONG WINAPI TankDllFilter(HANDLE engine, const BYTE* in, BYTE* out);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/calorix-fuzz-param-" + std::to_string(getpid()) + ".bin";
    if (size < 1) return 0;
    const INT type = static_cast<INT>(data[0] % 6);  // 0 and 5 must be refused
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    SHORT status = 0;
    HANDLE engine = TankDllInitEx(type, path.c_str(), &status);
    if ((engine != nullptr) != (status == 0)) __builtin_trap();
    if (!engine) return 0;
    constexpr int kDots = 23;
    BYTE in[kDots * 4], out[kDots * 4];
    for (int i = 0; i < kDots * 4; ++i) in[i] = static_cast<BYTE>(i * 37 + size);
    TankDllSetDotsPerLine(engine, kDots);
    for (LONG set = 0; set < 17; ++set) {
        if (TankDllSetParameterTableNo(engine, set) != 0) continue;
        TankDllPreFilter(engine);
        for (int line = 0; line < 4; ++line) TankDllFilter(engine, in, out);
    }
    TankDllFin(engine);
    return 0;
}
