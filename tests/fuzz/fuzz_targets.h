// fuzz_targets.h - the readers and the whole game fed with arbitrary bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Each runs one input in the current folder and returns what went wrong,
// or an empty text. A crash or a sanitizer report is a failure too.
std::string FuzzScoreFile(const uint8_t* data, size_t size);
std::string FuzzInstructionFile(const uint8_t* data, size_t size);
// Every byte is a key press (0xF0 to 0xFE the extended keys, 0xFF a user
// break), played through the whole program from its entry on.
std::string FuzzKeyStream(const uint8_t* data, size_t size);
