// Shared pieces of the filter engine tests: the library loaded the way its callers load it,
// throw-away driver directories, and the thermal engines called directly as references.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "filter/pipeline/filter_api.h"
#include "platform/kernel.h"
#include "platform/kernel_testing.h"

namespace filter_test {

// Gives the filter tests a loaded engine, input rasters and a disposable driver folder.
// FilterLibrary resolves the exports from a folder, ConvertPage pushes one raster through them and
// hands back a copied output with its status, and a test compares that copy with a reference.
// TempDriverDir supplies the folder when a test has to alter the files beside the library. That
// folder must stay in place while pages run, because DatTrns.bin is read at page start and not
// when the library loads.
inline std::string DriverDir() { return QPX_DRIVER_DIR; }

// P4410fe taken from a folder by LoadLibraryA and its exports by name.
struct FilterLibrary {
    // Null when loading failed. The entry pointers then stay null too, so complete() returns false
    // and the destructor frees nothing.
    HMODULE module = nullptr;
    PLUGIN_FILTER_OPEN open = nullptr;
    PLUGIN_FILTER_CLOSE close = nullptr;
    PLUGIN_FILTER_INITPAGE initpage = nullptr;
    PLUGIN_FILTER_STARTPAGE startpage = nullptr;
    PLUGIN_FILTER_ENDPAGE endpage = nullptr;
    PLUGIN_FILTER_FREEPAGE freepage = nullptr;
    PLUGIN_FILTER_DO convert = nullptr;
    PLUGIN_FILTER_DISPOSPTR disposPtr = nullptr;
    PLUGIN_FILTER_PREFERENCE preference = nullptr;
    PLUGIN_FILTER_SETPRINTERPARAM setPrinterParam = nullptr;

    explicit FilterLibrary(const std::string& dir = DriverDir()) {
        module = LoadLibraryA((dir + "/P4410fe.dll").c_str());
        if (!module) return;
        open = Proc<PLUGIN_FILTER_OPEN>("plugin_filter_open");
        close = Proc<PLUGIN_FILTER_CLOSE>("plugin_filter_close");
        initpage = Proc<PLUGIN_FILTER_INITPAGE>("plugin_filter_initpage");
        startpage = Proc<PLUGIN_FILTER_STARTPAGE>("plugin_filter_startpage");
        endpage = Proc<PLUGIN_FILTER_ENDPAGE>("plugin_filter_endpage");
        freepage = Proc<PLUGIN_FILTER_FREEPAGE>("plugin_filter_freepage");
        convert = Proc<PLUGIN_FILTER_DO>("plugin_filter_do");
        disposPtr = Proc<PLUGIN_FILTER_DISPOSPTR>("plugin_filter_disposPtr");
        preference = Proc<PLUGIN_FILTER_PREFERENCE>("plugin_filter_preference");
        setPrinterParam = Proc<PLUGIN_FILTER_SETPRINTERPARAM>("plugin_filter_setPrinterParam");
    }
    // Unloading leaves the entry pointers dangling, so instances and output buffers have to be
    // released before this object goes out of scope.
    ~FilterLibrary() {
        if (module) FreeLibrary(module);
    }
    // A copy would free the same module a second time.
    FilterLibrary(const FilterLibrary&) = delete;
    FilterLibrary& operator=(const FilterLibrary&) = delete;

    // SetParam, GetBlock, SetBlock and ConvertPage call through the pointers unchecked, so assert
    // this first.
    bool complete() const {
        return open && close && initpage && startpage && endpage && freepage && convert &&
               disposPtr && preference && setPrinterParam;
    }

    // Nothing checks that P matches the export called name; a wrong pair compiles and fails only
    // when called.
    template <typename P>
    P Proc(const char* name) const {
        return reinterpret_cast<P>(GetProcAddress(module, name));
    }

    // One byte of printer information.
    bool SetParam(void* instance, SHORT type, BYTE value) const {
        DWORD size = 1;
        SHORT error = 0;
        // Only the return value decides here; the error code is dropped, while SetBlock requires
        // both.
        return setPrinterParam(instance, type, &value, &size, &error) == 1;
    }
    std::vector<BYTE> GetBlock(void* instance) const {
        std::vector<BYTE> block(4336);
        DWORD size = 4336;
        // Starting at -1 shows that the call itself stored the 0 checked below.
        SHORT error = -1;
        EXPECT_EQ(preference(instance, 2, 0, block.data(), &size, &error), 1);
        EXPECT_EQ(error, 0);
        return block;
    }
    bool SetBlock(void* instance, std::vector<BYTE> block) const {
        DWORD size = 4336;
        SHORT error = -1;
        return preference(instance, 1, 0, block.data(), &size, &error) == 1 && error == 0;
    }
};

// A page converted through the whole API: initpage, startpage, do, endpage. The output is
// copied out and the engine's buffer released.
struct PageResult {
    // Stays 0 when initpage or startpage fails; error then holds the code of that step instead of
    // the conversion's.
    LONG result = 0;
    SHORT error = -1;
    DWORD outputLines = 0;
    SIZE_T bufferBytes = 0;  // size of the output buffer the engine allocated
    std::vector<BYTE> output;
};

// The raster is taken by value because convert gets a writable pointer; the caller's picture stays
// intact for computing the reference.
inline PageResult ConvertPage(const FilterLibrary& lib, void* instance, std::vector<BYTE> raster,
                              DWORD width, DWORD lines, LONG byteSwap, SIZE_T copyBytes) {
    PageResult page;
    SHORT error = -1;
    if (lib.initpage(instance, width, lines, byteSwap, &error) != 1) {
        page.error = error;
        return page;
    }
    if (lib.startpage(instance, &error) != 1) {
        page.error = error;
        return page;
    }
    // A null pointer asks the engine to allocate the output; a non-null one would be used as the
    // caller's buffer.
    BYTE* out = nullptr;
    page.result = lib.convert(instance, raster.data(), lines, &out, &page.outputLines, &page.error);
    if (out) {
        page.bufferBytes = GlobalSize(GlobalHandle(out));
        // The buffer has two spare lines. At 45 x 37 dots it holds 45 * 3 * 39 = 5265 bytes, of
        // which a caller asks for 4995; the minimum stops the copy from running past a smaller
        // buffer.
        page.output.assign(out, out + std::min(copyBytes, page.bufferBytes));
        lib.disposPtr(out);
    }
    EXPECT_EQ(lib.endpage(instance, &error), 1);
    return page;
}

inline std::vector<BYTE> RandomRaster(SIZE_T bytes, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<BYTE> raster(bytes);
    for (BYTE& b : raster) b = static_cast<BYTE>(rng());
    return raster;
}

// A smooth picture with edges: what a photo looks like to the thermal model, unlike noise.
inline std::vector<BYTE> PictureRaster(DWORD width, DWORD lines) {
    // Widening the first factor keeps the product out of 32-bit arithmetic.
    std::vector<BYTE> raster(SIZE_T{width} * lines * 3);
    for (DWORD y = 0; y < lines; ++y) {
        for (DWORD x = 0; x < width; ++x) {
            BYTE* p = &raster[(SIZE_T{y} * width + x) * 3];
            bool block = (x / 16 + y / 16) % 2 == 0;
            // Runs from 0 to 255 across the line: at width 45, x = 22 gives 127 and x = 44 gives
            // 255. A width of 1 divides by 1, not 0.
            p[0] = static_cast<BYTE>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<BYTE>(y * 255 / (lines > 1 ? lines - 1 : 1));
            p[2] = block ? 30 : 220;
        }
    }
    return raster;
}

// A throw-away copy of the driver directory, so that files can be removed or replaced.
class TempDriverDir {
public:
    TempDriverDir() {
        char pattern[] = "/tmp/qpx-filter-XXXXXX";
        if (mkdtemp(pattern)) path_ = pattern;
    }
    ~TempDriverDir() {
        // The error_code overload keeps remove_all from throwing inside a destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDriverDir(const TempDriverDir&) = delete;
    TempDriverDir& operator=(const TempDriverDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    void CopyFromDriverDir(const std::string& name) const { CopyFile(DriverDir() + "/" + name, name); }
    void CopyFile(const std::string& from, const std::string& name) const {
        std::filesystem::copy_file(from, File(name),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void Remove(const std::string& name) const { std::filesystem::remove(File(name)); }
    void Write(const std::string& name, const std::vector<BYTE>& bytes) const {
        // An empty vector still creates or truncates the file to zero bytes. A failed assertion
        // leaves only this function, and the calling test goes on.
        FILE* f = std::fopen(File(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
    }
    // Everything the filter engine needs beside it.
    void CopyDriverPackage() const {
        for (const char* name : {"P4410fe.so", "Calorix.so", "Calorix2.so", "TankPram.bin", "DatTrns.bin",
                                 "R17O50.ICC", "P4410A1.ICC"}) {
            CopyFromDriverDir(name);
        }
    }

private:
    std::string path_;
};

// True while the host loader still holds the library at `path`.
inline bool HostLibraryLoaded(const std::string& path) {
    // RTLD_NOLOAD finds a library only if it is already loaded. Success adds a reference, which
    // the dlclose below gives back.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl) return false;
    dlclose(dl);
    return true;
}

// DatTrns.bin bytes from three tables of 256 values, big-endian.
inline std::vector<BYTE> DatTrnsBytes(const std::vector<WORD>& values) {
    // The count is not checked: 768 values give 1536 bytes, and 301 becomes 0x01, 0x2D.
    std::vector<BYTE> bytes;
    for (WORD v : values) {
        bytes.push_back(static_cast<BYTE>(v >> 8));
        bytes.push_back(static_cast<BYTE>(v));
    }
    return bytes;
}

}  // namespace filter_test
