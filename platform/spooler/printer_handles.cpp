// OpenPrinterW and ClosePrinter: a handle is our own record, checked against the live list by
// every call, so that a closed or foreign handle is refused rather than followed.
#include "spooler_state.h"

namespace spooler {

namespace {

// Turns generic rights into printer rights, because later tests look at specific bits:
// deniedAccess when opening, PRINTER_ACCESS_ADMINISTER in SetPrinterDataW. Specific bits pass
// through unchanged, and a request for nothing counts as PRINTER_ACCESS_USE.
ACCESS_MASK MapGenericRights(ACCESS_MASK access) {
    if (access == 0) return PRINTER_ACCESS_USE;
    ACCESS_MASK mapped = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (access & GENERIC_READ) mapped |= PRINTER_READ;
    if (access & GENERIC_WRITE) mapped |= PRINTER_WRITE;
    if (access & GENERIC_EXECUTE) mapped |= PRINTER_EXECUTE;
    if (access & GENERIC_ALL) mapped |= PRINTER_ALL_ACCESS;
    return mapped;
}

}  // namespace

// Used both for the default type at OpenPrinterW and for each document at StartDocPrinterW. An
// empty type means none was named and is accepted; EMF is refused on a raw-only printer.
bool DatatypeAccepted(const Printer& printer, const std::u16string& datatype) {
    if (datatype.empty() || SameText(datatype, u"RAW")) return true;
    return SameText(datatype, u"NT EMF 1.006") && !(printer.attributes & PRINTER_ATTRIBUTE_RAW_ONLY);
}

}  // namespace spooler

using namespace spooler;

BOOL WINAPI OpenPrinterW(LPWSTR printerName, HANDLE* printer, PRINTER_DEFAULTSW* defaults) {
    // Cleared before any check, so a failed open does not leave an old handle value in the
    // caller's variable.
    if (printer) *printer = nullptr;
    if (!printerName || !printer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<Printer> found = FindPrinter(state, printerName, &error);
    if (!found) {
        SetLastError(error);
        return FALSE;
    }
    ACCESS_MASK access = MapGenericRights(defaults ? defaults->DesiredAccess : 0);
    // One denied bit among those requested refuses the whole open; the access is not reduced to
    // what is left.
    if (access & found->deniedAccess) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::u16string datatype = defaults ? WideFrom(defaults->pDatatype) : std::u16string();
    if (!DatatypeAccepted(*found, datatype)) {
        SetLastError(ERROR_INVALID_DATATYPE);
        return FALSE;
    }
    auto* handle = new PrinterHandle;
    // Shared ownership keeps the printer alive for as long as the handle exists.
    handle->printer = found;
    handle->access = access;
    handle->datatype = datatype;
    // FindHandle knows a handle by this list. The record belongs to it until ClosePrinter takes it
    // out and deletes it.
    state.handles.push_back(handle);
    *printer = handle;
    return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE printer) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    PrinterHandle* handle = FindHandle(state, printer);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A job still open is ended here as EndDocPrinter would end it, so that its file is not left
    // open. The result of closing the file does not affect the return value.
    if (handle->job >= 0) {
        PrintJob& job = handle->printer->jobs[handle->job];
        if (job.file) CloseHandle(job.file);
        job.file = nullptr;
        job.ended = true;
    }
    // Taken off the list before the delete, so no later lookup meets a pointer to freed memory.
    for (auto it = state.handles.begin(); it != state.handles.end(); ++it) {
        if (*it == handle) {
            state.handles.erase(it);
            break;
        }
    }
    delete handle;
    return TRUE;
}
