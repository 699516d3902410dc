#include "driver/cli/program_main.h"

#include "driver/cli/zoq_application.h"
#include "driver/desktop/report_message.h"
#include "native/compiler_driver_mode.h"

#include <Poco/AutoPtr.h>
#include <Poco/Logger.h>

#include <cstdio>
#include <iostream>
#include <malloc.h>
#include <string_view>
#include <unistd.h>

namespace ZOQ::Compiler {

namespace {

// A sanitizer build checks for leaks when the process exits.
#if defined(__SANITIZE_ADDRESS__)
#define ZOQ_EXIT_CHECKS_LEAKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOQ_EXIT_CHECKS_LEAKS 1
#endif
#endif
#ifdef ZOQ_EXIT_CHECKS_LEAKS
constexpr bool exit_checks_leaks = true;
#else
constexpr bool exit_checks_leaks = false;
#endif

int run_compiler_driver(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    std::string message;
    const int result = run_native_compiler_mode(arguments, message);
    std::cerr << message << std::flush;
    return result;
}

int report_start_failure(zoq_application& application, const std::string& text) {
    if (application.gui_build())
        report_message(text, "initialization error");
    else
        application.logger().fatal(text);
    return Poco::Util::Application::EXIT_CONFIG;
}

} // namespace

int program_main(int argc, char** argv, bool gui_build) {
    // The build's threads grow their heaps in large steps and keep what they
    // free: the compiler allocates and frees much, and a heap grown and
    // trimmed page by page costs a system call and page faults each time.
    // Each thread's heap keeps up to this much unused, so it stays small: a
    // build runs up to a thread per hardware thread.
    ::mallopt(M_TOP_PAD, 8 << 20);
    if (!gui_build && argc >= 2 && std::string_view(argv[1]) == "--cc") return run_compiler_driver(argc, argv);

    Poco::AutoPtr<zoq_application> application = new zoq_application(gui_build);
    application->setUnixOptions(true);
    try {
        application->init(argc, argv);
    } catch (const Poco::Exception& error) {
        return report_start_failure(*application, error.displayText());
    } catch (const std::exception& error) {
        return report_start_failure(*application, error.what());
    }
    const int code = application->run();
    if (!exit_checks_leaks) {
        // Everything the command writes is written: freeing what the build
        // and the libraries hold would only delay the end of the process.
        std::cout.flush();
        std::fflush(nullptr);
        ::_exit(code);
    }
    return code;
}

} // namespace ZOQ::Compiler
