// The listing qpx-inspect prints: one field per line, its byte offset first, then its name and
// its value with what the value means. Findings that make the input unusable go to stderr with
// the byte they are about, and turn the exit status to 1.
#pragma once

#include <cstdio>

#include "platform/win_types.h"

struct Report {
    FILE* out;
    FILE* err;
    const char* file;   // named in every problem message
    int problems;       // malformed findings so far
    bool full;          // show embedded parameter blocks field by field
};

// "    1234  name                            value"
void ReportField(Report* report, ULONGLONG offset, const char* name, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A line without an offset: a section heading or a summary.
void ReportLine(Report* report, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Something worth knowing that does not make the input unusable.
void ReportNote(Report* report, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The input is malformed at `offset`: "qpx-inspect: FILE: byte N: ..." on stderr, the same
// finding in the listing, and the exit status becomes 1.
void ReportProblem(Report* report, ULONGLONG offset, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Four bytes as a four-character code: 'mft2', or hex digits when a byte is not printable.
void FourCharacterCode(DWORD value, char text[16]);
