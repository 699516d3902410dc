// The bridge to the compiled program that hosts the library: its declaration
// lines, the registries of its types, its host callback and the conversions of
// values between engine storage and script_value records.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addon_common.h"
#include "library.h"

namespace zoq_subscripts {

// Directive lines of a host declaration text.
struct MemberRecord {
    std::string kind;
    int first = 0;
    unsigned mask = 0;
    std::string owner;
    std::string detail;
};

struct DeclarationLines {
    std::vector<std::string> enums;
    std::vector<std::string> types;
    std::vector<std::string> helds;
    std::vector<std::string> funcdefs;
    std::vector<MemberRecord> values;
    std::vector<MemberRecord> members;
    int release_index = -1;
};

struct TextSection {
    std::string name;
    std::string body;
};

// A source method or source factory line.
struct SourceEntry {
    int index = 0;
    std::string type;
    std::string declaration;
};

struct Capabilities {
    bool transfers = false;
    bool writebacks = false;
};

DeclarationLines read_declaration_lines(const std::string& text);
std::vector<TextSection> split_sections(const std::string& text);
// Lines of one marker ("//@zoq-source-method " or "//@zoq-source-factory ") anywhere in the text.
std::vector<SourceEntry> read_source_entries(const std::string& text, const std::string& marker);
Capabilities read_capabilities(const char* text);
// One bit per declared parameter of a declaration: set for a plain handle,
// whose reference the called host function receives.
std::vector<bool> released_handle_parameters(const std::string& declaration);
void split_qualified_name(const std::string& text, std::string& name_space, std::string& name);
// A decimal number after optional blanks; false without digits.
bool read_number(const std::string& text, long long& value);

// Process-wide state of the binding. The registries change only while host
// declarations are registered, under the library mutex.
struct HostRegistries {
    std::unordered_set<asITypeInfo*> reference_types;
    std::unordered_set<asITypeInfo*> held_types;
    std::unordered_map<asITypeInfo*, uint64_t> value_type_sizes;
    std::unordered_map<int, std::vector<bool>> handle_parameters;
    std::unordered_set<std::string> builtin_function_names;
    // Host methods of "string" (wrapper modes 1 and 3) handle native strings themselves.
    std::unordered_set<int> string_method_ids;
    asITypeInfo* program_object_type = nullptr;
    bool declarations_registered = false;
};
HostRegistries& host_registries();
// Source method and source factory numbers by engine function id, guarded by
// the native-object registry mutex.
struct SourceTables {
    std::unordered_map<int, int> methods;
    std::unordered_map<int, int> factories;
    std::atomic<bool> any{false}; // read without the mutex by the script-call hook
};
SourceTables& source_tables();
std::recursive_mutex& native_object_mutex();
std::atomic<zoq_scripting_host_callback>& host_callback();
// The function index under which the call stack of a script exception goes to the host.
constexpr unsigned exception_report_function = 0xFFFFFFFE;
std::atomic<bool>& factory_transfers();
std::atomic<bool>& factory_writebacks();
std::atomic<int>& release_function_index();

// The once-per-process registration of the declaration lines, tried on
// throw-away engines first.
void register_host_declarations(const std::string& text);
bool register_host_calls(asIScriptEngine* engine);
// The list factory of host types: the auxiliary value is the list pattern.
void host_list_factory(asIScriptGeneric* generic);
// The wrapper of a declared host function of the given mode (0 to 5).
asGENFUNC_t host_function_wrapper(int mode);

// Program reference holders: the script object of every host reference type.
struct ProgramReference {
    std::atomic<int> count{0};
    uint64_t id = 0;
};
ProgramReference* acquire_program_reference(uint64_t id);
void release_program_reference(ProgramReference* holder);
// Tells the program that the library holds the id no more (its release function).
void release_program_id(uint64_t id);
void program_reference_add_ref(asIScriptGeneric* generic);
void program_reference_release(asIScriptGeneric* generic);
void held_destruct(asIScriptGeneric* generic);

// The address of a generic call's argument: the referenced value for
// references, the object for handles and for objects passed by value, else
// the value's own stack slot.
inline void* argument_address(asIScriptGeneric* generic, asUINT index, int type_id, asDWORD flags) {
    return (flags & asTM_INOUTREF) || (type_id & type_id_handle) ? generic->GetArgAddress(index)
                                                                 : generic->GetAddressOfArg(index);
}

// Value conversions between engine storage and records.
bool value_to_record(asIScriptEngine* engine, int type_id, const void* address, script_value& record);
void record_to_value(asIScriptEngine* engine, int type_id, void* destination, const script_value& record);
std::string encode_array_text(asIScriptEngine* engine, const CScriptArray* array);
// A new array of the type, or null; throws on a malformed text.
CScriptArray* decode_array_text(asITypeInfo* type, const char* text, size_t length);
bool array_transportable_as_text(asIScriptEngine* engine, int type_id);
// "dictionary" and "any": the types the program holds as module objects.
bool is_module_object_type(asITypeInfo* type);
bool is_array_type(asITypeInfo* type);
// Writes a record that the compiled program gave back into a script slot of
// the type (an output argument, a returned value, an observed handle field);
// failures raise on the active context.
bool store_returned_value(asIScriptEngine* engine, int type_id, void* address, const script_value& record);
// A module object of the record (kind 15 or 16, the latter freed in every
// case) into a slot of its type; without an object the slot is cleared only
// when null is allowed.
bool store_module_object(asIScriptEngine* engine, int type_id, void* slot, const script_value& record,
                         bool null_allowed);

// The position of the engine's stack handed to the execution observer while
// the compiled program runs for a script call.
class NativeWordStackGuard {
public:
    NativeWordStackGuard(asIScriptContext* context, bool arguments_prepared);
    ~NativeWordStackGuard();
    NativeWordStackGuard(const NativeWordStackGuard&) = delete;
    NativeWordStackGuard& operator=(const NativeWordStackGuard&) = delete;
    bool succeeded() const { return succeeded_; }

private:
    const zoq_scripting_execution_observer* observer_ = nullptr;
    bool entered_ = false;
    bool succeeded_ = true;
};

// Proxies of the compiled program's objects (source objects).
void attach_native_reference_hooks(asIScriptEngine* engine);
// The proxy of a native object for a class of "zoq_program" (one reference
// for the caller), or null.
asIScriptObject* acquire_source_proxy(asIScriptEngine* engine, asITypeInfo* expected, const void* descriptor,
                                      void* object);
// A value of the program into a ref slot; failures raise on the active context.
bool store_ref_value(asIScriptEngine* engine, void* slot, const script_value& record);
// Gives every proxy's lease back to its contract (the contract is going away).
void detach_source_proxies();
// Gives the tokens of the program's arrays back; the arrays stay as empty
// arrays whose other operations raise a script exception.
void detach_native_arrays();
// The native object value of a proxy seen as the target type; false for other objects.
bool native_object_record(void* object, int target_type_id, script_value& record);
// Stores a returned native object value or lease into a handle slot of a script class.
bool store_source_handle(asIScriptEngine* engine, int type_id, void* slot, const script_value& record);

// A script array bound to the elements of the program's array behind an
// owning array token (taken over in every case), or null.
CScriptArray* make_native_array(const zoq_scripting_source_access* contract, void* token, asITypeInfo* array_type);
// The native array of a kind 20 result, or null (the token is released when
// the type is no array).
CScriptArray* native_array_from_result(asITypeInfo* type, const script_value& record);
// The record (kind 20, an owning token or none) with which an array crosses
// into a source method or factory; with bind a module array is rebound onto
// the program's storage made for it.
bool array_argument_record(const zoq_scripting_source_access* contract, CScriptArray* array, bool bind,
                           script_value& record);
// Cells of native arrays' handle elements, which the handle store hook sends
// through to the program.
void enter_element_slot(void* slot, void* backing);
void remove_element_slot(void* slot);
bool store_element_slot(void* backing, void* slot);

// Module object records: the program's handles on dictionaries and anys.
module_object_record* make_module_object_record(void* object, asITypeInfo* type);
void free_module_object_record(module_object_record* record);
void* module_object_of(const module_object_record* record);

} // namespace zoq_subscripts

// A record holds one reference to its container.
struct module_object_record {
    void* object = nullptr;
    asITypeInfo* type = nullptr;
    void* iterator = nullptr;
    uint64_t change_stamp = 0;
};
