// libFuzzer: the delimited-text reader.
#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvr::fuzz::DelimitedText(data, size);
    return 0;
}
