#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ZOQ::Compiler {

// One run of the desktop's dialog program.
struct zenity_result {
    int32_t status = -1; // exit status; -1 when it could not be run
    std::string output;  // its standard output without trailing line ends
};

// True when a directory of PATH holds an executable "zenity".
bool find_zenity();

// Whether zenity is on the search path: found once per process.
bool zenity_available();

// Fixes the answer of zenity_available (tests); nullopt returns to the search.
void pin_zenity_available(std::optional<bool> available);

// Every zenity ends with the process that started it (and with the thread
// that started it: start_zenity belongs on a thread that outlives the dialog).

// Runs "zenity" with the arguments, feeding it the input text; waits for it.
zenity_result run_zenity(const std::vector<std::string>& arguments, const std::string& input);

// Starts "zenity" with the arguments on this process's standard streams and
// returns at once: its process id, or -1.
pid_t start_zenity(const std::vector<std::string>& arguments);

// Ends and reaps a zenity of start_zenity.
void stop_zenity(pid_t process);

} // namespace ZOQ::Compiler
