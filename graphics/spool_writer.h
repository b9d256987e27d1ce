// Every byte of the command stream goes to the spooler through this writer: small writes are
// collected in a 63,488-byte buffer so that WritePrinter is called about once per eleven raster
// lines; writes larger than the buffer go to the spooler without copying. After a failed
// WritePrinter the spool-error latch drops everything until the document ends.
#pragma once

#include "platform/win_types.h"

namespace graphics {

constexpr DWORD kSpoolBufferCapacity = 63488;  // 0xF800

struct SpoolWriter {
    HANDLE printer;    // the hDriver handle GDI passed to DrvEnablePDEV
    BYTE* buffer;      // kSpoolBufferCapacity bytes, from surface enable to surface disable
    DWORD capacity;
    DWORD fill;        // bytes waiting in the buffer
    BOOL pageOpen;     // the page prologue is written and the page raster is still due
    BOOL spoolError;   // a WritePrinter failed; nothing more reaches the spooler
};

// Starts the writer on `printer` with no buffer yet and every flag clear.
void SpoolWriterInit(SpoolWriter* writer, HANDLE printer, DWORD capacity);

// n = 0 succeeds at once. n above the capacity flushes what waits, then goes straight to the
// spooler and fails once the latch is set. Anything else is buffered (flushing first when the
// buffer would be full) and succeeds without looking at the latch.
bool SpoolWrite(SpoolWriter* writer, const BYTE* bytes, DWORD n);

// Sends what waits; nothing waiting is a success. The bytes are dropped even when the write
// fails. With waiting bytes it fails once the latch is set.
bool SpoolFlush(SpoolWriter* writer);

// Room for up to `maxLines` lines of `lineBytes` each (1 <= lineBytes <= capacity) straight in
// the buffer, with exactly the flushes that `maxLines` separate SpoolWrite calls of one line
// each would make before the first of them; *lines receives how many lines fit before the next
// such flush would be due. Commit the bytes written there with SpoolCommit. Null when the writer
// has no buffer.
BYTE* SpoolReserveLines(SpoolWriter* writer, DWORD lineBytes, DWORD maxLines, DWORD* lines);
void SpoolCommit(SpoolWriter* writer, DWORD bytes);

}  // namespace graphics
