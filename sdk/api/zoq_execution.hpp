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
    const char* declaration;
    const char* file;
    int line;
};

// The caller of a thread's first frame: no function, line 0.
inline constexpr frame_record root{"", "", 0};

// The frames of a thread: records in one block taken at its first frame, the root first and the
// innermost just below `top`. The block's records hold no addresses of the native stack, so that
// a frame costs a few stores and the optimiser keeps the rest of a call in registers. A counted
// frame that would stand at `end` takes the slow path: `end` is the call-frame limit, moved up
// by the live frames it does not count, or the end of the usable records if that comes first.
struct frame_stack {
    frame_record* top = nullptr;
    frame_record* end = nullptr;
    frame_record* base = nullptr;
    frame_record* usable = nullptr;   // committed records end here
    frame_record* reserved = nullptr; // the block ends here
    int64 uncounted = 0;              // live frames the limit does not count
};

struct thread_state {
    frame_stack frames;
    int entries = 0;
    stack_position stack;
    int call_line = 0; // of the call being made, for the callee's frame
    int call_column = 0;
};

// Constant-initialised, so that reaching it needs no initialisation check.
inline constinit thread_local thread_state current_thread{};

inline thread_state& state() { return current_thread; }

inline const frame_record& innermost() {
    const frame_stack& frames = current_thread.frames;
    return frames.top ? frames.top[-1] : root;
}

// Out of line: a thread's first frame, the call-frame limit and the growth of the block.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
namespace frame_block {

inline constexpr int64 commit_step = 4096; // records committed at a time where committing is a step

inline void* reserve(std::size_t bytes) {
#ifdef _WIN32
    return zoq_win32::VirtualAlloc(nullptr, bytes, zoq_win32::MEM_RESERVE, zoq_win32::PAGE_READWRITE);
#else
    return std::malloc(bytes); // pages are backed as frames first touch them
#endif
}

inline bool commit(frame_record* from, frame_record* to) {
#ifdef _WIN32
    return zoq_win32::VirtualAlloc(from, std::size_t(to - from) * sizeof(frame_record), zoq_win32::MEM_COMMIT,
                                   zoq_win32::PAGE_READWRITE) != nullptr;
#else
    (void)from;
    (void)to;
    return true;
#endif
}

inline void release(frame_record* base) {
#ifdef _WIN32
    zoq_win32::VirtualFree(base, 0, zoq_win32::MEM_RELEASE);
#else
    std::free(base);
#endif
}

// Gives the block back when the thread ends; frames after that take a new one.
struct owner {
    owner() = default;
    owner(const owner&) = delete;
    ~owner() {
        frame_stack& frames = current_thread.frames;
        if (frames.base) release(frames.base);
        frames = {};
    }
};

inline void set_end(frame_stack& frames) {
    const int64 limit = configured.call_frames.load(std::memory_order_relaxed);
    const int64 room = int64(frames.usable - frames.base) - 1;
    frames.end = frames.base + 1 + std::min(room, limit + frames.uncounted);
}

inline void open(frame_stack& frames) {
    // Room for the default limit and as many uncounted frames, or for twice a larger limit.
    const int64 limit = configured.call_frames.load(std::memory_order_relaxed);
    const int64 count = std::min<int64>(2 * std::max<int64>(limit, default_call_frames) + 4096, int64(1) << 26);
    auto* base = static_cast<frame_record*>(reserve(std::size_t(count) * sizeof(frame_record)));
    frame_record* usable = base ? base + std::min(count, commit_step) : nullptr;
    if (!base || !commit(base, usable)) {
        if (base) release(base);
        throw std::bad_alloc();
    }
#ifndef _WIN32
    usable = base + count;
#endif
    static thread_local owner block_owner;
    (void)block_owner;
    base[0] = root;
    frames = {base + 1, nullptr, base, usable, base + count, 0};
    set_end(frames);
}

} // namespace frame_block

// Makes room for the frame that would stand at `top`: opens the thread's block or commits more
// of it; raises at the call-frame limit, or when the block is full, with the caller innermost.
[[gnu::noinline, gnu::used]] inline frame_record* make_room(bool counted) {
    frame_stack& frames = current_thread.frames;
    if (!frames.base) frame_block::open(frames);
    const int64 depth = int64(frames.top - frames.base) - 1 - frames.uncounted;
    if (counted && depth >= configured.call_frames.load(std::memory_order_relaxed)) zoq_raise("Stack overflow");
    if (frames.top == frames.usable) {
        if (frames.usable == frames.reserved) zoq_raise("Stack overflow");
        frame_record* more = frames.usable + std::min<int64>(frame_block::commit_step, frames.reserved - frames.usable);
        if (!frame_block::commit(frames.usable, more)) throw std::bad_alloc();
        frames.usable = more;
    }
    frame_block::set_end(frames);
    return frames.top;
}

inline bool configure_call_frames [[gnu::used]] (int maximum, int) {
    configured.call_frames = maximum > 0 ? maximum : default_call_frames;
    if (current_thread.frames.base) frame_block::set_end(current_thread.frames);
    return true;
}
#else
frame_record* make_room(bool counted);
bool configure_call_frames(int maximum, int);
#endif

// The place of the frame that is to enter next; raises, before anything is pushed, when it
// does not fit. A frame the call-frame limit does not count moves the limit up while it lives.
inline frame_record* claim_frame(bool counted) {
    frame_stack& frames = current_thread.frames;
    frame_record* record = frames.top;
    if (counted) {
        if (record >= frames.end) [[unlikely]]
            record = make_room(true);
    } else if (record >= frames.usable) [[unlikely]] {
        record = make_room(false);
    }
    return record;
}

class frame {
public:
    frame() : frame(claim_frame(false), "", "", false) {} // a frame the call-frame limit does not count
    frame(const frame&) = delete;
    ~frame() {
        frame_stack& frames = current_thread.frames;
        frames.top = record_;
        if (!counted_) shift_limit(frames, -1);
    }
    void location(int line, int) noexcept { record_->line = line; }

protected:
    // Enters at `record`, the place `claim_frame` gave.
    frame(frame_record* record, const char* declaration, const char* file, bool counted)
        : record_(record), counted_(counted) {
        *record = {declaration, file, 0};
        frame_stack& frames = current_thread.frames;
        frames.top = record + 1;
        if (!counted) shift_limit(frames, 1);
    }

private:
    static void shift_limit(frame_stack& frames, int64 by) {
        frames.uncounted += by;
        frames.end = std::min(frames.end + by, frames.usable);
    }
    frame_record* record_;
    bool counted_;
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
    struct entered {
        ZOQ_NativeExecution::frame_record* record;
        caller_position caller;
    };
    [[no_unique_address]] caller_position caller_;
    // A script function's frame counts towards the call-frame limit.
    zoq_function_scope(const char* declaration, const char* file, bool source, const entered& at)
        : frame(at.record, declaration, file, source), caller_(at.caller) {}
    // Run before the frame registers: a call that does not fit raises with its caller as the
    // innermost frame, and nothing is to restore.
    static entered enter(bool source, const ZOQ_NativeExecution::stack_profile* profile) {
        entered at{ZOQ_NativeExecution::claim_frame(source), {}};
        if constexpr (Profiled)
            if (profile && ZOQ_NativeExecution::configured.stack_words.load(std::memory_order_relaxed) > 0)
                enter_measured(ZOQ_NativeExecution::state(), *profile, at.caller);
        return at;
    }
    // Out of line, so that the frames of unmeasured calls stay small enough to inline.
    [[gnu::noinline]] static void enter_measured(ZOQ_NativeExecution::thread_state& state,
                                                 const ZOQ_NativeExecution::stack_profile& profile,
                                                 saved_position& caller) {
        ZOQ_NativeExecution::stack_position frame;
        if (!ZOQ_NativeExecution::reserve_frame(state.stack, profile, state.call_line, state.call_column, frame))
            zoq_raise("Stack overflow");
        caller.measured = true;
        caller.value = state.stack;
        state.stack = frame;
    }
    // Out of line too: the frames of unmeasured calls then keep no address of the thread state.
    [[gnu::noinline]] static void restore(const ZOQ_NativeExecution::stack_position& caller) {
        ZOQ_NativeExecution::state().stack = caller;
    }
};

zoq_function_scope(const char*, const char*, const char*, bool) -> zoq_function_scope<false>;
zoq_function_scope(const char*, const char*, const char*, bool, const std::type_info*) -> zoq_function_scope<false>;
zoq_function_scope(const char*, const char*, const char*, bool, const std::type_info*, int, int,
                   const ZOQ_NativeExecution::stack_profile*) -> zoq_function_scope<true>;

inline zoq_error_site zoq_current_site() {
    const ZOQ_NativeExecution::frame_record& record = ZOQ_NativeExecution::innermost();
    return {record.file, record.declaration, record.line};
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
