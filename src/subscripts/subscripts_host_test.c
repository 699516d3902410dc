/* A C host that opens libsubscripts at run time, as a compiled program does,
 * and runs the library's tables through its C interface.
 *   subscripts_host_test <path of libsubscripts.so or subscripts.dll>
 * With script files after the library it runs each one's main() instead and
 * prints "== name" followed by what the script printed. */
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "subscripts.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#endif

/* Resolves the library's exports by name into one table of typed pointers and drives the engine
   through it, so a host needs no link-time dependency on the library. main picks one of three
   jobs: run the test functions, run script files, or offer files to the bytecode loader. The tests
   share this table, the failure count and one process-wide engine, so their order in main matters:
   configuration comes before the engine starts, and the checks that expect no bound program come
   before the host binding. A failed check prints its place and is counted, and the run goes on. */
static struct {
    __typeof__(zoq_scripting_configure)* configure;
    __typeof__(zoq_scripting_initialize)* initialize;
    __typeof__(zoq_scripting_last_error)* last_error;
    __typeof__(zoq_scripting_message_count)* message_count;
    __typeof__(zoq_scripting_message)* message;
    __typeof__(zoq_scripting_function_error_count)* function_error_count;
    __typeof__(zoq_scripting_function_error)* function_error;
    __typeof__(zoq_scripting_garbage_collect)* garbage_collect;
    __typeof__(zoq_scripting_engine_configuration)* engine_configuration;
    __typeof__(zoq_scripting_thread_cleanup)* thread_cleanup;
    __typeof__(zoq_scripting_set_execution_observer)* set_execution_observer;
    __typeof__(zoq_scripting_set_source_access)* set_source_access;
    __typeof__(zoq_scripting_module_get)* module_get;
    __typeof__(zoq_scripting_module_release)* module_release;
    __typeof__(zoq_scripting_module_add_section)* module_add_section;
    __typeof__(zoq_scripting_module_build)* module_build;
    __typeof__(zoq_scripting_module_save_bytecode)* module_save_bytecode;
    __typeof__(zoq_scripting_module_load_bytecode)* module_load_bytecode;
    __typeof__(zoq_scripting_module_reset_globals)* module_reset_globals;
    __typeof__(zoq_scripting_module_bind_all_imported_functions)* module_bind_all_imported_functions;
    __typeof__(zoq_scripting_module_discard)* module_discard;
    __typeof__(zoq_scripting_module_function_count)* module_function_count;
    __typeof__(zoq_scripting_module_imported_function_count)* module_imported_function_count;
    __typeof__(zoq_scripting_module_imported_function_module)* module_imported_function_module;
    __typeof__(zoq_scripting_module_imported_function_decl)* module_imported_function_decl;
    __typeof__(zoq_scripting_module_bind_imported_function)* module_bind_imported_function;
    __typeof__(zoq_scripting_module_function_by_index)* module_function_by_index;
    __typeof__(zoq_scripting_module_global_count)* module_global_count;
    __typeof__(zoq_scripting_module_global_decl)* module_global_decl;
    __typeof__(zoq_scripting_module_global_name)* module_global_name;
    __typeof__(zoq_scripting_program_import)* program_import;
    __typeof__(zoq_scripting_module_set_access_mask)* module_set_access_mask;
    __typeof__(zoq_scripting_module_function_by_decl)* module_function_by_decl;
    __typeof__(zoq_scripting_module_function_by_name)* module_function_by_name;
    __typeof__(zoq_scripting_module_get_global)* module_get_global;
    __typeof__(zoq_scripting_module_global_index_by_name)* module_global_index_by_name;
    __typeof__(zoq_scripting_module_name)* module_name;
    __typeof__(zoq_scripting_function_release)* function_release;
    __typeof__(zoq_scripting_function_declared_at)* function_declared_at;
    __typeof__(zoq_scripting_function_call)* function_call;
    __typeof__(zoq_scripting_function_call_outputs)* function_call_outputs;
    __typeof__(zoq_scripting_function_execute)* function_execute;
    __typeof__(zoq_scripting_set_host)* set_host;
    __typeof__(zoq_scripting_module_object_create)* module_object_create;
    __typeof__(zoq_scripting_module_object_query)* module_object_query;
    __typeof__(zoq_scripting_module_object_release)* module_object_release;
} api;

/* Raised on the main thread alone: the thread functions report through an int of their own instead
   of using the check macros, so no lock is needed. It is never reset, and a nonzero value at the
   end turns into exit code 1. */
static int failures = 0;

/* The do/while wrapper makes the macro one statement, so it can stand under an if without braces.
   The condition is evaluated once, which lets checks contain calls with side effects. Execution
   continues after a failure, so the following lines may then work with a null handle or an unset
   result. */
#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                                       \
            failures++;                                                                                                \
        }                                                                                                              \
    } while (0)
/* The actual text is fetched once into a_, because the argument is usually a library call and a
   second call could give another text or rewrite the buffer. The expected text is evaluated again
   when a mismatch is printed, so it should have no side effects. A null text counts as a failure
   and is printed as (null). */
#define CHECK_TEXT(actual, expected)                                                                                   \
    do {                                                                                                               \
        const char* a_ = (actual);                                                                                     \
        if (a_ == NULL || strcmp(a_, (expected)) != 0) {                                                               \
            printf("%s:%d: %s is \"%s\", not \"%s\"\n", __FILE__, __LINE__, #actual, a_ ? a_ : "(null)", (expected));  \
            failures++;                                                                                                \
        }                                                                                                              \
    } while (0)

/* Clears the whole record first, so data and type are null and size is 0 whatever the kind. The
   caller fills the one number field that fits the kind and passes 0 for the others: signed for
   value_int32, unsigned for value_uint64, double for value_double. For value_string the caller
   sets data and size afterwards. */
static script_value number(int kind, long long s, unsigned long long u, double d) {
    script_value v;
    memset(&v, 0, sizeof v);
    v.kind = kind;
    v.signed_value = s;
    v.unsigned_value = u;
    v.double_value = d;
    return v;
}

/* Takes a module from source text to callable: get, add the section, build, reset the globals. The
   section must be there before the build, and the globals are reset after it so that initialisers
   such as counter = 7 have run before a test reads them. The module name doubles as the section
   name, which is what error texts and call stacks show. The caller owns the returned handle and
   releases it. */
static script_module_handle* module_of(const char* name, const char* code) {
    script_module_handle* module = api.module_get(name, 2);
    CHECK(module != NULL);
    CHECK(api.module_add_section(module, name, code, 0) >= 0);
    CHECK(api.module_build(module) >= 0);
    CHECK(api.module_reset_globals(module) >= 0);
    return module;
}

/* Finds the function by its full declaration, calls it and gives the handle back, so callers hold
   nothing but the result. The engine's code is returned unchecked because many tests expect a
   failure: 0 is a finished run, 1 the statement limit, 3 a script exception, a negative value a
   refused call. If the declaration is not found, the check fails and the call with a null function
   returns -6. A limit of 0 is passed where no statement limit is wanted. */
static int call(script_module_handle* module, const char* declaration, const script_value* arguments, int count,
                script_value* result, int limit, int strict) {
    script_function_handle* function = api.module_function_by_decl(module, declaration);
    CHECK(function != NULL);
    int code = api.function_call(function, arguments, count, result, limit, NULL, strict);
    api.function_release(function);
    return code;
}

/* The host's number formatting must not change when the library starts. */
static int numbers_are_plain(void) {
    /* Tests both directions, since the C locale's decimal sign affects printing and parsing alike:
       with a decimal comma snprintf gives 1,5 and strtod stops at the point and returns 1. */
    char text[32];
    snprintf(text, sizeof text, "%.1f", 1.5);
    return strcmp(text, "1.5") == 0 && strtod("1.5", NULL) == 1.5;
}

/* Must be the first test: configure is accepted while no engine exists and returns -5 afterwards.
   The call depth set here stays in force for the whole process, and the stack hand-over test
   relies on it too. */
static void test_configuration_and_engine(void) {
    /* This small limit has to be replaced by the next configure call. If the 5 survived, the
       recursion of depth 50 below would fail. */
    CHECK(api.configure("//@zoq-option MAX_CALL_STACK_SIZE 5\n") == 0);
    /* One text covers several rules of the option reader: an unknown option is tolerated, a line
       may end in CRLF, and options after the section line do not count. Were the last line read,
       the limit would be 1 instead of 100 and the depth 50 call would overflow. */
    CHECK(api.configure("//@zoq-option OPTIMIZE_BYTECODE\n//@zoq-option NO_SUCH_OPTION 1\n"
                        "//@zoq-option MAX_CALL_STACK_SIZE 100\r\n"
                        "//@zoq-section main\n//@zoq-option MAX_CALL_STACK_SIZE 1\n") == 0);
    /* Checked before and after the engine starts, so a failure of the second check alone points at
       initialize as the cause. */
    CHECK(numbers_are_plain());
    CHECK(api.initialize() == 0);
    CHECK(numbers_are_plain());
    CHECK(api.configure("") == -5);
    CHECK(api.engine_configuration() != NULL);

    /* deep(n) needs n + 1 nested frames. With the limit of 100, deep(50) takes 51 and returns 50,
       while deep(200) would take 201 and ends as a script exception, code 3. */
    script_module_handle* module = module_of("depth", "int deep(int n) { return n == 0 ? 0 : 1 + deep(n - 1); }");
    script_value depth = number(value_int32, 50, 0, 0), result;
    CHECK(call(module, "int deep(int)", &depth, 1, &result, 0, 0) == 0);
    CHECK(result.kind == value_int32 && result.signed_value == 50);
    depth.signed_value = 200;
    CHECK(call(module, "int deep(int)", &depth, 1, &result, 0, 0) == 3);
    CHECK_TEXT(api.last_error(), "Stack overflow");
    api.module_release(module);
}

static void test_compile_errors(void) {
    script_module_handle* module = api.module_get("broken", 2);
    CHECK(api.module_add_section(module, "broken", "void f() { int x = ; }\nvoid g() { undefined(); }\n", 0) >= 0);
    CHECK(api.module_build(module) < 0);
    const char* error = api.last_error();
    /* The joined text starts with section and line, nine characters here, and has a line break
       between messages. The compiler's own messages must be present in place of a generic text
       about the build code. */
    CHECK(strncmp(error, "broken:1:", 9) == 0 && strchr(error, '\n') != NULL);
    CHECK(strstr(error, "build failed with code") == NULL);
    CHECK(api.message_count() == 3); /* the parser reports the bad expression twice */
    /* Single messages use a different layout from the joined text, with CRLF between file and
       line. The 23 compared characters end at the bracket, so the column is left open. */
    CHECK(strncmp(api.message(0), "file: broken\r\nline: 1 (", 23) == 0);
    /* The index equal to the count is the first one out of range and gives an empty text, not
       null. */
    CHECK_TEXT(api.message((unsigned)api.message_count()), "");
    api.module_release(module);
}

static void test_modules(void) {
    /* Mode 0 looks a module up without creating it. A missing module is an ordinary answer: null
       with an empty last error. An unknown mode gives null as well, but with a text, so a caller
       tells the two apart through last_error. */
    CHECK(api.module_get("absent", 0) == NULL);
    CHECK_TEXT(api.last_error(), "");
    CHECK(api.module_get("absent", 3) == NULL);
    CHECK_TEXT(api.last_error(), "invalid dynamic script module mode");

    /* Two requests for the same name give two distinct handles, each of which needs its own
       release. */
    script_module_handle* first = api.module_get("shared", 1);
    script_module_handle* second = api.module_get("shared", 1);
    CHECK(first != NULL && second != NULL && first != second);
    CHECK_TEXT(api.module_name(second), "shared");
    api.module_release(second);
    api.module_release(first);

    /* One global for each outcome: a string and an int that fit the value record, and a script
       class object that does not. */
    script_module_handle* globals =
        module_of("globals", "string word = \"abc\"; class C {} C object; int counter = 7;");
    script_value value;
    CHECK(api.module_get_global(globals, (unsigned)api.module_global_index_by_name(globals, "word"), &value) == 0);
    CHECK(value.kind == value_string && value.size == 3 && memcmp(value.data, "abc", 3) == 0);
    /* The position is looked up by name, so the test does not depend on the order in which the
       engine numbers globals. The same index must then appear in the error text. */
    const unsigned object = (unsigned)api.module_global_index_by_name(globals, "object");
    CHECK(api.module_get_global(globals, object, &value) == -12);
    char expected[80];
    snprintf(expected, sizeof expected, "unsupported or unavailable dynamic global value at index %u", object);
    CHECK_TEXT(api.last_error(), expected);
    CHECK(api.module_get_global(globals, (unsigned)api.module_global_index_by_name(globals, "counter"), &value) == 0);
    CHECK(value.kind == value_int32 && value.signed_value == 7);

    /* Imports: a module that uses a function of another, then a re-created provider. */
    script_module_handle* provider = module_of("provider", "int twice(int n) { return 2 * n; }");
    /* The import is declared here and stays unbound until the bind call further down. Building the
       module and resetting its globals work before that, since no initialiser calls twice. */
    script_module_handle* user =
        module_of("user", "import int twice(int) from \"provider\"; int use(int n) { return twice(n) + 1; }");
    CHECK(api.module_imported_function_count(user) == 1);
    CHECK_TEXT(api.module_imported_function_module(user, 0), "provider");
    CHECK(api.module_bind_all_imported_functions(user) >= 0);
    script_value argument = number(value_int32, 20, 0, 0), result;
    /* twice(20) is 40 and use adds 1, which gives 41. */
    CHECK(call(user, "int use(int)", &argument, 1, &result, 0, 0) == 0 && result.signed_value == 41);
    /* Discarding removes the module itself while the handle stays valid as an object: using it
       returns -15 with a text, and it must still be released. */
    api.module_discard(provider);
    CHECK(api.module_build(provider) == -15);
    CHECK_TEXT(api.last_error(), "dynamic script module is unavailable");
    api.module_release(provider);
    /* The new provider has the old name but triples its argument. After binding again, 3 * 20 + 1
       = 61 shows that the call reaches the new function; the old one would give 41. */
    provider = module_of("provider", "int twice(int n) { return 3 * n; }");
    CHECK(api.module_bind_all_imported_functions(user) >= 0);
    CHECK(call(user, "int use(int)", &argument, 1, &result, 0, 0) == 0 && result.signed_value == 61);

    /* Null handles give their empty values. */
    CHECK(api.module_function_count(NULL) == 0);
    CHECK_TEXT(api.module_name(NULL), "");
    /* Functions that return a code report a null handle with a negative one, -5 for the module and
       -6 for the function, whereas counts and texts fall back to 0 and the empty text. */
    CHECK(api.module_get_global(NULL, 0, &value) == -5);
    CHECK(api.function_call(NULL, NULL, 0, NULL, 0, NULL, 0) == -6);
    api.module_release(provider);
    api.module_release(user);
    api.module_release(globals);
}

/* Saves the same module with and without debug information, loads it under another name and calls
   it. The source module stays alive through both rounds and serves the argument checks at the end. */
static void test_bytecode(void) {
    script_module_handle* source = module_of("saved", "int square(int n) { return n * n; }");
    for (int strip = 0; strip <= 1; strip++) {
        const void* data = NULL;
        unsigned size = 0;
        CHECK(api.module_save_bytecode(source, strip, &data, &size) == 0 && size > 0);
        /* The saved bytes are read through a pointer that the library hands out and that is never
           freed here. The copy belongs to the test, so its lifetime does not depend on later
           library calls. */
        char* copy = malloc(size);
        memcpy(copy, data, size);
        script_module_handle* loaded = api.module_get("loaded", 2);
        /* Starts at -1, which matches neither round, so a load that leaves the output unwritten
           fails the comparison. */
        int stripped = -1;
        CHECK(api.module_load_bytecode(loaded, copy, size, &stripped) >= 0);
        CHECK(stripped == strip);
        CHECK(api.module_reset_globals(loaded) >= 0);
        script_value argument = number(value_int32, 9, 0, 0), result;
        CHECK(call(loaded, "int square(int)", &argument, 1, &result, 0, 0) == 0 && result.signed_value == 81);
        /* Half of the bytes must be refused even though the module already holds a good load, and
           the refusal must leave a text. Passing null for the debug flag is allowed. */
        CHECK(api.module_load_bytecode(loaded, copy, size / 2, NULL) < 0);
        CHECK(strlen(api.last_error()) > 0);
        free(copy);
        api.module_release(loaded);
    }
    script_module_handle* empty = api.module_get("empty", 2);
    /* A null pointer is an invalid argument, code -5, when a size is claimed for it. With size 0
       the call may fail for another reason, so the check merely excludes -5. */
    CHECK(api.module_load_bytecode(empty, NULL, 0, NULL) != -5);
    CHECK(api.module_load_bytecode(empty, NULL, 4, NULL) == -5);
    CHECK(api.module_save_bytecode(source, 0, NULL, NULL) == -5);
    api.module_release(empty);
    api.module_release(source);
}

/* Hostile bytecode: no prefix of a saved module loads, and seeded three-byte
 * mutations of it give a negative code or a module, never a crash. The shared
 * code lives in the loaded module alone (the source is discarded first), so a
 * failed load frees it. */
static void test_hostile_bytecode(void) {
    /* The source mixes many kinds of declaration so that the saved bytes contain many kinds of
       record: shared class, enum, function type, interface, inheritance, string, array and
       dictionary. total() uses them together: 4 from the area, 2 from numbers[1], 8 from twice(4),
       7 from the length of the title and 5 from the point, 26 in all. */
    script_module_handle* source =
        module_of("hostile_source", "shared class Point { int x; Point(int v) { x = v; } int get() { return x; } }\n"
                                    "shared Point@ make_point(int v) { return Point(v); }\n"
                                    "enum Colour { red, green = 4 }\n"
                                    "funcdef int Op(int);\n"
                                    "interface Shape { double area(); }\n"
                                    "class Square : Shape { double side; Square(double s) { side = s; }\n"
                                    "    double area() { return side * side; } }\n"
                                    "string title = \"hostile\";\n"
                                    "array<int> numbers = {1, 2, 3};\n"
                                    "int apply(Op@ op, int v) { return op(v); }\n"
                                    "int twice(int v) { return v * 2; }\n"
                                    "double total() { Shape@ s = Square(2); dictionary d = {{'k', green}};\n"
                                    "    return s.area() + numbers[1] + apply(twice, int(d['k'])) + title.length()\n"
                                    "        + make_point(5).get(); }\n");
    const void* data = NULL;
    unsigned size = 0;
    CHECK(api.module_save_bytecode(source, 0, &data, &size) == 0 && size > 0);
    /* Two buffers: saved keeps the good bytes for the whole test, and mutated is refilled from it
       in each round so that changes do not pile up. */
    unsigned char* saved = malloc(size);
    unsigned char* mutated = malloc(size);
    memcpy(saved, data, size);
    api.module_discard(source);
    script_module_handle* target = api.module_get("hostile", 2);
    /* Length 0 is included and the full size is not, since the complete bytes have to load below. */
    for (unsigned length = 0; length < size; length++)
        if (api.module_load_bytecode(target, saved, length, NULL) >= 0)
            printf("a prefix of %u of the %u bytes loads\n", length, size), failures++;
    /* A fixed seed gives the same 500 mutations on every run for a given saved size, so a failing
       round can be repeated. */
    unsigned seed = 55;
    for (int m = 0; m < 500; m++) {
        memcpy(mutated, saved, size);
        for (int k = 0; k < 3; k++) {
            /* A linear congruential step that relies on the defined wraparound of unsigned
               arithmetic. The low bits of such a generator repeat quickly, so the position is
               taken from bit 8 upwards and the new byte from bit 24 upwards. Two of the three
               changes may hit the same place, which leaves fewer changed bytes. */
            seed = seed * 1103515245u + 12345u;
            mutated[(seed >> 8) % size] = (unsigned char)(seed >> 24);
        }
        /* The code is ignored on purpose: a changed byte can still leave a loadable module, for
           instance inside a text. The test is that the process survives the call. */
        api.module_load_bytecode(target, mutated, size, NULL);
    }
    /* After all the refused and damaged loads, the same module must still accept the good bytes
       and compute the right sum. */
    CHECK(api.module_load_bytecode(target, saved, size, NULL) >= 0);
    CHECK(api.module_reset_globals(target) >= 0);
    script_value result;
    CHECK(call(target, "double total()", NULL, 0, &result, 0, 0) == 0 && result.double_value == 26.0);
    api.module_release(target);
    api.module_release(source);
    free(mutated);
    free(saved);
}

/* Every entry point that takes an index: below its count a value, at -1,
 * the count and the count + 1 the empty value or the documented failure. */
static script_module_handle* indexed;
/* Has the same signature as the module's import, int taking int, so that binding it can succeed
   for a valid index and the index is the sole reason for a refusal. test_index_bounds sets this
   handle and the module before any of the helpers below runs, and releases both afterwards. */
static script_function_handle* bindable;

/* Leaves the messages of a failed build behind and returns their number. The messages can still be
   read after the module's release, because they are not tied to the handle. */
static unsigned prepare_messages(void) {
    script_module_handle* broken = api.module_get("broken", 2);
    api.module_add_section(broken, "broken", "void f() { x; }", 0);
    CHECK(api.module_build(broken) < 0);
    api.module_release(broken);
    return (unsigned)api.message_count();
}
/* The script exception, code 3, fills the texts that function_error reads. The helper runs right
   before its checks, since a later call could replace those texts. */
static unsigned prepare_function_errors(void) {
    CHECK(call(indexed, "void fail()", NULL, 0, NULL, 0, 0) == 3);
    return (unsigned)api.function_error_count();
}
static unsigned prepare_functions(void) { return api.module_function_count(indexed); }
static unsigned prepare_globals(void) { return api.module_global_count(indexed); }
static unsigned prepare_imports(void) { return api.module_imported_function_count(indexed); }
static unsigned prepare_program_imports(void) { return 0; /* no program is bound yet */ }

/* Each of these predicates returns 1 when the entry point gives its documented empty value for the
   index. The text versions expect an empty string: strcmp needs a real pointer, so a null is not
   an accepted answer. */
static int message_empty(unsigned i) { return strcmp(api.message(i), "") == 0; }
static int function_error_empty(unsigned i) { return strcmp(api.function_error(i), "") == 0; }
/* A valid index yields a handle that must be given back, so release is called in both cases, also
   with null. Comparing the pointer afterwards does not touch the released object. */
static int function_empty(unsigned i) {
    script_function_handle* function = api.module_function_by_index(indexed, i);
    api.function_release(function);
    return function == NULL;
}
static int import_decl_empty(unsigned i) { return strcmp(api.module_imported_function_decl(indexed, i), "") == 0; }
static int import_module_empty(unsigned i) { return strcmp(api.module_imported_function_module(indexed, i), "") == 0; }
/* This predicate acts as well as asks: for a valid index it really binds the import to bindable.
   Any code other than -5 counts as an accepted index. */
static int import_unbindable(unsigned i) { return api.module_bind_imported_function(indexed, i, bindable) == -5; }
static int global_decl_empty(unsigned i) { return strcmp(api.module_global_decl(indexed, i), "") == 0; }
static int global_name_empty(unsigned i) { return strcmp(api.module_global_name(indexed, i), "") == 0; }
/* Needs both the code and the text, because -12 is also returned for other reasons. The fixed part
   has 57 characters and the largest index 10 digits, which fits into 80 with the terminator. */
static int global_unavailable(unsigned i) {
    script_value value;
    char expected[80];
    snprintf(expected, sizeof expected, "unsupported or unavailable dynamic global value at index %u", i);
    return api.module_get_global(indexed, i, &value) == -12 && strcmp(api.last_error(), expected) == 0;
}
static int program_import_empty(unsigned i) {
    script_function_handle* function = api.program_import(i);
    api.function_release(function);
    return function == NULL;
}

/* Runs one check over a table of entry points. prepare brings the engine into a state with
   something to index and returns the count; empty_at then tells whether an index gives the empty
   value. A new indexed function needs one row and two such helpers. */
static void test_index_bounds(void) {
    static const struct {
        const char* name;
        unsigned (*prepare)(void);
        int (*empty_at)(unsigned index);
    } entries[] = {
        {"message", prepare_messages, message_empty},
        {"function_error", prepare_function_errors, function_error_empty},
        {"module_function_by_index", prepare_functions, function_empty},
        {"module_imported_function_decl", prepare_imports, import_decl_empty},
        {"module_imported_function_module", prepare_imports, import_module_empty},
        {"module_bind_imported_function", prepare_imports, import_unbindable},
        {"module_get_global", prepare_globals, global_unavailable},
        {"module_global_decl", prepare_globals, global_decl_empty},
        {"module_global_name", prepare_globals, global_name_empty},
        {"program_import", prepare_program_imports, program_import_empty},
    };
    /* The import is never bound to its named provider here. Building does not need it, which gives
       the import entry points something to list. */
    indexed = module_of("indexed", "import int twice(int) from \"provider\";\n"
                                   "int first = 1; int second = 2;\n"
                                   "void fail() { throw(\"no\"); }\n"
                                   "int twice_of(int n) { return n * 2; }\n");
    bindable = api.module_function_by_decl(indexed, "int twice_of(int)");
    for (size_t e = 0; e < sizeof entries / sizeof entries[0]; e++) {
        const unsigned count = entries[e].prepare();
        /* The first value is -1 as unsigned. With one import the list is 4294967295, 1 and 2, all
           of which must be empty, while index 0 must not be. */
        const unsigned indices[] = {0xFFFFFFFFu, count, count + 1};
        /* The test for a positive count comes first because count - 1 would wrap to 4294967295 for
           an empty list, as happens for program_import. */
        if (count > 0 && entries[e].empty_at(count - 1))
            printf("%s: index %u below the count is empty\n", entries[e].name, count - 1), failures++;
        for (size_t i = 0; i < 3; i++)
            if (!entries[e].empty_at(indices[i]))
                printf("%s: index %u of %u is not empty\n", entries[e].name, indices[i], count), failures++;
    }
    api.function_release(bindable);
    api.module_release(indexed);
}

static void test_calls(void) {
    /* One function for each conversion under test. The scripts mostly return their argument, so
       the result record shows directly what the conversion did to it. */
    script_module_handle* module = module_of("calls", "int8 small(int8 v) { return v; }\n"
                                                      "int whole(int v) { return v; }\n"
                                                      "double wide(double v) { return v; }\n"
                                                      "uint length(const string &in s) { return s.length(); }\n"
                                                      "string echo(string s) { return s + \"!\"; }\n"
                                                      "bool flag(int v) { return v != 0; }\n"
                                                      "void fill(int &out v, string &out s) { v = 42; s = \"set\"; }\n"
                                                      "int add(int a, int b) { return a + b; }\n"
                                                      "void text(string s) {}\n"
                                                      "void spin() { for (;;) {} }\n");
    script_value result, argument = number(value_int32, 5, 0, 0);
    /* With the strict flag an int32 record is refused for an int8 parameter, although 5 would fit.
       The same call without the flag converts it and reports the result as int8. The strict
       message counts parameters from 1. */
    CHECK(call(module, "int8 small(int8)", &argument, 1, &result, 0, 1) == -12);
    CHECK_TEXT(api.last_error(), "ERROR: Type mismatch for parameter 1");
    /* The count covers fixed positions, not filled texts: three entries exist although the one at
       index 1 is empty here. */
    CHECK(api.function_error_count() == 3);
    CHECK_TEXT(api.function_error(1), "");
    CHECK(call(module, "int8 small(int8)", &argument, 1, &result, 0, 0) == 0);
    CHECK(result.kind == value_int8 && result.signed_value == 5);

    /* The strict flag does not refuse a double for an int parameter. In both modes the fraction is
       cut off and not rounded: 2.7 becomes 2, and 3.9 becomes 3. */
    argument = number(value_double, 0, 0, 2.7);
    CHECK(call(module, "int whole(int)", &argument, 1, &result, 0, 1) == 0 && result.signed_value == 2);
    argument = number(value_double, 0, 0, 3.9);
    CHECK(call(module, "int whole(int)", &argument, 1, &result, 0, 0) == 0 && result.signed_value == 3);
    /* 2 to the power 63 is one more than the largest signed 64-bit value and is exact as a double.
       Reading the record through its signed side would give a wrong or negative number. */
    argument = number(value_uint64, 0, 1ull << 63, 0);
    CHECK(call(module, "double wide(double)", &argument, 1, &result, 0, 0) == 0);
    CHECK(result.kind == value_double && result.double_value == 9.223372036854775808e18);

    /* The record claims five bytes but has no data. A null pointer must be taken as the empty
       string whatever the size says, hence length 0. */
    argument = number(value_string, 0, 0, 0);
    argument.size = 5;
    CHECK(call(module, "uint length(const string &in)", &argument, 1, &result, 0, 0) == 0);
    CHECK(result.kind == value_uint32 && result.unsigned_value == 0);
    argument.data = "hey";
    argument.size = 3;
    CHECK(call(module, "string echo(string)", &argument, 1, &result, 0, 0) == 0);
    /* Strings are compared by size and bytes, because the record carries its length and scripts
       may build strings with any content. */
    CHECK(result.kind == value_string && result.size == 4 && memcmp(result.data, "hey!", 4) == 0);

    argument = number(value_int32, 9, 0, 0);
    CHECK(call(module, "bool flag(int)", &argument, 1, &result, 0, 0) == 0);
    /* The result variable last held a string with a data pointer, so the null data and the zero
       unsigned side show that the library writes the whole record and leaves no remains of an
       earlier call. */
    CHECK(result.kind == value_bool && result.signed_value == 1 && result.unsigned_value == 0 && result.data == NULL);

    script_value arguments[3] = {number(value_int32, 1, 0, 0), number(value_int32, 2, 0, 0),
                                 number(value_int32, 3, 0, 0)};
    CHECK(call(module, "int add(int, int)", arguments, 3, &result, 0, 0) == -5);
    CHECK_TEXT(api.last_error(), "too many dynamic function arguments");
    /* Too few arguments are refused with the same code as too many; missing ones are not filled
       with defaults. */
    CHECK(call(module, "void text(string)", NULL, 0, &result, 0, 0) == -5);

    script_function_handle* out = api.module_function_by_decl(module, "void fill(int &out, string &out)");
    /* One slot for each argument, in parameter order. The integers passed in do not matter to the
       outcome, since fill assigns both parameters. */
    script_value outputs[2];
    CHECK(api.function_call_outputs(out, arguments, 2, &result, NULL, outputs) == 0);
    CHECK(outputs[0].kind == value_int32 && outputs[0].signed_value == 42);
    CHECK(outputs[1].kind == value_string && outputs[1].size == 3 && memcmp(outputs[1].data, "set", 3) == 0);
    /* The plain call checks the second argument against the string parameter and refuses the
       integer, where the call with outputs accepted it. This text counts from 0, so index 1 is the
       second argument. */
    CHECK(api.function_call(out, arguments, 2, &result, 0, NULL, 0) == -12);
    CHECK_TEXT(api.last_error(), "unsupported or mismatched dynamic argument at index 1");
    api.function_release(out);

    /* The array adds 1 + 2 + 3 = 6 and the dictionary 10 + 20 = 30, which gives 36. Iterating over
       a dictionary hands out the value first and the key second. */
    script_module_handle* loops = module_of(
        "loops", "int total() { array<int> a = {1, 2, 3}; int s = 0; foreach (int v : a) s += v;\n"
                 "dictionary d = {{'x', 10}, {'y', 20}}; foreach (auto value, auto key : d) s += int(value);\n"
                 "return s; }");
    CHECK(call(loops, "int total()", NULL, 0, &result, 0, 0) == 0 && result.signed_value == 36);
    api.module_release(loops);

    /* The script never ends by itself, so the statement limit is what brings control back. The run
       returns 1, not the exception code 3, and the number in the text is the limit that was
       passed. */
    script_function_handle* spin = api.module_function_by_decl(module, "void spin()");
    CHECK(api.function_execute(spin, 1000) == 1);
    CHECK_TEXT(api.last_error(), "dynamic script statement limit exceeded");
    CHECK_TEXT(api.function_error(0), "maximum statement count of 1000 exceeded");
    api.function_release(spin);
    api.module_release(module);
}

static void test_exception_texts(void) {
    script_module_handle* module = module_of("s", "void h() {}\n"
                                                  "void g() {\n"
                                                  "    throw(\"boom\"); h(); /* reported at the next statement */\n"
                                                  "}\n"
                                                  "void f() { g(); }\n");
    CHECK(call(module, "void f()", NULL, 0, NULL, 0, 0) == 3);
    CHECK_TEXT(api.last_error(), "boom");
    /* The three texts have fixed places: 0 is the exception with its position, 1 the script's call
       stack with the innermost function first, and 2 the call stack of the program around it.
       Without an observer the last one is an empty stack of size 0, not an empty text. */
    CHECK_TEXT(api.function_error(0), "Exception: boom in s void g() at line 3, 20");
    CHECK_TEXT(api.function_error(1), "Call stack size: 2\r\n\r\n"
                                      "Function: void g()\r\nFile: s\r\nLine: 3 (20)\r\n"
                                      "Function: void f()\r\nFile: s\r\nLine: 5 (12)\r\n\r\n");
    CHECK_TEXT(api.function_error(2), "Call stack size: 0\r\n\r\n\r\n");
    script_function_handle* g = api.module_function_by_name(module, "g");
    /* Both outputs start at a value that no position has, so an output left unwritten is noticed. */
    int line = -1, column = -1;
    CHECK_TEXT(api.function_declared_at(g, &line, &column), "s");
    CHECK(line == 2 && column == 1);
    api.function_release(g);
    api.module_release(module);
}

/* An observer that counts its runs and reports two program frames. */
static int begins, ends, admission = 1, reused;
/* Counts the attempt before it answers. The answer decides the run: 1 admits it, 0 means too many
   nested calls and a negative value means that admission failed. */
static int observe_begin(void) { return begins++, admission; }
static void observe_end(void) { ends++; }
/* While this returns nonzero, the library leaves the program's call stack text empty, as the test
   checks. */
static int observe_reused(void) { return reused; }
/* Reports the innermost frame first, the order in which the text lists them. The frames are
   locals, so a visitor has to take what it needs before this function returns. The inner frame has
   no section name, which appears as (unknown) in the text. */
static void observe_callers(void* user, void (*visit)(void*, const zoq_scripting_execution_frame*)) {
    zoq_scripting_execution_frame outer = {"void main()", "game.vsk", 10, 2}, inner = {"void run()", NULL, 4, 1};
    visit(user, &inner);
    visit(user, &outer);
}

static void test_execution_observer(void) {
    static const zoq_scripting_execution_observer observer = {
        observe_begin, observe_end, observe_reused, observe_callers, NULL, NULL, NULL, NULL};
    static const zoq_scripting_execution_observer incomplete = {observe_begin, observe_end, NULL, NULL,
                                                                NULL,          NULL,        NULL, NULL};
    /* Setting an observer returns nothing, so a refused record shows itself through last_error
       alone. This one has begin and end but lacks the other two callbacks that the complete
       observer supplies. */
    api.set_execution_observer(&incomplete);
    CHECK(strlen(api.last_error()) > 0);
    api.set_execution_observer(&observer);
    script_module_handle* module = module_of("observed", "void done() {}\n"
                                                         "void fails() { throw(\"x\"); }\n"
                                                         "void spin() { for (;;) {} }\n");
    /* One row for each way a run can end: normally with 0, by exception with 3, by statement limit
       with 1. In each case begin and end must be called exactly once, so that the program's own
       accounting stays balanced. */
    struct {
        const char* declaration;
        int limit, result;
    } runs[] = {{"void done()", 0, 0}, {"void fails()", 0, 3}, {"void spin()", 100, 1}};
    for (size_t i = 0; i < sizeof runs / sizeof runs[0]; i++) {
        begins = ends = 0;
        CHECK(call(module, runs[i].declaration, NULL, 0, NULL, runs[i].limit, 0) == runs[i].result);
        CHECK(begins == 1 && ends == 1);
    }
    CHECK(call(module, "void fails()", NULL, 0, NULL, 0, 0) == 3);
    CHECK_TEXT(api.function_error(2), "Call stack size: 2\r\n\r\n"
                                      "Function: void run()\r\nFile: (unknown)\r\nLine: 4 (1)\r\n"
                                      "Function: void main()\r\nFile: game.vsk\r\nLine: 10 (2)\r\n\r\n");
    reused = 1;
    CHECK(call(module, "void fails()", NULL, 0, NULL, 0, 0) == 3);
    CHECK_TEXT(api.function_error(2), "");
    reused = 0;

    /* A negative admission ends the call before it starts, so no end follows the begin. With
       admission 0 the end is called. Since the counter is not reset between the two calls, ends ==
       1 belongs to the second one. */
    begins = ends = 0, admission = -1;
    CHECK(call(module, "void done()", NULL, 0, NULL, 0, 0) == 3);
    CHECK_TEXT(api.last_error(), "native execution admission failed");
    CHECK(ends == 0);
    admission = 0;
    CHECK(call(module, "void done()", NULL, 0, NULL, 0, 0) == 3);
    CHECK_TEXT(api.last_error(), "Too many nested calls");
    CHECK(ends == 1);
    /* Admission and observer go back to their defaults, because both would otherwise affect the
       scripts of the following tests. */
    admission = 1;
    api.set_execution_observer(NULL);
    api.module_release(module);

    /* Apart from size and version the record stays zero and is refused with -1 and a text. Null is
       a valid argument and returns 0. */
    zoq_scripting_source_access access;
    memset(&access, 0, sizeof access);
    access.size = 168;
    access.version = 14;
    CHECK(api.set_source_access(&access) == -1);
    CHECK_TEXT(api.last_error(), "invalid native source storage access contract");
    CHECK(api.set_source_access(NULL) == 0);
}

/* The program's stack position and call frames continue in the module's
 * context: 95 program frames leave room for only a few script frames. */
static int position_block = 1;
/* The free words that report_position hands over together with the block number. The test changes
   the block and leaves this value alone. */
static long long position_words = 16;
/* Returning 1 tells the library that the position has been filled in. The block number is read
   from a variable so that the test can switch from an accepted block to a refused one without
   setting a new observer. */
static int report_position(zoq_scripting_stack_position* position) {
    position->block = (unsigned)position_block;
    position->free_words = position_words;
    position->arguments_prepared = 0;
    return 1;
}
static int report_frames(unsigned* used, unsigned* capacity) {
    *used = 95;
    *capacity = 0;
    return 1;
}

/* Relies on the call stack limit of 100 from the first test. With 95 frames reported as used,
   deep(3) needs 4 more and fits, whereas deep(10) needs 11 and overflows, though it would run
   easily on an empty stack. */
static void test_program_stack_hand_over(void) {
    static const zoq_scripting_execution_observer observer = {
        observe_begin, observe_end, observe_reused, observe_callers, report_position, NULL, NULL, report_frames};
    script_module_handle* module = module_of("handed", "int deep(int n) { return n == 0 ? 0 : 1 + deep(n - 1); }");
    api.set_execution_observer(&observer);
    script_value depth = number(value_int32, 3, 0, 0), result;
    CHECK(call(module, "int deep(int)", &depth, 1, &result, 0, 0) == 0 && result.signed_value == 3);
    depth.signed_value = 10;
    CHECK(call(module, "int deep(int)", &depth, 1, &result, 0, 0) == 3);
    CHECK_TEXT(api.last_error(), "Stack overflow");
    /* A block number the library does not accept makes the call fail with -1 before any script
       code runs, and it is set back afterwards for later use. */
    position_block = 31;
    CHECK(call(module, "int deep(int)", &depth, 1, &result, 0, 0) == -1);
    CHECK_TEXT(api.last_error(), "invalid native word stack position");
    position_block = 1;
    api.set_execution_observer(NULL);
    api.module_release(module);
}

/* The access mask decides which registered functions a module can see, and it takes effect at
   build time. With mask 1 the same source fails to compile because get_function_signature is
   hidden; with all bits set it builds. The section is added again after the failed build. */
static void test_interface_groups(void) {
    const char* code = "string name(int n) { return get_function_signature(n); }";
    script_module_handle* module = api.module_get("masked", 2);
    api.module_set_access_mask(module, 1);
    CHECK(api.module_add_section(module, "masked", code, 0) >= 0);
    CHECK(api.module_build(module) < 0);
    api.module_set_access_mask(module, 0xFFFFFFFFu);
    CHECK(api.module_add_section(module, "masked", code, 0) >= 0);
    CHECK(api.module_build(module) >= 0);
    api.module_release(module);

    /* __zoq_host_call is visible even under mask 1, so the module builds. The call then fails at
       run time because no program is bound, which holds only as long as this test runs before
       test_host_binding. */
    module = api.module_get("host", 2);
    api.module_set_access_mask(module, 1);
    CHECK(api.module_add_section(module, "host", "void f() { __zoq_host_call(99, 1); }", 0) >= 0);
    CHECK(api.module_build(module) >= 0);
    CHECK(call(module, "void f()", NULL, 0, NULL, 0, 0) == 3);
    CHECK_TEXT(api.last_error(), "the zoq_program module is unavailable");
    api.module_release(module);
}

/* The program side of the host bridge: a door has a width, host function 5
 * doubles its argument and 6 counts the fields of the object it receives. */
static int doors[8];
/* A door's token is its place in the array plus 1, so the first door is 1 and 0 never names a
   door. */
static int door_count = 0;
/* Records the token that function 9 received last, which lets the test see that the script's
   handle was really released. */
static int released_door = 0;
/* Static because the result record merely points to the text, which has to outlive the return from
   program_host. */
static char greeting[32];

/* Dispatches on the numbers given in the declaration text, which therefore have to match the case
   labels. Null reports success, any text becomes the script's exception. The result arrives
   zeroed, so a case sets no more than the fields it needs, and a method receives its object as the
   first argument. */
static const char* program_host(unsigned function, const host_argument* a, unsigned count, script_value* result) {
    switch (function) {
    case 1:
        *result =
            number(value_int32, a[0].value.signed_value + a[1].value.signed_value + a[2].value.signed_value, 0, 0);
        return NULL;
    case 2:
        /* The text is printed with its size as precision, as it is not assumed to end in a zero.
           The length goes back through the second argument's own record, which is how an output
           parameter returns its value; the cast removes the const for that. */
        snprintf(greeting, sizeof greeting, "hi %.*s", (int)a[0].value.size, a[0].value.data);
        ((host_argument*)a)[1].value.signed_value = (long long)a[0].value.size;
        result->kind = value_string;
        result->data = greeting;
        result->size = (unsigned)strlen(greeting);
        return NULL;
    case 3:
        /* Stores the width first and raises the count afterwards, so the first door lies at index
           0 and gets token 1. Function 4 subtracts 1 again to find it. */
        doors[door_count] = (int)a[0].value.signed_value;
        *result = number(value_uint64, 0, (unsigned long long)++door_count, 0);
        return NULL;
    case 4:
        *result = number(value_int32, doors[a[0].value.unsigned_value - 1], 0, 0);
        return NULL;
    case 5:
        *result = number(value_int32, 2 * a[0].value.signed_value, 0, 0);
        return NULL;
    /* Packs two facts into one number: ten times the field count, plus 1 if the second field is
       named b. An object with the fields a and b gives 21, and an argument without fields gives
       -1. */
    case 6:
        *result = number(
            value_int32,
            a[0].has_fields ? (long long)a[0].field_count * 10 + (strcmp(a[0].fields[1].name, "b") == 0) : -1, 0, 0);
        return NULL;
    case 9:
        released_door = (int)a[0].value.unsigned_value;
        return NULL;
    case 7:
        return "the door is locked";
    default:
        return count == 0 ? "no such function" : "unexpected arguments";
    }
}

/* Counts visits that carry a key through the int behind user. The dictionary test expects one
   visit for each of its two entries. */
static void count_entries(void* user, const script_value* key, const script_value* value) {
    (void)value;
    if (key != NULL) ++*(int*)user;
}

/* Number formatting in scripts keeps "." under a host locale with a decimal comma. */
static void test_decimal_comma_locale(void) {
    /* The same locales have different names on different systems, so several are tried and the
       loop stops at the first one that setlocale accepts. */
    static const char* const names[] = {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "German", "fr_FR.UTF-8"};
    const char* chosen = NULL;
    for (size_t i = 0; i < sizeof names / sizeof names[0] && chosen == NULL; i++)
        chosen = setlocale(LC_NUMERIC, names[i]);
    /* A locale may exist and still use a point, so the sign itself is checked. Without a comma the
       test would prove nothing and is left out with a notice, not counted as failed. */
    if (chosen == NULL || strcmp(localeconv()->decimal_point, ",") != 0) {
        setlocale(LC_NUMERIC, "C");
        printf("no locale with a decimal comma: formatting check skipped\n");
        return;
    }
    /* Covers two ways of formatting, the explicit function with two decimals and the implicit
       conversion when a number is joined to a string. Together they give the nine characters 1.50
       0.25. */
    script_module_handle* module =
        module_of("numbers", "string f() { return format_float(1.5, '', 0, 2) + ' ' + 0.25; }");
    script_value result;
    memset(&result, 0, sizeof result);
    CHECK(call(module, "string f()", NULL, 0, &result, 0, 0) == 0);
    CHECK(result.size == 9 && memcmp(result.data, "1.50 0.25", 9) == 0);
    api.module_discard(module);
    api.module_release(module);
    /* The locale belongs to the whole process, so it is set back before other code prints or
       parses numbers. */
    setlocale(LC_NUMERIC, "C");
}

static void test_host_binding(void) {
    /* Each directive ties a number to a script declaration, and program_host receives that number
       as its function index. Functions 5 and 6 are not declared here and are reached by number
       through __zoq_host_call_result. The lines after the section directive are the program's own
       source. */
    static const char declarations[] =
        "//@zoq-type 4294967295 door\n"
        "//@zoq-release 9\n"
        "//@zoq-api 1 4294967295 \tint sum3(int a, int b, int c)\n"
        "//@zoq-api 2 4294967295 \tstring greet(const string &in name, int &out length)\n"
        "//@zoq-factory 3 4294967295 door\tdoor@ f(int width)\n"
        "//@zoq-method 4 4294967295 door\tint width() const\n"
        "//@zoq-api 7 4294967295 \tvoid open()\n"
        "//@zoq-section main\n"
        "int program_function() { return 0; }\n";
    CHECK(api.set_host(declarations, program_host) == 0);
    /* f() gathers its results in one number with a decimal place for each. The field count is
       multiplied by 0 there, because g() checks it separately. */
    script_module_handle* module =
        module_of("bridge", "class P { int a = 1; string b = 'x'; }\n"
                            "int f() {\n"
                            "  int n; string g = greet('ann', n);\n"
                            "  door@ d = door(7);\n"
                            "  int twice; __zoq_host_call_result(5, twice, 21);\n"
                            "  int fields; __zoq_host_call_result(6, fields, P());\n"
                            "  return sum3(1, 2, 3) * 100000 + n * 10000 + d.width() * 1000 + twice * 10 + (g == 'hi "
                            "ann' ? 1 : 0) + fields * 0;\n"
                            "}\n"
                            "int g() { int fields; __zoq_host_call_result(6, fields, P()); return fields; }\n"
                            "void h() { open(); }\n");
    script_value result;
    memset(&result, 0, sizeof result);
    CHECK(call(module, "int f()", NULL, 0, &result, 0, 0) == 0);
    /* Read from the left: sum3 gives 6, the length of ann 3, the door's width 7, the doubled
       argument 42 and the matching greeting 1, thus 600000 + 30000 + 7000 + 420 + 1. A wrong digit
       shows which call failed. */
    CHECK(result.signed_value == 637421);
    /* The door handle is a local of f(), so its release reaches function 9 by the time the call
       returns. It carries token 1 because this is the first door made. */
    CHECK(released_door == 1);
    CHECK(call(module, "int g()", NULL, 0, &result, 0, 0) == 0);
    CHECK(result.signed_value == 21);
    /* The text returned by the host function arrives unchanged as the script exception's message. */
    CHECK(call(module, "void h()", NULL, 0, NULL, 0, 0) == 3);
    CHECK_TEXT(api.last_error(), "the door is locked");
    api.module_discard(module);
    api.module_release(module);

    /* Keys and values are parallel arrays: entry i of one belongs to entry i of the other. The
       values differ in kind to show that a dictionary takes mixed content. */
    const script_value keys[2] = {number(value_string, 0, 0, 0), number(value_string, 0, 0, 0)};
    script_value values[2] = {number(value_int32, 5, 0, 0), number(value_double, 0, 0, 2.5)};
    ((script_value*)keys)[0].data = "a";
    ((script_value*)keys)[0].size = 1;
    ((script_value*)keys)[1].data = "b";
    ((script_value*)keys)[1].size = 1;
    module_object_record* dictionary = api.module_object_create(1, keys, values, 2);
    int entries = 0;
    /* No key is given because this query visits the whole dictionary. The record came from create,
       so it is released here once. */
    CHECK(api.module_object_query(dictionary, 1, NULL, 0, count_entries, &entries) == 1);
    CHECK(entries == 2);
    api.module_object_release(dictionary);
}

#ifdef _WIN32
/* Looks at the new thread's last error before making any failing call: it must be empty although
   the main thread has just left one. Then it causes an error of its own. The answer goes to the
   caller's int, which is read after the thread has ended. */
static DWORD WINAPI other_thread(void* seen)
#else
static void* other_thread(void* seen)
#endif
{
    *(int*)seen = strcmp(api.last_error(), "") == 0;
    script_module_handle* module = api.module_get("thread", 3);
    *(int*)seen = *(int*)seen && module == NULL && strcmp(api.last_error(), "invalid dynamic script module mode") == 0;
    return 0;
}

/* Calls from several threads at once: the engine mutex is released while a
 * script runs, and each thread keeps its own results and errors. */
static script_module_handle* shared_module;

#ifdef _WIN32
static DWORD WINAPI calling_thread(void* ok)
#else
static void* calling_thread(void* ok)
#endif
{
    /* Each thread fetches and releases its own function handle and shares nothing but the module,
       which the main thread keeps alive until the threads have ended. */
    script_function_handle* function = api.module_function_by_decl(shared_module, "int sum(int)");
    /* The sum from 1 to i has the closed form i * (i + 1) / 2, for example 19900 for i = 199. Each
       round expects another value, so a result mixed up between threads is likely to be noticed. */
    for (int i = 0; i < 200; i++) {
        script_value argument = number(value_int32, i, 0, 0), result;
        if (api.function_call(function, &argument, 1, &result, 0, NULL, 0) != 0 ||
            result.signed_value != (long long)i * (i + 1) / 2)
            *(int*)ok = 0;
    }
    api.function_release(function);
    /* Comes last, after the function handle is released and no more script calls follow on this
       thread. */
    if (api.thread_cleanup() != 0) /* a thread that ran scripts gives back its engine data */
        *(int*)ok = 0;
    return 0;
}

static void test_concurrent_calls(void) {
    shared_module = module_of("concurrent", "int sum(int n) { int s = 0; for (int i = 1; i <= n; i++) s += i; "
                                            "return s; }");
    /* One int for each thread, so the threads write to separate places and need no lock. They
       start at 1 and are set to 0 on a wrong result. */
    int ok[4] = {1, 1, 1, 1};
#ifdef _WIN32
    HANDLE threads[4];
    for (int i = 0; i < 4; i++) threads[i] = CreateThread(NULL, 0, calling_thread, &ok[i], 0, NULL);
    WaitForMultipleObjects(4, threads, TRUE, INFINITE);
    for (int i = 0; i < 4; i++) CloseHandle(threads[i]);
#else
    pthread_t threads[4];
    for (int i = 0; i < 4; i++) pthread_create(&threads[i], NULL, calling_thread, &ok[i]);
    for (int i = 0; i < 4; i++) pthread_join(threads[i], NULL);
#endif
    CHECK(ok[0] && ok[1] && ok[2] && ok[3]);
    /* Released after the threads have been joined, since they call into this module until they
       end. */
    api.module_release(shared_module);
}

#ifndef _WIN32
/* A coroutine record gives the calls made inside it their own engine thread
 * state and execution storage; exchanging again restores the thread's. */
static void test_coroutine_exchange(void* library) {
    /* Looked up here and not through the table, because these two functions are not declared on
       Windows, while the table is loaded on each platform. */
    __typeof__(zoq_scripting_coroutine_exchange)* exchange =
        (__typeof__(zoq_scripting_coroutine_exchange)*)dlsym(library, "zoq_scripting_coroutine_exchange");
    __typeof__(zoq_scripting_coroutine_release)* release =
        (__typeof__(zoq_scripting_coroutine_release)*)dlsym(library, "zoq_scripting_coroutine_release");
    CHECK(exchange != NULL && release != NULL);
    script_module_handle* module = module_of("coroutine", "int one() { return 1; }");
    /* An empty record stands for a coroutine that has not run yet. The first exchange parks the
       thread's own state in it, and the call that follows runs on new state. */
    void* record[2] = {NULL, NULL};
    CHECK(exchange(record) == 0);
    script_value result;
    CHECK(call(module, "int one()", NULL, 0, &result, 0, 0) == 0 && result.signed_value == 1);
    /* The second exchange swaps back: the thread has its old state again and the record holds what
       the coroutine built up, which is why both entries must now be filled. */
    CHECK(exchange(record) == 0);
    CHECK(record[0] != NULL && record[1] != NULL);
    /* The thread's restored state must work for a normal call before the coroutine's state is
       freed. Release then sets both entries to null. */
    CHECK(call(module, "int one()", NULL, 0, &result, 0, 0) == 0);
    release(record);
    CHECK(record[0] == NULL && record[1] == NULL);
    api.module_release(module);
}
#endif

static void test_threads(void) {
    /* Leaves an error on the main thread first, so that the empty text seen by the new thread
       shows that errors are kept apart. */
    CHECK(api.module_get("main thread", 3) == NULL);
    int seen = 0;
#ifdef _WIN32
    HANDLE thread = CreateThread(NULL, 0, other_thread, &seen, 0, NULL);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_t thread;
    pthread_create(&thread, NULL, other_thread, &seen);
    pthread_join(thread, NULL);
#endif
    CHECK(seen);
    CHECK_TEXT(api.last_error(), "invalid dynamic script module mode");
}

/* The file's bytes with a terminating zero; their count goes to *length. */
static char* read_text(const char* path, size_t* length) {
    /* Binary mode keeps the byte count equal to the file size and leaves bytecode untouched by
       line-end conversion. The caller frees the returned buffer; null means that the file could
       not be opened. */
    FILE* file = fopen(path, "rb");
    if (file == NULL) return NULL;
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* text = malloc((size_t)size + 1);
    const size_t read = fread(text, 1, (size_t)size, file);
    /* The terminator goes after the bytes actually read, which may be fewer than the size measured
       before. It is not included in the reported length. */
    text[read] = 0;
    fclose(file);
    if (length) *length = read;
    return text;
}

/* The file name without folders and extension. */
static void stem_of(const char* path, char* stem, size_t capacity) {
    const char* start = path;
    /* Accepts both kinds of separator on each platform and keeps the part after the last one. */
    for (const char* c = path; *c; c++)
        if (*c == '/' || *c == '\\') start = c + 1;
    snprintf(stem, capacity, "%s", start);
    /* Searched in the copied file name, so dots in folder names do not matter. Only the last
       extension goes: dir/a.b.vsk becomes a.b. */
    char* dot = strrchr(stem, '.');
    if (dot) *dot = 0;
}

/* Runs main() of every script with all access bits; what goes wrong is printed
 * as the script's output, so the comparison shows it. */
static int run_scripts(int count, char** paths) {
    /* No options are set in this mode, so the engine runs with its defaults. A failure to start is
       the only one that changes the exit code; script failures go into the output and leave it at
       0. */
    if (api.initialize() != 0) {
        printf("initialize: %s\n", api.last_error());
        return 1;
    }
    for (int i = 0; i < count; i++) {
        char name[256];
        stem_of(paths[i], name, sizeof name);
        printf("== %s\n", name);
        /* Flushed before the script runs, because the library may write through a buffer of its
           own and its text could otherwise appear ahead of this heading. */
        fflush(stdout);
        char* code = read_text(paths[i], NULL);
        /* An unreadable file leaves code null and skips the module, so one test below covers both
           failures. Freeing a null pointer there has no effect. */
        script_module_handle* module = code ? api.module_get(name, 2) : NULL;
        if (module == NULL) {
            printf("unable to load %s\n", paths[i]);
            free(code);
            continue;
        }
        api.module_set_access_mask(module, 0xFFFFFFFFu);
        script_function_handle* entry = NULL;
        /* The steps are chained so that the first failure stops the rest, and last_error still
           describes that step. entry is assigned in the last link and is therefore set whenever
           the else branch runs. */
        if (api.module_add_section(module, name, code, 0) < 0 || api.module_build(module) < 0 ||
            api.module_reset_globals(module) < 0 ||
            (entry = api.module_function_by_decl(module, "void main()")) == NULL) {
            printf("build: %s\n", api.last_error());
        } else {
            script_value result;
            if (api.function_call(entry, NULL, 0, &result, 0, NULL, 0) != 0) printf("uncaught: %s\n", api.last_error());
            api.function_release(entry);
        }
        fflush(stdout);
        /* Discarding removes the module from the engine before the handle goes, so the next script
           starts without the previous one's code. */
        api.module_discard(module);
        api.module_release(module);
        free(code);
    }
    return 0;
}

/* Loads each file as saved bytecode (inputs that made the loader fail
 * unsafely): every load is refused. */
static int load_hostile_bytecode(int count, char** paths) {
    CHECK(api.initialize() == 0);
    /* One module takes all the files in turn, so each load also has to cope with what the refused
       one before it left behind. */
    script_module_handle* module = api.module_get("hostile_file", 2);
    api.module_set_access_mask(module, 0xFFFFFFFFu);
    for (int i = 0; i < count; i++) {
        size_t size = 0;
        char* data = read_text(paths[i], &size);
        CHECK(data != NULL);
        /* A load that succeeds is the failure here and is counted together with failed checks; the
           total decides the exit code. */
        if (data && api.module_load_bytecode(module, data, (unsigned)size, NULL) >= 0)
            printf("%s loads\n", paths[i]), failures++;
        free(data);
    }
    api.module_release(module);
    printf("%s: %d of %d loaded\n", failures ? "FAILED" : "passed", failures, count);
    return failures ? 1 : 0;
}

/* Exit codes: 2 for a missing library argument, 1 if the library cannot be opened, an export is
   missing or a check fails, and 0 otherwise. */
int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: subscripts_host_test <library> [--bytecode file... | script...]\n");
        return 2;
    }
#ifdef _WIN32
    HMODULE library = LoadLibraryA(argv[1]);
#define SYMBOL(name) GetProcAddress(library, name)
#else
    /* RTLD_NOW resolves the library's symbols while opening it, so an unresolved one fails here
       and not in the middle of a test. */
    void* library = dlopen(argv[1], RTLD_NOW);
#define SYMBOL(name) dlsym(library, name)
#endif
    if (library == NULL) {
        fprintf(stderr, "unable to open %s\n", argv[1]);
        return 1;
    }
/* Builds the export name and the table member from the same word, so the two cannot drift apart.
   Writing through a void** avoids the direct conversion from an object pointer to a function
   pointer, which ISO C does not define. A missing export returns from main at once. */
#define LOAD(name)                                                                                                     \
    do {                                                                                                               \
        *(void**)&api.name = (void*)SYMBOL("zoq_scripting_" #name);                                                    \
        if (api.name == NULL) {                                                                                        \
            fprintf(stderr, "missing export zoq_scripting_%s\n", #name);                                               \
            return 1;                                                                                                  \
        }                                                                                                              \
    } while (0)
    /* Each member of the table needs its line here. The table is static and starts out null, so a
       member left out would be called as a null pointer. */
    LOAD(configure);
    LOAD(initialize);
    LOAD(last_error);
    LOAD(message_count);
    LOAD(message);
    LOAD(function_error_count);
    LOAD(function_error);
    LOAD(garbage_collect);
    LOAD(engine_configuration);
    LOAD(thread_cleanup);
    LOAD(set_execution_observer);
    LOAD(set_source_access);
    LOAD(module_get);
    LOAD(module_release);
    LOAD(module_add_section);
    LOAD(module_build);
    LOAD(module_save_bytecode);
    LOAD(module_load_bytecode);
    LOAD(module_reset_globals);
    LOAD(module_bind_all_imported_functions);
    LOAD(module_discard);
    LOAD(module_function_count);
    LOAD(module_imported_function_count);
    LOAD(module_imported_function_module);
    LOAD(module_imported_function_decl);
    LOAD(module_bind_imported_function);
    LOAD(module_function_by_index);
    LOAD(module_global_count);
    LOAD(module_global_decl);
    LOAD(module_global_name);
    LOAD(program_import);
    LOAD(module_set_access_mask);
    LOAD(module_function_by_decl);
    LOAD(module_function_by_name);
    LOAD(module_get_global);
    LOAD(module_global_index_by_name);
    LOAD(module_name);
    LOAD(function_release);
    LOAD(function_declared_at);
    LOAD(function_call);
    LOAD(function_call_outputs);
    LOAD(function_execute);
    LOAD(set_host);
    LOAD(module_object_create);
    LOAD(module_object_query);
    LOAD(module_object_release);

    /* This mode is recognised by its option before the remaining arguments are taken as script
       files. The option may stand without files, in which case the count is 0 and no load is
       tried. */
    if (argc > 2 && strcmp(argv[2], "--bytecode") == 0) return load_hostile_bytecode(argc - 3, argv + 3);
    if (argc > 2) return run_scripts(argc - 2, argv + 2);
    api.garbage_collect(1); /* before the engine exists: nothing happens */
    /* From here on the order counts: the first test starts the engine that the others use, and the
       index and interface tests expect that no program is bound, so the host binding comes at the
       end. */
    test_configuration_and_engine();
    test_compile_errors();
    test_modules();
    test_bytecode();
    test_hostile_bytecode();
    test_index_bounds();
    test_calls();
    test_exception_texts();
    test_execution_observer();
    test_program_stack_hand_over();
    test_interface_groups();
    test_threads();
    test_concurrent_calls();
#ifndef _WIN32
    test_coroutine_exchange(library);
#endif
    test_decimal_comma_locale();
    test_host_binding();
    printf("%s: %d failure(s)\n", failures ? "FAILED" : "passed", failures);
    return failures ? 1 : 0;
}
