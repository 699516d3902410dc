/* ZOQ SDK: Plain C declarations shared with the script-module library: execution frames,
   stack positions, observers and the source-access contract. */
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* User-data tags: four ASCII characters read as a big-endian number. */
enum {
    zoq_scripting_execution_user_data = 0x5A4F5145,        /* "ZOQE": the library's admission table */
    zoq_scripting_native_reference_user_data = 0x5A4F5152, /* "ZOQR": a native reference observer */
    zoq_scripting_native_adapter_user_data = 0x5A4F514E    /* "ZOQN": native adapter functions */
};

/* One frame of the compiled program's call stack. */
typedef struct zoq_scripting_execution_frame {
    const char* declaration;
    const char* file;
    int line;
    int column;
} zoq_scripting_execution_frame;

/* A logical stack position: a block index and the free 32-bit words in that block. */
typedef struct zoq_scripting_stack_position {
    unsigned int block;
    long long free_words;
    int arguments_prepared;
} zoq_scripting_stack_position;

/* The program's view of module executions. The last four members may be null. */
typedef struct zoq_scripting_execution_observer {
    int (*begin)(void); /* negative refuses, 0: nested-call limit reached, positive admits */
    void (*end)(void);
    int (*reused_context)(void);
    void (*visit_caller)(void* user, void (*visit)(void* user, const zoq_scripting_execution_frame* frame));
    int (*stack_position)(zoq_scripting_stack_position* position);
    int (*enter_native_stack)(const zoq_scripting_stack_position* position);
    void (*leave_native_stack)(void);
    int (*call_frames)(unsigned int* used, unsigned int* capacity);
} zoq_scripting_execution_observer;

/* Hooks of the library's engine: 0 takes the engine's ordinary path. The last four may be null. */
typedef struct zoq_scripting_native_reference_observer {
    int (*system_call)(void* context, int function, int* pop_words);
    int (*object_copy)(void* engine, void* destination, void* source, int function);
    int (*property_address)(void* engine, void* object, int offset, void** address);
    int (*script_call)(void* context, int function);
    int (*script_destructor)(void* engine, void* object);
    int (*handle_store)(void* engine, void* address);
} zoq_scripting_native_reference_observer;

typedef enum zoq_scripting_source_status {
    zoq_source_ok = 0,
    zoq_source_invalid = -1,
    zoq_source_type_mismatch = -2,
    zoq_source_null = -3,
    zoq_source_read_only = -4,
    zoq_source_missing_field = -5,
    zoq_source_exception = -6
} zoq_scripting_source_status;

typedef enum zoq_scripting_source_cast_mode {
    zoq_source_cast_dynamic = 0,
    zoq_source_cast_nominal = 1,
    zoq_source_cast_runtime_object = 2
} zoq_scripting_source_cast_mode;

typedef struct zoq_scripting_source_description {
    const char* declared_type;
    const char* dynamic_type;
    const void* identity;
    unsigned int flags;
    const void* descriptor;
    void* object;
} zoq_scripting_source_description;

/* Field flags: 1 shared, 2 read-only, 4 native layout. */
typedef struct zoq_scripting_source_field {
    const char* name;
    const char* declaration;
    const void* address;
    unsigned int kind;
    unsigned int size;
    unsigned int flags;
} zoq_scripting_source_field;

/* How the library reaches the storage of the program's objects: size 168, version 14. */
typedef struct zoq_scripting_source_access {
    unsigned int size;
    unsigned int version;
    int (*retain)(const void* descriptor, void* object, void** lease);
    int (*release)(void* lease);
    int (*describe)(const void* lease, zoq_scripting_source_description* output);
    int (*cast)(const void* lease, const char* target, int mode, void** output);
    int (*field)(const void* lease, const char* declaring_type, const char* name, int writable,
                 zoq_scripting_source_field* output);
    int (*borrow_field)(const void* lease, const char* declaring_type, const char* name, int writable,
                        void** reference);
    int (*release_field)(void* reference);
    const char* (*last_error)(void);
    int (*borrow_primitive)(int kind, void* address, int writable, void** reference);
    int (*string_operation)(const void* reference, const char* operation, const void* arguments, unsigned int count,
                            void* output);
    int (*read_handle)(const void* reference, void** lease);
    int (*write_handle)(const void* reference, const void* value);
    unsigned long long (*observe_handle)(const void* reference, void (*changed)(void*, bool), void* context,
                                         void (*retain)(void*), void (*release)(void*));
    int (*unobserve_handle)(unsigned long long observation);
    int (*array_token)(const void* reference, const char* operation, const void* arguments, unsigned int count,
                       void* output);
    int (*object_field)(const void* lease, const char* declaring_type, const char* name, void** output);
    int (*read_value)(const void* reference, void* output);
    int (*write_value)(const void* reference, const void* value);
    int (*create_array)(const char* script_type, void** output);
    int (*create_string)(const char* data, unsigned int size, void** output);
} zoq_scripting_source_access;

#ifdef __cplusplus
}
#endif

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
#ifdef __cplusplus
static_assert(sizeof(zoq_scripting_source_access) == 168, "the source access contract is 168 bytes");
#else
_Static_assert(sizeof(zoq_scripting_source_access) == 168, "the source access contract is 168 bytes");
#endif
#endif
