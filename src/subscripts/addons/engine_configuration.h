// The textual engine configuration: everything registered on an engine as
// lines of text, and a reader that registers such text on another engine
// with placeholder implementations (good for compiling, not for running).
#pragma once

#include <angelscript.h>

#include <istream>
#include <ostream>

namespace zoq_subscripts {

int write_engine_configuration(asIScriptEngine* engine, std::ostream& out);
int write_engine_configuration_file(asIScriptEngine* engine, const char* path);

// 0 when the whole text was registered; -1 after the first entry that
// failed, a stream that is not readable or a line longer than 999
// characters (reported through the engine's message callback).
int read_engine_configuration(asIScriptEngine* engine, std::istream& in, const char* configuration_name,
                              asIStringFactory* string_factory);

} // namespace zoq_subscripts
