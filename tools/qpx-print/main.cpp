// qpx-print: prints pictures the way an application does, through the printer's user-interface
// driver for the settings and its graphics driver for the pages, into a command-stream file
// that qpx-convert turns into printer data.
#include <cstdio>
#include <string>

#include "tools/qpx-print/print_job.h"
#include "tools/qpx-print/print_options.h"

// The exit status tells a calling script what happened: 0 for a written job or requested help, 1
// for a job that failed, 2 for a bad command line. Help asked for goes to stdout; the usage text
// that follows a mistake goes to stderr, apart from the job report.
int main(int argc, char** argv) {
    PrintOptions options;
    std::string error;
    switch (ParsePrintArguments(argc, argv, &options, &error)) {
        case ParseOutcome::kHelp:
            std::fputs(kPrintUsage, stdout);
            return 0;
        case ParseOutcome::kUsageError:
            std::fprintf(stderr, "qpx-print: %s\n\n%s", error.c_str(), kPrintUsage);
            return 2;
        case ParseOutcome::kRun:
            break;
    }
    PrintJobResult result;
    if (!RunPrintJob(options, &result, &error)) {
        std::fprintf(stderr, "qpx-print: %s\nqpx-print: no job written\n", error.c_str());
        return 1;
    }
    const JobSettings& s = result.settings;
    // The block counts as stored when the presence word is exactly 1, the same test that
    // ExpectedPageBytes uses.
    std::printf("%s, %s, zoom %d %%, %d %s, %s\n", s.paperName.c_str(),
                s.orientation == 2 ? "landscape" : "portrait", s.zoom, s.copies,
                s.copies == 1 ? "copy" : "copies",
                s.blockValid == 1 ? "stored parameter block" : "no parameter block");
    for (size_t i = 0; i < result.pages.size(); ++i) {
        const PrintedPage& p = result.pages[i];
        // Right and bottom are exclusive, so (0, 0)-(600, 400) covers 600 x 400 pixels.
        std::printf("page %zu: %s, %d x %d pixels, at (%d, %d)-(%d, %d) of the %d x %d page\n",
                    i + 1, p.image.c_str(), p.imageWidth, p.imageHeight, p.left, p.top, p.right,
                    p.bottom, p.pageWidth, p.pageHeight);
    }
    // The cast gives %llu exactly the type it needs, whatever type ULONGLONG is defined as.
    std::printf("wrote %s: %zu %s, %llu bytes\n", result.output.c_str(), result.pages.size(),
                result.pages.size() == 1 ? "page" : "pages",
                static_cast<unsigned long long>(result.bytes));
    return 0;
}
