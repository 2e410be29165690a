// libFuzzer: the settings file reader.
#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvr::fuzz::IniReader(data, size);
    return 0;
}
