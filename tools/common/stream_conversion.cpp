/*
 * Pulls pages from a command stream one by one, converts each through the engine and passes the
 * result to the sink's callback. The first fault ends the loop, and its outcome, page number and
 * message are left in the result. Page struct and raster buffer are reused from page to page,
 * while each engine output is released before the next page is read.
 */
#include "tools/common/stream_conversion.h"

#include <memory>
#include <vector>

void ConvertStreamPages(FilterEngine* engine, CommandStreamReader* reader,
                        const FilterPageSettings& settings, const StreamPageSink& sink,
                        const volatile std::sig_atomic_t* stop, StreamConversion* result) {
    *result = StreamConversion{StreamConversionOutcome::kComplete, 0, 0, std::string()};
    auto page = std::make_unique<StreamPage>();
    std::vector<BYTE> raster;
    for (;;) {
        if (stop && *stop) {
            result->outcome = StreamConversionOutcome::kStopped;
            // No page has been read yet, so the number is the one that would have come next.
            result->failedPage = result->pagesDelivered + 1;
            result->message = "stopped";
            return;
        }
        StreamResult r = CommandStreamNextPage(reader, page.get());
        if (r == StreamResult::kPage) {
            raster.resize(static_cast<size_t>(page->rasterBytes));
            // The raster's result replaces the header's, so one check below handles faults from
            // both reads.
            r = CommandStreamReadRaster(reader, raster.data(), raster.size());
        }
        // The outcome was preset to kComplete, so a normal end needs nothing more.
        if (r == StreamResult::kEnd) return;
        if (r != StreamResult::kPage) {
            result->outcome = StreamConversionOutcome::kStreamFault;
            result->failedPage = reader->fault.page;
            result->message = reader->fault.message;
            return;
        }

        FilterPageOutput output;
        FilterFailure failure;
        if (!FilterEngineConvertPage(engine, settings, *page, raster.data(), &output, &failure)) {
            result->outcome = StreamConversionOutcome::kEngineFault;
            result->failedPage = page->number;
            result->message = failure.detail;
            return;
        }
        std::string error;
        bool delivered = sink.deliver(sink.context, *page, output, &error);
        // Released whether or not delivery worked. The sink must therefore copy or write the data
        // during the call and not keep the pointer.
        FilterEngineReleaseOutput(engine, &output);
        if (!delivered) {
            result->outcome = StreamConversionOutcome::kSinkFault;
            result->failedPage = page->number;
            result->message = error;
            return;
        }
        ++result->pagesDelivered;
    }
}
