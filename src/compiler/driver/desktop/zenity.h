#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// One run of the desktop's dialog program.
struct zenity_result {
    int32_t status = -1;  // exit status; -1 when it could not be run
    std::string output;   // its standard output without trailing line ends
};

// True when a directory of PATH holds an executable "zenity".
bool find_zenity();

// Whether zenity is on the search path: found once per process.
bool zenity_available();

// Fixes the answer of zenity_available (tests); nullopt returns to the search.
void pin_zenity_available(std::optional<bool> available);

// Runs "zenity" with the arguments, feeding it the input text; waits for it.
zenity_result run_zenity(const std::vector<std::string>& arguments, const std::string& input);

} // namespace ZOQ::Compiler
