// Both builds of the graphics driver, loaded from the driver directory as GDI loads them, with
// a printer of the spooler stand-in to print on and the driver devmodes an application hands in.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "graphics_reference.h"
#include "platform/gdi_job.h"
#include "platform/gdi_testing.h"
#include "platform/kernel_testing.h"
#include "platform/spooler_testing.h"
#include "platform/winddi.h"

// What each build must show, written down independently of the code.
struct GraphicsFlavour {
    const char* name;
    const char* library;
    DWORD recordSize;   // the device record
    WORD privateSize;   // dmDriverExtra
    DWORD shift;        // the private fields from offset 104 on sit this much later
    bool vista;
};

inline constexpr GraphicsFlavour kXpGraphics = {"Xp", "GRP4410.DLL", 24996, 5780, 0, false};
inline constexpr GraphicsFlavour kVistaGraphics = {"Vista", "GRVP4410.DLL", 25048, 5788, 8, true};

// GoogleTest finds this by argument-dependent lookup and shows the name in parameter messages,
// where it would otherwise dump the struct's raw bytes.
inline void PrintTo(const GraphicsFlavour& f, std::ostream* os) { *os << f.name; }

struct PageSetup {
    // The defaults give a portrait 3.5x5 page at 100 %, one copy, so a test sets only the fields
    // it cares about.
    LONG paperCode = 277;
    LONG orientation = 1;
    LONG zoom = 100;
    LONG copies = 1;
    LONG blockValid = 0;
    LONG blockLength = 0;
};

inline const char16_t* kGraphicsPrinter = u"QPX-P4410 Graphics";

// A derived fixture that overrides SetUp calls this one first, since it opens the printer and
// fills the function table the helpers use.
class GraphicsDriver : public ::testing::TestWithParam<GraphicsFlavour> {
protected:
    // A failed ASSERT leaves SetUp early, yet GoogleTest still runs TearDown, which is why the
    // handles start out null and are tested there.
    void SetUp() override {
        SpoolerTestReset();
        PlatformResetAllocationFaults();
        PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
        SPOOLER_PRINTER_SETUP setup = {};
        setup.pPrinterName = kGraphicsPrinter;
        ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kGraphicsPrinter), &printer_, &defaults));
        module_ = LoadLibraryA(LibraryPath().c_str());
        ASSERT_NE(module_, nullptr) << LibraryPath();
        auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module_, "DrvEnableDriver"));
        ASSERT_NE(enable, nullptr);
        DRVENABLEDATA data = {};
        ASSERT_TRUE(enable(DDI_DRIVER_VERSION_NT5, sizeof(data), &data));
        for (ULONG i = 0; i < data.c; ++i) {
            // Entries are stored by index, whatever order the driver lists them in; an index
            // beyond the table is dropped, and a function the driver does not supply stays null.
            if (data.pdrvfn[i].iFunc < GDI_DDI_INDEX_LIMIT) fn_[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
        }
    }
    void TearDown() override {
        PlatformResetAllocationFaults();
        // Tests may raise the reported version, so it is put back here for whichever test runs
        // next.
        PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
        if (printer_) ClosePrinter(printer_);
        if (module_) FreeLibrary(module_);
        SpoolerTestReset();
    }

    const GraphicsFlavour& F() const { return GetParam(); }
    std::string LibraryPath() const { return std::string(QPX_DRIVER_DIR) + "/" + F().library; }

    template <typename T>
    T Fn(ULONG index) const {
        // The cast is unchecked: T has to be the type belonging to the index, and calling an entry
        // the driver did not supply jumps through null.
        return reinterpret_cast<T>(fn_[index]);
    }

    // The driver devmode an application hands in, built byte by byte.
    std::vector<BYTE> Devmode(const PageSetup& s, const BYTE* block = nullptr) const {
        // The private block follows the 220 public bytes directly, so the buffer is 220 + 5780 =
        // 6000 bytes for Xp and 6008 for Vista.
        const DWORD priv = 220;
        std::vector<BYTE> dm(priv + F().privateSize, 0);
        auto put16 = [&](DWORD off, LONG v) {
            dm[off] = static_cast<BYTE>(v);
            dm[off + 1] = static_cast<BYTE>(v >> 8);
        };
        auto put32 = [&](DWORD off, LONG v) {
            // Going through DWORD keeps the shift on an unsigned value, so -1 is stored as four FF
            // bytes.
            for (int i = 0; i < 4; ++i) dm[off + i] = static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * i));
        };
        put16(64, 0x0401);  // dmSpecVersion
        put16(66, 0x0200);  // dmDriverVersion
        put16(68, 220);
        put16(70, F().privateSize);
        put32(72, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
        put16(76, s.orientation);
        put16(78, s.paperCode);
        put16(86, s.copies);
        // Paper, orientation and copies repeat the public fields. Their offsets lie below 104, so
        // they take no shift.
        put32(priv + 0, s.paperCode);
        put32(priv + 12, s.orientation);
        put32(priv + 16, s.copies);
        // With the shift, zoom sits at private offset 632 for Xp and 640 for Vista.
        put32(priv + 632 + F().shift, s.zoom);
        put32(priv + 644 + F().shift, s.blockValid);
        put32(priv + 648 + F().shift, s.blockLength);
        // The caller's block must hold at least 5120 bytes, which end at 652 + 5120 = 5772, where
        // the next field starts. Without a block the area stays zero, whatever blockValid and
        // blockLength say.
        if (block) std::memcpy(&dm[priv + 652 + F().shift], block, 5120);
        put32(priv + 5772 + F().shift, -1);
        // This last field ends at 5776 + 4 = 5780, exactly privateSize, so a change to either
        // number must keep the write inside the buffer.
        put32(priv + 5776 + F().shift, 0x28116119);
        return dm;
    }

    // The pointer aims into the vector and is good only until that is resized or destroyed.
    static DEVMODEW* AsDevmode(std::vector<BYTE>& dm) { return reinterpret_cast<DEVMODEW*>(dm.data()); }

    // DrvEnablePDEV as GDI calls it, with full-size description buffers.
    DHPDEV EnablePdev(std::vector<BYTE>* devmode, GDIINFO* gdi = nullptr, DEVINFO* dev = nullptr,
                      ULONG gdiSize = sizeof(GDIINFO), ULONG devSize = sizeof(DEVINFO)) {
        GDIINFO g;
        DEVINFO d;
        HSURF patterns[6];
        // The filler is not null, so the check below proves that the driver itself cleared all six
        // handles.
        std::memset(patterns, 0xEE, sizeof(patterns));
        DHPDEV p = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
            devmode ? AsDevmode(*devmode) : nullptr, nullptr, 6, patterns, gdiSize,
            reinterpret_cast<ULONG*>(gdi ? gdi : &g), devSize, dev ? dev : &d, nullptr, nullptr,
            printer_);
        if (p) {
            for (HSURF h : patterns) EXPECT_EQ(h, nullptr);
        }
        return p;
    }

    // A device made the way GDI makes one, up to the enabled surface.
    struct Device {
        DHPDEV pdev = nullptr;
        HDEV hdev = nullptr;
        HSURF surface = nullptr;
        SURFOBJ* so = nullptr;
        DEVINFO devInfo = {};
    };
    // Failures use EXPECT because ASSERT cannot return a value; callers must check so, which stays
    // null if any step fails.
    Device Enable(const PageSetup& s) {
        Device d;
        std::vector<BYTE> dm = Devmode(s);
        d.pdev = EnablePdev(&dm, nullptr, &d.devInfo);
        EXPECT_NE(d.pdev, nullptr);
        if (!d.pdev) return d;
        d.hdev = GdiTestCreateDevice();
        Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(d.pdev, d.hdev);
        // The palette comes from the devInfo that EnablePdev filled, and the device is tied to its
        // pdev before the surface is enabled.
        GdiTestSetDevice(d.hdev, d.pdev, d.devInfo.hpalDefault);
        d.surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(d.pdev);
        EXPECT_NE(d.surface, nullptr);
        if (d.surface) d.so = EngLockSurface(d.surface);
        return d;
    }
    // Undoes Enable in reverse and copes with a device that was only partly made; the final reset
    // makes a second call harmless.
    void Disable(Device& d) {
        if (d.so) EngUnlockSurface(d.so);
        if (d.pdev) {
            Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(d.pdev);
            Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(d.pdev);
        }
        if (d.hdev) GdiTestDeleteDevice(d.hdev);
        d = Device();
    }

    void StartDocument() {
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"test"), nullptr, nullptr};
        ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    }

    static std::vector<BYTE> JobBytes(DWORD index) {
        DWORD size = 0;
        const BYTE* data = SpoolerTestJobData(kGraphicsPrinter, index, &size);
        return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }

    HANDLE printer_ = nullptr;
    HMODULE module_ = nullptr;
    PFN fn_[GDI_DDI_INDEX_LIMIT] = {};
};
