/*
 * Fills a CompilationModel with the engine's API by converting registry rows into the same
 * FunctionInfo and ClassInfo records that the analysis looks up. A build first runs the optional
 * check for arrays of engine reference types, and stops there if the model holds any diagnostic;
 * otherwise it registers type names, functions, object types, properties, funcdefs and enums in
 * turn. engine_registration wraps this in a cache guarded by a mutex, with one finished model for
 * each combination of module namespaces and the two options that the build reads.
 */
#include "semantic/engine_registration.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "registry/api_member_metadata.h"
#include "registry/api_rows.h"
#include "registry/api_type_kinds.h"
#include "registry/compiler_options.h"
#include "registry/global_function_declaration.h"
#include "registry/module_namespaces.h"
#include "registry/type_spelling_code.h"
#include "semantic/analysis_context.h"
#include "semantic/analysis_state.h"
#include "semantic/declarations.h"
#include "semantic/function_names.h"
#include "semantic/scoped_lookup.h"
#include "semantic/script_type_name.h"

namespace ZOQ::Compiler {
namespace {

// A row code of 0 means that the table gives none, and the code is then worked out from the
// spelling; a nonzero row code wins without a look at the spelling.
int32_t type_code(int32_t row_code, const std::string& spelling) {
    return row_code != 0 ? row_code : classify_type_spelling(spelling);
}

// Converts what global functions and methods have in common. The name is left as the row has it
// and nothing is mangled here, because register_method still has to put the owner in front; each
// caller mangles once the name is final.
FunctionInfo engine_function(const ApiFunction& row) {
    FunctionInfo record;
    record.name = row.name;
    record.return_type = resolve_type_text(row.return_type);
    record.native_name = row.native_name;
    record.return_type_code = type_code(row.return_type_code, row.return_type);
    record.variadic = row.variadic;
    // The row's kind alone does not make an accessor: with a property_accessor_mode of 0 the
    // function is registered as an ordinary one. The cached result therefore depends on this
    // option, which is why it is part of the key in engine_registration.
    record.is_property_accessor =
        row.kind == ApiFunction::property_accessor && compiler_options().property_accessor_mode > 0;
    record.is_api = true;
    record.access = "public";
    for (const ApiParameter& row_parameter : row.parameters) {
        ParameterInfo parameter;
        parameter.name = row_parameter.name;
        parameter.type = resolve_type_text(row_parameter.type);
        parameter.has_default = row_parameter.has_default;
        parameter.default_text = row_parameter.default_value;
        parameter.type_code = type_code(row_parameter.type_code, row_parameter.type);
        record.parameters.push_back(std::move(parameter));
    }
    return record;
}

// Methods go into the model's flat function list, tied to their type by owner and by the
// "Type::method" name. A method named like the unqualified type is a constructor: for a type
// "a::T" that is the method "T". Interface methods count as both virtual and abstract.
void register_method(const ApiObjectType& row, const ApiFunction& method, CompilationModel& model) {
    FunctionInfo function = engine_function(method);
    function.name = row.name + "::" + method.name;
    function.owner = row.name;
    function.is_virtual = row.is_interface;
    function.is_abstract = row.is_interface;
    function.is_constructor = method.name == unqualified_name(row.name);
    mangle_function_name(function);
    model.functions.push_back(std::move(function));
}

void register_object_type(AnalysisContext& context, const ApiObjectType& row, CompilationModel& model) {
    ClassInfo record;
    record.is_interface = row.is_interface;
    record.is_class = !row.is_interface;
    record.is_api = true;
    record.bases = row.bases;
    record.is_reference_type = row.reference_type;
    record.is_value_object = row.reference_type; // the first flag byte of the row, read as the model reads it
    // Either source is enough to make a value type: the row's own flag, or the type-kind table
    // giving 1 for the name.
    record.is_value_type = row.value_type || api_type_kind(row.name) == 1;
    record.no_value_assignment = row.no_value_assign;
    for (const ApiField& field : row.fields)
        record.fields.push_back(
            {field.name, row.name + "::" + field.name, resolve_type_text(field.type), false, "public"});
    // The record is moved away here, so its fields have to be complete before this call. Methods
    // are not part of it and follow as separate functions.
    register_type_record(context, row.name, std::move(record), model);
    for (const ApiFunction& method : row.methods) register_method(row, method, model);
    // An any is also made from one value of any type, which the API tables do not list.
    if (row.name == "any") register_method(row, *parse_function_declaration("void any(?&in value)"), model);
}

// A funcdef becomes a type record that carries a signature. Only the names and types of its
// parameters are kept; defaults and type codes are not copied.
void register_funcdef(AnalysisContext& context, const ApiFunction& row, CompilationModel& model) {
    ClassInfo record;
    record.is_funcdef = true;
    record.is_api = true;
    record.return_type_text = row.return_type;
    for (const ApiParameter& row_parameter : row.parameters) {
        ParameterInfo parameter;
        parameter.name = row_parameter.name;
        parameter.type = resolve_type_text(row_parameter.type);
        record.parameters.push_back(std::move(parameter));
    }
    register_type_record(context, row.name, std::move(record), model);
}

void register_enum(AnalysisContext& context, const ApiEnum& row, CompilationModel& model) {
    ClassInfo record;
    record.is_enum = true;
    record.is_api = true;
    const SemanticType enum_type = resolve_type_text(row.name);
    // Enum values are qualified by the scope around the enum, not by the enum itself: for "a::E"
    // the cut is at 1, the scope is "a", and a value V is recorded as "a::V". Without "::" the
    // scope is empty.
    const size_t cut = row.name.rfind("::");
    const std::string scope = cut == std::string::npos ? std::string() : row.name.substr(0, cut);
    for (const ApiEnumValue& value : row.values)
        record.enum_values.push_back({value.name, join_scoped_name(scope, value.name), value.value, enum_type});
    register_type_record(context, row.name, std::move(record), model);
}

// Reports engine declarations that hold arrays of engine reference types by
// value, once per declaration and type text.
void check_engine_arrays(CompilationModel& model) {
    std::unordered_set<std::string> reported;
    for (const DeclarationTypeUse& row : api_object_member_rows()) {
        const SemanticType type = resolve_type_text(row.type_text);
        if (!type.is_array) continue;
        const SemanticType element = element_type(type);
        // An array of handles does not hold its elements by value, so it is accepted whatever the
        // element type is.
        if (element.is_handle) continue;
        // The type-kind table lists the primitive types with the reference kind;
        // arrays of them are always allowed.
        const std::string element_name = unqualified_name(element.name);
        // An element that is itself an array skips this exemption and is reported. Any other
        // element is reported only if its kind is 2 and it is not a primitive.
        if (!element.is_array && (api_type_kind(element_name) != 2 || primitive_type_names().count(element_name) ||
                                  is_primitive_type_name(element_name)))
            continue;
        if (!reported.insert(row.declaration + "|" + row.type_text).second) continue;
        const std::string spelled = script_type_name(element);
        Diagnostic diagnostic;
        diagnostic.severity = Diagnostic::error;
        diagnostic.file = "System function";
        diagnostic.line = 1;
        diagnostic.column = static_cast<int32_t>(row.column);
        // The message follows the way the declaration was written: template wording for
        // "array<T>", subtype wording for "T[]".
        diagnostic.message = row.type_text.find("array<") != std::string::npos
                                 ? "Attempting to instantiate invalid template 'array<" + spelled + ">'"
                                 : "Can't form arrays of subtype '" + spelled + "'";
        model.diagnostics.push_back(std::move(diagnostic));
    }
}

} // namespace

void register_engine_declarations(AnalysisContext& context, CompilationModel& model) {
    for (const char* name :
         {"void",   "bool",  "int8",   "uint8",  "int16",   "uint16", "int", "uint", "int32",      "uint32", "int64",
          "uint64", "float", "double", "size_t", "uintptr", "string", "any", "var",  "dictionary", "ref"})
        model.type_names.insert(name);
    // Global functions have no owner, so the row's name is already final and can be mangled at
    // once.
    for (const ApiFunction& row : *qualified_global_function_table()) {
        FunctionInfo function = engine_function(row);
        mangle_function_name(function);
        model.functions.push_back(std::move(function));
    }
    for (const ApiObjectType& row : *object_type_table()) register_object_type(context, row, model);
    for (const ApiConstant& row : *api_global_properties())
        model.globals.push_back({row.name, resolve_type_text(row.declaration_type), false, true, nullptr});
    for (const ApiFunction& row : *api_funcdefs()) register_funcdef(context, row, model);
    for (const ApiEnum& row : *api_enums()) register_enum(context, row, model);
}

void build_engine_registration(AnalysisContext& context, CompilationModel& model) {
    // The state scope is opened before the check and lives until the function returns, so both the
    // check and the registration run inside it.
    AnalysisStateScope state(&model, nullptr);
    if (compiler_options().disallow_value_assign_for_ref_type) {
        check_engine_arrays(model);
        // Any diagnostic already in the model ends the build here, not only those from the check,
        // so callers should pass a fresh model when they want a registration.
        if (!model.diagnostics.empty()) return;
    }
    register_engine_declarations(context, model);
}

const CompilationModel& engine_registration() {
    const CompilerOptions& options = compiler_options();
    // The key has to name every setting that changes the result. If the build starts to read
    // another option, it must be added here, or callers with different settings would share one
    // model. Options of 1 and 2 end the key in "|1|2".
    const std::string key = module_namespaces_signature() + "|" +
                            std::to_string(options.disallow_value_assign_for_ref_type) + "|" +
                            std::to_string(options.property_accessor_mode);
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const CompilationModel>> registrations;
    // The lock is held during the build as well, so a second caller with the same key waits
    // instead of building again. The mutex is not recursive: nothing called by the build may come
    // back to engine_registration.
    const std::lock_guard<std::mutex> lock(mutex);
    // The slot stays null until the model is complete. If the build throws, the next call with
    // this key finds null and tries again.
    std::unique_ptr<const CompilationModel>& entry = registrations[key];
    if (!entry) {
        auto model = std::make_unique<CompilationModel>();
        AnalysisContext context("System function");
        build_engine_registration(context, *model);
        // Any query indexes every list, so that the shared model is never written again.
        (void)classes_named(*model, std::string());
        entry = std::move(model);
    }
    // The reference remains valid after the lock is released: entries are not erased, and the
    // model sits behind a unique_ptr that is not replaced once set.
    return *entry;
}

} // namespace ZOQ::Compiler
