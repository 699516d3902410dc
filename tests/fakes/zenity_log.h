/*
 * Splits the log into one ZenityCall for each record, a record ending at byte 0x1E, and splits the
 * record into words that each end with a NUL. The word stdin ends the arguments; what follows it
 * becomes the input.
 */
#pragma once

// Reads the records that the fake zenity of this folder appends to its log.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct ZenityCall {
    std::vector<std::string> arguments;
    std::string input;
};

inline std::vector<ZenityCall> read_zenity_log(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A log that cannot be opened leaves this stream failed, so the result is an empty list.
    text << in.rdbuf();
    std::vector<ZenityCall> calls;
    std::string record;
    while (std::getline(text, record, '\x1e')) {
        ZenityCall call;
        std::string::size_type start = 0;
        for (std::string::size_type end; (end = record.find('\0', start)) != std::string::npos; start = end + 1) {
            const std::string word = record.substr(start, end - start);
            if (word == "stdin") {
                // Taken up to the record's end, so NUL bytes inside the input survive.
                call.input = record.substr(end + 1);
                break;
            }
            call.arguments.push_back(word);
        }
        calls.push_back(call);
    }
    return calls;
}
