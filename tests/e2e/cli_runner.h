#pragma once

#include <ostream>
#include <string>
#include <vector>

// One file of a case, relative to the case's root folder. The executable
// under test is linked to "bin/<program>", so files under "bin/" lie beside
// it; the run starts in "work/".
struct CaseFile {
    std::string path;
    std::string content;
    unsigned mode = 0644;
    std::string symlink_to; // when set, path becomes a symbolic link to this
};

// Expected stream text; "{root}" stands for the case's root folder. A pattern
// is an ECMAScript regular expression that must match the whole text.
struct Expected {
    std::string text;
    bool pattern = false;
};
inline Expected exactly(std::string text) { return {std::move(text), false}; }
inline Expected matching(std::string text) { return {std::move(text), true}; }

struct CliCase {
    std::string name; // letters, digits and "_"
    std::vector<std::string> arguments;
    std::vector<CaseFile> files;
    int exit_code = 0;
    Expected out;
    Expected err;
    std::string program = "zoq"; // an executable of the build folder
    std::string launch;          // run this path below the root instead of bin/<program>
    std::vector<std::pair<std::string, std::string>> environment; // set for the run ("{root}" expanded)
    unsigned time_limit = 60; // seconds before a run that hangs is killed by SIGALRM
};

struct CliResult {
    int exit_code = -1;
    std::string out;
    std::string err;
    std::string root;
};

// Prepares the case's folder and runs the program there.
CliResult run_cli_case(const CliCase& c);

// The steps of run_cli_case, for cases that run several processes or signal
// them: prepare the folder (returns the root), start the program without
// waiting (its streams go to "<root>/<tag>stdout.txt" and "<tag>stderr.txt"),
// and wait for it.
std::string prepare_cli_case(const CliCase& c);
int start_cli_case(const CliCase& c, const std::string& tag);
CliResult finish_cli_case(const CliCase& c, int child, const std::string& tag);

// Runs the case and checks exit code and both streams with GoogleTest.
void check_cli_case(const CliCase& c);

inline void PrintTo(const CliCase& c, std::ostream* out) { *out << c.name; }
