/*
 * Builds the text that a measuring engine is configured from. A temporary engine gets the standard
 * add-ons, its configuration is written out with one size line per object type, and the generated
 * API pieces are appended. The result is made once and shared.
 */
#include "api_configuration.h"

#include "addons.h"
#include "engine_configuration.h"

#include <cstddef>
#include <sstream>

// The engine API's declarations and value-type sizes, generated from the
// registry tables when the library is built (empty where it is not).
extern const char* const zoq_measure_api_pieces[];
extern const std::size_t zoq_measure_api_piece_count;

namespace zoq_subscripts::measure {

namespace {

// A type T in namespace n is written as "n::T", the key under which the configuration reader later
// looks up its size.
void size_lines(asIScriptEngine* engine, std::ostream& out) {
    for (asUINT n = 0; n < engine->GetObjectTypeCount(); n++) {
        asITypeInfo* type = engine->GetObjectTypeByIndex(n);
        std::string space = type->GetNamespace() ? type->GetNamespace() : "";
        out << "zoqsize \"" << (space.empty() ? "" : space + "::") << type->GetName() << "\" " << type->GetSize() << " "
            << (type->GetFlags() & 0x801FFFFFu) << "\n";
    }
}

std::string written_configuration() {
    asIScriptEngine* engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!engine) return {};
    register_standard_addons(engine);
    std::ostringstream out;
    write_engine_configuration(engine, out);
    size_lines(engine, out);
    engine->ShutDownAndRelease();
    for (std::size_t n = 0; n < zoq_measure_api_piece_count; n++) out << zoq_measure_api_pieces[n];
    return out.str();
}

} // namespace

const std::string& api_configuration() {
    // Built on the first call and kept for the process; an empty text from a failed engine
    // creation is kept too.
    static const std::string text = written_configuration();
    return text;
}

const std::vector<PluginSection>& plugin_configuration_sections() {
    static const std::vector<PluginSection> sections = {
        {"vusk_sqlite", ""}, {"vusk_curl", ""}, {"unicode", ""}, {"git2vusk", ""}};
    return sections;
}

} // namespace zoq_subscripts::measure
