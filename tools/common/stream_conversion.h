// The print-time consumer's job loop, shared by qpx-convert and the CUPS filter qpxtoprinter:
// read each page of a command stream, convert it through the filter engine for the printer
// variant, and hand the printer-ready data to a sink (page files, or a filter's output).
#pragma once

#include <csignal>
#include <string>

#include "platform/win_types.h"
#include "tools/common/command_stream_reader.h"
#include "tools/common/filter_engine_client.h"

struct StreamPageSink {
    void* context;
    // Called once per converted page, in order. Returns false (with *error set) to stop the
    // job; the page then counts as not delivered.
    bool (*deliver)(void* context, const StreamPage& page, const FilterPageOutput& output,
                    std::string* error);
};

enum class StreamConversionOutcome {
    kComplete,      // every page of the stream was converted and delivered (or there were none)
    kStreamFault,   // the stream is truncated, malformed or could not be read
    kEngineFault,   // the filter engine refused or failed a page
    kSinkFault,     // the sink could not take a page
    kStopped,       // the stop flag was raised; the pages before were delivered in full
};

struct StreamConversion {
    StreamConversionOutcome outcome;
    DWORD pagesDelivered;
    DWORD failedPage;      // the page the job stopped in (0 when complete)
    std::string message;   // what went wrong, one line without the page prefix for faults
};

// Runs the loop until the stream ends or a page fails. `stop` (may be null) is looked at
// before each page is read, so a page under way is always finished or not delivered at all.
void ConvertStreamPages(FilterEngine* engine, CommandStreamReader* reader,
                        const FilterPageSettings& settings, const StreamPageSink& sink,
                        const volatile std::sig_atomic_t* stop, StreamConversion* result);
