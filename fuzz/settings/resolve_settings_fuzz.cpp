// Arbitrary bytes as the input devmode and as the printer's stored devmode and "Private DevMode"
// value, through resolve settings of both builds: nothing may be read or written out of bounds,
// and every settings object handed out keeps its invariants.
#include <cstddef>
#include <cstdint>

namespace settings::xp {
void FuzzResolveOnce(const uint8_t* data, size_t size);
}
namespace settings::vista {
void FuzzResolveOnce(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    settings::xp::FuzzResolveOnce(data, size);
    settings::vista::FuzzResolveOnce(data, size);
    return 0;
}
