// ZOQ SDK: the runtime scripting layer of programs that load script modules.
// The host glue at the end of the main unit fills a host_module with the
// records declared here; the first use of a script module loads the script
// module library, hands it the module's declaration text and answers its
// host calls from the module's function table.
#pragma once

// Moves values, objects and calls between compiled C++ code and a script library opened at run
// time. Incoming calls reach answer_host_call, which picks a table entry; template invokers turn
// its argument records into C++ values, run the function and write back the result and output
// parameters. Outgoing calls go through module_library, which on first use loads the library,
// registers the host callback and the object access table, and keeps the function pointers in one
// static. Objects cross as heap-allocated leases and borrowed storage as tokens, both given back
// through the access table. Failures travel as thread-local texts or status codes, which the outer
// classes turn into raises or error arrays.
#define ZOQ_DYNAMIC_SCRIPTING 1

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include "zoq_scripting_execution.hpp"

namespace ZOQ_Scripting_Internal {

// The library's value record (56 bytes on 64-bit targets).
enum value_kind : int {
    // The numbers are shared with the library, since a record carries its kind as a plain int.
    // source_field_kind also computes with their spacing: each wider integer kind lies 2 higher,
    // and an unsigned kind lies 1 above its signed partner.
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
    value_function = 14,
    value_module_object = 15,
    value_module_object_transfer = 16,
    // In a record of this kind, data points to the object's source_class and unsigned_value holds
    // the object's address as that class.
    value_native_object = 17,
    // unsigned_value holds the address of a source_token, so reads and writes go through the token
    // instead of the record's own number or text.
    value_reference = 18,
    value_nested_array = 19,
    // Also the kind that borrow_field gives a token for an array, whose address is then the array
    // itself and not the field holding it.
    value_native_array = 20,
    value_ref_module_object = 21,
    value_ref_program_object = 22,
};

// The kind decides which member counts: signed_value for signed integers and booleans,
// unsigned_value for unsigned integers and addresses, double_value for both floating kinds, data
// with size for text. On 64-bit targets the members sit at offsets 0, 8, 16, 24, 32, 40 and 48,
// padding included, so their order is part of the contract with the library.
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
    // handle_from_argument takes the field list only when has_fields is set, fields is not null
    // and this value has kind value_none. The kind test matters because both unions reuse the same
    // bytes for other meanings.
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

// A 64-bit argument is the 56-byte value, 8 bytes of lease or fields, 4 bytes of count and 4 bytes
// of transport, which makes 72. A member added to either record stops the build here instead of
// shifting what the library reads.
static_assert(sizeof(void*) != 8 || (sizeof(script_value) == 56 && sizeof(host_argument) == 72));

// The codes of host_argument.transport in the calls of a declared factory.
enum host_transport {
    // The codes are stored in a plain int and have gaps at -1, -7 and -13, so they must keep their
    // explicit values. Of these, host_parameter::write_back sets transport_proxy_handle_answer for
    // object outputs.
    transport_none = 0,
    transport_borrowed = -2,
    transport_array_handle = -3,
    transport_array_handle_answer = -4,
    transport_reference_handle = -5,
    transport_module_handle = -6,
    transport_module_handle_answer = -8,
    transport_proxy_handle = -9,
    transport_proxy_handle_answer = -10,
    transport_enum_reference = -11,
    transport_reference_output = -12,
    transport_reference_output_answer = -14,
    transport_held_output = -15,
    transport_held_output_answer = -16,
};

// Null on success, else the failure text (valid until the next call on the thread).
using host_invoker = const char* (*)(void (*function)(), host_argument* arguments, unsigned int count,
                                     script_value* result);

// One entry of the function table; its position in the table is the number by which the library
// calls it. Free functions store their address in function, while source methods and factories
// leave it null because their target is a template argument of invoke.
struct host_function {
    void (*function)() = nullptr;
    host_invoker invoke = nullptr;
    const char* name = "";
    const char* path = "";
    // make_host_function fills the five slots with separate texts; source_entry puts the same text
    // into all five.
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
    // answer_host_call, program_import::call and script_function::call empty this list before they
    // write new records, so texts of an earlier call on the same thread end there.
    static thread_local std::vector<std::string> texts;
    return texts;
}

inline const char* failure_text(std::string text) {
    // One buffer per thread, overwritten by the next failure. It lets an invoker return a plain
    // pointer although the text was built in a local string.
    static thread_local std::string failure;
    failure = std::move(text);
    return failure.c_str();
}

// T must come without const or reference, since the comparison with ::string is exact; callers
// strip the type with remove_cvref_t first.
template <class T>
inline constexpr bool crosses_as_value = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, ::string>;

// Handles of the program's own classes cross as leases of the source-access
// table (see "The program's own objects" below).
template <class T>
struct program_handle : std::false_type {};
// A handle qualifies when its class derives from zoq_managed_object, because leases rely on that
// base for the dynamic cast and for shared ownership.
template <class C>
struct program_handle<zoq_handle<C>> : std::bool_constant<std::is_base_of_v<zoq_managed_object, C>> {};
template <class T>
inline constexpr bool crosses_as_object = program_handle<T>::value;

// guarded_host_call tests this for the result and the parameters at compile time, so a signature
// with one unsupported type still compiles but answers with a failure text.
template <class T>
inline constexpr bool crosses = crosses_as_value<T> || crosses_as_object<T>;

// Declared ahead because the record conversions below use these four templates, while their bodies
// need the lease and token types defined further down.
template <class H>
H handle_from_argument(const host_argument& argument);
template <class H>
void handle_to_record(const H& handle, script_value& record);
template <class T>
T value_from_token(const script_value& value);
template <class T>
void value_to_token(const T& value, const script_value& record);

// Converts by the record's kind and not by T, so a script number of another width or type is cast
// to what the C++ parameter wants. A record holding the double 2.9, read as int, gives 2.
template <class T>
T value_from_record(const script_value& value) {
    if constexpr (std::is_same_v<T, ::string>) {
        // A reference has no text of its own in the record; the string is read from the storage
        // behind the token.
        if (value.kind == value_reference) return value_from_token<T>(value);
        // Null data becomes an empty string, and size is ignored then. Otherwise size decides the
        // length, so text with embedded zero characters keeps its full length.
        return ::string(value.data ? value.data : "", value.data ? value.size : 0);
    } else {
        switch (value.kind) {
        // Must come before the number cases: unsigned_value is a token address here, not a value.
        case value_reference:
            return value_from_token<T>(value);
        case value_float:
        case value_double:
            return static_cast<T>(value.double_value);
        case value_uint8:
        case value_uint16:
        case value_uint32:
        case value_uint64:
            return static_cast<T>(value.unsigned_value);
        // The signed kinds and value_bool keep their number in signed_value. An empty record also
        // lands here and gives 0 unless its signed_value was set.
        default:
            return static_cast<T>(value.signed_value);
        }
    }
}

// The record is both input and output: a record that arrives as a reference is written through its
// token and kept, while another one is replaced by a fresh value.
template <class T>
void value_to_record(const T& value, script_value& record) {
    if constexpr (crosses_as_object<T>) {
        // Handles take this path before the reference test, so a handle output replaces the whole
        // record with a new lease.
        handle_to_record(value, record);
        return;
    } else {
        // Must run before the reset below, which would wipe the token address.
        if (record.kind == value_reference) return value_to_token(value, record);
        // Clears leftovers of the previous value, such as a text pointer or a type name, before
        // the new kind is set.
        record = script_value{};
        if constexpr (std::is_same_v<T, ::string>) {
            // The record points at text, so the characters are copied into the thread's list,
            // where they outlast this function.
            std::string& text = call_texts().emplace_back(value.str());
            record.kind = value_string;
            record.data = text.data();
            record.size = static_cast<unsigned int>(text.size());
        } else if constexpr (std::is_same_v<T, bool>) {
            // bool needs its own branch ahead of the integer ones, since it is an unsigned
            // arithmetic type in C++ and would otherwise be sent as value_uint8.
            record.kind = value_bool;
            record.signed_value = value ? 1 : 0;
        } else if constexpr (std::is_floating_point_v<T>) {
            // The kind remembers the original width although double_value carries both types.
            // Widening a float to double loses nothing.
            record.kind = std::is_same_v<T, float> ? value_float : value_double;
            record.double_value = static_cast<double>(value);
        } else if constexpr (std::is_enum_v<T> || std::is_signed_v<T>) {
            // The width picks the kind: an int16_t of -5 becomes value_int16 with signed_value -5.
            // Enums use the signed kinds whatever their underlying type is.
            record.kind = sizeof(T) == 1   ? value_int8
                          : sizeof(T) == 2 ? value_int16
                          : sizeof(T) == 4 ? value_int32
                                           : value_int64;
            record.signed_value = static_cast<long long>(value);
        } else {
            // A uint16_t of 40000 becomes value_uint16 with unsigned_value 40000, which
            // value_from_record reads back from the same member.
            record.kind = sizeof(T) == 1   ? value_uint8
                          : sizeof(T) == 2 ? value_uint16
                          : sizeof(T) == 4 ? value_uint32
                                           : value_uint64;
            record.unsigned_value = static_cast<unsigned long long>(value);
        }
    }
}

// The argument of one parameter, alive for the call; output parameters are
// written back into their records afterwards (through the library's token
// when the record carries one).
template <class P>
struct host_parameter {
    using value_type = std::remove_cvref_t<P>;
    // Held by value even when P is a reference. The call receives this member as an lvalue, so
    // what a function writes through a reference parameter lands here and write_back can pass it
    // on.
    value_type value;
    // Reading happens in the constructor, so a value that cannot be converted raises before the
    // function runs.
    explicit host_parameter(const host_argument& argument) : value(read(argument)) {}
    static value_type read(const host_argument& argument) {
        if constexpr (crosses_as_object<value_type>)
            return handle_from_argument<value_type>(argument);
        else
            return value_from_record<value_type>(argument.value);
    }
    void write_back(host_argument& argument) const {
        // Just the non-const lvalue references are outputs. A const reference or a by-value
        // parameter leaves the argument record untouched.
        if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>) {
            value_to_record(value, argument.value);
            // Tells the library that the record now carries a new lease as the answer. This
            // overwrites has_fields too, as both share the same bytes.
            if constexpr (crosses_as_object<value_type>) argument.transport = transport_proxy_handle_answer;
        }
    }
};

// Runs in three steps: convert the arguments, call, then write the result and the outputs. An
// exception in the first two leaves the result and argument records unwritten, though the function
// may already have changed something else.
template <class R, class Call, class... P, std::size_t... I>
const char* invoke_with_parameters(Call&& call, host_argument* arguments, script_value* result,
                                   std::index_sequence<I...>) {
    // The braces fix left-to-right conversion, so with several bad arguments the first one decides
    // the failure text.
    std::tuple<host_parameter<P>...> parameters{host_parameter<P>(arguments[I])...};
    if constexpr (std::is_void_v<R>) {
        call(std::get<I>(parameters).value...);
    } else {
        // Copies the result even when R is a reference, so the record is filled from a value that
        // no longer depends on what the function returned.
        const std::remove_cvref_t<R> value = call(std::get<I>(parameters).value...);
        value_to_record(value, *result);
    }
    (std::get<I>(parameters).write_back(arguments[I]), ...);
    // Null is the success answer of a host_invoker, not a missing text.
    return nullptr;
}

// Runs a call whose values cross, turning a failure into its text.
template <class R, class... P, class Call>
const char* guarded_host_call(Call&& call, host_argument* arguments, unsigned int count, unsigned int expected,
                              script_value* result) {
    // Decided at compile time. In the failing case the conversion templates are not instantiated
    // for types they cannot handle, which is what allows such functions to stay in the table and
    // keep the numbering.
    if constexpr (!(crosses<std::remove_cvref_t<R>> || std::is_void_v<R>) || !(crosses<std::remove_cvref_t<P>> && ...)) {
        (void)call, (void)arguments, (void)result, (void)count, (void)expected;
        return failure_text("this function's values cannot cross to script modules");
    } else {
        // Must precede the call, because invoke_with_parameters indexes arguments by the C++
        // parameter list. With two parameters and a count of 1, arguments[1] would be read past
        // the end.
        if (count != expected) return failure_text("wrong number of arguments for a program function");
        // Exceptions stop here and become text, since the caller on the other side is a separate
        // library reached through a plain function pointer.
        try {
            return invoke_with_parameters<R, Call, P...>(std::forward<Call>(call), arguments, result,
                                                         std::index_sequence_for<P...>{});
        } catch (const std::exception& error) {
            return failure_text(error.what());
        } catch (...) {
            return failure_text("a program function failed");
        }
    }
}

template <class R, class... P>
const char* host_function_call(void (*erased)(), host_argument* arguments, unsigned int count, script_value* result) {
    // The cast restores the exact type that make_host_function erased. R and P must be the same
    // there and here, as calling through another function type is undefined.
    auto* function = reinterpret_cast<R (*)(P...)>(erased);
    // The wrapper takes its arguments as forwarding references, so the stored parameter values
    // stay lvalues and reference parameters bind to them directly.
    return guarded_host_call<R, P...>([function](auto&&... values) -> R { return function(values...); }, arguments,
                                      count, sizeof...(P), result);
}

// R and P are deduced from the function pointer and used both to erase the address and to choose
// the invoker, which keeps the two in step.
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
    // An array member cannot be assigned from pointers, so the five texts are gathered in a local
    // array and copied over; its length must match record.declarations.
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

// The program's own objects: a class is known to the library by its
// source_class record, an object by a lease of the source-access table.
struct source_class;
// Declared ahead so that receiver can turn a descriptor and an address into an object before
// source_class is a complete type.
inline zoq_managed_object* managed_object(const source_class* descriptor, void* object);
inline const source_class* source_class_of(const std::type_info& type);
inline void* new_lease(const source_class* descriptor, zoq_managed_object* object);

// The receiver of a source method: the record's object as a Class.
template <class Class>
Class* receiver(const host_argument& argument) {
    // Expects the native object form: descriptor in data, address in unsigned_value. With either
    // one missing there is nothing to cast, so it raises before touching the address.
    const script_value& value = argument.value;
    if (value.kind != value_native_object || !value.unsigned_value || !value.data)
        zoq_raise("the object of a program method is unavailable");
    // The address belongs to the descriptor's class, so that class has to convert it to the common
    // base. Casting it straight to Class would skip the pointer adjustment that multiple
    // inheritance may need.
    zoq_managed_object* object = managed_object(reinterpret_cast<const source_class*>(value.data),
                                                reinterpret_cast<void*>(static_cast<uintptr_t>(value.unsigned_value)));
    // The script may hold the object as a base or a derived class; the dynamic cast accepts it
    // when the real object is a Class and gives null otherwise.
    auto* typed = dynamic_cast<Class*>(object);
    if (!typed) zoq_raise("the object of a program method is of another class");
    return typed;
}

// Splits a member function pointer type into class, result and parameters. There is one
// specialization for plain methods and one for const methods, because these are distinct types.
template <class Method>
struct source_method_traits;
template <class R, class C, class... P>
struct source_method_traits<R (C::*)(P...)> {
    using receiver_type = C;
    // Method is a template argument, so the table entry needs no stored address, and the first
    // invoker parameter goes unused.
    template <auto Method>
    static const char* invoke(void (*)(), host_argument* arguments, unsigned int count, script_value* result) {
        // arguments[0] is the object itself, so an empty list has to be refused before it is read.
        if (count == 0) return failure_text("the object of a program method is unavailable");
        try {
            C* object = receiver<C>(arguments[0]);
            // Skips the receiver: a method with two parameters arrives with count 3, and
            // guarded_host_call then sees arguments 1 and 2 with a count of 2.
            return guarded_host_call<R, P...>(
                [object](auto&&... values) -> R { return (object->*Method)(values...); }, arguments + 1, count - 1,
                sizeof...(P), result);
        } catch (const std::exception& error) {
            return failure_text(error.what());
        }
    }
};
// Inherits receiver_type from the non-const form but hides its invoke, since a const member
// pointer cannot be used as the template argument there in the same way.
template <class R, class C, class... P>
struct source_method_traits<R (C::*)(P...) const> : source_method_traits<R (C::*)(P...)> {
    template <auto Method>
    static const char* invoke(void (*)(), host_argument* arguments, unsigned int count, script_value* result) {
        if (count == 0) return failure_text("the object of a program method is unavailable");
        try {
            // The object is reached through a const pointer, so the lambda below compiles only
            // with a const method.
            const C* object = receiver<C>(arguments[0]);
            return guarded_host_call<R, P...>(
                [object](auto&&... values) -> R { return (object->*Method)(values...); }, arguments + 1, count - 1,
                sizeof...(P), result);
        } catch (const std::exception& error) {
            return failure_text(error.what());
        }
    }
};

// Builds the entry for methods, factories and copies, which have no source position. function
// stays null, which is harmless to the lookup because answer_host_call tests invoke.
inline host_function source_entry(host_invoker invoke, const char* name, const char* declaration) {
    host_function record;
    record.invoke = invoke;
    record.name = name;
    // Iterates by reference to a pointer, so the five slots themselves are replaced and not copies
    // of them.
    for (const char*& text : record.declarations) text = declaration;
    return record;
}

// Treats construction as a function returning a handle, so argument checks, conversion and
// exception handling are those of a free function. The new object crosses as a lease made from
// that handle.
template <class Class, class... Arguments>
const char* source_factory_call(void (*)(), host_argument* arguments, unsigned int count, script_value* result) {
    return guarded_host_call<zoq_handle<Class>, Arguments...>(
        [](auto&&... values) { return zoq_make_handle<Class>(values...); }, arguments, count, sizeof...(Arguments),
        result);
}

// The copy takes the original as its single argument in receiver form, not as a handle parameter,
// so it checks the count and handles exceptions itself.
template <class Class>
const char* source_copy_call(void (*)(), host_argument* arguments, unsigned int count, script_value* result) {
    if (count != 1) return failure_text("wrong number of arguments for a program function");
    try {
        // The temporary handle owns the copy until handle_to_record has made a lease with its own
        // share; the copy then lives on through the lease.
        handle_to_record(zoq_handle<Class>(zoq_copy_object<Class>(*receiver<Class>(arguments[0]))), *result);
        return nullptr;
    } catch (const std::exception& error) {
        return failure_text(error.what());
    }
}

template <class Class, class... Arguments>
host_function make_source_factory(const char* name, const char* declaration) {
    return source_entry(&source_factory_call<Class, Arguments...>, name, declaration);
}

template <class Class>
host_function make_source_copy_factory(const char* name, const char* declaration) {
    return source_entry(&source_copy_call<Class>, name, declaration);
}

// The method pointer's type selects the const or non-const traits, and its value is built into the
// invoker's address.
template <auto Method>
host_function make_source_method(const char* name, const char* declaration) {
    using traits = source_method_traits<decltype(Method)>;
    return source_entry(&traits::template invoke<Method>, name, declaration);
}

// How a C++ type crosses as a script value.
struct host_value_converter {
    // Identifies the C++ type, while the functions below work on untyped pointers. A pointer
    // passed to destroy, write or assign must therefore point to exactly this type.
    const std::type_info* type = nullptr;
    void* (*make)(const script_value& value) = nullptr;
    void (*destroy)(void* object) = nullptr;
    void* (*make_default)() = nullptr;
    void (*write)(const void* object, script_value& value) = nullptr;
    // source_classes uses this together with fields to tell program classes from plain value
    // converters; with either one null the converter is skipped.
    const char* script_type = nullptr; // source objects: the class's script name
    bool shared = false;               // source objects: the class is shared
    // source_object_converter stores a pointer to a source_class here, and source_classes casts it
    // back to that type. Another type behind this pointer would be misread.
    const void* fields = nullptr;      // source objects: their source_field list
    void (*assign)(void* object, const script_value& value) = nullptr;
};

// Null means that T has no default constructor, so a caller has to expect it. Otherwise the object
// comes from new, which fits the converters' delete-based destroy functions.
template <class T>
void* host_default_value() {
    if constexpr (std::is_default_constructible_v<T>)
        return new T();
    else
        return nullptr;
}

// The generic handle "ref".
inline host_value_converter ref_converter() {
    // Sets type, destroy and make_default; make, write and assign stay null, so a null test is
    // needed before using them.
    host_value_converter converter;
    converter.type = &typeid(zoq_handle<::ref>);
    converter.destroy = [](void* object) { delete static_cast<zoq_handle<::ref>*>(object); };
    converter.make_default = [] { return static_cast<void*>(new zoq_handle<::ref>()); };
    return converter;
}

// Allows a table of host_value_converter to be written as a list of typed entries. The conversion
// operator builds the untyped record from Array.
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

// A handle field of a program class, read and stored as the managed object.
struct source_handle_field {
    // borrow_field hands this record on inside a token, so read and write get the field's address
    // later without knowing its class.
    const std::type_info* type; // the class the handle refers to
    zoq_managed_object* (*read)(const void* field);
    bool (*write)(void* field, zoq_managed_object* object); // false: the object is of another class
};

// One constant per referred class. The lambdas capture nothing, which is what lets them become
// plain function pointers.
template <class C>
inline const source_handle_field handle_field_access{
    &typeid(std::remove_const_t<C>),
    [](const void* field) -> zoq_managed_object* {
        // The handle may refer to a const class; constness is dropped here because the table works
        // on plain zoq_managed_object pointers.
        return const_cast<std::remove_const_t<C>*>(static_cast<const zoq_handle<C>*>(field)->get());
    },
    [](void* field, zoq_managed_object* object) {
        auto& handle = *static_cast<zoq_handle<C>*>(field);
        // A null object clears the handle and counts as success; false is kept for an object of
        // the wrong class.
        if (!object) {
            handle = nullptr;
            return true;
        }
        // Starts from the object's own shared ownership, so the field joins the existing owners.
        // Building a second owner from the raw pointer would delete the object twice.
        auto typed = zoq_owner_cast<std::remove_const_t<C>>(object->zoq_shared_self());
        if (!typed) return false;
        handle = zoq_handle<C>(std::move(typed));
        return true;
    }};

// An array field of a program class: the array it holds (null for a null
// handle, shared so that a token keeps it alive) and the library's array
// operations on it.
struct source_array_field {
    // Takes the field's address, not the array's. The returned share keeps the array alive even if
    // the field is later pointed at another one.
    std::shared_ptr<void> (*read)(void* field);
    int (*operate)(void* array, std::string_view name, const script_value* arguments, unsigned int count,
                   script_value& reply);
};

// One field of a program class: its name, script type and address; the value
// kind and size of a primitive, enum or string field (kind 0 for others).
struct source_field_record {
    // source_field's conversion operator fills this record. kind, handle and array together decide
    // what borrow_field can do; with none of the three set, the field can be listed but not
    // borrowed.
    const char* name;
    const char* type;
    void* (*address)(void* object);
    int kind;
    unsigned int size;
    const source_handle_field* handle;
    const source_array_field* array;
};

// bool has to be tested before the integers, because it is an integral type too and would get the
// uint8 kind.
template <class F>
constexpr int source_field_kind() {
    if constexpr (std::is_same_v<F, ::string>) {
        return value_string;
    } else if constexpr (std::is_same_v<F, bool>) {
        return value_bool;
    } else if constexpr (std::is_floating_point_v<F>) {
        return sizeof(F) == 4 ? value_float : value_double;
    } else if constexpr (std::is_enum_v<F>) {
        // An enum of 4 bytes is treated as int32; one of another size gets 0, meaning that it is
        // not offered as a primitive.
        return sizeof(F) == 4 ? value_int32 : 0;
    } else if constexpr (std::is_integral_v<F>) {
        // The step follows the enum's spacing: int16_t gives value_int8 + 2, which is 4 or
        // value_int16, and uint32_t gives value_uint8 + 4, which is 7 or value_uint32.
        constexpr int step = sizeof(F) == 1 ? 0 : sizeof(F) == 2 ? 2 : sizeof(F) == 4 ? 4 : 6;
        return (std::is_signed_v<F> ? value_int8 : value_uint8) + step;
    } else {
        return 0;
    }
}

// Null for a field that is not a handle to a managed class, which later makes read_handle and
// write_handle refuse its token.
template <class F>
constexpr const source_handle_field* source_field_handle() {
    if constexpr (program_handle<F>::value)
        return &handle_field_access<typename F::element_type>;
    else
        return nullptr;
}

// Arrays whose elements the library binds in place: numbers, booleans and
// 32-bit enums.
template <class E>
constexpr bool is_source_array_element() {
    if constexpr (std::is_enum_v<E>)
        return sizeof(E) == 4;
    else
        return std::is_arithmetic_v<E>;
}

inline int source_failure(int status, std::string text);

// Dispatches on the operation's name. An operation sent with the wrong number of arguments falls
// through to the last branch when its test includes a count; the others raise through number.
template <class E>
int operate_source_array(void* address, std::string_view name, const script_value* arguments, unsigned int count,
                         script_value& reply) {
    auto& array = *static_cast<zoq_array<E>*>(address);
    // Reads an argument as an unsigned index, checking first that it was passed. It looks at
    // unsigned_value alone, so the library has to send indexes in an unsigned kind.
    const auto number = [&](unsigned int index) {
        if (index >= count) zoq_raise("an array operation lacks an argument");
        return static_cast<uint>(arguments[index].unsigned_value);
    };
    // Also needed by the get branch: a reply that still had kind value_reference would make
    // value_to_record write through a token instead of answering.
    reply = script_value{};
    if (name == "kind") {
        // Reports the kind and byte size of an element. An array of int32_t answers value_int32
        // and 4, which together with the address operation describes its storage.
        reply.kind = source_field_kind<E>();
        reply.unsigned_value = sizeof(E);
    } else if (name == "size") {
        reply.kind = value_uint32;
        reply.unsigned_value = array.length();
    } else if (name == "identity") {
        // The array's address serves as its identity, so two tokens for the same array answer the
        // same number.
        reply.kind = value_uint64;
        reply.unsigned_value = reinterpret_cast<uintptr_t>(address);
    } else if (name == "address") {
        reply.kind = value_uint64;
        // This points into the array's storage, so an operation that moves the elements, such as a
        // growing insert or resize, can make it outdated.
        reply.unsigned_value = reinterpret_cast<uintptr_t>(&array[number(0)]);
    } else if (name == "get") {
        value_to_record(static_cast<E>(array[number(0)]), reply);
    } else if (name == "set" && count == 2) {
        array[number(0)] = value_from_record<E>(arguments[1]);
    } else if (name == "insert" && count == 2) {
        // An index equal to the length passes this test and stands for the end: with 3 elements, 3
        // is accepted and 4 raises.
        if (number(0) > array.length()) zoq_raise("Index out of bounds");
        array.insert_at(number(0), value_from_record<E>(arguments[1]));
    } else if (name == "resize") {
        array.resize(number(0));
    } else if (name == "reserve") {
        array.reserve(number(0));
    } else if (name == "remove" && count == 2) {
        array.remove_range(number(0), number(1));
    } else {
        // Returns a status with a text instead of raising, so the caller sees zoq_source_invalid
        // and not the exception status.
        return source_failure(zoq_source_invalid, "the array operation " + std::string(name) +
                                                      " is not available on arrays of the compiled program");
    }
    return 0;
}

// Fields that hold an array (by value or behind a handle).
template <class F>
struct source_array_of {
    using element = void;
};
template <class E, bool W>
struct source_array_of<zoq_owned_value<zoq_array<E>, W>> {
    using element = E;
};
template <class E>
struct source_array_of<zoq_handle<zoq_array<E>>> {
    using element = E;
};

// Pairs the access to field type F with operations chosen by element type, so both ways of holding
// an array share one operate function per element.
template <class F>
inline const source_array_field array_field_access{
    [](void* field) -> std::shared_ptr<void> { return static_cast<F*>(field)->shared().erased(); },
    &operate_source_array<typename source_array_of<F>::element>};

template <class F>
constexpr const source_array_field* source_field_array() {
    using E = typename source_array_of<F>::element;
    // The discarded branch is not compiled, so array_field_access is not instantiated for fields
    // that have no usable elements.
    if constexpr (is_source_array_element<E>())
        return &array_field_access<F>;
    else
        return nullptr;
}

// Carries the member pointer as a template argument and the names as data. Converting it to
// source_field_record drops the types and leaves plain function pointers.
template <class Class, auto Member>
struct source_field {
    const char* name;
    const char* type;
    source_field(const char* field_name, const char* field_type) : name(field_name), type(field_type) {}
    operator source_field_record() const {
        using F = std::remove_cvref_t<decltype(std::declval<Class&>().*Member)>;
        return {name, type,
                [](void* object) -> void* {
                    // The incoming pointer must be the object as Class, which is what from_managed
                    // returns. A pointer to the zoq_managed_object base could give a wrong
                    // address.
                    return const_cast<void*>(static_cast<const void*>(&(static_cast<Class*>(object)->*Member)));
                },
                source_field_kind<F>(), std::is_same_v<F, ::string> ? 0u : unsigned(sizeof(F)),
                source_field_handle<F>(), source_field_array<F>()};
    }
};

// Describes one program class. Its address travels in the data member of native object records, so
// it has to stay in place while scripts hold such records.
struct source_class {
    const std::type_info* type;
    const char* script_name;
    bool shared;
    std::vector<source_field_record> fields;
    // Checks the real type and adjusts the pointer, so the result may differ in address from the
    // argument. to_managed is the way back and trusts that its pointer came from here or names the
    // same class.
    void* (*from_managed)(zoq_managed_object* object); // the object as this class, or null
    zoq_managed_object* (*to_managed)(void* object);
};

template <class Class>
struct source_object_converter {
    using plain = std::remove_const_t<Class>;
    // Keeps the finished record, so each conversion to host_value_converter copies the same
    // pointer to one source_class.
    host_value_converter converter;
    source_object_converter(const char* script_name, bool shared, std::initializer_list<source_field_record> fields) {
        // The type is stored without const, which lets source_class_of match it against typeid of
        // a live object.
        converter.type = &typeid(plain);
        converter.script_type = script_name;
        converter.shared = shared;
        // Lives as long as the module.
        converter.fields = new const source_class{&typeid(plain), script_name, shared, fields,
                                                  [](zoq_managed_object* object) -> void* {
                                                      // A class outside the managed hierarchy still
                                                      // compiles but gives null in both directions, so it
                                                      // cannot be leased.
                                                      if constexpr (std::is_base_of_v<zoq_managed_object, plain>)
                                                          return dynamic_cast<plain*>(object);
                                                      else
                                                          return nullptr;
                                                  },
                                                  [](void* object) -> zoq_managed_object* {
                                                      // An upcast needs no run-time check; the pointer is
                                                      // taken to be a plain already.
                                                      if constexpr (std::is_base_of_v<zoq_managed_object, plain>)
                                                          return static_cast<plain*>(object);
                                                      else
                                                          return nullptr;
                                                  }};
    }
    operator host_value_converter() const { return converter; }
};

struct host_object_builder {
    const std::type_info* type;
    // Returns a heap object of the type named above, or null when it cannot build one. The
    // matching destroy has to free it, as the code that allocated it knows its type.
    void* (*build)(const host_field* fields, unsigned int count, bool null_handle);
    void (*destroy)(void* object);
};

// Assigns a script value to a field of a value type.
template <class T>
void host_assign(T& field, const script_value& value) {
    // For a field type that does not cross as a value this does nothing and reports nothing, so
    // the field keeps its old content.
    if constexpr (crosses_as_value<std::remove_cvref_t<T>>) field = value_from_record<std::remove_cvref_t<T>>(value);
}

// A script type that may cross in a dictionary or an any.
struct host_dictionary_value {
    // Says which C++ type a script type name stands for; write and store are optional.
    const std::type_info* type;
    const char* script_type;
    bool (*write)(const ::any& held, script_value& value, std::string& storage);
    void (*store)(::dictionary& output, const ::string& key, const script_value& value);
};

// Leaves write and store null, so this entry gives the type and its name but no conversion.
template <class T>
struct typed_dictionary_value {
    const char* script_type;
    explicit typed_dictionary_value(const char* name) : script_type(name) {}
    operator host_dictionary_value() const { return {&typeid(T), script_type, nullptr, nullptr}; }
};

// This wrapper and the next three differ just in which type they register; the constructor and the
// conversion are inherited.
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
    // Evaluated by the compiler that builds the program, so the size reflects that target's
    // alignment and padding.
    return std::to_string(sizeof(T));
}

// "OFFSET SIZE CLASS" of the field that `member` reaches.
template <class T, class Member>
std::string api_field_layout(Member member) {
    // The storage below is zeroed bytes viewed as a T without running a constructor, so types that
    // depend on their constructor are kept out.
    static_assert(std::is_trivially_copyable_v<T>);
    alignas(T) unsigned char storage[sizeof(T)] = {};
    T* object = reinterpret_cast<T*>(storage);
    auto* field = member(object);
    using F = std::remove_cvref_t<decltype(*field)>;
    // bool is tested before the integers because it is integral as well; enums, structs and
    // pointers end up as "o".
    const char* kind = std::is_floating_point_v<F> ? "f"
                       : std::is_same_v<F, bool>   ? "b"
                       : std::is_integral_v<F>     ? "i"
                                                   : "o";
    // Measured in bytes from the start of the storage, hence the cast to unsigned char before the
    // subtraction.
    return std::to_string(reinterpret_cast<const unsigned char*>(field) - storage) + " " + std::to_string(sizeof(F)) +
           " " + kind;
}

// The vectors are referenced and not owned. The static class list and each host call read through
// these pointers, so the tables have to live as long as the program uses scripts.
struct host_module {
    // The library addresses a function by its index in this vector, so its order must agree with
    // the declaration text in script.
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

// module_library fills the slots by exported name, and each slot's type here is the signature used
// for the call. A change in the library's interface has to be repeated here.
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
    // Returns 0 on success. The script_value pointer receives the result, and the void** may
    // receive an object that has to go back through result_release.
    int (*function_call)(script_function_handle*, const script_value*, int, script_value*, int, void**, int);
    void (*result_release)(void*);
    script_function_handle* (*program_import)(unsigned);
    int (*set_source_access)(const zoq_scripting_source_access*);
    int (*function_error_count)();
    const char* (*function_error)(unsigned);
    unsigned (*function_param_count)(script_function_handle*);
};

extern "C" const void* zoq_host_module_data();

// The glue hands over an untyped pointer so that it needs just a C symbol; the cast relies on it
// being a host_module.
inline const host_module& program_module() { return *static_cast<const host_module*>(zoq_host_module_data()); }

// ---------------------------------------------------------------------------
// The program's own objects through the library's source-access table.

inline const std::vector<const source_class*>& source_classes() {
    // Built once, on first use, and not freed, so class pointers taken from it stay valid through
    // program exit.
    static const auto* classes = [] {
        auto* list = new std::vector<const source_class*>;
        for (const host_value_converter& converter : *program_module().converters) {
            // Plain value converters share the table with classes; those lacking a script name or
            // a class record are left out.
            if (!converter.script_type || !converter.fields) continue;
            const auto* record = static_cast<const source_class*>(converter.fields);
            // Names must be unique because source_class_named searches by name. With two
            // converters of one name the first is kept.
            const bool known = std::any_of(list->begin(), list->end(), [&](const source_class* other) {
                return std::strcmp(other->script_name, record->script_name) == 0;
            });
            if (!known) list->push_back(record);
        }
        return list;
    }();
    return *classes;
}

// Matches the type exactly: an object of a derived class that is not registered gives null,
// although its base may be listed. dynamic_class adds the fallback for that case.
inline const source_class* source_class_of(const std::type_info& type) {
    for (const source_class* record : source_classes())
        if (*record->type == type) return record;
    return nullptr;
}

// A null name finds nothing, which find_field uses to fall back to the lease's own class.
inline const source_class* source_class_named(const char* name) {
    for (const source_class* record : source_classes())
        if (name && std::strcmp(record->script_name, name) == 0) return record;
    return nullptr;
}

// Gives null when either part is missing, so callers can pass a record's raw members and test the
// one result.
inline zoq_managed_object* managed_object(const source_class* descriptor, void* object) {
    return descriptor && object ? descriptor->to_managed(object) : nullptr;
}

// The most derived class of an object that modules know, else `fallback`.
inline const source_class* dynamic_class(zoq_managed_object* object, const source_class* fallback) {
    // typeid on a dereferenced object gives its real class, but the pointer must not be null,
    // hence the test first.
    const source_class* found = object ? source_class_of(typeid(*object)) : nullptr;
    return found ? found : fallback;
}

// An object of the program held for the library: the object as its class
// and a share in its ownership.
struct source_lease {
    // The class through which the library sees the object, which may be a base of its real class.
    // object is the address as this class.
    const source_class* descriptor;
    void* object;
    // While this share exists the object stays alive, even if the program drops its own handles.
    std::shared_ptr<zoq_managed_object> owner;
};

// Null when the class is unknown or the object is not of that class. Otherwise the caller gets a
// heap object that must reach the release entry of the access table.
inline void* new_lease(const source_class* descriptor, zoq_managed_object* object) {
    void* typed = descriptor && object ? descriptor->from_managed(object) : nullptr;
    if (!typed) return nullptr;
    // Takes the share from the object's own weak self reference, so the lease joins the existing
    // owners.
    return new source_lease{descriptor, typed, object->zoq_self.lock()};
}

inline const source_lease& lease_of(const void* lease) { return *static_cast<const source_lease*>(lease); }
inline zoq_managed_object* lease_object(const void* lease) {
    return managed_object(lease_of(lease).descriptor, lease_of(lease).object);
}

// Storage of the program that the library borrowed: a field, a primitive
// passed by reference, or a string the library made.
struct source_token {
    // For a primitive or string this is the kind of what lies at address; value_native_object
    // marks a handle field and value_native_array an array.
    int kind;
    void* address;
    const source_handle_field* handle = nullptr;
    // Keeps the object that contains a borrowed field alive. It is empty for primitives and
    // strings made by the library, which have no such object.
    std::shared_ptr<zoq_managed_object> owner;
    ::string text;
    const source_array_field* array = nullptr; // array tokens: the array's operations
    // A share in the array itself, separate from owner, so the token stays usable when the field
    // is given another array.
    std::shared_ptr<void> array_owner;
};

inline const source_token& token_of(const void* token) { return *static_cast<const source_token*>(token); }

inline std::string& source_error() {
    // Separate from the buffer of failure_text: this one serves the access table's status codes
    // and is read through its last_error entry.
    static thread_local std::string text;
    return text;
}

// Stores the text and hands the status back, so a callback can report and return in one statement.
inline int source_failure(int status, std::string text) {
    source_error() = std::move(text);
    return status;
}

// Looks up a field in the class that declares it, not in the object's own class. object receives
// the address as that class, which field.address needs, and is null when the object is no instance
// of it.
inline const source_field_record* find_field(const void* lease, const char* declaring_type, const char* name,
                                             void*& object) {
    const source_class* owner = source_class_named(declaring_type);
    // An unknown or null class name means the class through which the lease was taken.
    if (!owner) owner = lease_of(lease).descriptor;
    object = owner->from_managed(lease_object(lease));
    if (!object) return nullptr;
    for (const source_field_record& field : owner->fields)
        if (std::strcmp(field.name, name) == 0) return &field;
    return nullptr;
}

// Reads a primitive stored with the library's value kind as T.
template <class T>
T read_primitive(int kind, const void* address) {
    switch (kind) {
    case value_bool:
        return static_cast<T>(*static_cast<const bool*>(address));
    case value_int8:
        return static_cast<T>(*static_cast<const int8_t*>(address));
    case value_uint8:
        return static_cast<T>(*static_cast<const uint8_t*>(address));
    case value_int16:
        return static_cast<T>(*static_cast<const int16_t*>(address));
    case value_uint16:
        return static_cast<T>(*static_cast<const uint16_t*>(address));
    case value_int32:
        return static_cast<T>(*static_cast<const int32_t*>(address));
    case value_uint32:
        return static_cast<T>(*static_cast<const uint32_t*>(address));
    case value_int64:
        return static_cast<T>(*static_cast<const int64_t*>(address));
    case value_uint64:
        return static_cast<T>(*static_cast<const uint64_t*>(address));
    case value_float:
        return static_cast<T>(*static_cast<const float*>(address));
    case value_double:
        return static_cast<T>(*static_cast<const double*>(address));
    // Reached for array and handle tokens too, since neither kind has a number at its address.
    default:
        zoq_raise("a reference of an unknown kind reached the program");
    }
}

// Converts to the stored type before writing, so the write covers exactly the bytes of the
// borrowed storage. The int 300 written to a uint8 stores 44.
template <class T>
void write_primitive(int kind, void* address, const T& value) {
    switch (kind) {
    case value_bool:
        *static_cast<bool*>(address) = static_cast<bool>(value);
        break;
    case value_int8:
        *static_cast<int8_t*>(address) = static_cast<int8_t>(value);
        break;
    case value_uint8:
        *static_cast<uint8_t*>(address) = static_cast<uint8_t>(value);
        break;
    case value_int16:
        *static_cast<int16_t*>(address) = static_cast<int16_t>(value);
        break;
    case value_uint16:
        *static_cast<uint16_t*>(address) = static_cast<uint16_t>(value);
        break;
    case value_int32:
        *static_cast<int32_t*>(address) = static_cast<int32_t>(value);
        break;
    case value_uint32:
        *static_cast<uint32_t*>(address) = static_cast<uint32_t>(value);
        break;
    case value_int64:
        *static_cast<int64_t*>(address) = static_cast<int64_t>(value);
        break;
    case value_uint64:
        *static_cast<uint64_t*>(address) = static_cast<uint64_t>(value);
        break;
    case value_float:
        *static_cast<float*>(address) = static_cast<float>(value);
        break;
    case value_double:
        *static_cast<double*>(address) = static_cast<double>(value);
        break;
    default:
        zoq_raise("a reference of an unknown kind reached the program");
    }
}

template <class T>
T value_from_token(const script_value& value) {
    // The record carries the token's address as an integer; the token must not have been released
    // yet.
    const source_token& token = token_of(reinterpret_cast<const void*>(static_cast<uintptr_t>(value.unsigned_value)));
    if constexpr (std::is_same_v<T, ::string>) {
        if (token.kind != value_string) zoq_raise("a reference of another type reached a string parameter");
        return *static_cast<const ::string*>(token.address);
    } else {
        // A string object must not be read as number bytes, so this mismatch is caught before
        // read_primitive chooses by kind.
        if (token.kind == value_string) zoq_raise("a string reference reached a number parameter");
        return read_primitive<T>(token.kind, token.address);
    }
}

// The counterpart of value_from_token for output parameters: the new value goes straight into the
// program's storage and the record is left as it was.
template <class T>
void value_to_token(const T& value, const script_value& record) {
    const source_token& token = token_of(reinterpret_cast<const void*>(static_cast<uintptr_t>(record.unsigned_value)));
    if constexpr (std::is_same_v<T, ::string>) {
        if (token.kind != value_string) zoq_raise("a reference of another type reached a string parameter");
        *static_cast<::string*>(token.address) = value;
    } else {
        if (token.kind == value_string) zoq_raise("a string reference reached a number parameter");
        write_primitive(token.kind, token.address, value);
    }
}

// A module's script object passed by its fields: a new program object.
template <class H>
H built_from_fields(const host_argument& argument) {
    // Searches by the handle type H. A builder that returns null lets the search go on, and
    // without a result the function raises.
    for (const host_object_builder& builder : *program_module().builders) {
        if (*builder.type != typeid(H)) continue;
        // Owns the built handle from here on, so it is destroyed by its own builder after the
        // return value has been copied from it.
        std::unique_ptr<void, void (*)(void*)> built(builder.build(argument.fields, argument.field_count, false),
                                                      builder.destroy);
        if (built) return *static_cast<const H*>(built.get());
    }
    zoq_raise("this script object cannot cross to the compiled program");
}

// Accepts three forms: a script object's fields, a native object record, and a non-zero lease in a
// value_uint64. The last two both end as a zoq_managed_object pointer, so the class check below is
// shared.
template <class H>
H handle_from_argument(const host_argument& argument) {
    using C = typename H::element_type;
    const script_value& value = argument.value;
    if (argument.has_fields && argument.fields && value.kind == value_none) return built_from_fields<H>(argument);
    zoq_managed_object* object = nullptr;
    if (value.kind == value_native_object)
        object = managed_object(reinterpret_cast<const source_class*>(value.data),
                                reinterpret_cast<void*>(static_cast<uintptr_t>(value.unsigned_value)));
    else if (value.kind == value_uint64 && value.unsigned_value)
        object = lease_object(reinterpret_cast<const void*>(static_cast<uintptr_t>(value.unsigned_value)));
    else if (value.kind != value_none && value.kind != value_native_object)
        zoq_raise("a value of another type reached a handle parameter");
    // An empty record or a native object record without an address stands for a null handle and is
    // no error.
    if (!object) return H();
    // Joins the object's existing ownership, so the parameter keeps the object alive during the
    // call even if the script drops it meanwhile.
    auto typed = zoq_owner_cast<std::remove_const_t<C>>(object->zoq_shared_self());
    if (!typed) zoq_raise("an object of another class reached a handle parameter");
    return H(zoq_owner<C>(std::move(typed)));
}

// Writes a new lease that the receiving library has to release. The lease is taken as the handle's
// static class; describe reports the real class separately.
template <class H>
void handle_to_record(const H& handle, script_value& record) {
    using C = std::remove_const_t<typename H::element_type>;
    record = script_value{};
    record.kind = value_uint64;
    // A null handle leaves unsigned_value at 0, so no lease is made.
    if (!handle) return;
    auto* object = const_cast<C*>(handle.get());
    record.unsigned_value = reinterpret_cast<uintptr_t>(new_lease(source_class_of(typeid(C)), object));
    // Zero for a non-null handle means that the class is not registered, which must not pass as a
    // null object.
    if (!record.unsigned_value) zoq_raise("this object cannot cross to script modules");
}

// Wraps callbacks that can raise, so an exception becomes a status and a text and does not unwind
// into the library.
template <class Body>
int source_guarded(Body&& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        return source_failure(zoq_source_exception, error.what());
    } catch (...) {
        return source_failure(zoq_source_exception, "a program object failed");
    }
}

// The text argument of a string operation.
inline std::string operation_text(const script_value& value) {
    // Returns a copy, so the argument may refer to the very string that the operation is about to
    // change.
    if (value.kind == value_reference) return value_from_token<::string>(value).str();
    if (value.kind != value_string) zoq_raise("a string operation got an argument of another type");
    return std::string(value.data ? value.data : "", value.data ? value.size : 0);
}

// The reference is a string token, and the operations work on the program's own string in place.
// Text answers point into memory that the reply does not own.
inline int string_operation(const void* reference, const char* operation, const void* arguments, unsigned int count,
                            void* output) {
    return source_guarded([&] {
        const source_token& token = token_of(reference);
        if (token.kind != value_string) return source_failure(zoq_source_type_mismatch, "not a program string");
        std::string& text = static_cast<::string*>(token.address)->str();
        const auto* values = static_cast<const script_value*>(arguments);
        auto* reply = static_cast<script_value*>(output);
        const std::string_view name = operation;
        *reply = script_value{};
        static thread_local std::string result;
        if (name == "read") {
            // The reply points at the live characters, so it holds until the string is changed or
            // destroyed.
            reply->kind = value_string;
            reply->data = text.data();
            reply->size = static_cast<unsigned int>(text.size());
        } else if (name == "length") {
            reply->kind = value_uint32;
            reply->unsigned_value = text.size();
        } else if (name == "isEmpty" || name == "is_empty" || name == "empty") {
            reply->kind = value_bool;
            reply->signed_value = text.empty();
        } else if (count == 1 && (name == "opAssign" || name == "opAddAssign")) {
            const std::string value = operation_text(values[0]);
            // With the text "ab" and itself as argument, opAddAssign gives "abab", because value
            // was copied before the assignment.
            text = name == "opAssign" ? value : text + value;
        } else if (count == 1 && (name == "opAdd" || name == "opEquals")) {
            const std::string value = operation_text(values[0]);
            if (name == "opEquals") {
                reply->kind = value_bool;
                reply->signed_value = text == value;
                return 0;
            }
            // The sum has no owner in the program, so it is kept in the thread's static buffer
            // until the next opAdd on that thread.
            result = text + value;
            reply->kind = value_string;
            reply->data = result.data();
            reply->size = static_cast<unsigned int>(result.size());
        } else {
            return source_failure(zoq_source_invalid, "the string operation " + std::string(name) +
                                                          " is not available on strings of the compiled program");
        }
        return 0;
    });
}

inline const zoq_scripting_source_access& program_source_access() {
    // Filled by position, so the entries have to keep the order of the members of
    // zoq_scripting_source_access. The lambdas capture nothing and become plain function pointers.
    static const zoq_scripting_source_access access{
        168,
        14,
        // retain
        [](const void* descriptor, void* object, void** lease) {
            return source_guarded([&] {
                // The library passes back the descriptor and address that it got from describe or
                // from a native object record.
                const auto* record = static_cast<const source_class*>(descriptor);
                *lease = new_lease(record, managed_object(record, object));
                return *lease ? 0 : source_failure(zoq_source_invalid, "not an object of the compiled program");
            });
        },
        // release
        [](void* lease) {
            // Drops the ownership share, which destroys the object if this was the last one.
            delete static_cast<source_lease*>(lease);
            return 0;
        },
        // describe
        [](const void* lease, zoq_scripting_source_description* output) {
            const source_lease& held = lease_of(lease);
            // Converted once to the common base, from which the real class and the most derived
            // address are taken. That address is the same whichever base the lease uses, so it can
            // serve to compare objects.
            zoq_managed_object* object = lease_object(lease);
            *output = {held.descriptor->script_name,
                       dynamic_class(object, held.descriptor)->script_name,
                       dynamic_cast<const void*>(object),
                       held.descriptor->shared ? 1u : 0u,
                       held.descriptor,
                       held.object};
            return 0;
        },
        // cast
        [](const void* lease, const char* target, int, void** output) {
            // Works towards a base or a derived class, since new_lease checks the real object.
            // Success yields a second lease with its own share, and the first one still has to be
            // released.
            const source_class* record = source_class_named(target);
            *output = record ? new_lease(record, lease_object(lease)) : nullptr;
            return *output ? 0
                           : source_failure(zoq_source_type_mismatch,
                                            "the object is no " + std::string(target ? target : "object"));
        },
        // field
        [](const void* lease, const char* declaring_type, const char* name, int, zoq_scripting_source_field* output) {
            void* object = nullptr;
            // object is set by this call to the address as the declaring class; it has to be that
            // one and not the lease's address that goes into field->address.
            const source_field_record* field = find_field(lease, declaring_type, name, object);
            if (!field) return source_failure(zoq_source_missing_field, "no field " + std::string(name));
            *output = {field->name, field->type, field->address(object), unsigned(field->kind), field->size, 0};
            return 0;
        },
        // borrow_field
        [](const void* lease, const char* declaring_type, const char* name, int, void** reference) {
            void* object = nullptr;
            const source_field_record* field = find_field(lease, declaring_type, name, object);
            // A field with no kind, handle or array support is reported like an unknown one,
            // because no token could do anything with it.
            if (!field || (!field->kind && !field->handle && !field->array))
                return source_failure(zoq_source_missing_field, "no field " + std::string(name));
            // Comes first because the token of an array refers to the array object, while other
            // tokens refer to the field's place in its object.
            if (field->array) {
                std::shared_ptr<void> array = field->array->read(field->address(object));
                // An array behind a null handle has no storage to lend, so this fails instead of
                // producing a token without an address.
                if (!array) return source_failure(zoq_source_invalid, "the array " + std::string(name) + " is null");
                auto* token = new source_token{value_native_array, array.get(), nullptr, lease_of(lease).owner, {},
                                               field->array,       array};
                *reference = token;
                return 0;
            }
            *reference = new source_token{field->handle ? value_native_object : field->kind, field->address(object),
                                          field->handle, lease_of(lease).owner, {}, nullptr, {}};
            return 0;
        },
        // release_field
        [](void* reference) {
            // Deletes tokens of whatever origin: borrowed fields, primitives, created strings and
            // retained arrays. Its shares in the object and the array go with it.
            delete static_cast<source_token*>(reference);
            return 0;
        },
        // last_error
        []() -> const char* { return source_error().c_str(); },
        // borrow_primitive
        [](int kind, void* address, int, void** reference) {
            *reference = new source_token{kind, address, nullptr, nullptr, {}, nullptr, {}};
            return 0;
        },
        &string_operation,
        // read_handle
        [](const void* reference, void** lease) {
            const source_token& token = token_of(reference);
            if (!token.handle) return source_failure(zoq_source_type_mismatch, "not a handle field");
            // A null handle is a success with a null lease; a null lease for an existing object
            // means that the handle's class is not registered.
            zoq_managed_object* object = token.handle->read(token.address);
            *lease = object ? new_lease(source_class_of(*token.handle->type), object) : nullptr;
            return object && !*lease ? source_failure(zoq_source_invalid, "the object cannot cross") : 0;
        },
        // write_handle
        [](const void* reference, const void* value) {
            return source_guarded([&] {
                const source_token& token = token_of(reference);
                const auto& record = *static_cast<const script_value*>(value);
                // Refuses a token without handle access before its write function is used, and
                // accepts value_none as the request to clear the field.
                if (!token.handle || (record.kind != value_native_object && record.kind != value_none))
                    return source_failure(zoq_source_type_mismatch, "not a handle of a program class");
                zoq_managed_object* object =
                    record.kind == value_none
                        ? nullptr
                        : managed_object(static_cast<const source_class*>(static_cast<const void*>(record.data)),
                                         reinterpret_cast<void*>(static_cast<uintptr_t>(record.unsigned_value)));
                return token.handle->write(token.address, object)
                           ? 0
                           : source_failure(zoq_source_type_mismatch, "an object of another class");
            });
        },
        // observe_handle: the program does not announce its stores; an
        // observed field is read when the library binds it.
        [](const void*, void (*)(void*, bool), void*, void (*)(void*), void (*)(void*)) -> unsigned long long {
            static std::atomic<unsigned long long> next{1};
            // Ids run 1, 2, 3 and so on, and the atomic step keeps them distinct between threads.
            return next++;
        },
        // unobserve_handle
        [](unsigned long long) { return 0; },
        // array_token
        [](const void* token, const char* operation, const void* arguments, unsigned int count, void* output) {
            return source_guarded([&] {
                const source_token& held = token_of(token);
                auto& reply = *static_cast<script_value*>(output);
                if (!held.array) return source_failure(zoq_source_type_mismatch, "not an array of the compiled program");
                // Makes a second token that the library releases on its own. This comes after the
                // array test, so string tokens, whose address points into themselves, are not
                // copied here.
                if (std::string_view(operation) == "retain") {
                    reply = script_value{};
                    reply.kind = value_reference;
                    reply.unsigned_value = reinterpret_cast<uintptr_t>(new source_token(held));
                    return 0;
                }
                // The stored function was chosen for the array's element type, so the address can
                // be cast back correctly there.
                return held.array->operate(held.address, operation, static_cast<const script_value*>(arguments),
                                           count, reply);
            });
        },
        // object_field
        [](const void*, const char*, const char* name, void**) {
            return source_failure(zoq_source_invalid,
                                  "the field " + std::string(name) + " is not available to script modules");
        },
        // read_value
        [](const void*, void*) { return source_failure(zoq_source_invalid, "not a value field"); },
        // write_value
        [](const void*, const void*) { return source_failure(zoq_source_invalid, "not a value field"); },
        // create_array
        [](const char*, void**) {
            return source_failure(zoq_source_invalid, "arrays of the compiled program are not available to script modules");
        },
        // create_string
        [](const char* data, unsigned int size, void** output) {
            auto* token = new source_token{value_string, nullptr, nullptr, nullptr, ::string(data ? data : "", data ? size : 0),
                                           nullptr, {}};
            // Set after construction because the address of text is not known before. The token
            // has to stay at its heap address from then on.
            token->address = &token->text;
            *output = token;
            return 0;
        },
    };
    return access;
}

// The host callback: index into the program's function table.
inline const char* answer_host_call(unsigned int function, const host_argument* arguments, unsigned int count,
                                    script_value* result) {
    // Tested before the range check, which would turn this index into a failure text.
    if (function == 0xFFFFFFFEu) return nullptr; // the call stack of a script exception
    const std::vector<host_function>& functions = *program_module().functions;
    // An entry without an invoker is refused like an index past the end; the caller gets the
    // number in the text.
    if (function >= functions.size() || !functions[function].invoke)
        return failure_text("no program function " + std::to_string(function));
    // Done before the call so that the texts written for its result and outputs are still there
    // when the library reads them.
    call_texts().clear();
    // The library passes the arguments as const, but write_back stores output values in the same
    // records, so the const is removed here.
    return functions[function].invoke(functions[function].function, const_cast<host_argument*>(arguments), count,
                                      result);
}

// The library beside the program: lib/subscripts/, lib/, then the system's search.
#if defined(_WIN32)
inline void* open_library() {
    // Resolved from the executable's own location, so the working directory does not matter for
    // the first two attempts.
    const std::filesystem::path folder = zoq_platform::executable_path().parent_path() / "lib";
    for (const std::filesystem::path& path : {folder / "subscripts" / "subscripts.dll", folder / "subscripts.dll"})
        if (void* library = zoq_win32::LoadLibraryExW(path.c_str(), nullptr, 0)) return library;
    return zoq_win32::LoadLibraryExW(L"subscripts.dll", nullptr, 0);
}
inline void* library_symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(zoq_win32::GetProcAddress(static_cast<zoq_win32::HMODULE>(library), name));
}
#else
inline void* open_library() {
    // The same search as on Windows with the platform's file name: subfolder first, then lib, then
    // the loader's own paths.
    const std::filesystem::path folder = zoq_platform::executable_path().parent_path() / "lib";
    for (const std::filesystem::path& path : {folder / "subscripts" / "libsubscripts.so", folder / "libsubscripts.so"})
        if (void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
    return dlopen("libsubscripts.so", RTLD_NOW | RTLD_LOCAL);
}
inline void* library_symbol(void* library, const char* name) { return dlsym(library, name); }
#endif

// The library's functions with the program bound as its host, or a raise
// that names what is missing.
inline const library_calls& module_library() {
    // Runs once, even when several threads arrive together. A failure is remembered as null, so
    // later calls raise at once without a new attempt. The initializer must not call
    // module_library itself, since re-entering it is undefined.
    static const library_calls* calls = []() -> const library_calls* {
        void* library = open_library();
        if (!library) return nullptr;
        auto* table = new library_calls;
        bool complete = true;
        const auto bind = [&](auto& slot, const char* name) {
            // The slot's declared type supplies the cast, so it has to match the exported function
            // exactly.
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library_symbol(library, name));
            // One missing name makes the whole table unusable, which spares later code a null test
            // for single functions.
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
        bind(table->set_source_access, "zoq_scripting_set_source_access");
        bind(table->function_error_count, "zoq_scripting_function_error_count");
        bind(table->function_error, "zoq_scripting_function_error");
        bind(table->function_param_count, "zoq_scripting_function_param_count");
        if (!complete) return nullptr;
        const char* script = program_module().script;
        // Runs only when all names were found. The declaration text goes first, followed by the
        // callback under the same text and the object access table.
        table->configure(script);
        table->set_host(script, &answer_host_call);
        table->set_source_access(&program_source_access());
        return table;
    }();
    if (!calls) zoq_raise("script modules are unavailable: the subscripts library cannot be loaded");
    return *calls;
}

inline std::string library_error() {
    // Reaching this raises when the library is not loaded, since module_library runs first. A null
    // text becomes an empty string.
    const char* text = module_library().last_error();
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
        const library_calls& calls = module_library();
        // The index selects one import declaration. The handle is used for this call and is not
        // released here.
        script_function_handle* function = calls.program_import(static_cast<unsigned>(index));
        if (!function)
            zoq_raise("the imported function " + std::to_string(index) + " is not bound: " + library_error());
        // Sized before the arguments are written, so the records stay in place while index_of
        // walks through them.
        std::vector<script_value> values(sizeof...(A));
        std::size_t index_of = 0;
        // Has to precede the conversions, because string arguments are put into this list and
        // their records point there.
        call_texts().clear();
        (
            [&](const auto& argument) {
                using D = std::remove_cvref_t<decltype(argument)>;
                // Objects and other types compile but raise when reached. Arguments go one way:
                // what the script does to its parameters is not copied back.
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
        // Comes before the status test, so the object is given back on failure as well.
        if (object) calls.result_release(object);
        if (status != 0) zoq_raise(library_error());
        return result_value<R>(result);
    }
};

inline void program_ref_release(uint64 id) { (void)id; }

} // namespace ZOQ_Scripting_Internal

// ---------------------------------------------------------------------------
// The script types of the subscripts plugin.

namespace ZOQ_Scripting_Internal {

// A dictionary entry as an argument record; false for values that cannot cross.
// An object of a shared class as the library's native object record (null
// handles cross as null); false for other objects.
inline bool program_object_record(zoq_managed_object* object, script_value& record) {
    // The null case is a native object record without an address, which handle_from_argument and
    // store_result both read as no object.
    record = script_value{};
    record.kind = value_native_object;
    if (!object) return true;
    const source_class* descriptor = source_class_of(typeid(*object));
    // Looks at the object's real class and demands that it is marked shared. The record takes no
    // ownership share, so the caller's handle has to keep the object alive during the call.
    void* typed = descriptor && descriptor->shared ? descriptor->from_managed(object) : nullptr;
    if (!typed) return false;
    record.signed_value = 1;
    record.unsigned_value = reinterpret_cast<uintptr_t>(typed);
    record.data = reinterpret_cast<const char*>(descriptor);
    record.type = descriptor->script_name;
    return true;
}

inline bool argument_record(const ::var& entry, script_value& record) {
    // any_cast matches the stored type exactly and does not convert: a std::any that holds a plain
    // int fits none of these tests, and the function returns false.
    const std::any& value = entry.native();
    if (const bool* flag = std::any_cast<bool>(&value))
        value_to_record(*flag, record);
    else if (const int64* number = std::any_cast<int64>(&value))
        value_to_record(*number, record);
    else if (const uint64* count = std::any_cast<uint64>(&value))
        value_to_record(*count, record);
    else if (const double* real = std::any_cast<double>(&value))
        value_to_record(*real, record);
    else if (const ::string* text = std::any_cast<::string>(&value))
        value_to_record(*text, record);
    else if (const auto* handle = std::any_cast<zoq_handle<zoq_managed_object>>(&value))
        return program_object_record(handle->get(), record);
    else
        return false;
    return true;
}

// Widens the result to the types that argument_record recognizes, so a stored value can be passed
// to another call. A uint8 of 7 is stored as the uint64 7.
inline void store_result(::dictionary& values, const script_value& result) {
    switch (result.kind) {
    case value_none:
        // Leaves the dictionary without a "0" entry, which also happens for an object record
        // without an object.
        break;
    case value_bool:
        values.set("0", result.signed_value != 0);
        break;
    case value_string:
        values.set("0", value_from_record<::string>(result));
        break;
    case value_native_object:
        // The record's address becomes a handle with shared ownership here, so the dictionary
        // keeps the object after the library's hold has ended.
        if (zoq_managed_object* object = managed_object(reinterpret_cast<const source_class*>(result.data),
                                                        reinterpret_cast<void*>(uintptr_t(result.unsigned_value))))
            values.set("0", zoq_handle<zoq_managed_object>(object->zoq_shared_self()));
        break;
    case value_float:
    case value_double:
        values.set("0", result.double_value);
        break;
    case value_uint8:
    case value_uint16:
    case value_uint32:
    case value_uint64:
        values.set("0", value_from_record<uint64>(result));
        break;
    // Covers the signed integer kinds, whose number sits in signed_value.
    default:
        values.set("0", value_from_record<int64>(result));
        break;
    }
}

} // namespace ZOQ_Scripting_Internal

// Owns one function handle of the library from construction to destruction, so the same handle
// must not be given to two of these objects.
class script_function : public zoq_managed_object {
public:
    explicit script_function(ZOQ_Scripting_Internal::script_function_handle* handle) : handle_(handle) {}
    ~script_function() override {
        if (handle_) ZOQ_Scripting_Internal::module_library().function_release(handle_);
    }
    string get_name() const { return ZOQ_Scripting_Internal::module_library().function_name(handle_); }
    // Passes the entries "1", "2", ... of `arguments` as the parameters; the
    // result goes under "0" of the emptied `arguments` (a new dictionary when
    // there is none). A failure returns null, emptying `arguments`, and
    // appends its text and the two call stacks to `errors`.
    zoq_handle<dictionary> call(const zoq_handle<dictionary>& arguments = nullptr,
                                const zoq_handle<zoq_array<string>>& errors = nullptr, int max_statement_count = 0) {
        using namespace ZOQ_Scripting_Internal;
        const library_calls& calls = module_library();
        call_texts().clear();
        std::vector<script_value> values;
        // The function's own parameter count bounds the loop, so surplus entries of the dictionary
        // are ignored.
        const unsigned parameters = calls.function_param_count(handle_);
        for (unsigned index = 1; arguments && index <= parameters; ++index) {
            const string key(std::to_string(index));
            // Stops at the first gap: with entries "1" and "3" for three parameters, one value is
            // passed and "3" is not looked at.
            if (!arguments->exists(key)) break;
            // The dictionary is emptied on failure too, so a caller cannot simply repeat the call
            // with it.
            if (!argument_record((*arguments)[key], values.emplace_back()))
                return failed(arguments, errors, "ERROR: Type mismatch for parameter " + std::to_string(index));
        }
        // Starts as value_none, the state that marks a function without a result further down.
        script_value result;
        void* object = nullptr;
        const int status = calls.function_call(handle_, values.data(), int(values.size()), &result,
                                               max_statement_count, &object, 1);
        // A returned program object is held by `object` until it is stored.
        const std::unique_ptr<void, void (*)(void*)> held(object, calls.result_release);
        // The texts are copied at once, before another library call could replace them. When the
        // library lists none, its last error stands in with two empty call stacks.
        if (status != 0) {
            std::vector<std::string> texts;
            for (int index = 0; index < calls.function_error_count(); ++index)
                texts.push_back(calls.function_error(unsigned(index)));
            if (texts.empty()) texts = {library_error(), "", ""};
            return failed(arguments, errors, texts);
        }
        // Runs after the call and before the result is stored, so old parameters do not mix with
        // "0". A returned object that lived just in this dictionary survives because held still
        // has it.
        if (arguments) arguments->delete_all();
        // Without a dictionary this returns null on success as well, so a caller who needs to tell
        // the two apart has to look at errors.
        if (result.kind == value_none) return arguments;
        zoq_handle<dictionary> output = arguments ? arguments : zoq_make_handle<dictionary>();
        store_result(*output, result);
        return output;
    }

private:
    static zoq_handle<dictionary> failed(const zoq_handle<dictionary>& arguments,
                                         const zoq_handle<zoq_array<string>>& errors, std::vector<std::string> texts) {
        // Brings the list to three entries, so errors grows by the message and two call stacks in
        // a fixed pattern. A type mismatch gives its text followed by two empty strings.
        if (texts.size() < 3) texts.resize(3);
        // With an empty message nothing is appended, not even the call stacks.
        if (errors && !texts[0].empty())
            for (const std::string& text : texts) errors->insert_last(string(text));
        if (arguments) arguments->delete_all();
        return nullptr;
    }
    static zoq_handle<dictionary> failed(const zoq_handle<dictionary>& arguments,
                                         const zoq_handle<zoq_array<string>>& errors, const std::string& text) {
        return failed(arguments, errors, std::vector<std::string>{text});
    }
    ZOQ_Scripting_Internal::script_function_handle* handle_;
};

// Owns one module handle and forwards to the library. The usual order is add_section, build, then
// a function lookup; the int results are the library's own codes, passed on unchanged.
class script_module : public zoq_managed_object {
public:
    explicit script_module(ZOQ_Scripting_Internal::script_module_handle* handle) : handle_(handle) {}
    ~script_module() override {
        if (handle_) ZOQ_Scripting_Internal::module_library().module_release(handle_);
    }
    int add_section(const string& name, const string& code, uint line_offset = 0) {
        return ZOQ_Scripting_Internal::module_library().add_section(handle_, name.c_str(), code.c_str(), int(line_offset));
    }
    int build() { return ZOQ_Scripting_Internal::module_library().build(handle_); }
    int bind_all_imported_functions() { return ZOQ_Scripting_Internal::module_library().bind_all_imported_functions(handle_); }
    uint set_access_mask(uint mask) { return ZOQ_Scripting_Internal::module_library().set_access_mask(handle_, mask); }
    // Keeps handle_ set, so the destructor still releases the handle afterwards.
    void discard() { ZOQ_Scripting_Internal::module_library().discard(handle_); }
    zoq_handle<script_function> get_function_by_name(const string& name) {
        return function(ZOQ_Scripting_Internal::module_library().function_by_name(handle_, name.c_str()));
    }
    zoq_handle<script_function> get_function_by_decl(const string& declaration) {
        return function(ZOQ_Scripting_Internal::module_library().function_by_decl(handle_, declaration.c_str()));
    }

private:
    static zoq_handle<script_function> function(ZOQ_Scripting_Internal::script_function_handle* handle) {
        // A failed lookup stays a null handle and is not wrapped, so the caller can test for it
        // directly.
        if (!handle) return nullptr;
        return zoq_make_handle<script_function>(handle);
    }
    ZOQ_Scripting_Internal::script_module_handle* handle_;
};

// The last failure text of the script module library.
inline string script_get_last_error() { return ZOQ_Scripting_Internal::library_error(); }

// Each successful call creates a new wrapper that releases its handle when it goes away. Null
// means that the library gave no module, and script_get_last_error has its text.
inline zoq_handle<script_module> script_get_module(const string& name, int mode = 1) {
    ZOQ_Scripting_Internal::script_module_handle* handle =
        ZOQ_Scripting_Internal::module_library().module_get(name.c_str(), unsigned(mode));
    if (!handle) return nullptr;
    return zoq_make_handle<script_module>(handle);
}
