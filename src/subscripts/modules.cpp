// Script modules of the process-wide engine: building from sections or
// bytecode, globals, imports and lookups.
#include <cstring>

#include "bytecode_stream.h"
#include "handles.h"
#include "library.h"

namespace zoq_subscripts {

namespace {

// The accepted modes are 0 to 2, matching the three asEGMFlags values of AngelScript.
constexpr unsigned module_modes = 3;

// A handle outlives its module, because discard sets the inner pointer to null. Both a null handle
// and a discarded one end here with the same message.
bool has_module(script_module_handle* handle) {
    if (handle != nullptr && handle->module != nullptr) return true;
    set_last_error("dynamic script module is unavailable");
    return false;
}

// Lets C callers pass null for a name or source, since the engine and strlen need a real string.
const char* text_or_empty(const char* text) { return text ? text : ""; }

// A locked, clearing operation on a module: the module check, then body.
template <typename Body>
int module_operation(script_module_handle* handle, int missing, Body body) {
    // Old errors are cleared before the check, so the message set by has_module survives. The body
    // therefore always gets a non-null module and runs under the lock; missing is the code the
    // caller wants for an absent one.
    return guarded(int(asERROR), [&] {
        std::lock_guard lock(library_mutex());
        clear_thread_errors();
        return has_module(handle) ? body(handle->module) : missing;
    });
}

// Fills a value record from a global of a primitive or string type.
bool read_global(asIScriptEngine* engine, int type_id, const void* address, script_value& out) {
    // Each case reads through a pointer of the exact stored width and then widens. Reading an int8
    // global as int64 would take in seven bytes beyond it.
    switch (type_id) {
    case asTYPEID_BOOL:
        out.kind = value_bool, out.signed_value = *static_cast<const bool*>(address);
        return true;
    case asTYPEID_INT8:
        out.kind = value_int8, out.signed_value = *static_cast<const int8_t*>(address);
        return true;
    case asTYPEID_INT16:
        out.kind = value_int16, out.signed_value = *static_cast<const int16_t*>(address);
        return true;
    case asTYPEID_INT32:
        out.kind = value_int32, out.signed_value = *static_cast<const int32_t*>(address);
        return true;
    case asTYPEID_INT64:
        out.kind = value_int64, out.signed_value = *static_cast<const int64_t*>(address);
        return true;
    case asTYPEID_UINT8:
        out.kind = value_uint8, out.unsigned_value = *static_cast<const uint8_t*>(address);
        return true;
    case asTYPEID_UINT16:
        out.kind = value_uint16, out.unsigned_value = *static_cast<const uint16_t*>(address);
        return true;
    case asTYPEID_UINT32:
        out.kind = value_uint32, out.unsigned_value = *static_cast<const uint32_t*>(address);
        return true;
    case asTYPEID_UINT64:
        out.kind = value_uint64, out.unsigned_value = *static_cast<const uint64_t*>(address);
        return true;
    case asTYPEID_FLOAT:
        out.kind = value_float, out.double_value = *static_cast<const float*>(address);
        return true;
    case asTYPEID_DOUBLE:
        out.kind = value_double, out.double_value = *static_cast<const double*>(address);
        return true;
    }
    asITypeInfo* type = engine->GetTypeInfoById(type_id);
    // For a handle the address holds a pointer to the string and not the string itself, so handles
    // must be refused before the cast below.
    if (type == nullptr || (type_id & asTYPEID_OBJHANDLE) || std::strcmp(type->GetName(), "string") != 0) return false;
    const char* text = return_text(*static_cast<const std::string*>(address));
    out.kind = value_string;
    out.data = text;
    // The size comes from the thread's result buffer, not from strlen, so text with zero bytes
    // keeps its full length. No other return_text call may come between the two lines.
    out.size = unsigned(thread_state().result_text.size());
    return true;
}

} // namespace

} // namespace zoq_subscripts

using namespace zoq_subscripts;

extern "C" {

script_module_handle* zoq_scripting_module_get(const char* name, unsigned mode) {
    return guarded<script_module_handle*>(nullptr, [&]() -> script_module_handle* {
        std::lock_guard lock(library_mutex());
        if (!ensure_engine()) return nullptr;
        // Clearing happens after the engine check, so a failed start returns with its error state
        // left alone.
        clear_thread_errors();
        // The check must precede the cast to asEGMFlags: mode 2 passes and mode 3 is refused.
        if (mode >= module_modes) {
            set_last_error("invalid dynamic script module mode");
            return nullptr;
        }
        asIScriptModule* module = process_engine()->GetModule(text_or_empty(name), asEGMFlags(mode));
        if (module == nullptr) {
            // With asGM_ONLY_IF_EXISTS a missing module is an ordinary answer, so null comes back
            // without an error text. In the other modes null means that creation failed.
            if (mode != asGM_ONLY_IF_EXISTS) set_last_error("unable to create dynamic script module");
            return nullptr;
        }
        // The handle is a small wrapper and the engine keeps owning the module. Fetching a name
        // twice gives two handles, and discard clears just the one it is given, so the other must
        // not be used after that.
        return new script_module_handle{module};
    });
}

// Deletes the wrapper alone. The module stays in the engine and can be fetched again by name,
// unless it was discarded before.
void zoq_scripting_module_release(script_module_handle* module) { delete module; }

int zoq_scripting_module_add_section(script_module_handle* module, const char* section_name, const char* code,
                                     int line_offset) {
    return module_operation(module, asNO_MODULE, [&](asIScriptModule* engine_module) {
        const char* text = text_or_empty(code);
        // Sections only collect source; nothing is compiled until build. The line offset shifts
        // the line numbers in messages, so errors can point into a larger host file.
        const int result =
            engine_module->AddScriptSection(text_or_empty(section_name), text, std::strlen(text), line_offset);
        if (result < 0) set_last_error("unable to add dynamic script section");
        return result;
    });
}

int zoq_scripting_module_build(script_module_handle* module) {
    return module_operation(module, asNO_MODULE, [&](asIScriptModule* engine_module) {
        const int result = engine_module->Build();
        if (result < 0) {
            // Compiler messages gathered during the build are more useful than the bare code, so
            // the generic text is used only when there are none.
            set_last_error_if_empty("dynamic script module build failed with code " + std::to_string(result));
            const std::string& note = host_binding().program_declarations_note;
            if (!note.empty())
                thread_state().last_error +=
                    "\n(the compiled program's zoq_program declarations failed to build: " + note + ")";
        }
        return result;
    });
}

// The returned pointer belongs to the calling thread's state and not to the caller. It must be
// copied before the same thread saves bytecode again, and it must not be freed.
int zoq_scripting_module_save_bytecode(script_module_handle* module, int strip_debug_info, const void** data,
                                       unsigned* size) {
    return module_operation(module, asINVALID_ARG, [&](asIScriptModule* engine_module) {
        if (data == nullptr || size == nullptr) return int(asINVALID_ARG);
        BytecodeStream stream;
        const int result = engine_module->SaveByteCode(&stream, strip_debug_info != 0);
        if (result < 0) {
            set_last_error("unable to save dynamic module bytecode");
            return result;
        }
        std::string& buffer = thread_state().bytecode_buffer;
        // The stream is local to this call, so its bytes move into the thread's buffer before
        // their address is handed out.
        buffer = std::move(stream.buffer());
        *data = buffer.data();
        *size = unsigned(buffer.size());
        return result;
    });
}

int zoq_scripting_module_load_bytecode(script_module_handle* module, const void* data, unsigned size,
                                       int* debug_info_stripped) {
    return module_operation(module, asINVALID_ARG, [&](asIScriptModule* engine_module) {
        // Null with size 0 is accepted and becomes an empty stream, leaving the engine to judge
        // it. Null with any other size would read from nowhere.
        if (data == nullptr && size != 0) return int(asINVALID_ARG);
        BytecodeStream stream(data ? std::string(static_cast<const char*>(data), size) : std::string());
        bool stripped = false;
        const int result = engine_module->LoadByteCode(&stream, &stripped);
        // Written whether or not loading worked, so the caller's variable has a value on failure
        // too. The flag starts as false, which gives 0 if the engine never sets it.
        if (debug_info_stripped != nullptr) *debug_info_stripped = stripped ? 1 : 0;
        if (result < 0) set_last_error_if_empty("unable to load dynamic module bytecode");
        return result;
    });
}

int zoq_scripting_module_reset_globals(script_module_handle* module) {
    return module_operation(module, asNO_MODULE, [&](asIScriptModule* engine_module) {
        if (!ensure_engine()) return int(asERROR);
        // Global initialisers are script code and need a context to run in. The context is
        // borrowed and has to go back on every path after this point.
        asIScriptContext* context = request_context();
        if (context == nullptr) {
            set_last_error("unable to acquire AngelScript execution context");
            return int(asERROR);
        }
        const int result = engine_module->ResetGlobalVars(context);
        // Unprepare makes the context let go of the function and objects from the last run before
        // someone else receives it. Both steps come before the result check, so a failed reset
        // also returns the context.
        context->Unprepare();
        return_context(context);
        if (result < 0) set_last_error_if_empty("unable to reset dynamic module globals");
        return result;
    });
}

int zoq_scripting_module_bind_all_imported_functions(script_module_handle* module) {
    return module_operation(module, asNO_MODULE, [&](asIScriptModule* engine_module) {
        // A negative result can follow after some imports were already bound, so a failure doesn't
        // mean that the module is unchanged.
        const int result = engine_module->BindAllImportedFunctions();
        if (result < 0) set_last_error("unable to bind all dynamic module imports");
        return result;
    });
}

// Binds one import, chosen by its position in the module, to a function that may come from another
// module. The engine returns a negative code for a bad index or a signature that doesn't match.
int zoq_scripting_module_bind_imported_function(script_module_handle* module, unsigned import_index,
                                                script_function_handle* function) {
    return module_operation(module, asNO_MODULE, [&](asIScriptModule* engine_module) {
        // The function handle is checked apart from the module, so the caller can tell
        // asNO_FUNCTION from asNO_MODULE.
        if (function == nullptr || function->function == nullptr) {
            set_last_error("dynamic script function is unavailable");
            return int(asNO_FUNCTION);
        }
        const int result = engine_module->BindImportedFunction(import_index, function->function);
        if (result < 0) set_last_error("unable to bind dynamic module import");
        return result;
    });
}

int zoq_scripting_module_compile_global(script_module_handle* module, const char* section_name, const char* code,
                                        int line_offset) {
    return module_operation(module, asNO_MODULE, [&](asIScriptModule* engine_module) {
        const int result =
            engine_module->CompileGlobalVar(text_or_empty(section_name), text_or_empty(code), line_offset);
        // Compiler messages from the failed declaration take precedence over this general text.
        if (result < 0) set_last_error_if_empty("unable to compile dynamic global");
        return result;
    });
}

// Returns a handle and not a code, so it repeats the lock, clear and check order of
// module_operation instead of using it.
script_function_handle* zoq_scripting_module_compile_function(script_module_handle* module, const char* section_name,
                                                              const char* code, int add_to_module, int line_offset) {
    return guarded<script_function_handle*>(nullptr, [&]() -> script_function_handle* {
        std::lock_guard lock(library_mutex());
        clear_thread_errors();
        if (!has_module(module)) return nullptr;
        asIScriptFunction* function = nullptr;
        // With add_to_module set, the function becomes part of the module and later lookups can
        // find it. Otherwise it is not listed there and lives through the references held on it,
        // starting with the returned handle.
        const int result =
            module->module->CompileFunction(text_or_empty(section_name), text_or_empty(code), line_offset,
                                            add_to_module ? asCOMP_ADD_TO_MODULE : 0, &function);
        if (result < 0 || function == nullptr) {
            if (function != nullptr) function->Release();
            set_last_error_if_empty("unable to compile dynamic function");
            return nullptr;
        }
        // CompileFunction hands over a reference with the pointer. Adopting uses that one, whereas
        // the lookups below receive borrowed pointers and go through share_function.
        return adopt_function(function);
    });
}

void zoq_scripting_module_discard(script_module_handle* module) {
    guarded_void([&] {
        std::lock_guard lock(library_mutex());
        if (module != nullptr && module->module != nullptr) {
            module->module->Discard();
            // Setting the pointer to null makes later calls through this handle report a missing
            // module, and a second discard does nothing. The handle itself still needs a release.
            module->module = nullptr;
        }
    });
}

// Zero stands for an empty module as well as an absent one, and no error text is set. The two
// counts that follow behave the same way.
unsigned zoq_scripting_module_function_count(script_module_handle* module) {
    return module && module->module ? module->module->GetFunctionCount() : 0;
}

unsigned zoq_scripting_module_global_count(script_module_handle* module) {
    return module && module->module ? module->module->GetGlobalVarCount() : 0;
}

unsigned zoq_scripting_module_imported_function_count(script_module_handle* module) {
    return module && module->module ? module->module->GetImportedFunctionCount() : 0;
}

// Returns the previous mask, so a caller can restore it later; an absent module gives 0. Names are
// resolved during compilation, so the mask has to be set before the build it should affect.
unsigned zoq_scripting_module_set_access_mask(script_module_handle* module, unsigned mask) {
    return module && module->module ? module->module->SetAccessMask(mask) : 0;
}

script_function_handle* zoq_scripting_module_function_by_index(script_module_handle* module, unsigned index) {
    return guarded<script_function_handle*>(nullptr, [&] {
        // The engine lends this pointer without adding a reference, so the handle has to get its
        // own share to stay valid after the module is gone.
        return module && module->module ? share_function(module->module->GetFunctionByIndex(index)) : nullptr;
    });
}

script_function_handle* zoq_scripting_module_function_by_name(script_module_handle* module, const char* name) {
    return guarded<script_function_handle*>(nullptr, [&] {
        // A name with several overloads is ambiguous and the engine finds nothing for it. Such
        // functions need the lookup by declaration.
        return module && module->module ? share_function(module->module->GetFunctionByName(text_or_empty(name)))
                                        : nullptr;
    });
}

// Lookups by declaration parse it with the engine's shared builder, so they
// take the engine mutex; the other lookups do not lock.
script_function_handle* zoq_scripting_module_function_by_decl(script_module_handle* module, const char* declaration) {
    return guarded<script_function_handle*>(nullptr, [&] {
        std::lock_guard lock(library_mutex());
        return module && module->module ? share_function(module->module->GetFunctionByDecl(text_or_empty(declaration)))
                                        : nullptr;
    });
}

const char* zoq_scripting_module_imported_function_decl(script_module_handle* module, unsigned index) {
    // With two imports, indexes 0 and 1 are read and index 2 gives the empty string.
    return guarded<const char*>("", [&] {
        // The engine reads the import at the index unchecked.
        if (module == nullptr || module->module == nullptr || index >= module->module->GetImportedFunctionCount())
            return "";
        return return_text(text_or_empty(module->module->GetImportedFunctionDeclaration(index)));
    });
}

int zoq_scripting_module_imported_function_index(script_module_handle* module, const char* declaration) {
    std::lock_guard lock(library_mutex());
    // Every failure is negative: an unmatched declaration gives the engine's code and an absent
    // module gives asNO_MODULE. Any result from 0 up is a usable import index.
    return module && module->module ? module->module->GetImportedFunctionIndexByDecl(text_or_empty(declaration))
                                    : int(asNO_MODULE);
}

const char* zoq_scripting_module_imported_function_module(script_module_handle* module, unsigned index) {
    return guarded<const char*>("", [&] {
        if (module == nullptr || module->module == nullptr) return "";
        // A null answer from the engine becomes the empty string, so C callers never have to check
        // for null here.
        return return_text(text_or_empty(module->module->GetImportedFunctionSourceModule(index)));
    });
}

int zoq_scripting_module_get_global(script_module_handle* module, unsigned index, script_value* out) {
    return module_operation(module, asINVALID_ARG, [&](asIScriptModule* engine_module) {
        if (out == nullptr) return int(asINVALID_ARG);
        int type_id = 0;
        // This call checks the index and fetches the type id together. The address is asked for
        // only if it succeeds, so type_id always belongs to the global that is read.
        const bool known = engine_module->GetGlobalVar(index, nullptr, nullptr, &type_id) >= 0;
        const void* address = known ? engine_module->GetAddressOfGlobalVar(index) : nullptr;
        *out = script_value{};
        if (address != nullptr && read_global(engine_module->GetEngine(), type_id, address, *out))
            return int(asSUCCESS);
        *out = script_value{};
        // The record is reset before this message, so a caller that ignores the code finds an
        // empty value. A global of a script class or an array ends here, as does an index past the
        // end.
        set_last_error("unsupported or unavailable dynamic global value at index " + std::to_string(index));
        return int(asINVALID_TYPE);
    });
}

const char* zoq_scripting_module_global_decl(script_module_handle* module, unsigned index) {
    return guarded<const char*>("", [&] {
        if (module == nullptr || module->module == nullptr) return "";
        // The false argument leaves the namespace out of the declaration, so globals of the same
        // name in two namespaces can give equal text.
        return return_text(text_or_empty(module->module->GetGlobalVarDeclaration(index, false)));
    });
}

int zoq_scripting_module_global_index_by_decl(script_module_handle* module, const char* declaration) {
    std::lock_guard lock(library_mutex());
    // Parsing the declaration is why this lookup takes the lock, while the one by name below goes
    // without.
    return module && module->module ? module->module->GetGlobalVarIndexByDecl(text_or_empty(declaration))
                                    : int(asNO_MODULE);
}

int zoq_scripting_module_global_index_by_name(script_module_handle* module, const char* name) {
    return module && module->module ? module->module->GetGlobalVarIndexByName(text_or_empty(name)) : int(asNO_MODULE);
}

const char* zoq_scripting_module_global_name(script_module_handle* module, unsigned index) {
    return guarded<const char*>("", [&] {
        if (module == nullptr || module->module == nullptr) return "";
        const char* name = nullptr;
        // A failed call resets the name, so a bad index always gives the empty string and not a
        // leftover pointer.
        if (module->module->GetGlobalVar(index, &name) < 0) name = nullptr;
        return return_text(text_or_empty(name));
    });
}

const char* zoq_scripting_module_name(script_module_handle* module) {
    return guarded<const char*>(
        "", [&] { return module && module->module ? return_text(text_or_empty(module->module->GetName())) : ""; });
}

int zoq_scripting_module_set_name(script_module_handle* module, const char* name) {
    return guarded(int(asERROR), [&] {
        // Does not go through has_module, so a missing module is reported by the code alone and
        // the thread's error text stays as it was.
        if (module == nullptr || module->module == nullptr) return int(asNO_MODULE);
        module->module->SetName(text_or_empty(name));
        return int(asSUCCESS);
    });
}

} // extern "C"
