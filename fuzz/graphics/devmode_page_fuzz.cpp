// One page through either build of the graphics driver from a devmode an application could hand
// in: paper, orientation, zoom, copies and the parameter block come from the input, the copy
// count is also set by escape. Whatever the input, the stream must be one well-formed page: the
// parameter-block record, a header naming the paper's line geometry, and exactly that raster.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_testing.h"
#include "platform/kernel.h"
#include "platform/spooler_testing.h"
#include "platform/winddi.h"

namespace {

const char16_t* kPrinter = u"QPX fuzz";

// Holds one loaded driver build with its entry points stored by DDI index. Fn casts without
// checking, so an index the driver did not report yields a null pointer.
struct Driver {
    HMODULE module = nullptr;
    PFN fn[GDI_DDI_INDEX_LIMIT] = {};
    template <typename T>
    T Fn(ULONG i) const {
        return reinterpret_cast<T>(fn[i]);
    }
};

// Each build is loaded on its first use and kept in a static slot, so later inputs reuse the
// module and its function table.
Driver* LoadDriver(bool vista) {
    static Driver drivers[2];
    Driver& d = drivers[vista ? 1 : 0];
    if (!d.module) {
        const std::string path = std::string(QPX_DRIVER_DIR) + (vista ? "/GRVP4410.DLL" : "/GRP4410.DLL");
        d.module = LoadLibraryA(path.c_str());
        if (!d.module) abort();
        auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(d.module, "DrvEnableDriver"));
        DRVENABLEDATA data = {};
        if (!enable(DDI_DRIVER_VERSION_NT5, sizeof(data), &data)) abort();
        // The driver lists its functions in an order of its own; storing each under iFunc lets Fn
        // look it up by INDEX_ constant.
        for (ULONG i = 0; i < data.c; ++i) d.fn[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
    }
    return &d;
}

// Consumes up to four bytes and advances the caller's cursor, so the order of calls is the input
// layout. Bytes missing at the end count as zero: with only 34 12 left the result is 0x1234 on a
// little-endian machine, and further calls give 0.
LONG Take32(const uint8_t*& data, size_t& size) {
    uint32_t v = 0;
    const size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return static_cast<LONG>(v);
}

DWORD Be16(const BYTE* p) { return static_cast<DWORD>(p[0] << 8 | p[1]); }
DWORD Le32(const BYTE* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool vista = data[0] & 1;
    const bool setCopies = data[0] & 2;
    ++data;
    --size;
    const LONG paper = Take32(data, size), orientation = Take32(data, size);
    const LONG zoom = Take32(data, size), copies = Take32(data, size);
    const LONG blockValid = Take32(data, size), blockLength = Take32(data, size);
    const LONG escapeCopies = Take32(data, size);

    // The devmode as this driver writes it, with the fields from the input; the rest of the input
    // fills the parameter area. The buffer is as long as any header could claim.
    const DWORD shift = vista ? 8 : 0;
    // The 8 extra bytes match `shift`: the last word written below, at 5776 + shift, ends exactly
    // at 5780 or 5788.
    const WORD extra = vista ? 5788 : 5780;
    std::vector<BYTE> dm(0x20000, 0);
    auto put16 = [&](DWORD o, LONG v) { dm[o] = BYTE(v); dm[o + 1] = BYTE(v >> 8); };
    auto put32 = [&](DWORD o, LONG v) { for (int i = 0; i < 4; ++i) dm[o + i] = BYTE(DWORD(v) >> (8 * i)); };
    put16(64, 0x0401); put16(66, 0x0200); put16(68, 220); put16(70, extra);
    put32(72, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
    // The public fields keep only the low 16 bits while the private copies below take all 32, so
    // an input of 0x10001 gives 1 here and 65537 there.
    put16(76, orientation); put16(78, paper); put16(86, copies);
    put32(220, paper); put32(232, orientation); put32(236, copies);
    put32(220 + 632 + shift, zoom);
    put32(220 + 644 + shift, blockValid);
    put32(220 + 648 + shift, blockLength);
    // `size` is now what the Take32 calls left over. The cap makes the area end at 652 + 5120 =
    // 5772, right where the next word begins.
    std::memcpy(&dm[220 + 652 + shift], data, size < 5120 ? size : 5120);
    put32(220 + 5772 + shift, -1);
    put32(220 + 5776 + shift, 0x28116119);

    SpoolerTestReset();
    SPOOLER_PRINTER_SETUP setup = {};
    setup.pPrinterName = kPrinter;
    SpoolerTestAddPrinter(&setup);
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &defaults);
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"fuzz"), nullptr, nullptr};
    StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));

    Driver* d = LoadDriver(vista);
    GDIINFO g;
    DEVINFO info;
    DHPDEV pdev = d->Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
        reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, 0, nullptr, sizeof(g),
        reinterpret_cast<ULONG*>(&g), sizeof(info), &info, nullptr, nullptr, printer);
    if (!pdev) abort();  // a readable printer and memory: enabling cannot fail
    HDEV hdev = GdiTestCreateDevice();
    // The driver learns its HDEV here, which has to happen before it is asked to enable a surface.
    d->Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev, hdev);
    GdiTestSetDevice(hdev, pdev, info.hpalDefault);
    HSURF surface = d->Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev);
    if (!surface) abort();
    SURFOBJ* so = EngLockSurface(surface);
    GDI_SURFACE_INFO sinfo;
    GdiTestSurfaceInfo(surface, &sinfo);
    // The escape comes before DrvStartDoc, so its count, which may be any 32-bit value, is in
    // place beside the devmode's when the document starts.
    if (setCopies) {
        d->Fn<PFN_DrvEscape>(INDEX_DrvEscape)(so, SETCOPYCOUNT, 4, const_cast<LONG*>(&escapeCopies), 0, nullptr);
    }
    d->Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so, nullptr, 1);
    d->Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(so);
    if (sinfo.banding) {
        POINTL origin = {};
        d->Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(so, &origin);
        // The driver ends the page by setting origin.x to -1. The limit stops a driver that never
        // does: 129 calls are let through, one more than the 128 bands a band table can hold.
        for (int bands = 0; origin.x != -1; ++bands) {
            if (bands > 128) abort();
            d->Fn<PFN_DrvNextBand>(INDEX_DrvNextBand)(so, &origin);
        }
    } else {
        d->Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(so);
    }
    d->Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, 0);

    DWORD length = 0;
    const BYTE* stream = SpoolerTestJobData(kPrinter, 0, &length);
    // 24 bytes are the two record words plus a 16-byte header, the shortest stream possible, and
    // enough for both reads that follow.
    if (!stream || length < 24) abort();
    const DWORD presence = Le32(stream), blockBytes = Le32(stream + 4);
    if (blockBytes > 5120) abort();
    // Block bytes follow the two words only when the first is 1: a full block puts the header at 8
    // + 5120 = 5128, otherwise it sits at 8. The bound above is checked first so that this sum
    // cannot wrap.
    const DWORD headerAt = 8 + (presence == 1 ? blockBytes : 0);
    if (length < headerAt + 16) abort();
    const BYTE* header = stream + headerAt;
    static const BYTE kMagic[7] = {0x1B, 'Q', 'P', 'X', 0x0A, 0x00, 0x01};
    if (std::memcmp(header, kMagic, 7) != 0) abort();
    for (int i = 7; i < 9; ++i) {
        // Both halves of the byte must be decimal digits: 0x25 passes, 0x2A aborts.
        if ((header[i] >> 4) > 9 || (header[i] & 15) > 9) abort();  // packed decimal digits
    }
    // Bytes 9 to 12 hold the two raster dimensions, high byte first, at 3 bytes a pixel. Equality
    // also rules out trailing data: 100 by 50 without a block must give 8 + 16 + 15000 = 15024
    // bytes.
    if (length != headerAt + 16 + 3 * Be16(header + 9) * Be16(header + 11)) abort();

    // Teardown runs in reverse order of creation: the surface goes before the PDEV that owns it,
    // and the printer handle given to the PDEV is closed last.
    EngUnlockSurface(so);
    d->Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev);
    d->Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
    GdiTestDeleteDevice(hdev);
    ClosePrinter(printer);
    return 0;
}
