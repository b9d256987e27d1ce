#include "thermal/engine1/parameter_file.h"

#include "platform/kernel.h"
#include "thermal/engine1/byte_order.h"
#include "thermal/engine1/tank_engine.h"

namespace calorix {
namespace {

constexpr int kMaxSetsBytes = kTableSets * kChannelCount * kSetBytes;

// Reads exactly `bytes` bytes or reports failure.
bool ReadExactly(HANDLE file, BYTE* buffer, DWORD bytes) {
    DWORD got = 0;
    return ReadFile(file, buffer, bytes, &got, nullptr) && got == bytes;
}

}  // namespace

SHORT ReadParameterFile(LPCSTR path, LONG type, DWORD* loadedSets) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kStatusFileNotOpened;

    BYTE countBytes[kParameterFileCountBytes];
    BYTE sets[kMaxSetsBytes];
    SHORT status = kStatusOk;
    DWORD count = 0;
    if (!ReadExactly(file, countBytes, sizeof countBytes)) {
        status = kStatusFileTooShort;
    } else {
        count = ReadLe32(countBytes);
        // More sets than a table has rows: such a file was not written for this engine, and
        // reading part of it would select sets the writer never meant. Refused as a whole.
        if (count > static_cast<DWORD>(kTableSets) ||
            !ReadExactly(file, sets, count * static_cast<DWORD>(type) * kSetBytes))
            status = kStatusFileTooShort;
    }
    CloseHandle(file);
    // The tables are shared by every engine of the process: a file that fails part-way must not
    // have overwritten rows others print with, so nothing is stored before all of it is read.
    if (status != kStatusOk) return status;

    const BYTE* p = sets;
    for (DWORD k = 0; k < count; ++k) {
        for (int channel = 0; channel < type; ++channel) {
            TankParameterSet& row = ParameterTableRow(channel, static_cast<int>(k));
            LONG* values[kValuesPerSet] = {&row.ceiling, &row.startHeat, &row.gainLimit,
                                           &row.cutLimit, &row.spread,  &row.decay};
            for (LONG* value : values) {
                *value = static_cast<LONG>(ReadLe32(p));
                p += 4;
            }
        }
    }
    *loadedSets = count;
    return kStatusOk;
}

}  // namespace calorix
