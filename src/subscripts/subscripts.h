/* libsubscripts: the C interface of the run-time script modules. Every
 * function has C linkage and throws nothing; failures return the engine's
 * negative codes or null with the reason in the calling thread's last error.
 * Returned texts live in per-thread buffers of the library until the next call
 * on the same thread that writes the same buffer. */
#ifndef ZOQ_SUBSCRIPTS_H
#define ZOQ_SUBSCRIPTS_H

#include "zoq_scripting_execution.hpp"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#ifdef ZOQ_SUBSCRIPTS_BUILD
#define ZOQ_SUBSCRIPTS_API __declspec(dllexport)
#else
#define ZOQ_SUBSCRIPTS_API __declspec(dllimport)
#endif
#else
#define ZOQ_SUBSCRIPTS_API __attribute__((visibility("default")))
#endif

/* The one value record of the interface (56 bytes on 64-bit targets). */
typedef enum script_value_kind {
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
    value_native_object = 17,
    value_reference = 18,
    value_nested_array = 19,
    value_native_array = 20,
    value_ref_module_object = 21,
    value_ref_program_object = 22
} script_value_kind;

typedef struct script_value {
    int kind;
    long long signed_value;
    unsigned long long unsigned_value;
    double double_value;
    const char* data;
    unsigned int size;
    const char* type;
} script_value;

/* One argument of a host call (72 bytes on 64-bit targets). Calls of
 * declared host functions use lease and transport (zero when the library
 * sends the record); calls through the host-call functions describe a script
 * object passed by its fields in fields, field_count and has_fields. */
typedef struct host_field host_field;
typedef struct host_argument {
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
} host_argument;

/* The codes of host_argument.transport in calls of declared factories: the
 * library writes a request before the call, the compiled program overwrites
 * it with the answer; a request left unanswered fails its output. */
typedef enum host_transport {
    transport_none = 0,
    transport_borrowed = -2,            /* the record's object stays the library's */
    transport_array_handle = -3,        /* array handle output */
    transport_array_handle_answer = -4, /* an owning array token */
    transport_reference_handle = -5,    /* output handle of a reference type */
    transport_module_handle = -6,       /* output handle of a module-object type */
    transport_module_handle_answer = -8,
    transport_proxy_handle = -9,         /* output handle of a proxy class */
    transport_proxy_handle_answer = -10, /* the lease is new */
    transport_enum_reference = -11,      /* an enum by reference, in its cell */
    transport_reference_output = -12,    /* any other output by reference */
    transport_reference_output_answer = -14,
    transport_held_output = -15, /* output of a held type */
    transport_held_output_answer = -16
} host_transport;

struct host_field {
    const char* name;
    script_value value;
};

/* The compiled program's entry for host functions: the function index, the
 * argument records, their number and a zeroed result. Null or an empty text
 * means success, any other text is the failure. Index 0xFFFFFFFE carries the
 * call stack text of a script exception in place of the records and the
 * number of its frames as the count, without a result. */
typedef const char* (*zoq_scripting_host_callback)(unsigned int function, const host_argument* arguments,
                                                   unsigned int count, script_value* result);

/* A compiled program's handle on a script dictionary or any. */
typedef struct module_object_record module_object_record;
typedef void (*zoq_scripting_module_object_visitor)(void* user, const script_value* first, const script_value* second);

typedef struct script_module_handle script_module_handle;
typedef struct script_function_handle script_function_handle;

/* Engine, configuration and errors */
ZOQ_SUBSCRIPTS_API int zoq_scripting_configure(const char* text);
ZOQ_SUBSCRIPTS_API int zoq_scripting_initialize(void);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_last_error(void);
ZOQ_SUBSCRIPTS_API int zoq_scripting_message_count(void);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_message(unsigned index);
ZOQ_SUBSCRIPTS_API int zoq_scripting_function_error_count(void);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_function_error(unsigned index);
ZOQ_SUBSCRIPTS_API void zoq_scripting_garbage_collect(unsigned flags);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_engine_configuration(void);
/* The stack measurement report of a program's sections, compiled on an engine
 * of its own (see measure/measure_stack.h); per thread, valid until the next call. */
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_measure_stack(const char* option_lines, const char* plugin_names,
                                                           const char* const* section_names,
                                                           const char* const* section_texts, int section_count);
ZOQ_SUBSCRIPTS_API int zoq_scripting_thread_cleanup(void);
#ifndef _WIN32
/* A coroutine record: {engine thread state; runtime execution storage}. */
ZOQ_SUBSCRIPTS_API int zoq_scripting_coroutine_exchange(void** record);
ZOQ_SUBSCRIPTS_API void zoq_scripting_coroutine_release(void** record);
#endif

/* Execution and source-access contracts */
ZOQ_SUBSCRIPTS_API void zoq_scripting_set_execution_observer(const zoq_scripting_execution_observer* observer);
ZOQ_SUBSCRIPTS_API int zoq_scripting_set_source_access(const zoq_scripting_source_access* access);

/* Host binding: the program's declaration text and its host callback. */
ZOQ_SUBSCRIPTS_API int zoq_scripting_set_host(const char* declarations, zoq_scripting_host_callback callback);

/* Module objects */
ZOQ_SUBSCRIPTS_API module_object_record* zoq_scripting_module_object_create(int dictionary, const script_value* keys,
                                                                            const script_value* values, unsigned count);
ZOQ_SUBSCRIPTS_API module_object_record* zoq_scripting_module_object_retain(const module_object_record* record);
ZOQ_SUBSCRIPTS_API void zoq_scripting_module_object_release(module_object_record* record);
ZOQ_SUBSCRIPTS_API const void* zoq_scripting_module_object_identity(const module_object_record* record);
ZOQ_SUBSCRIPTS_API module_object_record* zoq_scripting_module_object_clone(const module_object_record* record);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_object_assign(module_object_record* destination,
                                                          const module_object_record* source);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_object_query(module_object_record* record, int kind, const char* key,
                                                         unsigned key_length,
                                                         zoq_scripting_module_object_visitor callback, void* user);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_object_mutate(module_object_record* record, int kind, const char* key,
                                                          unsigned key_length, const script_value* value);

/* Modules */
ZOQ_SUBSCRIPTS_API script_module_handle* zoq_scripting_module_get(const char* name, unsigned mode);
ZOQ_SUBSCRIPTS_API void zoq_scripting_module_release(script_module_handle* module);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_add_section(script_module_handle* module, const char* section_name,
                                                        const char* code, int line_offset);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_build(script_module_handle* module);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_save_bytecode(script_module_handle* module, int strip_debug_info,
                                                          const void** data, unsigned* size);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_load_bytecode(script_module_handle* module, const void* data, unsigned size,
                                                          int* debug_info_stripped);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_reset_globals(script_module_handle* module);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_bind_all_imported_functions(script_module_handle* module);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_bind_imported_function(script_module_handle* module, unsigned import_index,
                                                                   script_function_handle* function);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_compile_global(script_module_handle* module, const char* section_name,
                                                           const char* code, int line_offset);
ZOQ_SUBSCRIPTS_API script_function_handle* zoq_scripting_module_compile_function(script_module_handle* module,
                                                                                 const char* section_name,
                                                                                 const char* code, int add_to_module,
                                                                                 int line_offset);
ZOQ_SUBSCRIPTS_API void zoq_scripting_module_discard(script_module_handle* module);
ZOQ_SUBSCRIPTS_API unsigned zoq_scripting_module_function_count(script_module_handle* module);
ZOQ_SUBSCRIPTS_API unsigned zoq_scripting_module_global_count(script_module_handle* module);
ZOQ_SUBSCRIPTS_API unsigned zoq_scripting_module_imported_function_count(script_module_handle* module);
ZOQ_SUBSCRIPTS_API unsigned zoq_scripting_module_set_access_mask(script_module_handle* module, unsigned mask);
ZOQ_SUBSCRIPTS_API script_function_handle* zoq_scripting_module_function_by_index(script_module_handle* module,
                                                                                  unsigned index);
ZOQ_SUBSCRIPTS_API script_function_handle* zoq_scripting_module_function_by_name(script_module_handle* module,
                                                                                 const char* name);
ZOQ_SUBSCRIPTS_API script_function_handle* zoq_scripting_module_function_by_decl(script_module_handle* module,
                                                                                 const char* declaration);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_module_imported_function_decl(script_module_handle* module,
                                                                           unsigned index);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_imported_function_index(script_module_handle* module,
                                                                    const char* declaration);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_module_imported_function_module(script_module_handle* module,
                                                                             unsigned index);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_get_global(script_module_handle* module, unsigned index, script_value* out);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_module_global_decl(script_module_handle* module, unsigned index);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_global_index_by_decl(script_module_handle* module, const char* declaration);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_global_index_by_name(script_module_handle* module, const char* name);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_module_global_name(script_module_handle* module, unsigned index);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_module_name(script_module_handle* module);
ZOQ_SUBSCRIPTS_API int zoq_scripting_module_set_name(script_module_handle* module, const char* name);

/* Function handles and calls */
ZOQ_SUBSCRIPTS_API script_function_handle* zoq_scripting_function_clone(script_function_handle* function);
ZOQ_SUBSCRIPTS_API void zoq_scripting_function_release(script_function_handle* function);
ZOQ_SUBSCRIPTS_API unsigned zoq_scripting_function_param_count(script_function_handle* function);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_function_name(script_function_handle* function);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_function_namespace(script_function_handle* function);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_function_declaration(script_function_handle* function,
                                                                  int include_object_name, int include_namespace,
                                                                  int include_param_names);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_function_script(script_function_handle* function);
ZOQ_SUBSCRIPTS_API int zoq_scripting_function_line(script_function_handle* function);
ZOQ_SUBSCRIPTS_API const char* zoq_scripting_function_declared_at(script_function_handle* function, int* line,
                                                                  int* column);
ZOQ_SUBSCRIPTS_API unsigned zoq_scripting_function_flags(script_function_handle* function);
ZOQ_SUBSCRIPTS_API script_function_handle* zoq_scripting_program_import(unsigned index);
ZOQ_SUBSCRIPTS_API int zoq_scripting_function_call(script_function_handle* function, const script_value* arguments,
                                                   int argument_count, script_value* return_value,
                                                   int max_statement_count, void** object_result, int strict_types);
ZOQ_SUBSCRIPTS_API int zoq_scripting_function_call_outputs(script_function_handle* function,
                                                           const script_value* arguments, int argument_count,
                                                           script_value* return_value, void** object_result,
                                                           script_value* outputs);
ZOQ_SUBSCRIPTS_API int zoq_scripting_function_execute(script_function_handle* function, int max_statement_count);
ZOQ_SUBSCRIPTS_API void zoq_scripting_function_result_release(void* object);

#ifdef __cplusplus
}
#endif

#endif
