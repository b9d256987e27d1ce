/*
 * Gives a CUPS filter its surroundings: parsed arguments, option values, the driver folder, a
 * cancel flag, and output to the scheduler and the next filter. ParseFilterJob comes first,
 * because option lookups use the option array and PPD path it stores, and FreeFilterJob releases
 * that array. The signal handler only raises the flag; the filter has to look at it.
 */
#include "cups/filter_job.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"

volatile std::sig_atomic_t g_filterCanceled = 0;

namespace {

bool PositiveNumber(const char* text, int* value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // Rejects trailing text and anything above the int range, so "12x" and "0" both fail.
    if (errno != 0 || *end != 0 || v < 1 || v > 0x7FFFFFFF) return false;
    *value = static_cast<int>(v);
    return true;
}

void OnTerminate(int) { g_filterCanceled = 1; }

void Message(const char* prefix, const char* format, va_list args) {
    char line[1024];
    // Longer messages are cut to 1023 characters.
    std::vsnprintf(line, sizeof line, format, args);
    // One line per message: the scheduler reads standard error line by line.
    for (char* p = line; *p; ++p) {
        if (*p == '\n' || *p == '\r') *p = ' ';
    }
    std::fprintf(stderr, "%s%s\n", prefix, line);
    std::fflush(stderr);
}

}  // namespace

// The caller sets job->program beforehand, as the usage message needs it. The options are nulled
// first, so FreeFilterJob may be called after a failure too.
bool ParseFilterJob(int argc, char** argv, FilterJob* job, std::string* error) {
    job->options = nullptr;
    job->optionCount = 0;
    if (argc < 6 || argc > 7) {
        *error = std::string("usage: ") + job->program + " job-id user title copies options [file]";
        return false;
    }
    if (!PositiveNumber(argv[1], &job->jobId)) {
        *error = std::string("the job id \"") + argv[1] + "\" is not a positive number";
        return false;
    }
    if (!PositiveNumber(argv[4], &job->copies)) {
        *error = std::string("the copy count \"") + argv[4] + "\" is not a positive number";
        return false;
    }
    job->user = argv[2];
    job->title = argv[3];
    job->optionCount = cupsParseOptions(argv[5], 0, &job->options);
    job->inputFile = argc == 7 ? argv[6] : "";
    const char* ppd = std::getenv("PPD");
    job->ppdPath = ppd ? ppd : "";
    return true;
}

void FreeFilterJob(FilterJob* job) {
    cupsFreeOptions(job->optionCount, job->options);
    job->options = nullptr;
    job->optionCount = 0;
}

std::string FilterOptionValue(const FilterJob& job, const char* name) {
    if (const char* value = cupsGetOption(name, job.optionCount, job.options)) return value;
    if (job.ppdPath.empty()) return std::string();
    std::string value;
    if (ppd_file_t* ppd = ppdOpenFile(job.ppdPath.c_str())) {
        // The choice is copied into the string before ppdClose frees the option it belongs to.
        if (ppd_option_t* option = ppdFindOption(ppd, name)) value = option->defchoice;
        ppdClose(ppd);
    }
    return value;
}

std::string FilterDriverDirectory() {
    char system[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, sizeof system);
    // A result as large as the buffer or larger means that the path did not fit.
    if (n == 0 || n >= sizeof system) return std::string();
    std::string path(system, n);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path + "/spool/drivers/w32x86/3";
}

void InstallCancelHandler() {
    // Installs the handler for SIGTERM alone, blocking no further signals while it runs.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
}

bool WriteToStdout(const void* bytes, size_t count) {
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t n = write(STDOUT_FILENO, p, count);
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes written counts as failure, since retrying could loop for ever.
        if (n <= 0) return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// These three differ only in the prefix, by which the scheduler tells the message's level.
void FilterError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Message("ERROR: ", format, args);
    va_end(args);
}

void FilterInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Message("INFO: ", format, args);
    va_end(args);
}

void FilterDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Message("DEBUG: ", format, args);
    va_end(args);
}
