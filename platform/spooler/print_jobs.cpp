// Documents and WritePrinter: a job goes to the output file its document names or into memory,
// and every WritePrinter call that reaches a job is logged and passes the fault switches.
#include <algorithm>

#include "spooler_state.h"

namespace spooler {

namespace {

// The handle's open job, or null with ERROR_INVALID_HANDLE / ERROR_SPL_NO_STARTDOC set.
PrintJob* OpenJob(State& state, HANDLE printer) {
    // The caller must already hold the state lock. Both failures set the last error here, so an
    // exported function can return at once when it gets null.
    PrinterHandle* handle = FindHandle(state, printer);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (handle->job < 0) {
        SetLastError(ERROR_SPL_NO_STARTDOC);
        return nullptr;
    }
    // The handle keeps an index, which stays right while StartDocPrinterW appends further jobs to
    // the same printer. The pointer made from it is for use under the caller's lock only.
    return &handle->printer->jobs[handle->job];
}

// Counts calls only while armed, and failFrom is 1-based. With failFrom 3 and failCount 2, calls 1
// and 2 pass, calls 3 and 4 fail (3 - 3 = 0 and 4 - 3 = 1 are below 2), and call 5 passes again. A
// failCount of 0 makes every call from failFrom on fail.
bool InjectedFailure(WriteFaults& faults) {
    if (faults.failFrom == 0) return false;
    DWORD call = ++faults.callsSinceArmed;
    if (call < faults.failFrom) return false;
    // Subtracting, which the line above keeps from going below zero, avoids the overflow that
    // failFrom + failCount could give.
    return faults.failCount == 0 || call - faults.failFrom < faults.failCount;
}

}  // namespace

}  // namespace spooler

using namespace spooler;

// Returns the new job's id, or 0 with the last error set. The job is built in a local and joins
// the printer only after its output file is open, so a failed start leaves no job behind and uses
// up no id.
DWORD WINAPI StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    PrinterHandle* handle = FindHandle(state, printer);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return 0;
    }
    if (!docInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A handle carries one open job at a time; EndDocPrinter must run before the next start.
    if (handle->job >= 0) {
        SetLastError(ERROR_INVALID_PRINTER_STATE);
        return 0;
    }
    const auto* info = reinterpret_cast<const DOC_INFO_1W*>(docInfo);
    // A document without a data type takes the one given to OpenPrinterW. That may be empty, which
    // DatatypeAccepted allows.
    std::u16string datatype = info->pDatatype ? WideFrom(info->pDatatype) : handle->datatype;
    if (!DatatypeAccepted(*handle->printer, datatype)) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return 0;
    }
    PrintJob job;
    job.docName = WideFrom(info->pDocName);
    job.outputFile = WideFrom(info->pOutputFile);
    // Without an output file name job.file is left alone, and WritePrinter collects the bytes in
    // job.data instead.
    if (!job.outputFile.empty()) {
        // An existing file is truncated, and share mode 0 keeps others from opening it until
        // EndDocPrinter or ClosePrinter closes it.
        job.file = CreateFileW(job.outputFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (job.file == INVALID_HANDLE_VALUE) return 0;  // CreateFileW set the error
    }
    job.id = state.nextJobId++;
    handle->printer->jobs.push_back(std::move(job));
    // The index of the job just appended. From here on OpenJob finds the job through this handle.
    handle->job = static_cast<int>(handle->printer->jobs.size() - 1);
    return handle->printer->jobs.back().id;
}

BOOL WINAPI EndDocPrinter(HANDLE printer) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    PrintJob* job = OpenJob(state, printer);
    if (!job) return FALSE;
    // The result reports only whether the output file closed; a job held in memory ends with TRUE.
    BOOL ok = TRUE;
    if (job->file) {
        ok = CloseHandle(job->file);
        job->file = nullptr;
    }
    // The job ends and the handle is freed for a new document even when CloseHandle failed. The
    // job itself stays in the printer's list, where the test controls can still read it.
    job->ended = true;
    // This lookup cannot come back null: OpenJob found the same handle under the lock that is
    // still held.
    FindHandle(state, printer)->job = -1;
    return ok;
}

BOOL WINAPI StartPagePrinter(HANDLE printer) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    PrintJob* job = OpenJob(state, printer);
    if (!job) return FALSE;
    ++job->pages;
    return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE printer) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Changes nothing and only checks that a job is open; pages are counted when they start.
    return OpenJob(state, printer) ? TRUE : FALSE;
}

BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Cleared before the first check, so every failing return leaves a count of 0.
    if (written) *written = 0;
    PrintJob* job = OpenJob(state, printer);
    if (!job) return FALSE;
    // A call refused here is neither logged nor counted by the fault switches. A null buffer is
    // fine as long as size is 0.
    if (!written || (size > 0 && !buffer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The entry starts out as a failed write of 0 bytes, so the failure paths can log it
    // unchanged.
    SPOOLER_WRITE_CALL call{size, 0, FALSE};
    if (InjectedFailure(state.faults)) {
        state.writeLog.push_back(call);
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    // The limit shortens a write without failing it: with a limit of 4096, a call for 10000 bytes
    // returns TRUE with 4096 written, and the caller has to send the rest itself.
    DWORD take = std::min(size, state.faults.limit);
    const auto* bytes = static_cast<const BYTE*>(buffer);
    if (job->file) {
        DWORD done = 0;
        if (take > 0 && !WriteFile(job->file, bytes, take, &done, nullptr)) {
            // Saved first, because push_back may allocate and thereby change the thread's last
            // error.
            DWORD error = GetLastError();
            state.writeLog.push_back(call);
            SetLastError(error);
            return FALSE;
        }
        // What WriteFile reports as written counts, not what was asked for.
        take = done;
    } else if (take > 0) {
        job->data.insert(job->data.end(), bytes, bytes + take);
    }
    call.written = take;
    call.succeeded = TRUE;
    state.writeLog.push_back(call);
    *written = take;
    return TRUE;
}

// ---- Test controls --------------------------------------------------------------------------

namespace {

// Index 0 is the printer's first job. Ended jobs keep their place, so an index goes on naming the
// same job. A null name, an unknown printer and an index past the end all give null.
const PrintJob* FindJob(State& state, LPCWSTR printerName, DWORD index) {
    DWORD error;
    auto printer = printerName ? FindPrinter(state, printerName, &error) : nullptr;
    if (!printer || index >= printer->jobs.size()) return nullptr;
    return &printer->jobs[index];
}

}  // namespace

// Counts ended jobs as well as open ones; an unknown printer gives 0.
DWORD SpoolerTestJobCount(LPCWSTR printerName) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    DWORD error;
    auto printer = printerName ? FindPrinter(state, printerName, &error) : nullptr;
    return printer ? static_cast<DWORD>(printer->jobs.size()) : 0;
}

// The pointer leads into the job's own buffer and is not the caller's to free. A later
// WritePrinter to the same job can move that buffer, so read the bytes before writing more.
const BYTE* SpoolerTestJobData(LPCWSTR printerName, DWORD index, DWORD* size) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    const PrintJob* job = FindJob(state, printerName, index);
    // A job that went to an output file is answered like a missing one: null and size 0.
    bool inMemory = job && job->outputFile.empty();
    if (size) *size = inMemory ? static_cast<DWORD>(job->data.size()) : 0;
    if (!inMemory) return nullptr;
    // An empty job still has an address, so that "no job" and "no bytes" differ.
    static const BYTE kEmpty = 0;
    return job->data.empty() ? &kEmpty : job->data.data();
}

BOOL SpoolerTestJobState(LPCWSTR printerName, DWORD index, DWORD* pages, BOOL* ended) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    const PrintJob* job = FindJob(state, printerName, index);
    if (!job) return FALSE;
    if (pages) *pages = job->pages;
    if (ended) *ended = job->ended ? TRUE : FALSE;
    return TRUE;
}

DWORD SpoolerTestWriteCallCount() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return static_cast<DWORD>(state.writeLog.size());
}

// Index 0 is the oldest call since the log was last cleared.
BOOL SpoolerTestWriteCall(DWORD index, SPOOLER_WRITE_CALL* call) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!call || index >= state.writeLog.size()) return FALSE;
    *call = state.writeLog[index];
    return TRUE;
}

// Empties the log only; the fault switches and their call counter stay as they are.
void SpoolerTestClearWriteLog() {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.writeLog.clear();
}

// Restarts the count, so n is relative to this call: 1 fails the very next write that reaches the
// switches. An n of 0 disarms them, and a count of 0 means no end.
void SpoolerTestFailWritePrinter(DWORD n, DWORD count) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.faults.callsSinceArmed = 0;
    state.faults.failFrom = n;
    state.faults.failCount = count;
}

// Applies to each call separately. With a limit of 0, writes succeed but take no bytes.
void SpoolerTestLimitWritePrinter(DWORD maxBytesPerCall) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.faults.limit = maxBytesPerCall;
}
