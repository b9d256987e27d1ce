// qpxtoprinter: the print-time consumer as a CUPS filter. Reads the command stream that
// rastertoqpx wrote, converts every page through the filter engine for the printer variant of
// the PPD (PrinterVariant, an installable option) and writes what the printer receives.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cups/cups_options.h"
#include "cups/filter_job.h"
#include "tools/common/command_stream_reader.h"
#include "tools/common/filter_engine_client.h"
#include "tools/common/stream_conversion.h"

namespace {

// Lets unique_ptr close the print file on every return path; unique_ptr skips the call when it
// holds null, so fclose is not given one.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

struct StdoutSink {
    int variant;
};

// Page callback that main hands to ConvertStreamPages. It writes the bytes first and logs only
// after the write succeeds, so a logged page has been passed to standard output. A false return
// carries the reason in *error, with errno read straight after the failed write.
bool DeliverToStdout(void* context, const StreamPage& page, const FilterPageOutput& output,
                     std::string* error) {
    auto* sink = static_cast<StdoutSink*>(context);
    if (!WriteToStdout(output.data, static_cast<size_t>(output.layout.bytes))) {
        *error = std::string("cannot write the printer data: ") + std::strerror(errno);
        return false;
    }
    FilterInfo("Page %u: %llu bytes of printer data for the %s thermal engine (%u x %u dots, "
               "%u cop%s)",
               page.number, static_cast<unsigned long long>(output.layout.bytes),
               output.layout.layout == OutputLayout::kNineBitPlanes ? "second" : "first",
               page.header.lineLength, page.header.lineCount, page.header.copies,
               page.header.copies == 1 ? "y" : "ies");
    (void)sink;
    return true;
}

}  // namespace

// The settings are checked before the print file is opened, and the file is opened before the
// engine is loaded, so a bad option ends the job before any conversion. Only a complete conversion
// gives exit status 0; a canceled job gives 1, as the faults do.
int main(int argc, char** argv) {
    FilterJob job{};
    job.program = "qpxtoprinter";
    std::string error;
    if (!ParseFilterJob(argc, argv, &job, &error)) {
        FilterError("%s", error.c_str());
        return 1;
    }
    InstallCancelHandler();

    // Variant 1 stands when the option text is empty; only other text is parsed.
    int variant = 1;
    std::string variantText = FilterOptionValue(job, kVariantOption);
    if (!variantText.empty() && !ParseVariant(variantText, &variant)) {
        FilterError("Unknown printer variant \"%s\" (%s takes %s or %s)", variantText.c_str(),
                    kVariantOption, kVariantChoices[0], kVariantChoices[1]);
        FreeFilterJob(&job);
        return 1;
    }
    int tone = kDefaultTonePercent;
    std::string toneText = FilterOptionValue(job, kToneOption);
    if (!toneText.empty() && !ParseRangedInteger(toneText, kMinTonePercent, kMaxTonePercent, &tone)) {
        FilterError("Tone percentage \"%s\" is out of range (%d to %d)", toneText.c_str(),
                    kMinTonePercent, kMaxTonePercent);
        FreeFilterJob(&job);
        return 1;
    }

    // Owns only a file opened here. When the job names none, input stays stdin and this stays
    // null, so stdin is not closed through it.
    std::unique_ptr<FILE, FileCloser> file;
    FILE* input = stdin;
    if (!job.inputFile.empty()) {
        file.reset(std::fopen(job.inputFile.c_str(), "rb"));
        if (!file) {
            FilterError("Cannot open the print file: %s", std::strerror(errno));
            FreeFilterJob(&job);
            return 1;
        }
        input = file.get();
    }
    // The last use of job is above: the option texts are separate strings and the file is already
    // open. Returns from here on need not free it.
    FreeFilterJob(&job);

    FilterEngine engine;
    if (!FilterEngineLoad(&engine, FilterDriverDirectory(), &error)) {
        FilterError("%s", error.c_str());
        return 1;
    }
    FilterDebug("Converting for printer variant %d, tone %d %%", variant, tone);

    CommandStreamReader reader;
    CommandStreamReaderInit(&reader, StdioByteSource(input));
    StdoutSink sink{variant};
    StreamConversion conversion;
    // The cancel flag goes in by address, so its current value can be read while the conversion
    // runs. The outcome and page count come back in conversion.
    ConvertStreamPages(&engine, &reader, FilterPageSettings{variant, static_cast<BYTE>(tone)},
                       StreamPageSink{&sink, DeliverToStdout}, &g_filterCanceled, &conversion);
    // Unloading ahead of the switch covers all outcomes with one call; what the messages below
    // need is held in conversion.
    FilterEngineUnload(&engine);

    switch (conversion.outcome) {
        case StreamConversionOutcome::kComplete:
            FilterInfo("Converted %u page%s", conversion.pagesDelivered,
                       conversion.pagesDelivered == 1 ? "" : "s");
            return 0;
        case StreamConversionOutcome::kStopped:
            FilterInfo("Job canceled after %u page%s", conversion.pagesDelivered,
                       conversion.pagesDelivered == 1 ? "" : "s");
            return 1;
        case StreamConversionOutcome::kStreamFault:
            FilterError("The print stream is damaged: %s", conversion.message.c_str());
            return 1;
        case StreamConversionOutcome::kEngineFault:
        case StreamConversionOutcome::kSinkFault:
            FilterError("Page %u: %s", conversion.failedPage, conversion.message.c_str());
            return 1;
    }
    // Reached only if outcome holds a value that none of the cases names; that counts as failure.
    return 1;
}
