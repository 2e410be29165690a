// libFuzzer: the data-file reader's parse.
#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvr::fuzz::DataFileParse(data, size);
    return 0;
}
