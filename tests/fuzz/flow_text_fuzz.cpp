// libFuzzer target: the flow text of any 4 bytes, as a float's bits, against
// the reference written apart from the core (exact rounding below 10^19, the
// x87's extended steps above).

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/flow_text.h"
#include "flow_text_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size != 4) return -1;  // not kept in the corpus
    std::uint32_t bits;
    std::memcpy(&bits, data, 4);
    char text[flowarc::FlowTextMaxLength];
    const std::string core(text, flowarc::FormatFlowValue(std::bit_cast<float>(bits), text));
    const std::string want = flowarc::reference::FlowText(bits);
    if (core != want) {
        std::fprintf(stderr, "flow text of 0x%08X: got %s, want %s\n", bits, core.c_str(), want.c_str());
        std::abort();
    }
    return 0;
}
