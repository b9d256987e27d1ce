/*
 * Converts one job file into page files: it checks the input, loads the engine, runs the shared
 * page loop with a sink that writes files, and turns the outcome into messages and an exit status.
 * The sink borrows the options, output folder and job name from ConvertJob's stack, so they have
 * to outlive the loop. Pages delivered before a fault stay on disk, while files of the failed page
 * are removed.
 */
#include "tools/qpx-convert/convert_job.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "tools/common/command_stream_reader.h"
#include "tools/common/filter_engine_client.h"
#include "tools/common/page_output.h"
#include "tools/common/stream_conversion.h"

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;

// Where the build puts the driver directory, seen from the folder of the tools.
constexpr const char* kDriverDirectoryFromBin = "\\..\\root\\system32\\spool\\drivers\\w32x86\\3";

// A tidy form of a host path for messages: resolved when it exists, as given otherwise.
std::string Tidy(const std::string& path) {
    // Separators are changed first because realpath works with '/'. If the path cannot be
    // resolved, the result is this converted form.
    std::string host = path;
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    char resolved[PATH_MAX];
    return realpath(host.c_str(), resolved) ? std::string(resolved) : host;
}

// Starts from the running program's own path rather than the working directory, so the tool can be
// started from anywhere. Gives an empty string when that path is unavailable or does not fit.
std::string DefaultDriverDirectory() {
    char self[PATH_MAX];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    // A return equal to the buffer size means the path was cut, and a cut path would lead to a
    // wrong folder.
    if (n == 0 || n >= sizeof self) return std::string();
    std::string path(self, n);
    // The platform layer's module path uses backslashes; Tidy turns them round after the join.
    size_t slash = path.rfind('\\');
    if (slash == std::string::npos) return std::string();
    return Tidy(path.substr(0, slash) + kDriverDirectoryFromBin);
}

// "jobs/a.qpx" gives "jobs", "a.qpx" gives "." and "/a.qpx" gives "/", where cutting at the slash
// would leave nothing.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The job file's name without its folder and its last extension.
std::string JobName(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // A leading dot is part of the name and not an extension: "a.b.qpx" becomes "a.b", but ".qpx"
    // stays whole. A path ending in a slash leaves no name and falls back to "job".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() ? std::string("job") : name;
}

// unique_ptr calls this for a non-null pointer alone, so a failed fopen needs no check here.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Called after the files have their final names, so a printed line stands for a page that is
// complete on disk. The layout's byte count is the size of the data file, without the preview.
void PrintPageSummary(const StreamPage& page, const ConvertOptions& options,
                      const PageOutputLayout& layout, const PageOutputFiles& files) {
    std::printf("page %u: %u x %u dots (%s), %u cop%s, variant %d, %llu bytes -> %s", page.number,
                page.header.lineLength, page.header.lineCount,
                page.paper ? page.paper->name : "not a paper size", page.header.copies,
                page.header.copies == 1 ? "y" : "ies", options.variant,
                static_cast<unsigned long long>(layout.bytes), files.dataPath.c_str());
    if (!files.previewPath.empty()) std::printf(", preview %s", files.previewPath.c_str());
    std::printf("\n");
}

// Writes each converted page to its data file and preview, and says so on standard output.
struct PageFileSink {
    // Borrowed pointers: the sink owns none of these objects.
    const ConvertOptions* options;
    const std::string* outputDirectory;
    const std::string* jobName;
};

// The context must be a PageFileSink, as the cast is unchecked. A false return makes the loop stop
// with kSinkFault and pass on *error.
bool DeliverPageFiles(void* context, const StreamPage& page, const FilterPageOutput& output,
                      std::string* error) {
    auto* sink = static_cast<PageFileSink*>(context);
    PageOutputFiles files =
        PageOutputPaths(*sink->outputDirectory, *sink->jobName, page.number, sink->options->preview);
    if (!WritePageOutputs(files, output.layout, output.data, error)) return false;
    PrintPageSummary(page, *sink->options, output.layout, files);
    return true;
}

}  // namespace

int ConvertJob(const ConvertOptions& options) {
    const std::string& job = options.jobFile;
    struct stat info;
    // Opening a folder for reading can succeed on Linux and fail at the first read, so it is
    // caught here with a clearer message. When stat itself fails, fopen below reports the reason.
    if (stat(job.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fprintf(stderr, "qpx-convert: %s is a folder, not a job file\n", job.c_str());
        return kExitFailed;
    }
    std::unique_ptr<FILE, FileCloser> input(std::fopen(job.c_str(), "rb"));
    if (!input) {
        std::fprintf(stderr, "qpx-convert: cannot open %s: %s\n", job.c_str(), std::strerror(errno));
        return kExitFailed;
    }
    // Without a folder of their own, the page files go next to the job file.
    std::string outputDirectory =
        options.outputDirectory.empty() ? FolderOf(job) : options.outputDirectory;
    std::string jobName = JobName(job);
    std::string driverDirectory =
        options.driverDirectory.empty() ? DefaultDriverDirectory() : options.driverDirectory;

    // Left unset because FilterEngineLoad clears it before use.
    FilterEngine engine;
    std::string error;
    if (!FilterEngineLoad(&engine, driverDirectory, &error)) {
        std::fprintf(stderr, "qpx-convert: %s\n", error.c_str());
        // The hint appears when the user named no directory, since the path in the error is then
        // one they did not type.
        if (options.driverDirectory.empty()) {
            std::fprintf(stderr, "qpx-convert: (the build's driver directory; --driver-dir names another)\n");
        }
        return kExitFailed;
    }

    CommandStreamReader reader;
    CommandStreamReaderInit(&reader, StdioByteSource(input.get()));
    // The tone has to fit in a byte, or the cast changes it: 256 would become 0.
    FilterPageSettings settings{options.variant, static_cast<BYTE>(options.tonePercent)};
    PageFileSink files{&options, &outputDirectory, &jobName};
    StreamConversion conversion;
    // The stop flag is null, so this call cannot end with kStopped; that case below just completes
    // the switch.
    ConvertStreamPages(&engine, &reader, settings, StreamPageSink{&files, DeliverPageFiles},
                       nullptr, &conversion);
    int status = kExitConverted;
    DWORD converted = conversion.pagesDelivered;
    switch (conversion.outcome) {
        case StreamConversionOutcome::kComplete:
        case StreamConversionOutcome::kStopped:
            break;
        case StreamConversionOutcome::kStreamFault:
            std::fprintf(stderr, "qpx-convert: %s: %s\n", job.c_str(), conversion.message.c_str());
            // Preview is passed as true whatever the options say, so a preview from an earlier run
            // goes too and cannot be taken for this run's page.
            RemovePageOutputs(PageOutputPaths(outputDirectory, jobName, conversion.failedPage, true));
            status = kExitFailed;
            break;
        case StreamConversionOutcome::kEngineFault:
            // The loop's message has no page number in it for engine faults, so the page is added
            // here.
            std::fprintf(stderr, "qpx-convert: %s: page %u: %s\n", job.c_str(),
                         conversion.failedPage, conversion.message.c_str());
            RemovePageOutputs(PageOutputPaths(outputDirectory, jobName, conversion.failedPage, true));
            status = kExitFailed;
            break;
        case StreamConversionOutcome::kSinkFault:
            // WritePageOutputs has already removed what it started of the page.
            std::fprintf(stderr, "qpx-convert: %s: page %u: %s\n", job.c_str(),
                         conversion.failedPage, conversion.message.c_str());
            status = kExitFailed;
            break;
    }
    // By now the loop has released each page's output, which had to happen while the engine was
    // still loaded.
    FilterEngineUnload(&engine);
    // An empty stream is a success, but it is mentioned because no page line was printed.
    if (status == kExitConverted && converted == 0) {
        std::printf("%s: no pages\n", job.c_str());
    }
    // Tells the user that output from before the fault is still there: with 2 pages delivered it
    // reads "the 2 pages before it are kept".
    if (status != kExitConverted && converted > 0) {
        std::fprintf(stderr, "qpx-convert: %s: the %u page%s before it %s kept\n", job.c_str(),
                     converted, converted == 1 ? "" : "s", converted == 1 ? "is" : "are");
    }
    std::fflush(stdout);
    return status;
}
