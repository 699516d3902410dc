// ZOQ SDK: the runtime scripting layer of programs that load script modules.
// The host glue at the end of the main unit fills a host_module with the
// records declared here; the first use of a script module loads the script
// module library, hands it the module's declaration text and answers its
// host calls from the module's function table.
#pragma once

#define ZOQ_DYNAMIC_SCRIPTING 1

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "zoq_scripting_execution.hpp"

namespace ZOQ_Scripting_Internal {

// The library's value record (56 bytes on 64-bit targets).
enum value_kind : int {
    value_none = 0,
    value_bool = 1,
    value_int8 = 2,
    value_uint8 = 3,
    value_int16 = 4,
    value_uint16 = 5,
    value_int32 = 6,
    value_uint32 = 7,
    value_int64 = 8,
    value_uint64 = 9,
    value_float = 10,
    value_double = 11,
    value_string = 12,
    value_bytes = 13,
};

struct script_value {
    int kind = value_none;
    long long signed_value = 0;
    unsigned long long unsigned_value = 0;
    double double_value = 0;
    const char* data = nullptr;
    unsigned int size = 0;
    const char* type = nullptr;
};

// A script object's property passed by name.
struct host_field {
    const char* name;
    script_value value;
};

// One argument of a host call (72 bytes on 64-bit targets).
struct host_argument {
    script_value value;
    union {
        unsigned long long lease;
        const host_field* fields;
    };
    unsigned int field_count;
    union {
        int transport;
        unsigned int has_fields;
    };
};

static_assert(sizeof(void*) != 8 || (sizeof(script_value) == 56 && sizeof(host_argument) == 72));

// Null on success, else the failure text (valid until the next call on the thread).
using host_invoker = const char* (*)(void (*function)(), host_argument* arguments, unsigned int count,
                                     script_value* result);

struct host_function {
    void (*function)() = nullptr;
    host_invoker invoke = nullptr;
    const char* name = "";
    const char* path = "";
    const char* declarations[5] = {};
    const char* file = "";
    int line = 0;
    int column = 0;
    int body_line = 0;
    int body_column = 0;
    const char* body_file = "";
    bool program = true; // false: an engine API bridge function
};

// Texts that outlive the call that wrote them, one set per thread and call.
inline std::vector<std::string>& call_texts() {
    static thread_local std::vector<std::string> texts;
    return texts;
}

inline const char* failure_text(std::string text) {
    static thread_local std::string failure;
    failure = std::move(text);
    return failure.c_str();
}

template <class T>
inline constexpr bool crosses_as_value = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, ::string>;

template <class T>
T value_from_record(const script_value& value) {
    if constexpr (std::is_same_v<T, ::string>) {
        return ::string(value.data ? value.data : "", value.data ? value.size : 0);
    } else {
        switch (value.kind) {
        case value_float:
        case value_double:
            return static_cast<T>(value.double_value);
        case value_uint8:
        case value_uint16:
        case value_uint32:
        case value_uint64:
            return static_cast<T>(value.unsigned_value);
        default:
            return static_cast<T>(value.signed_value);
        }
    }
}

template <class T>
void value_to_record(const T& value, script_value& record) {
    record = script_value{};
    if constexpr (std::is_same_v<T, ::string>) {
        std::string& text = call_texts().emplace_back(value.str());
        record.kind = value_string;
        record.data = text.data();
        record.size = static_cast<unsigned int>(text.size());
    } else if constexpr (std::is_same_v<T, bool>) {
        record.kind = value_bool;
        record.signed_value = value ? 1 : 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        record.kind = std::is_same_v<T, float> ? value_float : value_double;
        record.double_value = static_cast<double>(value);
    } else if constexpr (std::is_enum_v<T> || std::is_signed_v<T>) {
        record.kind = sizeof(T) == 1   ? value_int8
                      : sizeof(T) == 2 ? value_int16
                      : sizeof(T) == 4 ? value_int32
                                       : value_int64;
        record.signed_value = static_cast<long long>(value);
    } else {
        record.kind = sizeof(T) == 1   ? value_uint8
                      : sizeof(T) == 2 ? value_uint16
                      : sizeof(T) == 4 ? value_uint32
                                       : value_uint64;
        record.unsigned_value = static_cast<unsigned long long>(value);
    }
}

// The argument of one parameter, alive for the call; output parameters are
// written back into their records afterwards.
template <class P>
struct host_parameter {
    using value_type = std::remove_cvref_t<P>;
    value_type value;
    explicit host_parameter(const host_argument& argument) : value(value_from_record<value_type>(argument.value)) {}
    void write_back(host_argument& argument) const {
        if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
            value_to_record(value, argument.value);
    }
};

template <class R, class... P, std::size_t... I>
const char* invoke_host_function(R (*function)(P...), host_argument* arguments, script_value* result,
                                 std::index_sequence<I...>) {
    std::tuple<host_parameter<P>...> parameters{host_parameter<P>(arguments[I])...};
    if constexpr (std::is_void_v<R>) {
        function(std::get<I>(parameters).value...);
    } else {
        const std::remove_cvref_t<R> value = function(std::get<I>(parameters).value...);
        value_to_record(value, *result);
    }
    (std::get<I>(parameters).write_back(arguments[I]), ...);
    return nullptr;
}

template <class R, class... P>
const char* host_function_call(void (*erased)(), host_argument* arguments, unsigned int count, script_value* result) {
    if constexpr (!(crosses_as_value<std::remove_cvref_t<R>> || std::is_void_v<R>) ||
                  !(crosses_as_value<std::remove_cvref_t<P>> && ...)) {
        (void)erased, (void)arguments, (void)result, (void)count;
        return failure_text("this function's values cannot cross to script modules");
    } else {
        if (count != sizeof...(P)) return failure_text("wrong number of arguments for a program function");
        try {
            return invoke_host_function(reinterpret_cast<R (*)(P...)>(erased), arguments, result,
                                        std::index_sequence_for<P...>{});
        } catch (const std::exception& error) {
            return failure_text(error.what());
        } catch (...) {
            return failure_text("a program function failed");
        }
    }
}

template <bool Program, class R, class... P>
host_function make_host_function(R (*function)(P...), const char* name, const char* path, const char* declaration1,
                                 const char* declaration2, const char* declaration3, const char* declaration4,
                                 const char* declaration5, const char* file, int line, int column, int body_line,
                                 int body_column, const char* body_file) {
    host_function record;
    record.function = reinterpret_cast<void (*)()>(function);
    record.invoke = &host_function_call<R, P...>;
    record.name = name;
    record.path = path;
    const char* declarations[] = {declaration1, declaration2, declaration3, declaration4, declaration5};
    std::copy(std::begin(declarations), std::end(declarations), record.declarations);
    record.file = file;
    record.line = line;
    record.column = column;
    record.body_line = body_line;
    record.body_column = body_column;
    record.body_file = body_file;
    record.program = Program;
    return record;
}

// The program's own objects reach script modules through the library's
// source-access contract, which this runtime does not install: their
// factories and methods answer with a failure.
inline const char* source_object_call(void (*)(), host_argument*, unsigned int, script_value*) {
    return failure_text("objects of the compiled program are not available to script modules");
}

inline host_function source_entry(const char* name, const char* declaration) {
    host_function record;
    record.invoke = &source_object_call;
    record.name = name;
    for (const char*& text : record.declarations) text = declaration;
    return record;
}

template <class Class, class... Arguments>
host_function make_source_factory(const char* name, const char* declaration) {
    return source_entry(name, declaration);
}

template <class Class>
host_function make_source_copy_factory(const char* name, const char* declaration) {
    return source_entry(name, declaration);
}

template <auto Method>
host_function make_source_method(const char* name, const char* declaration) {
    return source_entry(name, declaration);
}

// How a C++ type crosses as a script value.
struct host_value_converter {
    const std::type_info* type = nullptr;
    void* (*make)(const script_value& value) = nullptr;
    void (*destroy)(void* object) = nullptr;
    void* (*make_default)() = nullptr;
    void (*write)(const void* object, script_value& value) = nullptr;
    const char* script_type = nullptr; // source objects: the class's script name
    bool shared = false;               // source objects: the class is shared
    const void* fields = nullptr;      // source objects: their source_field list
    void (*assign)(void* object, const script_value& value) = nullptr;
};

template <class T>
void* host_default_value() {
    if constexpr (std::is_default_constructible_v<T>)
        return new T();
    else
        return nullptr;
}

// The generic handle "ref".
inline host_value_converter ref_converter() {
    host_value_converter converter;
    converter.type = &typeid(zoq_handle<::ref>);
    converter.destroy = [](void* object) { delete static_cast<zoq_handle<::ref>*>(object); };
    converter.make_default = [] { return static_cast<void*>(new zoq_handle<::ref>()); };
    return converter;
}

template <class Array>
struct value_array_converter {
    operator host_value_converter() const {
        host_value_converter converter;
        converter.type = &typeid(Array);
        converter.destroy = [](void* object) { delete static_cast<Array*>(object); };
        converter.make_default = &host_default_value<Array>;
        return converter;
    }
};

// One field of a program class: its name, script type and address.
struct source_field_record {
    const char* name;
    const char* type;
    void* (*address)(void* object);
};

template <class Class, auto Member>
struct source_field {
    const char* name;
    const char* type;
    source_field(const char* field_name, const char* field_type) : name(field_name), type(field_type) {}
    operator source_field_record() const {
        return {name, type, [](void* object) -> void* {
                    return const_cast<void*>(static_cast<const void*>(&(static_cast<Class*>(object)->*Member)));
                }};
    }
};

template <class Class, class... Others>
struct source_object_converter {
    host_value_converter converter;
    source_object_converter(const char* script_name, bool shared, std::initializer_list<source_field_record> fields) {
        converter.type = &typeid(Class);
        converter.script_type = script_name;
        converter.shared = shared;
        converter.fields = new const std::vector<source_field_record>(fields); // lives as long as the module
    }
    operator host_value_converter() const { return converter; }
};

struct host_object_builder {
    const std::type_info* type;
    void* (*build)(const host_field* fields, unsigned int count, bool null_handle);
    void (*destroy)(void* object);
};

// Assigns a script value to a field of a value type.
template <class T>
void host_assign(T& field, const script_value& value) {
    if constexpr (crosses_as_value<std::remove_cvref_t<T>>) field = value_from_record<std::remove_cvref_t<T>>(value);
}

// A script type that may cross in a dictionary or an any.
struct host_dictionary_value {
    const std::type_info* type;
    const char* script_type;
    bool (*write)(const ::any& held, script_value& value, std::string& storage);
    void (*store)(::dictionary& output, const ::string& key, const script_value& value);
};

template <class T>
struct typed_dictionary_value {
    const char* script_type;
    explicit typed_dictionary_value(const char* name) : script_type(name) {}
    operator host_dictionary_value() const { return {&typeid(T), script_type, nullptr, nullptr}; }
};

template <class T>
struct value_array_dictionary_value : typed_dictionary_value<zoq_array<T>> {
    using typed_dictionary_value<zoq_array<T>>::typed_dictionary_value;
};
template <class Array>
struct source_array_dictionary_value : typed_dictionary_value<Array> {
    using typed_dictionary_value<Array>::typed_dictionary_value;
};
template <class Parameter>
struct source_constructor_array_dictionary_value : typed_dictionary_value<std::remove_cvref_t<Parameter>> {
    using typed_dictionary_value<std::remove_cvref_t<Parameter>>::typed_dictionary_value;
};
template <class Class>
struct source_object_dictionary_value : typed_dictionary_value<Class> {
    using typed_dictionary_value<Class>::typed_dictionary_value;
};

// Directive payload pieces that only the C++ compiler knows.
template <class T>
std::string api_value_size_text() {
    return std::to_string(sizeof(T));
}

// "OFFSET SIZE CLASS" of the field that `member` reaches.
template <class T, class Member>
std::string api_field_layout(Member member) {
    static_assert(std::is_trivially_copyable_v<T>);
    alignas(T) unsigned char storage[sizeof(T)] = {};
    T* object = reinterpret_cast<T*>(storage);
    auto* field = member(object);
    using F = std::remove_cvref_t<decltype(*field)>;
    const char* kind = std::is_floating_point_v<F> ? "f"
                       : std::is_same_v<F, bool>   ? "b"
                       : std::is_integral_v<F>     ? "i"
                                                   : "o";
    return std::to_string(reinterpret_cast<const unsigned char*>(field) - storage) + " " + std::to_string(sizeof(F)) +
           " " + kind;
}

struct host_module {
    const std::vector<host_function>* functions;
    const std::vector<host_object_builder>* builders;
    const char* script;
    uint64 program_function_count;
    const std::vector<host_value_converter>* converters;
    const std::vector<host_dictionary_value>* dictionary_values;
};

// ---------------------------------------------------------------------------
// The script module library, opened on first use.

struct script_function_handle;
struct script_module_handle;

using host_callback = const char* (*)(unsigned int function, const host_argument* arguments, unsigned int count,
                                      script_value* result);

struct library_calls {
    int (*configure)(const char*);
    const char* (*last_error)();
    int (*set_host)(const char*, host_callback);
    script_module_handle* (*module_get)(const char*, unsigned);
    void (*module_release)(script_module_handle*);
    int (*add_section)(script_module_handle*, const char*, const char*, int);
    int (*build)(script_module_handle*);
    int (*bind_all_imported_functions)(script_module_handle*);
    unsigned (*set_access_mask)(script_module_handle*, unsigned);
    void (*discard)(script_module_handle*);
    script_function_handle* (*function_by_name)(script_module_handle*, const char*);
    script_function_handle* (*function_by_decl)(script_module_handle*, const char*);
    void (*function_release)(script_function_handle*);
    const char* (*function_name)(script_function_handle*);
    int (*function_call)(script_function_handle*, const script_value*, int, script_value*, int, void**, int);
    void (*result_release)(void*);
    script_function_handle* (*program_import)(unsigned);
};

extern "C" const void* zoq_host_module_data();

inline const host_module& program_module() { return *static_cast<const host_module*>(zoq_host_module_data()); }

// The host callback: index into the program's function table.
inline const char* answer_host_call(unsigned int function, const host_argument* arguments, unsigned int count,
                                    script_value* result) {
    if (function == 0xFFFFFFFEu) return nullptr; // the call stack of a script exception
    const std::vector<host_function>& functions = *program_module().functions;
    if (function >= functions.size() || !functions[function].invoke)
        return failure_text("no program function " + std::to_string(function));
    call_texts().clear();
    return functions[function].invoke(functions[function].function, const_cast<host_argument*>(arguments), count,
                                      result);
}

#if defined(_WIN32)
inline void* open_library() { return reinterpret_cast<void*>(LoadLibraryW(L"subscripts.dll")); }
inline void* library_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
inline void* open_library() {
    const std::filesystem::path folder = zoq_pack_detail::executable_path().parent_path() / "lib";
    for (const std::filesystem::path& path : {folder / "subscripts" / "libsubscripts.so", folder / "libsubscripts.so"})
        if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    return dlopen("libsubscripts.so", RTLD_NOW | RTLD_LOCAL);
}
inline void* library_symbol(void* library, const char* name) { return dlsym(library, name); }
#endif

// The library's functions with the program bound as its host, or a raise
// that names what is missing.
inline const library_calls& library() {
    static const library_calls* calls = []() -> const library_calls* {
        void* library = open_library();
        if (!library) return nullptr;
        auto* table = new library_calls;
        bool complete = true;
        const auto bind = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library_symbol(library, name));
            complete = complete && slot;
        };
        bind(table->configure, "zoq_scripting_configure");
        bind(table->last_error, "zoq_scripting_last_error");
        bind(table->set_host, "zoq_scripting_set_host");
        bind(table->module_get, "zoq_scripting_module_get");
        bind(table->module_release, "zoq_scripting_module_release");
        bind(table->add_section, "zoq_scripting_module_add_section");
        bind(table->build, "zoq_scripting_module_build");
        bind(table->bind_all_imported_functions, "zoq_scripting_module_bind_all_imported_functions");
        bind(table->set_access_mask, "zoq_scripting_module_set_access_mask");
        bind(table->discard, "zoq_scripting_module_discard");
        bind(table->function_by_name, "zoq_scripting_module_function_by_name");
        bind(table->function_by_decl, "zoq_scripting_module_function_by_decl");
        bind(table->function_release, "zoq_scripting_function_release");
        bind(table->function_name, "zoq_scripting_function_name");
        bind(table->function_call, "zoq_scripting_function_call");
        bind(table->result_release, "zoq_scripting_function_result_release");
        bind(table->program_import, "zoq_scripting_program_import");
        if (!complete) return nullptr;
        const char* script = program_module().script;
        table->configure(script);
        table->set_host(script, &answer_host_call);
        return table;
    }();
    if (!calls) zoq_raise("script modules are unavailable: the subscripts library cannot be loaded");
    return *calls;
}

inline std::string library_error() {
    const char* text = library().last_error();
    return text ? text : "";
}

// A module function's result as an SDK value.
template <class R>
R result_value(const script_value& result) {
    if constexpr (std::is_void_v<R>) {
        (void)result;
    } else if constexpr (crosses_as_value<std::remove_cvref_t<R>>) {
        return value_from_record<std::remove_cvref_t<R>>(result);
    } else {
        zoq_raise("this result cannot cross from a script module");
    }
}

template <class Signature>
struct program_import;

// Calls of the program's import declarations, bound to the "zoq_program"
// module's imports by the library.
template <class R, class... P>
struct program_import<R(P...)> {
    template <class N, class... A>
    static R call(N index, A&&... arguments) {
        const library_calls& calls = library();
        script_function_handle* function = calls.program_import(static_cast<unsigned>(index));
        if (!function)
            zoq_raise("the imported function " + std::to_string(index) + " is not bound: " + library_error());
        std::vector<script_value> values(sizeof...(A));
        std::size_t index_of = 0;
        call_texts().clear();
        (
            [&](const auto& argument) {
                using D = std::remove_cvref_t<decltype(argument)>;
                if constexpr (crosses_as_value<D>)
                    value_to_record(argument, values[index_of]);
                else
                    zoq_raise("this argument cannot cross to a script module");
                ++index_of;
            }(arguments),
            ...);
        script_value result;
        void* object = nullptr;
        const int status = calls.function_call(function, values.data(), int(values.size()), &result, 0, &object, 0);
        if (object) calls.result_release(object);
        if (status != 0) zoq_raise(library_error());
        return result_value<R>(result);
    }
};

inline void program_ref_release(uint64 id) { (void)id; }

} // namespace ZOQ_Scripting_Internal

// ---------------------------------------------------------------------------
// The script types of the subscripts plugin.

class script_function : public zoq_managed_object {
public:
    explicit script_function(ZOQ_Scripting_Internal::script_function_handle* handle) : handle_(handle) {}
    ~script_function() override {
        if (handle_) ZOQ_Scripting_Internal::library().function_release(handle_);
    }
    string get_name() const { return ZOQ_Scripting_Internal::library().function_name(handle_); }
    // Calls the function without arguments; its primitive or string result is
    // stored under the key "0".
    zoq_handle<dictionary> call(const zoq_handle<dictionary>& arguments = nullptr) {
        const ZOQ_Scripting_Internal::library_calls& calls = ZOQ_Scripting_Internal::library();
        (void)arguments;
        ZOQ_Scripting_Internal::script_value result;
        void* object = nullptr;
        const int status = calls.function_call(handle_, nullptr, 0, &result, 0, &object, 0);
        if (object) calls.result_release(object);
        if (status != 0) zoq_raise(ZOQ_Scripting_Internal::library_error());
        zoq_handle<dictionary> values = zoq_make_handle<dictionary>();
        using ZOQ_Scripting_Internal::value_from_record;
        switch (result.kind) {
        case ZOQ_Scripting_Internal::value_string:
            values->set("0", value_from_record<string>(result));
            break;
        case ZOQ_Scripting_Internal::value_float:
        case ZOQ_Scripting_Internal::value_double:
            values->set("0", result.double_value);
            break;
        case ZOQ_Scripting_Internal::value_none:
            break;
        default:
            values->set("0", value_from_record<int64>(result));
            break;
        }
        return values;
    }

private:
    ZOQ_Scripting_Internal::script_function_handle* handle_;
};

class script_module : public zoq_managed_object {
public:
    explicit script_module(ZOQ_Scripting_Internal::script_module_handle* handle) : handle_(handle) {}
    ~script_module() override {
        if (handle_) ZOQ_Scripting_Internal::library().module_release(handle_);
    }
    int add_section(const string& name, const string& code, uint line_offset = 0) {
        return ZOQ_Scripting_Internal::library().add_section(handle_, name.c_str(), code.c_str(), int(line_offset));
    }
    int build() { return ZOQ_Scripting_Internal::library().build(handle_); }
    int bind_all_imported_functions() { return ZOQ_Scripting_Internal::library().bind_all_imported_functions(handle_); }
    uint set_access_mask(uint mask) { return ZOQ_Scripting_Internal::library().set_access_mask(handle_, mask); }
    void discard() { ZOQ_Scripting_Internal::library().discard(handle_); }
    zoq_handle<script_function> get_function_by_name(const string& name) {
        return function(ZOQ_Scripting_Internal::library().function_by_name(handle_, name.c_str()));
    }
    zoq_handle<script_function> get_function_by_decl(const string& declaration) {
        return function(ZOQ_Scripting_Internal::library().function_by_decl(handle_, declaration.c_str()));
    }

private:
    static zoq_handle<script_function> function(ZOQ_Scripting_Internal::script_function_handle* handle) {
        if (!handle) return nullptr;
        return zoq_make_handle<script_function>(handle);
    }
    ZOQ_Scripting_Internal::script_module_handle* handle_;
};

// The last failure text of the script module library.
inline string script_get_last_error() { return ZOQ_Scripting_Internal::library_error(); }

inline zoq_handle<script_module> script_get_module(const string& name, int mode = 1) {
    ZOQ_Scripting_Internal::script_module_handle* handle =
        ZOQ_Scripting_Internal::library().module_get(name.c_str(), unsigned(mode));
    if (!handle) return nullptr;
    return zoq_make_handle<script_module>(handle);
}
