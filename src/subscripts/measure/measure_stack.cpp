#include "measure_stack.h"

#include "engine_options.h"
#include "measure_function.h"

#include <cstdlib>
#include <cstring>

namespace zoq_subscripts::measure {

namespace {

const char capability_line[] = "P\tCALL_POSITIONS\t1\n";

void measure_message_callback(const asSMessageInfo* message, void* messages) {
    if (message->type == asMSGTYPE_INFORMATION) return;
    *static_cast<std::string*>(messages) += std::string(message->section ? message->section : "") + "\t" +
                                            std::to_string(message->row) + "\t" + std::to_string(message->col) + "\t" +
                                            (message->type == asMSGTYPE_WARNING ? "WARNING" : "ERROR") + "\t" +
                                            (message->message ? message->message : "") + "\n";
}

std::string owner_of(asITypeInfo* type) {
    std::string space = type->GetNamespace() ? type->GetNamespace() : "";
    return space.empty() ? type->GetName() : space + "::" + type->GetName();
}

const char* behaviour_kind(asEBehaviours behaviour) {
    if (behaviour == asBEHAVE_CONSTRUCT) return "construct";
    if (behaviour == asBEHAVE_DESTRUCT) return "destruct";
    return "behaviour";
}

void measure_module(asIScriptModule* module, std::string& report) {
    for (asUINT n = 0; n < module->GetFunctionCount(); n++)
        measure_function_stack(module->GetFunctionByIndex(n), "global", "", report);
    for (asUINT t = 0; t < module->GetObjectTypeCount(); t++) {
        asITypeInfo* type = module->GetObjectTypeByIndex(t);
        std::string owner = owner_of(type);
        for (asUINT n = 0; n < type->GetMethodCount(); n++)
            measure_function_stack(type->GetMethodByIndex(n, false), "method", owner, report);
        for (asUINT n = 0; n < type->GetFactoryCount(); n++)
            measure_function_stack(type->GetFactoryByIndex(n), "factory", owner, report);
        for (asUINT n = 0; n < type->GetBehaviourCount(); n++) {
            asEBehaviours behaviour;
            asIScriptFunction* function = type->GetBehaviourByIndex(n, &behaviour);
            measure_function_stack(function, behaviour_kind(behaviour), owner, report);
        }
    }
}

bool build_program(asIScriptEngine* engine, const std::vector<Section>& sections) {
    asIScriptModule* module = engine->GetModule("zoq_program", asGM_ALWAYS_CREATE);
    if (!module) return false;
    module->SetAccessMask(0xffffffff);
    for (const Section& section : sections)
        if (module->AddScriptSection(section.name.c_str(), section.text.c_str(), section.text.size(), 0) < 0)
            return false;
    return module->Build() >= 0;
}

} // namespace

std::vector<OptionSetting> option_settings(const char* option_lines) {
    static const char prefix[] = "//@zoq-option ";
    std::vector<OptionSetting> settings;
    std::string lines = option_lines ? option_lines : "";
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        std::string line = lines.substr(start, end - start);
        start = end + 1;
        if (line.size() < 15 || line.compare(0, 14, prefix) != 0) continue;
        size_t blank = line.find(' ', 14);
        if (blank == std::string::npos) continue;
        std::string name = line.substr(14, blank - 14);
        for (const EngineOption& option : engine_options)
            if (!option.limit && name == option.name)
                settings.push_back({option.property, std::strtoll(line.c_str() + blank + 1, nullptr, 10)});
    }
    return settings;
}

std::string configuration_with_plugins(const char* api, const std::vector<PluginSection>& plugins,
                                       const char* plugin_names) {
    std::string text = api;
    std::string wrapped = std::string(",") + (plugin_names ? plugin_names : "") + ",";
    for (const PluginSection& plugin : plugins)
        if (wrapped.find(std::string(",") + plugin.name + ",") != std::string::npos) text += plugin.text;
    return text;
}

std::string measure_stack_report(const std::string& configuration, const std::vector<OptionSetting>& options,
                                 const std::vector<Section>& sections) {
    std::string report = capability_line;
    asIScriptEngine* engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!engine) return report + "E\tthe measuring engine could not be created\n";
    std::string messages;
    engine->SetMessageCallback(asFUNCTION(measure_message_callback), &messages, asCALL_CDECL);
    bool measured = false;
    if (configure_measuring_engine(engine, configuration, options, messages) && build_program(engine, sections)) {
        measure_module(engine->GetModule("zoq_program"), report);
        measured = true;
    }
    engine->ShutDownAndRelease();
    if (measured) return report;
    report += "E\tthe program could not be measured by the reference compiler\n";
    for (size_t start = 0; start < messages.size();) {
        size_t end = messages.find('\n', start);
        report += "M\t" + messages.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return report;
}

} // namespace zoq_subscripts::measure
