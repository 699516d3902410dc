#pragma once

// The stub android.jar of the Java interop tests, compiled once per test
// program from tests/android/java with the machine's javac and jar.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace ZOQ::Compiler {

inline bool run_command(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A fresh folder of this test process (ctest runs the tests of one program in
// parallel processes); the process removes its folders when it ends.
inline std::filesystem::path android_test_folder(const std::string& name) {
    static const std::filesystem::path root = [] {
        static const auto path =
            std::filesystem::path(ZOQ_BINARY_DIR) / "test-tmp" / "android" / std::to_string(getpid());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
        return path;
    }();
    const auto folder = root / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Empty when it could not be built.
inline const std::filesystem::path& stub_android_jar() {
    static const std::filesystem::path jar = [] {
        const std::string sources = std::string(ZOQ_SOURCE_DIR) + "/tests/android/java";
        const auto folder = android_test_folder("stub-jar");
        const std::string classes = (folder / "classes").string();
        const auto path = folder / "android.jar";
        const bool built =
            run_command("javac --patch-module java.base=" + sources + " -d " + classes + " " + sources +
                        "/java/lang/Object.java " + sources + "/java/util/ArrayList.java") &&
            run_command("cd " + sources + " && javac -d " + classes + " android/*/*.java com/davirovod/*.java") &&
            run_command("jar cf " + path.string() + " -C " + classes + " .");
        return built ? path : std::filesystem::path();
    }();
    return jar;
}

// Skips without javac; a stub that does not compile fails the test.
#define REQUIRE_STUB_JAR()                                                                                             \
    if (!run_command("javac -version")) GTEST_SKIP() << "javac and jar are needed";                                    \
    ASSERT_FALSE(stub_android_jar().empty()) << "the stub android.jar does not build"

} // namespace ZOQ::Compiler
