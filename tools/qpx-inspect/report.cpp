/*
 * Formats the listing and keeps the tally behind the exit status. Field, heading and note lines go
 * only to the listing stream, while a problem is counted and then written to both streams in one
 * wording. The count in the Report is the one piece of state changed here.
 */
#include "tools/qpx-inspect/report.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdint>

namespace {

constexpr int kNameWidth = 40;

void PrintV(FILE* to, const char* format, va_list args) { std::vfprintf(to, format, args); }

}  // namespace

void ReportField(Report* report, ULONGLONG offset, const char* name, const char* format, ...) {
    std::fprintf(report->out, "%8" PRIu64 "  %-*s ", static_cast<uint64_t>(offset), kNameWidth, name);
    va_list args;
    va_start(args, format);
    PrintV(report->out, format, args);
    va_end(args);
    std::fputc('\n', report->out);
}

void ReportLine(Report* report, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintV(report->out, format, args);
    va_end(args);
    std::fputc('\n', report->out);
}

void ReportNote(Report* report, const char* format, ...) {
    std::fputs("note: ", report->out);
    va_list args;
    va_start(args, format);
    PrintV(report->out, format, args);
    va_end(args);
    std::fputc('\n', report->out);
}

void ReportProblem(Report* report, ULONGLONG offset, const char* format, ...) {
    ++report->problems;
    // Formatted once into a buffer because a va_list cannot be walked twice without va_copy, and
    // two streams need the text. Anything past 511 characters is cut.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(report->out, "error: byte %" PRIu64 ": %s\n", static_cast<uint64_t>(offset), message);
    std::fprintf(report->err, "qpx-inspect: %s: byte %" PRIu64 ": %s\n", report->file,
                 static_cast<uint64_t>(offset), message);
}

void FourCharacterCode(DWORD value, char text[16]) {
    char c[4];
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        // The top byte comes first: 0x6D667432 gives 'mft2', while 0x00000001 holds unprintable
        // bytes and comes out as 0x00000001.
        c[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
        if (c[i] < 0x20 || c[i] > 0x7E) printable = false;
    }
    if (printable) {
        std::snprintf(text, 16, "'%c%c%c%c'", c[0], c[1], c[2], c[3]);
    } else {
        std::snprintf(text, 16, "0x%08" PRIX32, static_cast<uint32_t>(value));
    }
}
