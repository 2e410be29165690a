#pragma once
// One input of each fuzz target. The libFuzzer programs call these, and so does the
// ordinary test that replays the kept inputs, so a fault found once stays found.
#include <cstddef>
#include <cstdint>

namespace kvr::fuzz {

// The receive chain as the port feeds it: the input's first two bytes choose the starting
// flags and how the rest is cut into receive events; the rest is the received bytes.
void ReceiveChain(const std::uint8_t* data, std::size_t size);

// The settings file as it is read from disk, then used: every key read in every typed
// form, one key written and read back, and the text written out and read again.
void IniReader(const std::uint8_t* data, std::size_t size);

// The delimited-text reader: the input's first byte chooses the delimiter and the line end,
// the rest is the text; every column of every line is read both ways.
void DelimitedText(const std::uint8_t* data, std::size_t size);

// The data-file reader's parse of a whole file held in memory.
void DataFileParse(const std::uint8_t* data, std::size_t size);

} // namespace kvr::fuzz
