// qpx-tankpage: runs the first thermal engine's whole-page conversion on a bitmap or raw file,
// with the engine and TankPram.bin of a driver directory, loaded as the filter engine loads them.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel.h"

namespace {

using TankDllInitExProc = void*(WINAPI*)(LONG type, LPCSTR parameterFile, SHORT* status);
using TankDllFinProc = void(WINAPI*)(void* engine);
using TankDllSetParameterTableNoProc = LONG(WINAPI*)(void* engine, LONG number);
using TankDllFilter1PageProc = LONG(WINAPI*)(void* engine, LPCSTR input, LPCSTR output);

// Goes to standard output both for --help, which exits 0, and for a missing or surplus path, which
// exits 2. Failures once work has begun go to standard error and exit 1.
void PrintUsage() {
    std::printf(
        "usage: qpx-tankpage [--driver-dir DIR] INPUT OUTPUT\n"
        "  Corrects a whole page for the heat of the print head with the first thermal engine.\n"
        "  A path ending in .bmp or .BMP is a 24-bit bitmap, any other a raw file of RGB rows.\n"
        "  DIR holds Calorix.so and TankPram.bin (default: the build's driver directory).\n");
}

// The driver directory of the build this program belongs to: bin/../root/system32/...
std::string DefaultDriverDir() {
    char self[PATH_MAX];
    // readlink adds no terminating NUL, so the string below is built from the returned count. If
    // the link cannot be read, the driver directory becomes the current one.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    std::string path(self, static_cast<size_t>(n));
    // Two cuts at the last slash drop the program name and then its directory:
    // /opt/qpx/bin/qpx-tankpage becomes /opt/qpx/bin, then /opt/qpx, to which the driver path is
    // added.
    std::string bin = path.substr(0, path.rfind('/'));
    return bin.substr(0, bin.rfind('/')) + "/root/system32/spool/drivers/w32x86/3";
}

}  // namespace

int main(int argc, char** argv) {
    // Worked out before the arguments are read, so that --driver-dir replaces it; if the option is
    // repeated, the last one counts.
    std::string driverDir = DefaultDriverDir();
    const char* input = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--driver-dir") == 0 && i + 1 < argc) {
            driverDir = argv[++i];
        } else if (!input) {
            input = argv[i];
        } else if (!output) {
            output = argv[i];
        } else {
            PrintUsage();
            return 2;
        }
    }
    if (!input || !output) {
        PrintUsage();
        return 2;
    }

    // The engine is requested as Calorix.dll, while the usage text and the messages call the file
    // in that directory Calorix.so.
    HMODULE engine = LoadLibraryA((driverDir + "/Calorix.dll").c_str());
    if (!engine) {
        std::fprintf(stderr, "qpx-tankpage: cannot load %s/Calorix.so\n", driverDir.c_str());
        return 1;
    }
    auto initEx = reinterpret_cast<TankDllInitExProc>(GetProcAddress(engine, "TankDllInitEx"));
    auto fin = reinterpret_cast<TankDllFinProc>(GetProcAddress(engine, "TankDllFin"));
    auto page = reinterpret_cast<TankDllFilter1PageProc>(GetProcAddress(engine, "TankDllFilter1Page"));
    auto chooseSet = reinterpret_cast<TankDllSetParameterTableNoProc>(
        GetProcAddress(engine, "TankDllSetParameterTableNo"));
    // All four entry points are checked before the first is called, so a failure here has only the
    // library to release.
    if (!initEx || !fin || !page || !chooseSet) {
        std::fprintf(stderr, "qpx-tankpage: Calorix.so lacks an entry point\n");
        FreeLibrary(engine);
        return 1;
    }
    std::string parameters = driverDir + "/TankPram.bin";
    SHORT status = 0;
    void* handle = initEx(3, parameters.c_str(), &status);
    if (!handle) {
        std::fprintf(stderr, "qpx-tankpage: engine initialisation failed with status %d (%s)\n",
                     status, parameters.c_str());
        FreeLibrary(engine);
        return 1;
    }
    // The page conversion keeps the channels' parameters as they are, and a new engine has
    // none: choose the set the filter engine prints with.
    if (chooseSet(handle, 0) != 0) {
        std::fprintf(stderr, "qpx-tankpage: %s holds no parameter set 0\n", parameters.c_str());
        // The engine is finished before its library is freed, because fin points into that
        // library. The normal path below keeps the same order.
        fin(handle);
        FreeLibrary(engine);
        return 1;
    }
    // The result is held until the engine and the library are released, so success and failure
    // share one clean-up. Zero means the page was converted.
    LONG result = page(handle, input, output);
    fin(handle);
    FreeLibrary(engine);
    if (result != 0) {
        std::fprintf(stderr, "qpx-tankpage: page conversion of %s failed\n", input);
        return 1;
    }
    std::printf("qpx-tankpage: %s -> %s\n", input, output);
    return 0;
}
