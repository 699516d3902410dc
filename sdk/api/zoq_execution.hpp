// ZOQ SDK: function scopes, statement ticks and exception information.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Execution: function scopes (call frames), nested entries, statement ticks

// Statement ticks count against the statement budget where the script-module
// layer (ZOQ_DYNAMIC_SCRIPTING) or ZOQ_STATEMENT_BUDGET enables them.
#if defined(ZOQ_DYNAMIC_SCRIPTING) || defined(ZOQ_STATEMENT_BUDGET)
#define ZOQ_NATIVE_STATEMENT_TICK(frame, line, column) (::ZOQ_StatementBudget::tick())
#else
#define ZOQ_NATIVE_STATEMENT_TICK(frame, line, column) ((void)0)
#endif

namespace ZOQ_StatementBudget {

// Thrown when the budget trips; script try blocks let it pass.
struct suspended {};

struct budget {
    int64 limit = 0; // statements allowed; 0: no limit
    int64 count = 0;
};

inline constinit thread_local budget current{};

// Limits the statements that script code runs on this thread while it lives;
// the budget around it is restored afterwards.
class limit {
public:
    explicit limit(int64 statements) : saved_(current) { current = {statements < 0 ? 0 : statements, 0}; }
    limit(const limit&) = delete;
    ~limit() { current = saved_; }

private:
    budget saved_;
};

// Counts one statement: `limit` statements run and the next one suspends.
inline void tick() {
    if (current.limit > 0 && current.count++ >= current.limit) throw suspended{};
}

// Runs the body under a budget of `statements`; false when it was suspended.
template <class Body>
bool run(int64 statements, Body&& body) {
    limit scope(statements);
    try {
        body();
    } catch (const suspended&) {
        return false;
    }
    return true;
}

} // namespace ZOQ_StatementBudget

namespace ZOQ_NativeExecution {

struct stack_site {
    int line, column;
    uint32 occurrence, callee, arguments, offset;
    int call_line, call_column;
};

struct stack_profile {
    uint32 id, needed, variables, arguments, returned;
    const stack_site* calls;
    uint32 call_count;
    const stack_site* system_calls;
    uint32 system_call_count;
};

template <const stack_profile* Function, const stack_profile* Construction>
struct stack_construction {
    static constexpr const stack_profile* factory = Function;
};

// Without a configured limit, recursion stops well before the reserved stack is used up.
inline constexpr int default_call_frames = 1000000;

struct limits {
    std::atomic<int> call_frames{default_call_frames}; // script frames a thread may hold
    std::atomic<int> nested_entries{10000};
    std::atomic<int> stack_words{0};   // 0: the logical stack is not limited
    std::atomic<int> initial_words{1024};
};

// Constant-initialised: units may configure it in any order, before any other static.
inline constinit limits configured{};

inline bool configure_call_frames(int maximum, int) {
    configured.call_frames = maximum > 0 ? maximum : default_call_frames;
    return true;
}
inline bool configure_nested_entries(int maximum) {
    configured.nested_entries = maximum;
    return true;
}
inline bool configure_stack(int maximum_bytes, int initial_bytes) {
    configured.stack_words = maximum_bytes / 4;
    int initial = initial_bytes < 4 ? 1 : initial_bytes / 4;
    if (maximum_bytes > 0 && initial > maximum_bytes / 4) initial = maximum_bytes / 4;
    configured.initial_words = initial;
    return true;
}

// Where the innermost measured function stands on the logical script stack:
// blocks of the initial size, each next one twice the size of the one before,
// as the script engine allocates them.
struct stack_position {
    const stack_profile* profile = nullptr;
    int64 frame = 0; // free words of the current block below the frame
    uint32 block = 0;
};

// A call frame as the error reports see it.
struct frame_record {
    const char* declaration = "";
    const char* file = "";
    const frame_record* caller = nullptr;
    int line = 0;
    int depth = 0; // script frames up to this one
};

// The caller of a thread's first frame: no function, at depth 0.
inline constexpr frame_record root{};

struct thread_state {
    int entries = 0;
    stack_position stack;
    int call_line = 0; // of the call being made, for the callee's frame
    int call_column = 0;
    const frame_record* innermost = &root;
};

// Constant-initialised, so that reaching it needs no initialisation check.
inline constinit thread_local thread_state current_thread{};

inline thread_state& state() { return current_thread; }

struct frame {
    frame_record record;
    frame() : frame(state().innermost->depth) {} // a frame the call-frame limit does not count
    explicit frame(int depth) {
        record.depth = depth;
        record.caller = state().innermost;
        state().innermost = &record;
    }
    frame(const frame&) = delete;
    ~frame() { state().innermost = record.caller; }
    void location(int line, int) noexcept { record.line = line; }
};

class entry {
public:
    entry() : admitted_(configured.nested_entries <= 0 || state().entries < configured.nested_entries) {
        if (admitted_) state().entries++;
    }
    entry(const entry&) = delete;
    ~entry() {
        if (admitted_) state().entries--;
    }
    bool admitted() const { return admitted_; }
    void require_admitted() const {
        if (!admitted_) zoq_raise("Too many nested calls");
    }

private:
    bool admitted_;
};

// Runs the destructor chain from the most derived class; the caller has set the object's
// finalized flag, so the chain runs once.
template <class Object>
void finalize_source_chain(Object& object) noexcept {
    try {
        object.__zoq_finalize();
    } catch (...) {}
}

template <class Body>
void finalize_source_object(Body&& body) noexcept {
    entry guard;
    try {
        body();
    } catch (...) {}
}

// With the SDK object these are defined there; the program's units call them.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
// The words the caller uses above its variables at the call the callee was
// entered from: the measured site of that position and callee, or a call
// through a handle at that position, or else only the callee's arguments.
inline int64 caller_offset [[gnu::used]] (const stack_profile& caller, const stack_profile& callee, int line,
                                          int column) {
    const stack_site* handle_call = nullptr;
    for (uint32 n = 0; n < caller.call_count; n++) {
        const stack_site& site = caller.calls[n];
        if (site.call_line != line || site.call_column != column) continue;
        if (site.callee == callee.id) return site.offset;
        if (site.callee == 0) handle_call = &site;
    }
    return handle_call ? handle_call->offset : callee.arguments;
}

// The callee's frame on the logical stack; false when the stack would pass
// its limit.
inline bool reserve_frame [[gnu::used]] (const stack_position& caller, const stack_profile& callee, int line,
                                         int column, stack_position& frame) {
    constexpr int64 reserve = 4; // the engine keeps two pointers free below every frame
    const int64 initial = configured.initial_words.load(std::memory_order_relaxed);
    const int64 maximum = configured.stack_words.load(std::memory_order_relaxed);
    frame = {&callee, initial - int64(callee.arguments), 0};
    if (caller.profile) {
        frame.block = caller.block;
        frame.frame = caller.frame - int64(caller.profile->variables) -
                      caller_offset(*caller.profile, callee, line, column);
    }
    while (frame.frame - int64(callee.needed) - reserve < 0) {
        if (frame.block >= 40 || initial * ((int64(1) << (frame.block + 1)) - 1) >= maximum) return false;
        frame.block++;
        frame.frame = (initial << frame.block) - int64(callee.arguments);
    }
    return true;
}
#else
bool reserve_frame(const stack_position& caller, const stack_profile& callee, int line, int column,
                   stack_position& frame);
#endif

// The measured frame of a script class's factory, held while the object is
// constructed: the constructor's own frame stands on it.
class factory_frame {
public:
    explicit factory_frame(const stack_profile& profile)
        : state_(state()), measured_(configured.stack_words.load(std::memory_order_relaxed) > 0) {
        if (!measured_) return;
        caller_ = state_.stack;
        stack_position frame;
        if (!reserve_frame(caller_, profile, state_.call_line, state_.call_column, frame)) {
            measured_ = false;
            zoq_raise("Stack overflow");
        }
        state_.stack = frame;
    }
    factory_frame(const factory_frame&) = delete;
    ~factory_frame() {
        if (measured_) state_.stack = caller_;
    }

private:
    thread_state& state_;
    bool measured_;
    stack_position caller_;
};

// Records the position of the call the body makes, for the frame of a
// measured callee; nested calls in its arguments restore it when they return.
template <class Body>
auto at_system_call(int line, int column, Body&& body) -> decltype(auto) {
    struct restore {
        thread_state& state;
        int line, column;
        ~restore() {
            state.call_line = line;
            state.call_column = column;
        }
    } saved{state(), state().call_line, state().call_column};
    saved.state.call_line = line;
    saved.state.call_column = column;
    return body();
}

template <class Base>
concept copyable_source_base = requires(Base& target, const Base& source) {
    target.__zoq_construct(source);
}
|| (std::is_default_constructible_v<Base> && std::is_copy_assignable_v<Base>);

} // namespace ZOQ_NativeExecution

// The scope of a call. Only a profiled function's scope keeps its caller's place on the logical
// stack: the others carry no flag that every return would read again.
template <bool Profiled>
class zoq_function_scope : public ZOQ_NativeExecution::frame {
public:
    zoq_function_scope(const char* declaration, const char*, const char* file, bool source)
        requires(!Profiled)
        : zoq_function_scope(declaration, file, source, enter(source, nullptr)) {}
    zoq_function_scope(const char* declaration, const char* brief, const char* file, bool source, const std::type_info*)
        requires(!Profiled)
        : zoq_function_scope(declaration, brief, file, source) {}
    // With a profile the function's measured stack words count against the configured stack.
    zoq_function_scope(const char* declaration, const char*, const char* file, bool source, const std::type_info*,
                       int, int, const ZOQ_NativeExecution::stack_profile* profile)
        requires(Profiled)
        : zoq_function_scope(declaration, file, source, enter(source, profile)) {}
    ~zoq_function_scope() {
        if constexpr (Profiled)
            if (caller_.measured) restore(caller_.value);
    }

private:
    // The caller's place on the logical stack. Saved only for a measured frame: the others leave
    // the logical stack as it is and the place unset (no stores on the path of every call).
    struct saved_position {
        bool measured = false;
        union {
            ZOQ_NativeExecution::stack_position value;
        };
        saved_position() {}
    };
    struct unsaved_position {};
    using caller_position = std::conditional_t<Profiled, saved_position, unsaved_position>;
    [[no_unique_address]] caller_position caller_;
    // A script function's frame counts towards the call-frame limit; the caller's depth is read
    // again here, as it was at entry.
    zoq_function_scope(const char* declaration, const char* file, bool source, const caller_position& caller)
        : frame(ZOQ_NativeExecution::state().innermost->depth + (source ? 1 : 0)), caller_(caller) {
        record.declaration = declaration;
        record.file = file;
    }
    // Run before the frame registers: a call that does not fit raises with its caller as the
    // innermost frame, and nothing is to restore.
    static caller_position enter(bool source, const ZOQ_NativeExecution::stack_profile* profile) {
        ZOQ_NativeExecution::thread_state& state = ZOQ_NativeExecution::state();
        if (source && state.innermost->depth >= limit()) overflow();
        caller_position caller;
        if constexpr (Profiled)
            if (profile && ZOQ_NativeExecution::configured.stack_words.load(std::memory_order_relaxed) > 0)
                enter_measured(state, *profile, caller);
        return caller;
    }
    // Out of line, so that the frames of unmeasured calls stay small enough to inline.
    [[gnu::noinline]] static void enter_measured(ZOQ_NativeExecution::thread_state& state,
                                                 const ZOQ_NativeExecution::stack_profile& profile,
                                                 saved_position& caller) {
        ZOQ_NativeExecution::stack_position frame;
        if (!ZOQ_NativeExecution::reserve_frame(state.stack, profile, state.call_line, state.call_column, frame))
            overflow();
        caller.measured = true;
        caller.value = state.stack;
        state.stack = frame;
    }
    // Out of line too: the frames of unmeasured calls then keep no address of the thread state.
    [[gnu::noinline]] static void restore(const ZOQ_NativeExecution::stack_position& caller) {
        ZOQ_NativeExecution::state().stack = caller;
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void overflow() { zoq_raise("Stack overflow"); }
    static int limit() { return ZOQ_NativeExecution::configured.call_frames.load(std::memory_order_relaxed); }
};

zoq_function_scope(const char*, const char*, const char*, bool) -> zoq_function_scope<false>;
zoq_function_scope(const char*, const char*, const char*, bool, const std::type_info*) -> zoq_function_scope<false>;
zoq_function_scope(const char*, const char*, const char*, bool, const std::type_info*, int, int,
                   const ZOQ_NativeExecution::stack_profile*) -> zoq_function_scope<true>;

// The frame of a level of a function on numbers that calls only itself. The entry point opens the
// function's scope; every level shares its record (they are one function, only the line differs) and
// is handed the script frames the thread may still open. Nothing is restored when a level returns, so
// a call whose result the function returns can become a loop.
class zoq_recursion_frame {
public:
    zoq_recursion_frame(ZOQ_NativeExecution::frame_record* record, int remaining)
        : record_(record), remaining_(remaining) {
        if (remaining < 0) overflow();
    }
    void location(int line, int) noexcept {
        line_ = line;
        record_->line = line;
    }
    // For a call of the next level.
    int remaining() const noexcept { return remaining_ - 1; }
    // The result of a call of the next level, with this level's line back in the record.
    template <class T>
    T resumed(T value) noexcept {
        record_->line = line_;
        return value;
    }
    // The frames left below the scope of the entry point.
    static int remaining_below(const ZOQ_NativeExecution::frame_record& record) noexcept {
        return ZOQ_NativeExecution::configured.call_frames.load(std::memory_order_relaxed) - record.depth;
    }

private:
    // The refused call raises at its caller's line, which the record holds.
    [[noreturn, gnu::noinline, gnu::cold]] static void overflow() { zoq_raise("Stack overflow"); }
    ZOQ_NativeExecution::frame_record* record_;
    int remaining_;
    int line_ = 0;
};

inline zoq_error_site zoq_current_site() {
    const ZOQ_NativeExecution::frame_record* record = ZOQ_NativeExecution::state().innermost;
    return {record->file, record->declaration, record->line};
}

// ---------------------------------------------------------------------------------------------
// Exception information of the last caught script exception

struct zoq_exception_record {
    std::string text;
    std::string file;
    std::string function;
    int line = 0;
};

inline zoq_exception_record& zoq_last_exception() {
    static thread_local zoq_exception_record record;
    return record;
}

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void zoq_capture_exception_info [[gnu::used]] () {
    zoq_exception_record& record = zoq_last_exception();
    record = {};
    try {
        throw;
    } catch (const zoq_script_error& error) {
        record = {error.text(), error.site().file, error.site().function, error.site().line};
    } catch (const std::bad_alloc&) {
        record.text = "Out of memory";
    } catch (const std::exception& error) {
        record.text = error.what();
    } catch (...) {
        record.text = "Unknown exception";
    }
}
#else
void zoq_capture_exception_info();
#endif

inline string get_exception_info() { return zoq_last_exception().text; }
inline int get_exception_line() { return zoq_last_exception().line; }
inline string get_exception_function() { return zoq_last_exception().function; }
inline string get_exception_file() { return zoq_last_exception().file; }
inline void zoq_throw(const string& message = "") { zoq_raise(message.str()); }
// True while a terminal (Windows: a console window) is attached to the program.
inline bool is_console_available() { return zoq_runtime_console_available() != 0; }
