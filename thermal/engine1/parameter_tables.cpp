// Process-wide state of the library. The colour tables are written by every engine creation
// that reads a parameter file, for all engines alike; engines are created from one thread at a
// time, as the system promises its callers.
#include "thermal/engine1/parameter_tables.h"

#include <mutex>

namespace calorix {
namespace {

TankParameterSet gParameterTables[kChannelCount][kTableSets];
WORD gByteProducts[256 * 256];
std::once_flag gProductsFilled;

}  // namespace

TankParameterSet& ParameterTableRow(int channel, int set) { return gParameterTables[channel][set]; }

void FillByteProducts() {
    std::call_once(gProductsFilled, [] {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) gByteProducts[a * 256 + b] = static_cast<WORD>(a * b);
    });
}

const WORD* ByteProducts() { return gByteProducts; }

}  // namespace calorix
