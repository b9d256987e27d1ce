// GetPrinterDataW and SetPrinterDataW: the printer's named values, and the capability record
// its print processor publishes as "PrintProcCaps_<data type>".
#include <cstring>

#include "spooler_state.h"

namespace spooler {

namespace {

const std::u16string kCapsPrefix = u"PrintProcCaps_";
const std::u16string kEmfDatatype = u"NT EMF 1.006";

bool IsCapsValue(const std::u16string& name) {
    // The length test comes first, so the part cut off for comparison is always a full prefix.
    return name.size() >= kCapsPrefix.size() &&
           SameText(name.substr(0, kCapsPrefix.size()), kCapsPrefix);
}

// The pointer leads into the vector and is lost when a value is added or the vector is replaced.
PrinterValue* FindValue(Printer& printer, const std::u16string& name) {
    for (PrinterValue& value : printer.values) {
        if (SameText(value.name, name)) return &value;
    }
    return nullptr;
}

// The print processor knows only the EMF data type; a printer without one publishes nothing.
bool ProcessorCapsValue(const Printer& printer, const std::u16string& name, PrinterValue* out) {
    if (!printer.hasCaps || printer.printProcessor.empty()) return false;
    // The name must already have passed IsCapsValue, since substr throws when the start lies
    // beyond the end. "PrintProcCaps_NT EMF 1.006" gets the record; "PrintProcCaps_RAW" does not.
    if (!SameText(name.substr(kCapsPrefix.size()), kEmfDatatype)) return false;
    out->name = name;
    out->type = REG_BINARY;
    BYTE bytes[sizeof(PRINTPROCESSOR_CAPS_1)];
    std::memcpy(bytes, &printer.caps, sizeof bytes);
    out->data.assign(bytes, bytes + sizeof bytes);
    return true;
}

}  // namespace

}  // namespace spooler

using namespace spooler;

// The status is the return value; the last error is not set here. To learn the size, call with
// size 0: a value that has data then gives ERROR_MORE_DATA and its length in needed.
DWORD WINAPI GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data,
                             DWORD size, LPDWORD needed) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    PrinterHandle* handle = FindHandle(state, printer);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!valueName || !needed) return ERROR_INVALID_PARAMETER;

    std::u16string name = valueName;
    // Declared out here because value may point to it until the copy at the end.
    PrinterValue published;
    const PrinterValue* value = nullptr;
    // A capability name is answered by the print processor alone. It does not fall back to the
    // stored values, even if one has that name.
    if (IsCapsValue(name)) {
        if (ProcessorCapsValue(*handle->printer, name, &published)) value = &published;
    } else {
        value = FindValue(*handle->printer, name);
    }
    if (!value) return ERROR_FILE_NOT_FOUND;

    DWORD bytes = static_cast<DWORD>(value->data.size());
    *needed = bytes;
    if (type) *type = value->type;
    // The needed size and the type are already set at this point, so the caller can allocate and
    // ask again.
    if (size < bytes) return ERROR_MORE_DATA;
    // A value without data can be read with a null buffer.
    if (bytes > 0 && !data) return ERROR_INVALID_PARAMETER;
    if (bytes > 0) std::memcpy(data, value->data.data(), bytes);
    return ERROR_SUCCESS;
}

DWORD WINAPI SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data,
                             DWORD size) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    PrinterHandle* handle = FindHandle(state, printer);
    if (!handle) return ERROR_INVALID_HANDLE;
    if (!valueName || !*valueName || (size > 0 && !data)) return ERROR_INVALID_PARAMETER;
    std::u16string name = valueName;
    // ParsePrinterData applies the same limit to data.bin, so a longer name would make the saved
    // printer unreadable.
    if (name.size() > kMaxNameChars) return ERROR_INVALID_PARAMETER;
    Printer& p = *handle->printer;
    // The print processor's values are its own to publish.
    if (!(handle->access & PRINTER_ACCESS_ADMINISTER) || p.denyDataWrites || IsCapsValue(name))
        return ERROR_ACCESS_DENIED;

    // Kept for undoing the change: if saving fails, the old values come back and memory does not
    // claim something the caller was told was not stored.
    std::vector<PrinterValue> before = p.values;
    PrinterValue* value = FindValue(p, name);
    if (!value) {
        // Appending can move the vector's elements, so the pointer is taken afterwards.
        p.values.push_back(PrinterValue{name, type, {}});
        value = &p.values.back();
    }
    // An existing value gets the new type and data but keeps the spelling its name was first
    // stored with.
    value->type = type;
    value->data.assign(data, data + size);
    if (!PersistPrinter(p)) {
        p.values = std::move(before);
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}
