#include "api_configuration.h"

#include "addons.h"
#include "engine_configuration.h"

#include <sstream>

namespace zoq_subscripts::measure {

namespace {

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
    return out.str();
}

} // namespace

const std::string& api_configuration() {
    static const std::string text = written_configuration();
    return text;
}

const std::vector<PluginSection>& plugin_configuration_sections() {
    static const std::vector<PluginSection> sections = {
        {"vusk_sqlite", ""}, {"vusk_curl", ""}, {"unicode", ""}, {"git2vusk", ""}};
    return sections;
}

} // namespace zoq_subscripts::measure
