// ZOQ SDK: program start-up, fatal reports and exit.
// A part of zoq.hpp, which holds the parts in order.
#pragma once

// ---------------------------------------------------------------------------------------------
// Program start-up, fatal reports and exit

namespace ZOQ_Fatal {

// The first flush sends out what the program has already printed, so the report comes after it.
// The second matters because on_terminate() leaves through std::_Exit, which runs no exit
// handlers.
inline void report(const std::string& text) {
    zoq_runtime_flush();
    zoq_runtime_write_error(text.data(), text.size());
    zoq_runtime_flush();
}

inline void on_signal(int number) {
    // The text is a static array, so nothing is allocated after a crash; sizeof counts the closing
    // zero, hence the minus one.
    static const char text[] = "Fatal error: the program crashed\n";
    zoq_runtime_write_error(text, sizeof text - 1);
    // The status is 128 plus the signal number: SIGSEGV, 11 on Linux, gives 139.
    std::_Exit(128 + number);
}

// Idempotent. On Linux the handlers run on the alternate stack that the runtime gives the
// program's thread, so that a stack overflow is reported too.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void install [[gnu::used]] () {
    // The initialiser of a local static runs once, even with several threads calling, and later
    // calls find it done.
    static const bool installed = [] {
        for (int number : {SIGSEGV, SIGFPE, SIGILL}) {
#ifdef _WIN32
            std::signal(number, &on_signal);
#else
            struct sigaction action = {};
            action.sa_handler = &on_signal;
            action.sa_flags = SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(number, &action, nullptr);
#endif
        }
        return true;
    }();
    (void)installed;
}
#else
void install();
#endif

// The report of an exception that no script code caught: its text, then where it was raised.
#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline int report_unhandled_exception [[gnu::used]] () {
    // Reads the stored record, not the exception itself, which is why on_terminate() captures the
    // exception first.
    const zoq_exception_record& record = zoq_last_exception();
    std::string text = "Unhandled exception: " + record.text + "\n";
    if (!record.file.empty() || record.line)
        text += "  in function '" + record.function + "', file " + record.file + ", line " +
                std::to_string(record.line) + "\n";
    report(text);
    return 70;
}
#else
int report_unhandled_exception();
#endif

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void on_terminate [[gnu::used]] () noexcept {
    // Null when std::terminate was reached with no exception in flight, such as by destroying a
    // joinable thread.
    if (std::current_exception()) {
        zoq_capture_exception_info();
        std::_Exit(report_unhandled_exception());
    }
    report("Fatal error: the program terminated\n");
    std::_Exit(70);
}
#else
void on_terminate() noexcept;
#endif

inline void wait_for_dialogs() {}

} // namespace ZOQ_Fatal

namespace ZOQ_Runtime_Exit {

inline void (*release_globals_hook)() noexcept = nullptr;
inline void (*on_exit_hook)() = nullptr;

inline void run_on_exit() {
    if (auto hook = on_exit_hook) {
        // Cleared before the call, so a hook that comes back here does not run a second time.
        on_exit_hook = nullptr;
        hook();
    }
}

#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2
inline void finish_program [[gnu::used]] () {
    static std::atomic<bool> finished{false};
    // exchange() returns the old value: the first caller gets false and goes on, later ones return
    // at once.
    if (finished.exchange(true)) return;
    // Globals let go of their objects before the collection, and the flush comes last to send out
    // anything printed during both steps.
    if (release_globals_hook) release_globals_hook();
    ZOQ_GC::instance().collect();
    zoq_runtime_flush();
}
#else
void finish_program();
#endif

} // namespace ZOQ_Runtime_Exit

inline int zoq_run_program(int argc, char** argv, int (*entry)(int, char**)) {
    return zoq_runtime_run(argc, argv, entry);
}

// A negative code becomes 65, so -1 gives 65 while 3 stays 3.
inline int zoq_program_exit_status(int code) { return code < 0 ? 65 : code; }

#ifdef _WIN32
inline string zoq_utf16_to_utf8(const wchar_t* text) {
    if (!text) return string();
    // With a length of -1 the size counts the closing zero: "ab" gives 3, and the result holds 2
    // bytes. A size of 0 means failure and 1 an empty text; both give an empty string.
    const int size = zoq_win32::WideCharToMultiByte(zoq_win32::CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) zoq_win32::WideCharToMultiByte(zoq_win32::CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}
inline std::wstring zoq_utf8_to_utf16(const char* text) {
    if (!text) return std::wstring();
    const int size = zoq_win32::MultiByteToWideChar(zoq_win32::CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring result(size > 0 ? size - 1 : 0, L'\0');
    if (size > 1) zoq_win32::MultiByteToWideChar(zoq_win32::CP_UTF8, 0, text, -1, result.data(), size);
    return result;
}
#endif
