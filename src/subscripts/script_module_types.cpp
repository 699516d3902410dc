// script_module and script_function: scripts build, inspect and call other
// modules of the engine. Dictionary calls take the argument of parameter i
// under the key "i + 1" and leave the result under "0".
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "access_masks.h"
#include "bytecode_stream.h"
#include "library.h"
#include "script_any.h"
#include "script_array.h"
#include "script_dictionary.h"

namespace zoq_subscripts {

namespace {

constexpr int missing_module = asNO_MODULE;

asIScriptEngine* current_engine() {
    asIScriptContext* context = asGetActiveContext();
    return context ? context->GetEngine() : process_engine();
}

// Sets the thread's error list for one operation, restores the previous one
// and releases the operation's reference to the list.
class ErrorListScope {
public:
    explicit ErrorListScope(CScriptArray* list) : list_(list), saved_(thread_state().current_error_list) {
        thread_state().current_error_list = list;
    }
    ErrorListScope(const ErrorListScope&) = delete;
    ~ErrorListScope() {
        thread_state().current_error_list = saved_;
        if (list_) script_array_release(list_);
    }
    void append(const std::string& text) {
        if (list_) script_array_insert_last(list_, const_cast<std::string*>(&text));
    }

private:
    CScriptArray* list_;
    CScriptArray* saved_;
};

// The script record names a module; the module is looked up on every call.
// max_statement_count comes first: the registered property is at offset 0.
struct ScriptModule {
    asUINT max_statement_count = 0;
    std::atomic<int> references{1};
    std::string name;
};

asIScriptModule* find(ScriptModule* record) {
    asIScriptEngine* engine = current_engine();
    return engine ? engine->GetModule(record->name.c_str(), asGM_ONLY_IF_EXISTS) : nullptr;
}

void module_add_ref(ScriptModule* record) { record->references.fetch_add(1); }
void module_release(ScriptModule* record) {
    if (record->references.fetch_sub(1) <= 1) delete record;
}

int add_section(ScriptModule* record, const std::string& name, const std::string& code, asUINT line_offset) {
    asIScriptModule* module = find(record);
    return module ? module->AddScriptSection(name.c_str(), code.data(), code.size(), int(line_offset)) : missing_module;
}

int build(ScriptModule* record, CScriptArray* errors) {
    ErrorListScope scope(errors);
    asIScriptModule* module = find(record);
    return module ? module->Build() : missing_module;
}

std::string get_bytecode(ScriptModule* record, bool strip_debug_info) {
    asIScriptModule* module = find(record);
    ScriptModuleBytecodeStream stream;
    if (!module || module->SaveByteCode(&stream, strip_debug_info) < 0) return "";
    return stream.buffer();
}

int set_bytecode(ScriptModule* record, const std::string& code, bool& stripped, CScriptArray* errors) {
    ErrorListScope scope(errors);
    asIScriptModule* module = find(record);
    if (!module) return missing_module;
    ScriptModuleBytecodeStream stream(code);
    return module->LoadByteCode(&stream, &stripped);
}

int reset_globals(ScriptModule* record, CScriptArray* errors) {
    ErrorListScope scope(errors);
    asIScriptModule* module = find(record);
    if (!module) return missing_module;
    asIScriptContext* context = module->GetEngine()->RequestContext();
    if (!context) {
        scope.append("ERROR: failed to acquire context");
        return -1;
    }
    const int result = module->ResetGlobalVars(context);
    context->Unprepare();
    module->GetEngine()->ReturnContext(context);
    return result;
}

int bind_all_imported_functions(ScriptModule* record) {
    asIScriptModule* module = find(record);
    return module ? module->BindAllImportedFunctions() : missing_module;
}

int bind_imported_function(ScriptModule* record, asUINT index, asIScriptFunction* function) {
    asIScriptModule* module = find(record);
    if (!module) return missing_module;
    return function ? module->BindImportedFunction(index, function) : asNO_FUNCTION;
}

int compile_global(ScriptModule* record, const std::string& section, const std::string& code, asUINT line_offset) {
    ErrorListScope scope(nullptr);
    asIScriptModule* module = find(record);
    return module ? module->CompileGlobalVar(section.c_str(), code.c_str(), int(line_offset)) : missing_module;
}

asIScriptFunction* compile_function(ScriptModule* record, const std::string& section, const std::string& code,
                                    CScriptArray* errors, bool add_to_module, asUINT line_offset) {
    ErrorListScope scope(errors);
    asIScriptModule* module = find(record);
    asIScriptFunction* function = nullptr;
    if (!module || module->CompileFunction(section.c_str(), code.c_str(), int(line_offset),
                                           add_to_module ? asCOMP_ADD_TO_MODULE : 0, &function) < 0)
        return nullptr;
    return function;
}

void discard(ScriptModule* record) {
    if (asIScriptModule* module = find(record)) module->Discard();
}

asIScriptFunction* function_by_decl(ScriptModule* record, const std::string& declaration) {
    asIScriptModule* module = find(record);
    return module ? module->GetFunctionByDecl(declaration.c_str()) : nullptr;
}

asIScriptFunction* function_by_index(ScriptModule* record, asUINT index) {
    asIScriptModule* module = find(record);
    return module ? module->GetFunctionByIndex(index) : nullptr;
}

asIScriptFunction* function_by_name(ScriptModule* record, const std::string& name) {
    asIScriptModule* module = find(record);
    return module ? module->GetFunctionByName(name.c_str()) : nullptr;
}

CScriptAny* get_global(ScriptModule* record, asUINT index) {
    asIScriptModule* module = find(record);
    int type_id = 0;
    if (!module || module->GetGlobalVar(index, nullptr, nullptr, &type_id) < 0) return nullptr;
    void* address = module->GetAddressOfGlobalVar(index);
    return address ? script_any_construct_with_value(address, type_id, module->GetEngine()) : nullptr;
}

std::string global_decl(ScriptModule* record, asUINT index) {
    asIScriptModule* module = find(record);
    const char* declaration = module ? module->GetGlobalVarDeclaration(index, false) : nullptr;
    return declaration ? declaration : "";
}

int global_index_by_decl(ScriptModule* record, const std::string& declaration) {
    asIScriptModule* module = find(record);
    return module ? module->GetGlobalVarIndexByDecl(declaration.c_str()) : missing_module;
}

int global_index_by_name(ScriptModule* record, const std::string& name) {
    asIScriptModule* module = find(record);
    return module ? module->GetGlobalVarIndexByName(name.c_str()) : missing_module;
}

std::string global_name(ScriptModule* record, asUINT index) {
    asIScriptModule* module = find(record);
    const char* name = nullptr;
    if (!module || module->GetGlobalVar(index, &name) < 0 || !name) return "";
    return name;
}

asUINT function_count(ScriptModule* record) {
    asIScriptModule* module = find(record);
    return module ? module->GetFunctionCount() : 0;
}

asUINT global_count(ScriptModule* record) {
    asIScriptModule* module = find(record);
    return module ? module->GetGlobalVarCount() : 0;
}

asUINT imported_function_count(ScriptModule* record) {
    asIScriptModule* module = find(record);
    return module ? module->GetImportedFunctionCount() : 0;
}

asUINT set_access_mask(ScriptModule* record, asUINT mask) {
    asIScriptModule* module = find(record);
    return module ? module->SetAccessMask(mask) : 0;
}

std::string imported_function_decl(ScriptModule* record, asUINT index) {
    asIScriptModule* module = find(record);
    if (!module || index >= module->GetImportedFunctionCount()) return "";
    const char* declaration = module->GetImportedFunctionDeclaration(index);
    return declaration ? declaration : "";
}

int imported_function_index(ScriptModule* record, const std::string& declaration) {
    asIScriptModule* module = find(record);
    return module ? module->GetImportedFunctionIndexByDecl(declaration.c_str()) : missing_module;
}

std::string imported_function_module(ScriptModule* record, asUINT index) {
    asIScriptModule* module = find(record);
    const char* name = module ? module->GetImportedFunctionSourceModule(index) : nullptr;
    return name ? name : "";
}

std::string module_name(ScriptModule* record) {
    asIScriptModule* module = find(record);
    return module && module->GetName() ? module->GetName() : "";
}

void set_module_name(ScriptModule* record, const std::string& name) {
    asIScriptModule* module = find(record);
    if (!module) return;
    module->SetName(name.c_str());
    record->name = name;
}

ScriptModule* script_get_module(const std::string& name, int mode) {
    asIScriptEngine* engine = current_engine();
    asIScriptModule* module = engine ? engine->GetModule(name.c_str(), asEGMFlags(mode)) : nullptr;
    if (!module) return nullptr;
    auto* record = new ScriptModule;
    record->name = module->GetName();
    return record;
}

// ---- script_function ----

struct StatementLimit {
    int max;
    int count;
};

void limit_statements(asIScriptContext* context, StatementLimit* limit) {
    if (limit->max > 0 && limit->count++ >= limit->max) context->Suspend();
}

void no_line_callback(asIScriptContext*) {}

// Sets the argument of parameter index from the dictionary entry; the error
// text when it cannot.
std::string set_argument(asIScriptContext* context, asIScriptEngine* engine, asUINT index, int parameter,
                         dictionaryValue& entry) {
    const std::string mismatch = "ERROR: Type mismatch for parameter " + std::to_string(index + 1);
    void* storage = context->GetAddressOfArg(index);
    if (!storage) return "ERROR: Trying to pass too many arguments.";
    if (parameter & asTYPEID_MASK_OBJECT) {
        void* object = script_dictionary_value_address(&entry);
        if (entry.type_id & asTYPEID_OBJHANDLE) object = *static_cast<void**>(object);
        asITypeInfo* given = engine->GetTypeInfoById(entry.type_id);
        asITypeInfo* wanted = engine->GetTypeInfoById(parameter);
        if (!given || !wanted || !(given == wanted || given->DerivesFrom(wanted) || given->Implements(wanted)))
            return mismatch;
        if (!object && !(parameter & asTYPEID_OBJHANDLE)) return mismatch;
        context->SetArgObject(index, object);
        return "";
    }
    if (script_dictionary_value_get(&entry, storage, parameter)) return "";
    int64_t integer = 0;
    double number = 0;
    if (parameter == asTYPEID_BOOL && script_dictionary_value_get_int64(&entry, &integer))
        context->SetArgByte(index, asBYTE(integer));
    else if (parameter == asTYPEID_FLOAT && script_dictionary_value_get_double(&entry, &number))
        context->SetArgFloat(index, float(number));
    else if (parameter == asTYPEID_INT32 && script_dictionary_value_get_int64(&entry, &integer))
        context->SetArgDWord(index, asDWORD(integer));
    else
        return mismatch;
    return "";
}

std::string set_arguments(asIScriptContext* context, asIScriptFunction* function, CScriptDictionary* args) {
    if (!args) return "";
    for (asUINT n = 1;; n++) {
        if (args->entries.empty()) return "";
        const auto entry = args->entries.find(std::to_string(n));
        int parameter = 0;
        asDWORD flags = 0;
        if (entry == args->entries.end() || function->GetParam(n - 1, &parameter, &flags) < 0) return "";
        std::string error = set_argument(context, function->GetEngine(), n - 1, parameter, entry->second);
        if (!error.empty()) return error;
    }
}

std::string exception_text(asIScriptContext* context) {
    int column = 0;
    const char* section = nullptr;
    const int line = context->GetExceptionLineNumber(&column, &section);
    asIScriptFunction* function = context->GetExceptionFunction();
    char text[4096];
    std::snprintf(text, sizeof text, "Exception: %s in %s %s at line %d, %d",
                  context->GetExceptionString() ? context->GetExceptionString() : "", section ? section : "",
                  function ? function->GetDeclaration(true, false, false) : "", line, column);
    return text;
}

CScriptDictionary* call(asIScriptFunction* function, CScriptDictionary* args, CScriptArray* errors,
                        int max_statement_count) {
    ErrorListScope scope(errors);
    asIScriptEngine* engine = current_engine();
    asIScriptContext* caller = asGetActiveContext();
    asIScriptContext* context = nullptr;
    bool borrowed = false;
    if (caller && caller->PushState() >= 0)
        context = caller, borrowed = true;
    else if (engine)
        context = engine->RequestContext();
    std::string error, own_stack, caller_stack;
    if (!context) {
        error = "ERROR: Failed to acquire context.";
    } else if (context->Prepare(function) < 0) {
        error = "ERROR: Failed to prepare context.";
    } else if (error = set_arguments(context, function, args); error.empty()) {
        StatementLimit limit{max_statement_count, 0};
        context->SetLineCallback(asFUNCTION(limit_statements), &limit, asCALL_CDECL);
        const int result = context->Execute();
        context->SetLineCallback(asFUNCTION(no_line_callback), nullptr, asCALL_CDECL);
        if (result == asEXECUTION_FINISHED) {
            if (args) script_dictionary_delete_all(args);
            void* value = context->GetAddressOfReturnValue();
            if (function->GetReturnTypeId() != asTYPEID_VOID && value) {
                if (!args) args = script_dictionary_create(engine);
                if (args) script_dictionary_set(args, "0", value, function->GetReturnTypeId());
            }
            borrowed ? void(context->PopState()) : engine->ReturnContext(context);
            return args;
        }
        if (result == asEXECUTION_SUSPENDED) {
            char text[128];
            std::snprintf(text, sizeof text, "maximum statement count of %d exceeded", max_statement_count);
            error = text;
        } else if (result == asEXECUTION_EXCEPTION) {
            error = exception_text(context);
        }
        own_stack = call_stack_text(context);
        if (caller && caller != context) caller_stack = call_stack_text(caller);
    }
    if (!error.empty()) {
        scope.append(error);
        scope.append(own_stack);
        scope.append(caller_stack);
    }
    if (context && borrowed) {
        context->PopState();
    } else if (context) {
        context->Unprepare();
        engine->ReturnContext(context);
    }
    if (args) {
        script_dictionary_delete_all(args);
        script_dictionary_release(args);
    }
    return nullptr;
}

void retrieve(asIScriptGeneric* generic) {
    auto* function = static_cast<asIScriptFunction*>(generic->GetObject());
    const int target = generic->GetArgTypeId(0);
    asITypeInfo* type = generic->GetEngine()->GetTypeInfoById(target);
    asIScriptFunction* signature = type ? type->GetFuncdefSignature() : nullptr;
    bool same = (target & asTYPEID_OBJHANDLE) && signature && !function->GetObjectType();
    asDWORD flags = 0, wanted_flags = 0;
    same = same && function->GetReturnTypeId(&flags) == signature->GetReturnTypeId(&wanted_flags) &&
           flags == wanted_flags && function->GetParamCount() == signature->GetParamCount();
    for (asUINT i = 0; same && i < function->GetParamCount(); i++) {
        int parameter = 0, wanted = 0;
        function->GetParam(i, &parameter, &flags);
        signature->GetParam(i, &wanted, &wanted_flags);
        same = parameter == wanted && flags == wanted_flags;
    }
    if (same) {
        auto** handle = static_cast<asIScriptFunction**>(generic->GetArgAddress(0));
        if (*handle) (*handle)->Release();
        function->AddRef();
        *handle = function;
    }
    generic->SetReturnByte(same);
}

std::string declared_at(asIScriptFunction* function, int& row, int& column) {
    const char* section = nullptr;
    if (function->GetDeclaredAt(&section, &row, &column) < 0) return "";
    return section ? section : "";
}

std::string declaration(asIScriptFunction* function, bool object_name, bool with_namespace, bool parameter_names) {
    return function->GetDeclaration(object_name, with_namespace, parameter_names);
}
std::string plain_declaration(asIScriptFunction* function) { return function->GetDeclaration(true, true, false); }
std::string function_name(asIScriptFunction* function) { return function->GetName(); }
std::string function_namespace(asIScriptFunction* function) { return function->GetNamespace(); }
std::string function_script(asIScriptFunction* function) {
    int row = 0, column = 0;
    return declared_at(function, row, column);
}
int function_line(asIScriptFunction* function) {
    const char* section = nullptr;
    int row = 0, column = 0;
    return function->GetDeclaredAt(&section, &row, &column) < 0 ? -1 : row;
}

// The engine function's own queries, through plain functions the engine can
// call on every platform.
template <bool (asIScriptFunction::*query)() const>
bool trait(asIScriptFunction* function) {
    return (function->*query)();
}
void function_add_ref(asIScriptFunction* function) { function->AddRef(); }
void function_release(asIScriptFunction* function) { function->Release(); }

struct Registration {
    const char* declaration;
    asSFuncPtr function;
    asECallConvTypes convention;
};

bool register_methods(asIScriptEngine* engine, const char* type, std::initializer_list<Registration> methods) {
    for (const Registration& method : methods)
        if (engine->RegisterObjectMethod(type, method.declaration, method.function, method.convention) < 0)
            return false;
    return true;
}

} // namespace

bool register_script_module_types(asIScriptEngine* engine) {
    const asDWORD previous = engine->SetDefaultAccessMask(module_types_mask);
    constexpr asECallConvTypes first = asCALL_CDECL_OBJFIRST;
    bool registered =
        engine->RegisterObjectType("script_function", 0, asOBJ_REF) >= 0 &&
        engine->RegisterObjectBehaviour("script_function", asBEHAVE_ADDREF, "void f()", asFUNCTION(function_add_ref),
                                        first) >= 0 &&
        engine->RegisterObjectBehaviour("script_function", asBEHAVE_RELEASE, "void f()", asFUNCTION(function_release),
                                        first) >= 0 &&
        register_methods(
            engine, "script_function",
            {
                {"dictionary@ call(dictionary@ args, string[]@ errors = null, int max_statement_count = 0)",
                 asFUNCTION(call), first},
                {"dictionary@ opCall(dictionary@ args, string[]@ errors = null, int max_statement_count = 0)",
                 asFUNCTION(call), first},
                {"bool retrieve(?&out)", asFUNCTION(retrieve), asCALL_GENERIC},
                {"string get_declared_at(int& row, int& column)", asFUNCTION(declared_at), first},
                {"string get_decl(bool include_object_name, bool include_namespace = true, "
                 "bool include_param_names = true)",
                 asFUNCTION(declaration), first},
                {"string get_decl() property", asFUNCTION(plain_declaration), first},
                {"string get_name() property", asFUNCTION(function_name), first},
                {"string get_namespace() property", asFUNCTION(function_namespace), first},
                {"string get_script() property", asFUNCTION(function_script), first},
                {"int get_line() property", asFUNCTION(function_line), first},
                {"bool get_is_explicit() property", asFUNCTION(trait<&asIScriptFunction::IsExplicit>), first},
                {"bool get_is_final() property", asFUNCTION(trait<&asIScriptFunction::IsFinal>), first},
                {"bool get_is_override() property", asFUNCTION(trait<&asIScriptFunction::IsOverride>), first},
                {"bool get_is_private() property", asFUNCTION(trait<&asIScriptFunction::IsPrivate>), first},
                {"bool get_is_property() property", asFUNCTION(trait<&asIScriptFunction::IsProperty>), first},
                {"bool get_is_protected() property", asFUNCTION(trait<&asIScriptFunction::IsProtected>), first},
                {"bool get_is_read_only() property", asFUNCTION(trait<&asIScriptFunction::IsReadOnly>), first},
                {"bool get_is_shared() property", asFUNCTION(trait<&asIScriptFunction::IsShared>), first},
            }) &&
        engine->RegisterObjectType("script_module", 0, asOBJ_REF) >= 0 &&
        engine->RegisterObjectBehaviour("script_module", asBEHAVE_ADDREF, "void f()", asFUNCTION(module_add_ref),
                                        first) >= 0 &&
        engine->RegisterObjectBehaviour("script_module", asBEHAVE_RELEASE, "void f()", asFUNCTION(module_release),
                                        first) >= 0 &&
        engine->RegisterObjectProperty("script_module", "uint max_statement_count", 0) >= 0 &&
        register_methods(
            engine, "script_module",
            {
                {"int add_section(const string&in name, const string&in code, uint line_offset=0)",
                 asFUNCTION(add_section), first},
                {"int build(string[]@ errors=null)", asFUNCTION(build), first},
                {"string get_bytecode(bool strip_debug_info)", asFUNCTION(get_bytecode), first},
                {"int set_bytecode(const string&in code, bool&out debug_info_was_stripped, string[]@ errors=null)",
                 asFUNCTION(set_bytecode), first},
                {"int reset_globals(string[]@ errors=null)", asFUNCTION(reset_globals), first},
                {"int bind_all_imported_functions()", asFUNCTION(bind_all_imported_functions), first},
                {"int bind_imported_function(uint index, script_function@+ func)", asFUNCTION(bind_imported_function),
                 first},
                {"int compile_global(const string&in section_name, const string&in code, uint line_offset=0)",
                 asFUNCTION(compile_global), first},
                {"script_function@ compile_function(const string&in section_name, const string&in code, "
                 "string[]@ errors=null, bool add_to_module=false, uint line_offset=0)",
                 asFUNCTION(compile_function), first},
                {"void discard()", asFUNCTION(discard), first},
                {"script_function@+ get_function_by_decl(const string&in decl)", asFUNCTION(function_by_decl), first},
                {"script_function@+ get_function_by_index(uint index)", asFUNCTION(function_by_index), first},
                {"script_function@+ get_function_by_name(const string&in name)", asFUNCTION(function_by_name), first},
                {"any@ get_global(uint index)", asFUNCTION(get_global), first},
                {"const string get_global_decl(uint index)", asFUNCTION(global_decl), first},
                {"int get_global_index_by_decl(const string&in decl)", asFUNCTION(global_index_by_decl), first},
                {"int get_global_index_by_name(const string&in name)", asFUNCTION(global_index_by_name), first},
                {"const string get_global_name(uint index)", asFUNCTION(global_name), first},
                {"uint get_function_count()", asFUNCTION(function_count), first},
                {"uint get_global_count()", asFUNCTION(global_count), first},
                {"uint get_imported_function_count()", asFUNCTION(imported_function_count), first},
                {"uint set_access_mask(uint mask)", asFUNCTION(set_access_mask), first},
                {"const string get_imported_function_decl(uint index)", asFUNCTION(imported_function_decl), first},
                {"int get_imported_function_index(const string&in decl)", asFUNCTION(imported_function_index), first},
                {"const string get_imported_function_module(uint index)", asFUNCTION(imported_function_module), first},
                {"string get_name() property", asFUNCTION(module_name), first},
                {"void set_name(const string&in name) property", asFUNCTION(set_module_name), first},
            }) &&
        engine->RegisterGlobalFunction("script_module@ script_get_module(const string&in name, int mode=1)",
                                       asFUNCTION(script_get_module), asCALL_CDECL) >= 0;
    engine->SetDefaultAccessMask(previous);
    return registered;
}

} // namespace zoq_subscripts
