// zoq_scripting_set_host: binds the compiled program that loaded the library
// through its declaration text and its host callback.
#include <algorithm>

#include "access_masks.h"
#include "host_bridge.h"

namespace zoq_subscripts {

namespace {

// The newline is part of the constant, so the marker has to fill the whole first line of a
// section's body.
const std::string adapter_line = "//@zoq-native-adapter\n";
const std::string import_prefix = "zoq.import.";

// The section names that the message callback's lines ("section:row:column: text") name.
std::unordered_set<std::string> failing_sections(const std::string& errors) {
    // Each name ends at the first colon of its line: "math:3:5: text" gives "math". Lines without
    // a colon add nothing, and a set is enough because one section may cause several messages.
    std::unordered_set<std::string> names;
    for (size_t start = 0; start < errors.size();) {
        size_t end = errors.find('\n', start);
        if (end == std::string::npos) end = errors.size();
        const std::string line = errors.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) names.insert(line.substr(0, colon));
        start = end + 1;
    }
    return names;
}

void append_name(std::string& list, const std::string& name) {
    if (!list.empty()) list += ", ";
    list += name;
}

// Builds "zoq_program" from the sections, leaving out those that fail.
asIScriptModule* build_program_module(std::vector<TextSection>& sections, std::string& left_out) {
    HostBinding& binding = host_binding();
    asIScriptEngine* engine = process_engine();
    // Each round builds the module from scratch and either returns or removes at least one
    // section, so the loop ends after at most one round per section plus the empty case.
    for (;;) {
        if (sections.empty()) {
            binding.program_declarations_note =
                left_out.empty() ? "no zoq_program declaration builds" : "left out of zoq_program: " + left_out;
            return nullptr;
        }
        asIScriptModule* module = engine->GetModule("zoq_program", asGM_ALWAYS_CREATE);
        // The mask decides which registered declarations the module may see, so it is set before
        // anything is compiled.
        module->SetAccessMask(all_modules);
        bool added = true;
        for (const TextSection& section : sections) {
            if (module->AddScriptSection(section.name.c_str(), section.body.c_str(), section.body.size(), 0) < 0) {
                added = false;
                break;
            }
        }
        // Emptied just before the build, so that the text read afterwards comes from this round
        // alone and does not blame sections for older messages.
        clear_thread_errors();
        if (added && module->Build() >= 0) return module;
        const std::string errors = thread_state().last_error;
        const std::unordered_set<std::string> failing = failing_sections(errors);
        const size_t before = sections.size();
        // This shrinks the caller's vector. After a successful build it therefore holds just the
        // sections that are in the module, which mark_native_adapters and fill_import_table rely
        // on.
        std::erase_if(sections, [&](const TextSection& section) {
            if (!failing.count(section.name)) return false;
            append_name(left_out, section.name);
            return true;
        });
        module->Discard();
        clear_thread_errors();
        // No message named a section that is still in the list, so another round would fail in the
        // same way.
        if (sections.size() == before) {
            binding.program_declarations_note =
                errors.empty() ? "unable to build the zoq_program declarations" : errors;
            return nullptr;
        }
    }
}

// Functions are tied to their section by the section name the engine reports. The stored pointer
// value 1 is only a flag and must not be dereferenced.
void mark_native_adapters(asIScriptModule* module, const std::vector<TextSection>& sections) {
    for (asUINT i = 0; i < module->GetFunctionCount(); i++) {
        asIScriptFunction* function = module->GetFunctionByIndex(i);
        const char* section = nullptr;
        function->GetDeclaredAt(&section, nullptr, nullptr);
        for (const TextSection& candidate : sections)
            if (section && candidate.name == section &&
                candidate.body.compare(0, adapter_line.size(), adapter_line) == 0)
                function->SetUserData(reinterpret_cast<void*>(1), zoq_scripting_native_adapter_user_data);
    }
}

// Works on the full text, including lines of sections that were left out; entries whose type or
// declaration the module does not know are skipped. The keys are function ids of this module, so
// the tables are refilled after every successful build.
void fill_source_tables(asIScriptModule* module, const std::string& text) {
    std::lock_guard lock(native_object_mutex());
    SourceTables& tables = source_tables();
    tables.methods.clear();
    tables.factories.clear();
    for (const SourceEntry& entry : read_source_entries(text, "//@zoq-source-method ")) {
        asITypeInfo* type = module->GetTypeInfoByName(entry.type.c_str());
        // Passing false asks for the real method instead of its virtual stub, so the id in the
        // table is that of the implementation.
        asIScriptFunction* method = type ? type->GetMethodByDecl(entry.declaration.c_str(), false) : nullptr;
        if (method) tables.methods[method->GetId()] = entry.index;
    }
    for (const SourceEntry& entry : read_source_entries(text, "//@zoq-source-factory ")) {
        asITypeInfo* type = module->GetTypeInfoByName(entry.type.c_str());
        if (type == nullptr) continue;
        // Every factory of a listed type first gets -1, so one without a line of its own still has
        // an entry. emplace leaves existing keys alone: a second line for the same type does not
        // reset the number stored by the first.
        for (asUINT i = 0; i < type->GetFactoryCount(); i++)
            tables.factories.emplace(type->GetFactoryByIndex(i)->GetId(), -1);
        if (asIScriptFunction* factory = type->GetFactoryByDecl(entry.declaration.c_str()))
            tables.factories[factory->GetId()] = entry.index;
    }
    // Stored last, because the script-call hook reads this flag without the mutex.
    tables.any.store(!tables.methods.empty() || !tables.factories.empty());
}

void fill_import_table(asIScriptModule* module, const std::vector<TextSection>& sections) {
    std::vector<int>& imports = host_binding().program_import_indices;
    int seen = 0;
    for (const TextSection& section : sections) {
        if (section.name.compare(0, import_prefix.size(), import_prefix) != 0) continue;
        long long number = 0;
        if (!read_number(section.name.substr(import_prefix.size()), number) || number < 0) continue;
        if (imports.size() < size_t(number) + 1) imports.resize(size_t(number) + 1, -1);
        // The slot is the number in the name, the value the order of appearance. "zoq.import.2"
        // followed by "zoq.import.0" gives {1, -1, 0}, where -1 marks the unused number 1.
        imports[size_t(number)] = seen++;
    }
    // The positions hold only if each import section yields one imported function. When the counts
    // differ the whole table is dropped, and zoq_scripting_program_import then returns null for
    // every index.
    if (unsigned(seen) != module->GetImportedFunctionCount()) imports.clear();
}

// Capabilities and callback are stored before the text is looked at. They take effect with a null
// or empty text, which returns 0 and leaves the present module and its tables alone, and they stay
// in place when the build fails with -1.
int bind_host(const char* text, zoq_scripting_host_callback callback) {
    std::lock_guard lock(library_mutex());
    if (!ensure_engine()) return -1;
    clear_thread_errors();
    const Capabilities capabilities = read_capabilities(text);
    factory_transfers().store(capabilities.transfers);
    factory_writebacks().store(capabilities.writebacks);
    host_callback().store(callback);
    HostBinding& binding = host_binding();
    binding.program_declarations_note.clear();
    if (text == nullptr || *text == 0) return 0;
    const std::string declarations = text;
    // Types and functions are registered with the engine once per process; a later call with
    // another text only rebuilds the module against them.
    if (!host_registries().declarations_registered) register_host_declarations(declarations);
    std::vector<TextSection> sections = split_sections(declarations);
    // Cleared before the build, so a failure does not leave positions that belonged to the
    // previous module.
    binding.program_import_indices.clear();
    std::string left_out;
    asIScriptModule* module = build_program_module(sections, left_out);
    if (module == nullptr) return -1;
    mark_native_adapters(module, sections);
    fill_source_tables(module, declarations);
    fill_import_table(module, sections);
    // A partial build still returns 0; this note is how the caller can learn which sections are
    // absent.
    if (!left_out.empty()) binding.program_declarations_note = "left out of zoq_program: " + left_out;
    clear_thread_errors();
    return 0;
}

} // namespace

// Allocated and not deleted, so the registries stay usable for code that runs during process exit,
// after static objects are destroyed. The mutex and the source tables below are kept the same way.
HostRegistries& host_registries() {
    static auto* registries = new HostRegistries;
    return *registries;
}

std::atomic<zoq_scripting_host_callback>& host_callback() {
    static std::atomic<zoq_scripting_host_callback> callback{nullptr};
    return callback;
}

std::atomic<bool>& factory_transfers() {
    static std::atomic<bool> enabled{false};
    return enabled;
}

std::atomic<bool>& factory_writebacks() {
    static std::atomic<bool> enabled{false};
    return enabled;
}

// The initial -1 means that no release function is known.
std::atomic<int>& release_function_index() {
    static std::atomic<int> index{-1};
    return index;
}

std::recursive_mutex& native_object_mutex() {
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

SourceTables& source_tables() {
    static auto* tables = new SourceTables;
    return *tables;
}

} // namespace zoq_subscripts

using namespace zoq_subscripts;

extern "C" int zoq_scripting_set_host(const char* declarations, zoq_scripting_host_callback callback) {
    return guarded(-1, [&] { return bind_host(declarations, callback); });
}
