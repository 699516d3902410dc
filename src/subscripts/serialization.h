// Dictionary serialisation in the tagged format that compiled programs write
// too: "string serialize()" on dictionaries and "dictionary@ deserialize(const
// string &in)".
#pragma once

#include <angelscript.h>

#include <string>

namespace zoq_subscripts {

class CScriptDictionary;

bool register_serialization(asIScriptEngine* engine);

// The stream for the dictionary: "" for an empty one or outside a script call.
std::string serialize_dictionary(CScriptDictionary* dictionary);
// The dictionary the data holds; null (with the script exception set) for
// corrupt data in the current format.
CScriptDictionary* deserialize_dictionary(const std::string& data);

} // namespace zoq_subscripts
