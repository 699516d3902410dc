#pragma once

#include <Poco/SynchronizedObject.h>

#include <string>

namespace ZOQ::Compiler {

// The answer of one fallback open-file dialog, handed from the thread that
// delivers it to the waiting one: path is written before the event is
// signalled and read only after the wait on it succeeded.
class file_dialog_result : public Poco::SynchronizedObject {
public:
    std::string path; // empty until a file is chosen
};

// Lets the user pick one existing file; the empty string when cancelled or
// failed. filters: "Name:ext;ext|Name:ext"; initial_folder: empty for none.
std::string ask_open_file(const std::string& filters, const std::string& initial_folder);

// The fallback dialog's callback; user_data is the file_dialog_result.
void on_file_dialog_done(void* user_data, const char* const* file_list, int filter);

} // namespace ZOQ::Compiler
