/*
 * Runs programs with their streams redirected to files, builds a throwaway CUPS tree, writes
 * raster pages, and produces, splits and compares printer data. RunCupsfilter and RunFilter both
 * take their paths from SharedCupsSetup, which builds the tree on first use, and start the program
 * through RunProgram. All scratch folders lie under one base folder per process, removed at exit.
 * ReferenceStream goes another way, through the driver libraries and a spooled job; SplitStream
 * can cut its bytes into pages, whose rasters CompareRasters can then measure against others.
 */
#include "cups_test_support.h"

#include <cups/raster.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/devmode.h"
#include "platform/gdi_job.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/spooler_testing.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Forks, redirects the child's three standard streams to files, and blocks until the child ends.
// Standard error goes to a file named after the output plus ".stderr" and is read back into the
// result.
RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& environment,
                     const std::string& input, const std::string& output) {
    std::string errorsPath = output + ".stderr";
    pid_t pid = fork();
    if (pid == 0) {
        // Set in the child only, so the test process keeps its own environment; the final 1
        // overwrites inherited values.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        int in = input.empty() ? open("/dev/null", O_RDONLY) : open(input.c_str(), O_RDONLY);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 125 marks a redirection that failed, distinct from 127 below for a program that could
        // not be started.
        if (in < 0 || out < 0 || err < 0) _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the argument list by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. It must be _exit: plain exit would run the handlers
        // inherited from the parent, and RemoveScratch would delete folders the tests still use.
        _exit(127);
    }
    RunResult result;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 is reported as 137, as a shell does.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.errors = ReadText(errorsPath);
    return result;
}

namespace {

std::string& ScratchBase() {
    static std::string base;
    return base;
}

void RemoveScratch() {
    // The error_code form keeps a failed removal from throwing while the process is exiting.
    std::error_code ignored;
    if (!ScratchBase().empty()) fs::remove_all(ScratchBase(), ignored);
}

}  // namespace

std::string ScratchFolder() {
    static int counter = 0;
    std::string& base = ScratchBase();
    if (base.empty()) {
        // The process id keeps test programs running at the same time apart; the counter then
        // separates the folders within one process.
        base = fs::temp_directory_path().string() + "/qpx-cups-tests-" + std::to_string(getpid());
        // Registered after the static base string was constructed, so at exit the handler runs
        // before that string is destroyed. It is registered once, as base is empty only on the
        // first call.
        std::atexit(RemoveScratch);
    }
    std::string folder = base + "/" + std::to_string(++counter);
    fs::create_directories(folder);
    return folder;
}

// The lambda runs on the first call only, and every later caller gets the same object. Tests
// therefore share one presets folder, and files one test leaves there are seen by the next.
const CupsSetup& SharedCupsSetup() {
    static CupsSetup setup = [] {
        CupsSetup s;
        s.folder = ScratchFolder();
        // cupsfilter looks for filters in the "filter" folder under ServerBin and in that one
        // place, so the system's filters are linked in next to the project's two.
        std::string filters = s.folder + "/bin/filter";
        fs::create_directories(filters);
        for (const auto& entry : fs::directory_iterator("/usr/lib/cups/filter")) {
            fs::create_symlink(entry.path(), filters + "/" + entry.path().filename().string());
        }
        fs::create_symlink(QPX_BIN_DIR "/rastertoqpx", filters + "/rastertoqpx");
        fs::create_symlink(QPX_BIN_DIR "/qpxtoprinter", filters + "/qpxtoprinter");
        s.serverRoot = s.folder + "/root";
        s.presets = s.serverRoot + "/qpx-p4410/presets";
        fs::create_directories(s.presets);
        fs::copy_file(QPX_SOURCE_DIR "/cups/qpx-p4410.types", s.serverRoot + "/qpx-p4410.types");
        fs::copy_file(QPX_SOURCE_DIR "/cups/qpx-p4410.convs", s.serverRoot + "/qpx-p4410.convs");
        s.filesConf = s.folder + "/cups-files.conf";
        // This stream is closed when the lambda returns, so the configuration is fully written
        // before a caller can start cupsfilter with it.
        std::ofstream conf(s.filesConf);
        conf << "ServerBin " << s.folder << "/bin\nServerRoot " << s.serverRoot
             << "\nDataDir /usr/share/cups\n";
        s.ppd = QPX_PPD_FILE;
        return s;
    }();
    return setup;
}

RunResult RunCupsfilter(const std::string& input, const std::string& mime,
                        const std::vector<std::string>& options, const std::string& output) {
    const CupsSetup& s = SharedCupsSetup();
    std::vector<std::string> argv = {"cupsfilter", "-c", s.filesConf, "-p", s.ppd, "-e", "-m", mime};
    for (const std::string& o : options) {
        argv.push_back("-o");
        argv.push_back(o);
    }
    argv.push_back(input);
    // The document is named on the command line, so standard input is left empty and reads from
    // /dev/null.
    return RunProgram(argv, {}, "", output);
}

RunResult RunFilter(const std::string& program, const std::string& copies,
                    const std::string& options, const std::string& input,
                    const std::string& output) {
    const CupsSetup& s = SharedCupsSetup();
    // These are the five arguments before the optional file name. Since no file name is passed,
    // the filter gets its document on standard input. All options travel as one string, unlike the
    // separate -o arguments above.
    return RunProgram({std::string(QPX_BIN_DIR) + "/" + program, "1", "tester", "test job", copies,
                       options},
                      {{"PPD", s.ppd}, {"CUPS_SERVERROOT", s.serverRoot}}, input, output);
}

RasterSpec FullPageRaster(const RgbPicture& picture, int widthDots, int heightDots) {
    RasterSpec spec;
    spec.picture = picture;
    // 1844 dots at 300 dpi are 1844 x 72 / 300 = 442.56 points. The box starts at 0, 0 by default
    // and so covers the whole page.
    spec.pageWidthPoints = widthDots * 72.0 / 300.0;
    spec.pageHeightPoints = heightDots * 72.0 / 300.0;
    spec.boxRight = spec.pageWidthPoints;
    spec.boxTop = spec.pageHeightPoints;
    return spec;
}

// `ok` carries the first failure through the loops: nothing more is written after it, yet the
// raster and the descriptor are still closed. An existing file is emptied first.
bool WriteRaster(const std::string& path, const std::vector<RasterSpec>& pages) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    bool ok = raster != nullptr;
    for (const RasterSpec& spec : pages) {
        if (!ok) break;
        cups_page_header2_t h;
        // The header has many more fields than are set here; clearing it gives the others a
        // defined zero.
        std::memset(&h, 0, sizeof h);
        h.HWResolution[0] = h.HWResolution[1] = spec.resolution;
        h.cupsWidth = static_cast<unsigned>(spec.picture.width);
        h.cupsHeight = static_cast<unsigned>(spec.picture.height);
        h.cupsBitsPerColor = 8;
        bool gray = spec.colorSpace == CUPS_CSPACE_W || spec.colorSpace == CUPS_CSPACE_SW;
        h.cupsBitsPerPixel = gray ? 8 : 24;
        h.cupsBytesPerLine = h.cupsWidth * h.cupsBitsPerPixel / 8;
        h.cupsColorOrder = CUPS_ORDER_CHUNKED;
        h.cupsColorSpace = static_cast<cups_cspace_t>(spec.colorSpace);
        h.NumCopies = 1;
        // The integer fields cannot hold fractions: a width of 442.56 points is rounded to 443
        // here, while cupsPageSize keeps the fraction. The integer bounding box below is cut to
        // 442 instead.
        h.PageSize[0] = static_cast<unsigned>(std::lround(spec.pageWidthPoints));
        h.PageSize[1] = static_cast<unsigned>(std::lround(spec.pageHeightPoints));
        h.cupsPageSize[0] = static_cast<float>(spec.pageWidthPoints);
        h.cupsPageSize[1] = static_cast<float>(spec.pageHeightPoints);
        h.cupsImagingBBox[0] = static_cast<float>(spec.boxLeft);
        h.cupsImagingBBox[1] = static_cast<float>(spec.boxBottom);
        h.cupsImagingBBox[2] = static_cast<float>(spec.boxRight);
        h.cupsImagingBBox[3] = static_cast<float>(spec.boxTop);
        h.ImagingBoundingBox[0] = static_cast<unsigned>(spec.boxLeft);
        h.ImagingBoundingBox[1] = static_cast<unsigned>(spec.boxBottom);
        h.ImagingBoundingBox[2] = static_cast<unsigned>(spec.boxRight);
        h.ImagingBoundingBox[3] = static_cast<unsigned>(spec.boxTop);
        std::snprintf(h.cupsPageSizeName, sizeof h.cupsPageSizeName, "%s", spec.pageSizeName.c_str());
        ok = cupsRasterWriteHeader2(raster, &h) != 0;
        std::vector<uint8_t> line(h.cupsBytesPerLine);
        for (int y = 0; ok && y < spec.picture.height; ++y) {
            const uint8_t* row = &spec.picture.rgb[static_cast<size_t>(y) * spec.picture.width * 3];
            if (gray) {
                // Gray takes the red sample alone, so it represents the picture properly only
                // where red, green and blue are equal.
                for (int x = 0; x < spec.picture.width; ++x) line[x] = row[3 * x];
            } else {
                std::memcpy(line.data(), row, line.size());
            }
            // The call returns the number of bytes written, so a short write counts as a failure
            // too.
            ok = cupsRasterWritePixels(raster, line.data(), h.cupsBytesPerLine) == h.cupsBytesPerLine;
        }
    }
    // The raster works on a descriptor it does not own, so both are closed, the raster first.
    if (raster) cupsRasterClose(raster);
    close(fd);
    return ok;
}

// Walks the pages with `at`, which never passes the end, so the size minus `at` cannot wrap. An
// empty stream is valid and has no pages. On false, the pages cut before the bad one remain in the
// result.
bool SplitStream(const std::vector<uint8_t>& s, std::vector<StreamPageBytes>* pages) {
    pages->clear();
    size_t at = 0;
    auto le32 = [&](size_t p) {
        return static_cast<uint32_t>(s[p]) | static_cast<uint32_t>(s[p + 1]) << 8 |
               static_cast<uint32_t>(s[p + 2]) << 16 | static_cast<uint32_t>(s[p + 3]) << 24;
    };
    while (at < s.size()) {
        if (s.size() - at < 8) return false;
        StreamPageBytes page;
        uint32_t presence = le32(at), length = le32(at + 4);
        // The length word counts only when presence is 1: a length of 4336 then makes a record of
        // 4344 bytes, otherwise the record is just the two words.
        size_t recordSize = 8 + (presence == 1 ? length : 0);
        // The limit applies even when no block follows. It is tested first because recordSize is
        // added up in 32 bits, and a huge length could wrap to a small size that passes the second
        // test.
        if (length > 5120 || s.size() - at < recordSize + 16) return false;
        page.record.assign(s.begin() + at, s.begin() + at + recordSize);
        at += recordSize;
        page.header.assign(s.begin() + at, s.begin() + at + 16);
        at += 16;
        // Header numbers are big-endian, unlike the record words: bytes 0x07 0x34 give 7 x 256 +
        // 52 = 1844.
        page.lineLength = page.header[9] << 8 | page.header[10];
        page.lineCount = page.header[11] << 8 | page.header[12];
        // Widened before multiplying, since two 16-bit counts times 3 can exceed an int.
        size_t rasterSize = static_cast<size_t>(page.lineLength) * page.lineCount * 3;
        if (s.size() - at < rasterSize) return false;
        page.raster.assign(s.begin() + at, s.begin() + at + rasterSize);
        at += rasterSize;
        pages->push_back(std::move(page));
    }
    return true;
}

namespace {

using ConvertDevModeProc = BOOL (*)(WCHAR*, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using DocumentPropertiesProc = LONG (*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*, DWORD);

// Private-part offsets of the XP devmode (from the start of the devmode).
constexpr size_t kPrivZoom = 220 + 632;
constexpr size_t kPrivBlockValid = 220 + 644;
constexpr size_t kPrivBlockLength = 220 + 648;
// The area starts at 872, so a block of 4336 bytes ends at 5208, inside the 6000-byte buffer.
constexpr size_t kPrivParameterArea = 220 + 652;
constexpr LONG kDevmodeBytes = 6000;

void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Registers a temporary printer, builds its settings with the user-interface library, prints one
// page through the graphics library and takes the bytes from the spooler. If a library, the
// printer, the device or the job cannot be opened, the result is empty, so callers should check
// for that before comparing.
std::vector<uint8_t> ReferenceStream(const ReferenceJob& job, const RgbPicture& picture,
                                     const int* destinationDots) {
    static int serial = 0;
    // Names run from a to z and then repeat, which is why a printer of the same name is removed
    // before adding this one.
    std::u16string name = u"reference-" + std::u16string(1, static_cast<char16_t>(u'a' + (serial++ % 26)));
    std::string folderNarrow = QPX_DRIVER_DIR;
    std::u16string folder(folderNarrow.begin(), folderNarrow.end());
    SPOOLER_PRINTER_SETUP setup{};
    setup.pPrinterName = name.c_str();
    setup.pDriverDirectory = folder.c_str();
    setup.pDriverPath = u"GRP4410.DLL";
    setup.pConfigFile = u"UIP4410.DLL";
    SpoolerTestRemovePrinter(name.c_str());
    if (!SpoolerTestAddPrinter(&setup)) return {};
    std::vector<uint8_t> stream;
    HMODULE ui = LoadLibraryA(QPX_DRIVER_DIR "\\UIP4410.dll");
    HANDLE printer = nullptr;
    std::u16string nameCopy = name;
    if (ui && OpenPrinterW(nameCopy.data(), &printer, nullptr)) {
        auto convert = reinterpret_cast<ConvertDevModeProc>(GetProcAddress(ui, "DrvConvertDevMode"));
        auto properties =
            reinterpret_cast<DocumentPropertiesProc>(GetProcAddress(ui, "DrvDocumentProperties"));
        std::vector<uint8_t> in(kDevmodeBytes), out(kDevmodeBytes);
        LONG size = kDevmodeBytes;
        // Fills the buffer with the driver's defaults first, so that only the fields the job names
        // are changed afterwards.
        convert(nameCopy.data(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, CDM_DRIVER_DEFAULT);
        DEVMODEW publicPart;
        // The public part is edited in a copy and written back, which leaves the private bytes
        // behind it as the driver set them.
        std::memcpy(&publicPart, in.data(), sizeof publicPart);
        // These bits tell the driver which members carry a value.
        publicPart.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
        publicPart.dmOrientation = static_cast<SHORT>(job.landscape ? 2 : 1);
        publicPart.dmPaperSize = static_cast<SHORT>(job.paperCode);
        publicPart.dmCopies = static_cast<SHORT>(job.copies);
        std::memcpy(in.data(), &publicPart, sizeof publicPart);
        Put32(&in, kPrivZoom, static_cast<uint32_t>(job.zoom));
        if (job.block) {
            Put32(&in, kPrivBlockValid, 1);
            Put32(&in, kPrivBlockLength, static_cast<uint32_t>(job.block->size()));
            std::memcpy(&in[kPrivParameterArea], job.block->data(), job.block->size());
        }
        // The driver takes the edited settings and writes its own result to `out`; the device is
        // enabled with that result, not with `in`.
        properties(nullptr, printer, nameCopy.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                   reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER);

        GDI_PRINT_JOB* gdi = GdiJobOpen(QPX_DRIVER_DIR "\\GRP4410.dll");
        if (gdi && GdiJobEnableDevice(gdi, name.c_str(), reinterpret_cast<DEVMODEW*>(out.data()))) {
            GDI_JOB_INFO info;
            GdiJobQuery(gdi, &info);
            LONG bw = static_cast<LONG>(info.gdiInfo.ulHorzRes), bh = static_cast<LONG>(info.gdiInfo.ulVertRes);
            RECTL dest{0, 0, bw, bh};
            if (destinationDots) {
                // Dots of the page as oriented: the page is the paper turned for landscape.
                LONG pw = 0, ph = 0;
                // Paper code, then short and long side in dots; landscape swaps the sides. With a
                // destination given, the paper code must be one of these, because the scaling
                // divides by the sides found here.
                const int papers[5][3] = {{277, 1088, 1548}, {276, 1240, 1844}, {278, 1548, 2140},
                                          {280, 1844, 2740}, {282, 1092, 1726}};
                for (const auto& p : papers) {
                    if (p[0] == job.paperCode) {
                        pw = job.landscape ? p[2] : p[1];
                        ph = job.landscape ? p[1] : p[2];
                    }
                }
                auto scale = [](LONG v, LONG to, LONG from) {
                    // Adding half the divisor rounds to nearest: 100 of 1240 dots on a bitmap 1300
                    // wide is 104.84 and becomes 105. The product is formed in 64 bits so it
                    // cannot overflow.
                    return static_cast<LONG>((static_cast<long long>(v) * to + from / 2) / from);
                };
                dest = RECTL{scale(destinationDots[0], bw, pw), scale(destinationDots[1], bh, ph),
                             scale(destinationDots[2], bw, pw), scale(destinationDots[3], bh, ph)};
            }
            // Rows are padded to a multiple of four bytes: 5 dots take 15 bytes and get a stride
            // of 16.
            LONG stride = (picture.width * 3 + 3) & ~3;
            std::vector<uint8_t> bgr(static_cast<size_t>(stride) * picture.height);
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const uint8_t* s = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
                    uint8_t* d = &bgr[static_cast<size_t>(y) * stride + x * 3];
                    // The bitmap holds blue first, so red and blue change places.
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                }
            }
            GDI_IMAGE image{picture.width, picture.height, stride, bgr.data()};
            GDI_PAGE* page = GdiPageCreate();
            GdiPageStretchImage(page, &image, nullptr, &dest, HALFTONE, nullptr, 0);
            if (GdiJobStartDoc(gdi, u"reference", nullptr)) {
                DWORD jobId = info.jobId;
                (void)jobId;
                GdiJobPrintPage(gdi, page);
                GdiJobEndDoc(gdi, FALSE);
                DWORD count = SpoolerTestJobCount(name.c_str());
                DWORD bytes = 0;
                // The job just ended is the last in the list. Its bytes are copied here because
                // the printer is removed before returning.
                const BYTE* data = count ? SpoolerTestJobData(name.c_str(), count - 1, &bytes) : nullptr;
                if (data) stream.assign(data, data + bytes);
            }
            GdiPageDelete(page);
        }
        if (gdi) GdiJobClose(gdi);
        ClosePrinter(printer);
    }
    // Freed only after the last call through the two procedure pointers, which point into this
    // library.
    if (ui) FreeLibrary(ui);
    SpoolerTestRemovePrinter(name.c_str());
    return stream;
}

RasterDifference CompareRasters(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    RasterDifference d;
    // Rasters of different size, or empty ones, get the worst values, so a missing result fails
    // any limit below them and the divisions never see zero.
    if (a.size() != b.size() || a.empty()) {
        d.mean = 255;
        d.overThreshold = 1;
        d.maximum = 255;
        return d;
    }
    unsigned long long sum = 0, over = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int diff = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        sum += static_cast<unsigned>(diff);
        // A difference of exactly 48 is not counted. Samples 0, 100 against 10, 149 differ by 10
        // and 49: mean 29.5, share 0.5, maximum 49.
        if (diff > 48) ++over;
        if (diff > d.maximum) d.maximum = diff;
    }
    d.mean = static_cast<double>(sum) / static_cast<double>(a.size());
    d.overThreshold = static_cast<double>(over) / static_cast<double>(a.size());
    return d;
}
