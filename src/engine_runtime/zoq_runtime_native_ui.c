/* Engine API entry points of the native UI. On Linux they call libzoq_native_ui, loaded on first
   use from the program's "lib" folder; while it cannot be loaded, native_ui_available() answers
   false, native_ui_error() says why and every other function does nothing and answers 0 or "".
   Windows and Android have no native UI library: there the functions raise "not available" and
   only the NATIVE_UI_ constants answer. */
#include "zoq_native_ui.h"
#include "zoq_runtime_internal.h"

#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* Each slot of zoq_args points at a value, so the type named here must match the argument's real
   type and width. The macro relies on the entry's parameter being called zoq_args; helpers that
   name it args spell the cast out instead. */
#define ARG(type, index) (*(const type*)zoq_args[index])
#define INT(index) ARG(int32_t, index)
/* Reads the full unsigned range, then hands the same 32 bits on as an int: 0xFF000000 reaches the
   library as -16777216. */
#define UINT(index) ((int)ARG(uint32_t, index))
/* Reads a bool-sized value and widens it to an int of 0 or 1. INT on the same slot would read four
   bytes where the argument is a bool. */
#define BOOL(index) ((int)ARG(bool, index))
#define DOUBLE(index) ARG(double, index)
/* The index picks both the argument and the buffer its copy lives in, so it has to stay below the
   five buffers of text_argument. */
#define TEXT(index) text_argument(zoq_args, index)
/* Stores the value, then yields 0 through the comma operator, so that a single expression can both
   fill the result and serve as the entry's success status in CALL. */
#define RESULT(type, value) (*(type*)zoq_result = (value), 0)
#define TEXT_RESULT(value) text_result(zoq_result, value)

/* Shared body of the constant entries: stores the value as a 32-bit result and reports success.
   The entry's count and arguments are accepted so that callers can pass everything through, and
   are ignored. */
static int constant(size_t count, void* const* args, void* result, int value) {
    (void)count;
    (void)args;
    *(int32_t*)result = value;
    return 0;
}

/* The constant entries stand ahead of the platform split and don't go through ready(), so reading
   a constant works on each platform and doesn't start loading the library. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2201) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_BUTTON); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2202) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_CHECKBOX); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2203) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_INPUT); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2204) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_LIST); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2205) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_SLIDER); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2206) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_PROGRESS); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2207) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_STATUS); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2208) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_LINK); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2209) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_KEYBOARD_AREA); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2210) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_TAB_PANEL); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2211) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_PANEL); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2212) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_CANVAS); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2213) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_LABEL); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2214) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_CHOICE); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2215) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_RADIO); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2216) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_SPIN); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2217) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_TOGGLE); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2218) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_DATE); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2219) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_TIME); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2220) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_IMAGE); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2221) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_GROUP); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2222) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_MULTILINE); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2223) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_PASSWORD); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2224) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_READ_ONLY); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2225) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_MULTISELECT); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2226) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_CHECKABLE); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2227) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_DEFAULT); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2228) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_CANCEL); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2229) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_GROUP_START); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2230) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_EVENT_NONE); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2231) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_EVENT_PRESSED); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2232) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_EVENT_CHANGED); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2233) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_EVENT_FOCUS); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2234) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_EVENT_KEY); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2235) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_EVENT_CLOSE); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2236) { return constant(zoq_count, zoq_args, zoq_result, NATIVE_UI_EVENT_CHARACTER); }

#if defined(_WIN32) || defined(__ANDROID__)

/* CALL(script name, C call): this runtime has no native UI. */
#define CALL(name, call)                                                                                               \
    do {                                                                                                               \
        (void)zoq_count;                                                                                               \
        (void)zoq_args;                                                                                                \
        (void)zoq_result;                                                                                              \
        return zoq_runtime_unavailable(name);                                                                          \
    } while (0)

#else

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <unistd.h>

/* The tool copies libzoq_native_ui beside a program whose executable holds this text. */
static const char requirement[] __attribute__((used)) = "ZOQ-NATIVE-UI-LIBRARY-REQUIRED";

/* clang-format off */
#define NUI_FUNCTIONS(X)                                                                                   \
    X(available) X(error) X(engine) X(pump) X(next_event) X(window_create_ex) X(window_create)            \
    X(window_show) X(window_is_shown) X(window_clear) X(window_destroy) X(window_set_title)               \
    X(window_get_title) X(window_layout) X(window_forward_keys) X(window_attach) X(control_create)         \
    X(control_destroy) X(control_type) X(set_caption) X(get_caption) X(set_text) X(get_text)               \
    X(append_text) X(get_cursor) X(set_cursor) X(select_text) X(get_selected_text) X(set_value)            \
    X(get_value) X(set_range) X(list_insert) X(list_set) X(list_remove) X(list_clear) X(list_count)        \
    X(list_get) X(list_get_index) X(list_set_index) X(list_is_selected) X(list_set_selected)               \
    X(list_is_checked) X(list_set_checked) X(set_enabled) X(is_enabled) X(set_visible) X(is_visible)       \
    X(set_read_only) X(focus) X(get_focus) X(set_colors) X(set_font) X(set_tooltip) X(canvas_clear)        \
    X(canvas_line) X(canvas_rectangle) X(canvas_ellipse) X(canvas_text) X(canvas_refresh)                  \
    X(message_box) X(choice) X(input_box)
/* clang-format on */

static struct {
/* Declares one function pointer per name in NUI_FUNCTIONS, with its type taken from the matching
   zoq_nui_ declaration. __typeof__ doesn't evaluate its operand, so this makes no link-time
   reference to the library, and a changed prototype in the header carries over here by itself. */
#define FIELD(name) __typeof__(zoq_nui_##name)* name;
    NUI_FUNCTIONS(FIELD)
#undef FIELD
} nui;
/* Becomes true once every pointer in nui is bound, and isn't reset afterwards. Code must see it
   true before it calls through nui. */
static bool loaded;
/* Empty until load() fails, then holds the reason that error_text() hands out. */
static char load_error[512];
/* Allows one load attempt per process: after a failure later calls don't try again, so a library
   put in place afterwards is noticed at the next start. */
static pthread_once_t load_once = PTHREAD_ONCE_INIT;

/* Looks beside the running executable first and falls back to the dynamic linker's own search.
   Returns NULL when neither gives a library, leaving the reason in dlerror(). */
static void* open_library(void) {
    char path[4096];
    /* readlink() doesn't terminate what it writes, and the 32 bytes held back leave room for both
       the terminator and the suffix. At worst 4064 bytes come back, and the 23 characters of the
       suffix plus its NUL end by byte 4088 of 4096. */
    const ssize_t size = readlink("/proc/self/exe", path, sizeof path - 32);
    if (size > 0) {
        path[size] = 0;
        /* Cuts off the program's name and keeps its folder: /opt/demo/app becomes
           /opt/demo/lib/libzoq_native_ui.so. */
        char* slash = strrchr(path, '/');
        if (slash) {
            strcpy(slash + 1, "lib/libzoq_native_ui.so");
            /* Once the file exists its dlopen() result is final, even NULL, so the error reported
               is about this file and isn't replaced by one from the fallback search. RTLD_NOW
               makes unresolved functions fail here rather than in the middle of a later call;
               RTLD_LOCAL keeps the library's symbols out of the global scope, which is why they
               are fetched with dlsym(). */
            if (access(path, F_OK) == 0) return dlopen(path, RTLD_NOW | RTLD_LOCAL);
        }
    }
    /* A name without a slash makes dlopen() use the system's search paths. Reached when the link
       can't be read or the "lib" folder has no such file. */
    return dlopen("libzoq_native_ui.so", RTLD_NOW | RTLD_LOCAL);
}

/* Runs under load_once. It opens the library, binds the whole table and sets loaded last, so each
   early return leaves loaded false and a message in load_error. The handle isn't closed, because
   the pointers in nui refer into the library for the rest of the process. */
static void load(void) {
    /* Emits no instructions, but takes the address of requirement as an input. That gives this
       function a real reference to the text, so a linker that discards unreferenced sections keeps
       it in the executable. */
    __asm__ volatile("" : : "r"(requirement));
    void* library = open_library();
    if (!library) {
        /* dlerror() clears the message as it returns it and may give NULL, so it is called once
           and its answer kept. */
        const char* reason = dlerror();
        /* snprintf() cuts a long reason to 511 characters and still terminates it. */
        snprintf(load_error, sizeof load_error, "the native UI library could not be loaded: %s",
                 reason ? reason : "libzoq_native_ui.so not found");
        return;
    }
/* For pump this looks up "zoq_nui_pump" and stores it in nui.pump. The first missing name ends
   load(): pointers bound before it stay set but unused, since loaded remains false. Adding a name
   to NUI_FUNCTIONS therefore makes a library without that function count as not loaded at all. */
#define BIND(name)                                                                                                     \
    if (!(nui.name = (__typeof__(nui.name))dlsym(library, "zoq_nui_" #name))) {                                        \
        snprintf(load_error, sizeof load_error, "the native UI library lacks zoq_nui_" #name);                         \
        return;                                                                                                        \
    }
    NUI_FUNCTIONS(BIND)
#undef BIND
    __atomic_store_n(&loaded, true, __ATOMIC_RELEASE);
}

/* Starts the load on the first call; threads arriving meanwhile wait in pthread_once() until it
   has finished. That wait also makes the writes of load() visible, so loaded can be read here
   without an atomic operation. */
static bool ready(void) {
    pthread_once(&load_once, load);
    return loaded;
}

/* CALL(script name, C call): the call's status when the library is loaded, else 0 with the
   result left as the caller made it (0, false or ""). */
#define CALL(name, call)                                                                                               \
    do {                                                                                                               \
        (void)zoq_count;                                                                                               \
        (void)zoq_args;                                                                                                \
        (void)zoq_result;                                                                                              \
        if (!ready()) return 0;                                                                                        \
        return call;                                                                                                   \
    } while (0)

/* A NUL-terminated copy of text argument `index`, valid until the next call on this thread. */
static const char* text_argument(void* const* args, int index) {
    /* One buffer per argument position lets several texts of the same call be alive together, as
       the three of native_ui_choice are. Being per thread, they need no lock. */
    static __thread char* copies[5];
    static __thread size_t capacities[5];
    const struct zoq_bind_text* text = args[index];
    /* Capacity starts at 0, so even an empty text allocates one byte and the pointer is set from
       then on. A text of 3 bytes needs 4; a later one of 2 bytes fits and reuses the block. */
    if (capacities[index] < text->size + 1) {
        char* grown = realloc(copies[index], text->size + 1);
        /* After a failed realloc() the old block is still valid and still recorded with its old
           capacity; this call alone passes "" in place of the text. */
        if (!grown) return "";
        copies[index] = grown;
        capacities[index] = text->size + 1;
    }
    /* An empty text may come with a null data pointer, which memcpy() must not be given even for
       zero bytes. */
    if (text->size) memcpy(copies[index], text->data, text->size);
    copies[index][text->size] = 0;
    return copies[index];
}

/* Copies a C string into a fresh heap block for the caller, independent of the library's own
   storage. NULL counts as "". For "abc" it allocates 4 bytes and reports size 3, the NUL not being
   counted. */
static int text_result(void* result, const char* text) {
    struct zoq_bind_text_result* out = result;
    const size_t size = text ? strlen(text) : 0;
    out->data = malloc(size + 1);
    if (!out->data) return zoq_runtime_fail("out of memory");
    /* size + 1 takes the terminator along; for NULL it copies just the NUL of "". */
    memcpy(out->data, text ? text : "", size + 1);
    out->size = size;
    return 0;
}

/* Call ready() beforehand: until a load has been tried, loaded is false and load_error is empty,
   so the answer would be "" whatever the state of the library. */
static int error_text(void* result) { return text_result(result, loaded ? nui.error() : load_error); }

/* Arguments 1 and 2 are outputs: their slots point at storage that is written back. Calls through
   nui without a check, so it has to run behind the ready() test in CALL. */
static int next_event(void* const* args, void* result) {
    /* Starting at 0 gives both outputs a defined value even if the library doesn't set them. */
    int control = 0, value = 0;
    *(int32_t*)result = nui.next_event(*(const int32_t*)args[0], &control, &value);
    *(int32_t*)args[1] = control;
    *(int32_t*)args[2] = value;
    return 0;
}

/* Asks with three texts and a flag, writes whether the user accepted to argument 4 and returns the
   entered text. The library's string is copied before this returns; a refused box gives false and
   "". */
static int input_box(void* const* args, void* result) {
    /* If the box is accepted but no text is set, this stays NULL and text_result() turns it into
       "". */
    const char* text = NULL;
    const int accepted = nui.input_box(text_argument(args, 0), text_argument(args, 1), text_argument(args, 2),
                                       *(const bool*)args[3], &text);
    *(bool*)args[4] = accepted != 0;
    return text_result(result, accepted ? text : "");
}

#endif

/* Pumps only a library that a native UI call loaded already: a program without windows just sleeps. */
int zoq_runtime_native_ui_pump(void) {
#if defined(_WIN32) || defined(__ANDROID__)
    return 0;
#else
    /* Tests loaded directly, since ready() would start the load. As this path skips
       pthread_once(), the acquire read pairs with the release store in load(): seeing true
       guarantees that the pointers in nui are visible too. */
    if (!__atomic_load_n(&loaded, __ATOMIC_ACQUIRE)) return 0;
    nui.pump();
    return 1;
#endif
}

/* Doesn't use CALL because it must store an answer in both cases. The && keeps nui.available()
   from being called while its pointer is unbound; a loaded library can still answer false. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2237) {
#if defined(_WIN32) || defined(__ANDROID__)
    /* In this branch CALL discards its second argument, so the 0 is just a filler. */
    CALL("native_ui_available", 0);
#else
    (void)zoq_count;
    (void)zoq_args;
    *(bool*)zoq_result = ready() && nui.available() != 0;
    return 0;
#endif
}

ZOQ_RUNTIME_ENTRY(zoq_bind_2238) {
#if defined(_WIN32) || defined(__ANDROID__)
    CALL("native_ui_error", 0);
#else
    (void)zoq_count;
    (void)zoq_args;
    /* The answer is dropped on purpose: the call makes sure a load has been tried, so a program
       that asks for the error first still gets the reason. */
    ready();
    return error_text(zoq_result);
#endif
}

/* The entries from here on follow one pattern: CALL checks the library, then evaluates its second
   argument. On Windows and Android that argument isn't expanded, so it may name nui and helpers
   that don't exist there. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2239) { CALL("native_ui_engine", TEXT_RESULT(nui.engine())); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2240) {
    CALL("native_ui_window_create", RESULT(int32_t, nui.window_create(TEXT(0), INT(1), INT(2))));
}
/* The comma operator drops whatever the library function gives and makes 0 the entry's status. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2241) { CALL("native_ui_window_destroy", (nui.window_destroy(INT(0)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2242) { CALL("native_ui_window_set_title", (nui.window_set_title(INT(0), TEXT(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2243) { CALL("native_ui_window_get_title", TEXT_RESULT(nui.window_get_title(INT(0)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2244) { CALL("native_ui_window_layout", (nui.window_layout(INT(0)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2245) {
    CALL("native_ui_window_create_ex", RESULT(int32_t, nui.window_create_ex(TEXT(0), INT(1), INT(2), BOOL(3))));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2246) { CALL("native_ui_window_show", (nui.window_show(INT(0), BOOL(1)), 0)); }
/* The library answers with a number; the comparison turns any nonzero value into true for the bool
   result. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2247) { CALL("native_ui_window_is_shown", RESULT(bool, nui.window_is_shown(INT(0)) != 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2248) { CALL("native_ui_window_clear", (nui.window_clear(INT(0)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2249) { CALL("native_ui_window_attach_to_game", (nui.window_attach(INT(0)), 0)); }
/* The program has no game window of its own in this runtime: nothing to raise. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2250) { CALL("native_ui_raise_game_window", 0); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2251) {
    CALL("native_ui_window_forward_keys", (nui.window_forward_keys(INT(0), BOOL(1)), 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2252) {
    /* The last argument is read as a signed 32-bit value and passed on with the same bits as
       unsigned. */
    CALL("native_ui_control_create",
         RESULT(int32_t, nui.control_create(INT(0), INT(1), INT(2), TEXT(3), (unsigned)INT(4))));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2253) { CALL("native_ui_control_destroy", (nui.control_destroy(INT(0)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2254) { CALL("native_ui_control_type", RESULT(int32_t, nui.control_type(INT(0)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2255) { CALL("native_ui_set_caption", (nui.set_caption(INT(0), TEXT(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2256) { CALL("native_ui_get_caption", TEXT_RESULT(nui.get_caption(INT(0)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2257) { CALL("native_ui_set_text", (nui.set_text(INT(0), TEXT(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2258) { CALL("native_ui_get_text", TEXT_RESULT(nui.get_text(INT(0)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2259) { CALL("native_ui_append_text", (nui.append_text(INT(0), TEXT(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2260) { CALL("native_ui_get_cursor", RESULT(int32_t, nui.get_cursor(INT(0)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2261) { CALL("native_ui_set_cursor", (nui.set_cursor(INT(0), INT(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2262) { CALL("native_ui_select_text", (nui.select_text(INT(0), INT(1), INT(2)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2263) { CALL("native_ui_get_selected_text", TEXT_RESULT(nui.get_selected_text(INT(0)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2264) { CALL("native_ui_set_value", (nui.set_value(INT(0), DOUBLE(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2265) { CALL("native_ui_get_value", RESULT(double, nui.get_value(INT(0)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2266) {
    CALL("native_ui_set_range", (nui.set_range(INT(0), DOUBLE(1), DOUBLE(2), DOUBLE(3)), 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2267) {
    CALL("native_ui_list_insert", RESULT(int32_t, nui.list_insert(INT(0), INT(1), TEXT(2))));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2268) { CALL("native_ui_list_set", (nui.list_set(INT(0), INT(1), TEXT(2)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2269) { CALL("native_ui_list_remove", (nui.list_remove(INT(0), INT(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2270) { CALL("native_ui_list_clear", (nui.list_clear(INT(0)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2271) { CALL("native_ui_list_count", RESULT(int32_t, nui.list_count(INT(0)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2272) { CALL("native_ui_list_get", TEXT_RESULT(nui.list_get(INT(0), INT(1)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2273) { CALL("native_ui_list_get_index", RESULT(int32_t, nui.list_get_index(INT(0)))); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2274) { CALL("native_ui_list_set_index", (nui.list_set_index(INT(0), INT(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2275) {
    CALL("native_ui_list_is_selected", RESULT(bool, nui.list_is_selected(INT(0), INT(1)) != 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2276) {
    CALL("native_ui_list_set_selected", (nui.list_set_selected(INT(0), INT(1), BOOL(2)), 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2277) {
    CALL("native_ui_list_is_checked", RESULT(bool, nui.list_is_checked(INT(0), INT(1)) != 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2278) {
    CALL("native_ui_list_set_checked", (nui.list_set_checked(INT(0), INT(1), BOOL(2)), 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2279) { CALL("native_ui_set_enabled", (nui.set_enabled(INT(0), BOOL(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2280) { CALL("native_ui_is_enabled", RESULT(bool, nui.is_enabled(INT(0)) != 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2281) { CALL("native_ui_set_visible", (nui.set_visible(INT(0), BOOL(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2282) { CALL("native_ui_is_visible", RESULT(bool, nui.is_visible(INT(0)) != 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2283) { CALL("native_ui_set_read_only", (nui.set_read_only(INT(0), BOOL(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2284) { CALL("native_ui_focus", (nui.focus(INT(0)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2285) { CALL("native_ui_get_focus", RESULT(int32_t, nui.get_focus(INT(0)))); }
/* Both colours go through UINT, so values with the top bit set keep their bits. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2286) { CALL("native_ui_set_colors", (nui.set_colors(INT(0), UINT(1), UINT(2)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2287) { CALL("native_ui_set_font", (nui.set_font(INT(0), INT(1), BOOL(2)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2288) { CALL("native_ui_set_tooltip", (nui.set_tooltip(INT(0), TEXT(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2289) { CALL("native_ui_canvas_clear", (nui.canvas_clear(INT(0), UINT(1)), 0)); }
ZOQ_RUNTIME_ENTRY(zoq_bind_2290) {
    /* Argument 6 is an integer here, but a bool in the rectangle and ellipse entries below; each
       macro has to follow the type of its own entry. */
    CALL("native_ui_canvas_line", (nui.canvas_line(INT(0), INT(1), INT(2), INT(3), INT(4), UINT(5), INT(6)), 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2291) {
    CALL("native_ui_canvas_rectangle",
         (nui.canvas_rectangle(INT(0), INT(1), INT(2), INT(3), INT(4), UINT(5), BOOL(6)), 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2292) {
    CALL("native_ui_canvas_ellipse", (nui.canvas_ellipse(INT(0), INT(1), INT(2), INT(3), INT(4), UINT(5), BOOL(6)), 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2293) {
    CALL("native_ui_canvas_text", (nui.canvas_text(INT(0), INT(1), INT(2), TEXT(3), UINT(4), INT(5)), 0));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2294) { CALL("native_ui_canvas_refresh", (nui.canvas_refresh(INT(0)), 0)); }
/* Unlike zoq_runtime_native_ui_pump(), this goes through ready() and so loads the library if
   nothing has done so yet. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2295) { CALL("native_ui_pump", (nui.pump(), 0)); }
/* The two outputs are cleared before CALL, which returns early without a library and would
   otherwise leave the caller's old values in them. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2296) {
#if !defined(_WIN32) && !defined(__ANDROID__)
    *(int32_t*)zoq_args[1] = *(int32_t*)zoq_args[2] = 0;
#endif
    CALL("native_ui_next_event", next_event(zoq_args, zoq_result));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2297) {
    CALL("native_ui_message_box", RESULT(int32_t, nui.message_box(TEXT(0), TEXT(1), INT(2), INT(3))));
}
ZOQ_RUNTIME_ENTRY(zoq_bind_2298) {
    /* The three texts sit in buffers 0 to 2, so they stay valid side by side while the box is
       open. */
    CALL("native_ui_choice", RESULT(int32_t, nui.choice(TEXT(0), TEXT(1), TEXT(2), INT(3), INT(4), INT(5))));
}
/* The accepted flag is preset to false for the same early return, so a program without the library
   sees a refused box. */
ZOQ_RUNTIME_ENTRY(zoq_bind_2299) {
#if !defined(_WIN32) && !defined(__ANDROID__)
    *(bool*)zoq_args[4] = false;
#endif
    CALL("native_ui_input_box", input_box(zoq_args, zoq_result));
}
