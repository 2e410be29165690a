// libFuzzer: the receive chain from bytes on the wire to table rows.
#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvr::fuzz::ReceiveChain(data, size);
    return 0;
}
