// Function handles: cloning, release and introspection.
#include "handles.h"
#include "library.h"

using namespace zoq_subscripts;

namespace {

asIScriptFunction* function_of(script_function_handle* handle) { return handle ? handle->function : nullptr; }

// Shared path of the plain text getters. The reader is a function pointer, so only lambdas without
// captures fit; a null text from the engine becomes an empty string before return_text sees it.
const char* text_result(script_function_handle* handle, const char* (*read)(asIScriptFunction*)) {
    return guarded<const char*>("", [&] {
        asIScriptFunction* function = function_of(handle);
        const char* text = function ? read(function) : nullptr;
        return function ? return_text(text ? text : "") : "";
    });
}

} // namespace

extern "C" {

script_function_handle* zoq_scripting_function_clone(script_function_handle* function) {
    return guarded<script_function_handle*>(nullptr, [&] { return share_function(function_of(function)); });
}

// Accepts null and empty handles. The engine reference is given back before the record that holds
// the pointer is deleted; a clone has its own reference and must be released separately.
void zoq_scripting_function_release(script_function_handle* function) {
    guarded_void([&] {
        if (function != nullptr && function->function != nullptr) function->function->Release();
        delete function;
    });
}

// Zero stands for a null or empty handle as well as for a function without parameters.
unsigned zoq_scripting_function_param_count(script_function_handle* function) {
    asIScriptFunction* engine_function = function_of(function);
    return engine_function ? engine_function->GetParamCount() : 0;
}

const char* zoq_scripting_function_name(script_function_handle* function) {
    return text_result(function, [](asIScriptFunction* f) { return f->GetName(); });
}

const char* zoq_scripting_function_namespace(script_function_handle* function) {
    return text_result(function, [](asIScriptFunction* f) { return f->GetNamespace(); });
}

const char* zoq_scripting_function_declaration(script_function_handle* function, int include_object_name,
                                               int include_namespace, int include_param_names) {
    return guarded<const char*>("", [&] {
        asIScriptFunction* engine_function = function_of(function);
        if (engine_function == nullptr) return "";
        return return_text(engine_function->GetDeclaration(include_object_name != 0, include_namespace != 0,
                                                           include_param_names != 0));
    });
}

const char* zoq_scripting_function_script(script_function_handle* function) {
    return text_result(function, [](asIScriptFunction* f) { return f->GetScriptSectionName(); });
}

int zoq_scripting_function_line(script_function_handle* function) {
    asIScriptFunction* engine_function = function_of(function);
    int line = 0;
    // A negative result means that the engine gave no declaration place, and the line is then
    // reported as 0.
    if (engine_function != nullptr && engine_function->GetDeclaredAt(nullptr, &line, nullptr) < 0) line = 0;
    return line;
}

const char* zoq_scripting_function_declared_at(script_function_handle* function, int* line, int* column) {
    return guarded<const char*>("", [&] {
        // Cleared before anything can return, so the caller reads 0 and 0 whenever no position is
        // found. Either pointer may be null.
        if (line != nullptr) *line = 0;
        if (column != nullptr) *column = 0;
        asIScriptFunction* engine_function = function_of(function);
        if (engine_function == nullptr) return "";
        const char* section = nullptr;
        int row = 0, col = 0;
        if (engine_function->GetDeclaredAt(&section, &row, &col) >= 0) {
            if (line != nullptr) *line = row;
            if (column != nullptr) *column = col;
        }
        return return_text(section ? section : "");
    });
}

// One bit per trait: a private final method gives 2 + 8 = 10. Zero is also the answer for a handle
// without a function.
unsigned zoq_scripting_function_flags(script_function_handle* function) {
    asIScriptFunction* f = function_of(function);
    if (f == nullptr) return 0;
    return (f->IsExplicit() ? 1u : 0) | (f->IsFinal() ? 2u : 0) | (f->IsOverride() ? 4u : 0) |
           (f->IsPrivate() ? 8u : 0) | (f->IsProperty() ? 16u : 0) | (f->IsProtected() ? 32u : 0) |
           (f->IsReadOnly() ? 64u : 0) | (f->IsShared() ? 128u : 0);
}

// The index is the number in a "zoq.import." section name, not a function position. The table
// translates it: with {1, -1, 0}, index 2 gives function 0, index 0 gives function 1, and index 1
// gives null because no section had that number.
script_function_handle* zoq_scripting_program_import(unsigned index) {
    return guarded<script_function_handle*>(nullptr, [&]() -> script_function_handle* {
        // bind_host rewrites the table and rebuilds the module under this same mutex, so both are
        // read here in one consistent state.
        std::lock_guard lock(library_mutex());
        asIScriptEngine* engine = process_engine();
        const std::vector<int>& imports = host_binding().program_import_indices;
        if (engine == nullptr || index >= imports.size() || imports[index] < 0) return nullptr;
        asIScriptModule* program = engine->GetModule("zoq_program", asGM_ONLY_IF_EXISTS);
        // The negative entries are already excluded above, so the cast to unsigned cannot turn -1
        // into a huge position.
        if (program == nullptr || unsigned(imports[index]) >= program->GetFunctionCount()) return nullptr;
        return share_function(program->GetFunctionByIndex(imports[index]));
    });
}

} // extern "C"
