#include "graphics/spool_writer.h"

#include <cstring>

#include "platform/spooler.h"

namespace graphics {

namespace {

// Hands the bytes to the spooler, repeating a partial write with the rest. A call that reports
// success but takes nothing would repeat forever; it counts as a failed write.
bool SendToSpooler(SpoolWriter* w, const BYTE* bytes, DWORD n) {
    while (n > 0 && !w->spoolError) {
        DWORD written = 0;
        const BOOL ok = WritePrinter(w->printer, const_cast<BYTE*>(bytes), n, &written);
        if (!ok || written == 0 || written > n) {
            w->spoolError = TRUE;
            break;
        }
        bytes += written;
        n -= written;
    }
    return !w->spoolError;
}

}  // namespace

void SpoolWriterInit(SpoolWriter* writer, HANDLE printer, DWORD capacity) {
    if (!writer) return;
    std::memset(writer, 0, sizeof(*writer));
    writer->printer = printer;
    writer->capacity = capacity;
}

bool SpoolFlush(SpoolWriter* writer) {
    if (!writer) return false;
    if (writer->fill == 0) return true;
    // The waiting bytes are gone from here on, whatever the spooler says.
    const DWORD n = writer->fill;
    writer->fill = 0;
    return SendToSpooler(writer, writer->buffer, n);
}

bool SpoolWrite(SpoolWriter* writer, const BYTE* bytes, DWORD n) {
    if (!writer) return false;
    if (n == 0) return true;
    if (!bytes) return false;
    if (n > writer->capacity) {
        SpoolFlush(writer);
        return SendToSpooler(writer, bytes, n);
    }
    if (!writer->buffer) return false;
    if (writer->fill + n >= writer->capacity) SpoolFlush(writer);
    std::memcpy(writer->buffer + writer->fill, bytes, n);
    writer->fill += n;
    return true;
}

BYTE* SpoolReserveLines(SpoolWriter* writer, DWORD lineBytes, DWORD maxLines, DWORD* lines) {
    if (lines) *lines = 0;
    if (!writer || !writer->buffer || !lines || lineBytes == 0 ||
        lineBytes > writer->capacity || maxLines == 0) {
        return nullptr;
    }
    if (writer->fill + lineBytes >= writer->capacity) SpoolFlush(writer);
    // The first line always goes in; each further line would have flushed first once the
    // buffer holding it plus one more line reaches the capacity.
    DWORD count = 1;
    while (count < maxLines && writer->fill + (count + 1) * lineBytes < writer->capacity) ++count;
    *lines = count;
    return writer->buffer + writer->fill;
}

void SpoolCommit(SpoolWriter* writer, DWORD bytes) {
    if (!writer) return;
    writer->fill += bytes;
}

}  // namespace graphics
