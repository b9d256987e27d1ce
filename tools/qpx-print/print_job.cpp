/*
 * Carries parsed options through to a finished command-stream file. RunPrintJob checks the inputs,
 * opens the drivers, builds the devmode and then prints each picture as one page of a single GDI
 * document. What is open meanwhile sits in an OpenJob, which has no destructor, so exits after the
 * drivers are open must pass through Close or Abandon. The document has to be ended before the
 * spooled size is compared with the expected one, and the rename to the output name comes last.
 */
#include "tools/qpx-print/print_job.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/gdi_job.h"
#include "platform/kernel.h"
#include "tools/common/stream_paper.h"
#include "tools/qpx-print/block_file.h"
#include "tools/qpx-print/devmode_layout.h"
#include "tools/qpx-print/image_file.h"
#include "tools/qpx-print/page_fit.h"
#include "tools/qpx-print/printer_drivers.h"

namespace fs = std::filesystem;

namespace {

// Bytes the graphics driver writes before a page's raster: the parameter-block record's two
// words (the block itself follows only when present) and the page header.
constexpr ULONGLONG kRecordWords = 8;
constexpr ULONGLONG kPageHeader = 16;

// Everything that is open while the job runs; Close() gives it all back in order.
struct OpenJob {
    PrinterDrivers drivers;
    GDI_PRINT_JOB* gdi = nullptr;
    // True from a successful GdiJobStartDoc until just before GdiJobEndDoc is called, so that
    // Close knows whether a document still has to be ended.
    bool documentOpen = false;
    std::string temporary;

    // The document ends before its GDI job closes, and the drivers go last. The fields are reset,
    // so a second call finds nothing to release; a failed rename relies on this, since the job is
    // already closed by then.
    void Close(bool abort) {
        if (gdi != nullptr) {
            if (documentOpen) GdiJobEndDoc(gdi, abort ? TRUE : FALSE);
            GdiJobClose(gdi);
        }
        gdi = nullptr;
        documentOpen = false;
        ClosePrinterDrivers(&drivers);
    }
};

// Ends the job without a job file: what was spooled so far is removed.
bool Abandon(OpenJob* job) {
    job->Close(true);
    if (!job->temporary.empty()) {
        // A failed removal is not reported, because the caller has already set the error that
        // matters.
        std::error_code ignored;
        fs::remove(job->temporary, ignored);
    }
    return false;
}

// The caller builds the text before this runs, so the last error and GDI's message are read while
// the job is still open. A null job means that nothing has been opened yet.
bool Fail(OpenJob* job, std::string* error, const std::string& text) {
    *error = text;
    return job != nullptr ? Abandon(job) : false;
}

std::string GdiFailure(const GDI_PRINT_JOB* gdi, const std::string& what) {
    // The error code is read first, before the call for GDI's message could change it.
    std::string text = what + ": " + DescribeError(GetLastError());
    const char* message = GdiJobLastMessage(gdi);
    if (message != nullptr && message[0] != '\0') text += " (" + std::string(message) + ")";
    return text;
}

// Size of one page in the stream, or 0 when the paper is not in kStreamPapers. A stored block of
// 4336 bytes makes 8 + 4336 + 16 = 4360 bytes ahead of the raster.
ULONGLONG ExpectedPageBytes(const JobSettings& settings) {
    for (const StreamPaper& paper : kStreamPapers) {
        if (paper.paperCode == static_cast<DWORD>(settings.paperCode)) {
            const ULONGLONG block = settings.blockValid == 1 ? settings.blockLength : 0;
            return kRecordWords + block + kPageHeader +
                   ULONGLONG{paper.lineLength} * paper.lineCount * 3;
        }
    }
    return 0;
}

bool SameFile(const std::string& a, const std::string& b) {
    // A job file that does not exist yet sets ec and compares as different, so the first run into
    // a new file is not refused.
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

}  // namespace

std::string DefaultStoreFolder() {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    std::string dir = system;
    for (char& c : dir) {
        // The path library here splits at '/', so the parent steps below need the separators
        // converted.
        if (c == '\\') c = '/';
    }
    // build/root/system32 goes up to build/root, then to build, and gives build/printers.
    return (fs::path(dir).parent_path().parent_path() / "printers").lexically_normal().string();
}

bool RunPrintJob(const PrintOptions& options, PrintJobResult* result, std::string* error) {
    *result = PrintJobResult{};
    // OutputPathOf may read the first picture's name, so options must hold at least one picture;
    // ParsePrintArguments makes sure of that before it returns kRun.
    const std::string output = fs::absolute(OutputPathOf(options)).lexically_normal().string();
    for (const std::string& image : options.images) {
        if (SameFile(image, output)) {
            return Fail(nullptr, error, image + ": the job file would overwrite this picture");
        }
    }
    std::vector<BYTE> block;
    if (!options.blockFile.empty()) {
        const DevmodeLayout layout = DevmodeLayoutOf(options.vista);
        std::string why;
        if (!ReadBlockFile(options.blockFile, layout.filterBlockSize, layout.filterBlockSignature,
                           &block, &why)) {
            return Fail(nullptr, error, options.blockFile + ": " + why);
        }
    }

    OpenJob job;
    const std::string store =
        options.storeFolder.empty() ? DefaultStoreFolder() : options.storeFolder;
    // A plain return is enough here: OpenPrinterDrivers releases whatever it had opened before it
    // reports failure.
    if (!OpenPrinterDrivers(store, PrinterNameOf(options), options.vista, &job.drivers, error)) {
        return false;
    }
    std::vector<BYTE> devmode;
    if (!BuildJobDevmode(job.drivers, options.vista, options, block, &devmode, &result->settings,
                         error)) {
        return Abandon(&job);
    }
    // Worked out before printing, from the settings the driver settled on, because the
    // completeness check at the end depends on it.
    const ULONGLONG pageBytes = ExpectedPageBytes(result->settings);
    if (pageBytes == 0) {
        return Fail(&job, error, "the settings name a paper of no known geometry");
    }

    job.gdi = GdiJobOpen(job.drivers.graphicsDriver.c_str());
    if (job.gdi == nullptr) {
        return Fail(&job, error, "cannot load the graphics driver " + job.drivers.graphicsDriver +
                                     ": " + DescribeError(GetLastError()));
    }
    if (!GdiJobEnableDevice(job.gdi, job.drivers.name.c_str(),
                            reinterpret_cast<const DEVMODEW*>(devmode.data()))) {
        return Fail(&job, error, GdiFailure(job.gdi, "the graphics driver refused the device"));
    }
    // Zeroed first, so a query that fills nothing in ends at the size test below.
    GDI_JOB_INFO info{};
    GdiJobQuery(job.gdi, &info);
    const auto pageWidth = static_cast<int32_t>(info.gdiInfo.ulHorzRes);
    const auto pageHeight = static_cast<int32_t>(info.gdiInfo.ulVertRes);
    if (pageWidth <= 0 || pageHeight <= 0) {
        return Fail(&job, error, "the graphics driver describes a page without pixels");
    }

    // The process id keeps parallel runs to the same output apart, as in cat.qpx.1234.part. The
    // name is set before the document starts, so a start that fails halfway is cleaned up too.
    job.temporary = output + "." + std::to_string(getpid()) + ".part";
    const std::u16string docName = WideOf(fs::path(options.images.front()).filename().string());
    const std::u16string spoolFile = WideOf(job.temporary);
    if (!GdiJobStartDoc(job.gdi, docName.c_str(), spoolFile.c_str())) {
        return Fail(&job, error, GdiFailure(job.gdi, "cannot start the document " + output));
    }
    job.documentOpen = true;

    for (const std::string& path : options.images) {
        ImageBuffer image;
        std::string why;
        if (!ReadImageFile(path, &image, &why)) {
            return Fail(&job, error, path + ": " + why);
        }
        const PicturePlacement place =
            PlacePicture(image.width, image.height, pageWidth, pageHeight, options.placement);
        // Borrows the pixels of image, so its data pointer must not be used once image is emptied
        // below. The width and height are copies and still serve the result.
        const GDI_IMAGE bitmap{image.width, image.height, image.stride, image.bgr.data()};
        const RECTL source{place.source.left, place.source.top, place.source.right,
                           place.source.bottom};
        const RECTL dest{place.dest.left, place.dest.top, place.dest.right, place.dest.bottom};
        GDI_PAGE* page = GdiPageCreate();
        if (page == nullptr) {
            return Fail(&job, error, "no memory for the page of " + path);
        }
        // Failures are collected here instead of returned at once, so that the page is deleted on
        // either path.
        std::string failure;
        if (!GdiPageStretchImage(page, &bitmap, &source, &dest, HALFTONE, nullptr, 0)) {
            failure = path + ": cannot record the page: " + DescribeError(GetLastError());
        }
        // GDI keeps its own copy of the picture from here on.
        image = ImageBuffer{};
        if (failure.empty() && !GdiJobPrintPage(job.gdi, page)) {
            failure = path + ": " + GdiFailure(job.gdi, "the page failed");
        }
        GdiPageDelete(page);
        if (!failure.empty()) {
            return Fail(&job, error, failure);
        }
        result->pages.push_back(PrintedPage{path, bitmap.width, bitmap.height, pageWidth,
                                            pageHeight, dest.left, dest.top, dest.right,
                                            dest.bottom});
    }

    // Cleared before the call, so that a failing GdiJobEndDoc is not followed by a second one from
    // Close.
    job.documentOpen = false;
    if (!GdiJobEndDoc(job.gdi, FALSE)) {
        return Fail(&job, error, GdiFailure(job.gdi, "cannot end the document"));
    }
    // The graphics driver reports success to GDI even when the spooler lost bytes (a full disk):
    // only the file's size tells a complete stream.
    std::error_code ec;
    const ULONGLONG written = fs::file_size(job.temporary, ec);
    // Copies do not enter the sum: three pictures must give three pages' bytes whatever the copy
    // count.
    const ULONGLONG expected = pageBytes * result->pages.size();
    if (ec || written != expected) {
        // On error file_size returns the largest possible value, so 0 is shown instead.
        return Fail(&job, error, "the spooled job is incomplete: " + std::to_string(ec ? 0 : written) +
                                     " of " + std::to_string(expected) + " bytes were written");
    }
    job.Close(false);
    fs::rename(job.temporary, output, ec);
    if (ec) {
        return Fail(&job, error, "cannot give the job its name " + output + ": " + ec.message());
    }
    // The temporary name no longer exists after the rename, so there is nothing left to remove.
    job.temporary.clear();
    result->output = output;
    result->bytes = written;
    return true;
}
