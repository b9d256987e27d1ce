// What a CUPS filter is given: the job's arguments, its options (job options first, then the
// defaults of the printer's PPD), the driver directory of the package, standard-error messages
// in the scheduler's conventions and the cancel signal.
#pragma once

#include <csignal>
#include <string>

struct cups_option_s;

struct FilterJob {
    const char* program;   // for messages: "rastertoqpx", "qpxtoprinter"
    int jobId;
    std::string user;
    std::string title;
    int copies;            // argv[4]; at least 1
    int optionCount;
    cups_option_s* options;
    std::string inputFile; // empty: standard input
    std::string ppdPath;   // the PPD environment variable; empty when not set
};

// argv as CUPS passes it: program job-id user title copies options [file]. False with *error
// for a wrong count or a job id or copy count that is not a positive number.
bool ParseFilterJob(int argc, char** argv, FilterJob* job, std::string* error);
void FreeFilterJob(FilterJob* job);

// The option's value: the job's own, else the PPD's default choice, else empty.
std::string FilterOptionValue(const FilterJob& job, const char* name);

// The package's driver directory: below the system directory of the platform libraries this
// filter was linked against (the build tree, or the installed tree).
std::string FilterDriverDirectory();

// SIGTERM raises this flag; the filters look at it between pages. No SA_RESTART, so a blocked
// read returns and the filter can end without emitting a half page.
extern volatile std::sig_atomic_t g_filterCanceled;
void InstallCancelHandler();

// Writes all bytes to standard output (retrying short writes and interrupted calls).
bool WriteToStdout(const void* bytes, size_t count);

// One line each, prefixed as the scheduler expects.
void FilterError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FilterInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void FilterDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
