#pragma once

// The stub android.jar of the Java interop tests, compiled from
// tests/android/java with the machine's javac and jar, and the scratch
// folders of the android tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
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

// Empty when it could not be built. Built once for all test processes: in a
// folder named after the sources' hash, under a lock that the others wait on.
inline const std::filesystem::path& stub_android_jar() {
    static const std::filesystem::path jar = [] {
        namespace fs = std::filesystem;
        const fs::path sources = fs::path(ZOQ_SOURCE_DIR) / "tests/android/java";
        std::string content;
        for (const auto& entry : fs::recursive_directory_iterator(sources))
            if (entry.is_regular_file()) {
                std::ifstream file(entry.path(), std::ios::binary);
                content += entry.path().string() + std::string(std::istreambuf_iterator<char>(file), {});
            }
        const fs::path folder = fs::path(ZOQ_BINARY_DIR) / "test-tmp" / "android-stub-jar" /
                                std::to_string(std::hash<std::string>{}(content));
        fs::create_directories(folder.parent_path());
        const int lock = open((folder.string() + ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        flock(lock, LOCK_EX);
        const fs::path path = folder / "android.jar";
        if (!fs::exists(path)) {
            const std::string s = sources.string(), classes = (folder / "classes").string();
            fs::remove_all(folder);
            if (run_command("javac --patch-module java.base=" + s + " -d " + classes + " " + s +
                            "/java/lang/Object.java " + s + "/java/util/ArrayList.java") &&
                run_command("cd " + s + " && javac -d " + classes + " android/*/*.java com/davirovod/*.java") &&
                run_command("jar cf " + path.string() + ".partial -C " + classes + " ."))
                fs::rename(path.string() + ".partial", path);
        }
        flock(lock, LOCK_UN);
        close(lock);
        return fs::exists(path) ? path : fs::path();
    }();
    return jar;
}

inline bool javac_available() {
    static const bool available = run_command("javac -version");
    return available;
}

// Skips without javac; a stub that does not compile fails the test.
#define REQUIRE_STUB_JAR()                                                                                             \
    if (!javac_available()) GTEST_SKIP() << "javac and jar are needed";                                                \
    ASSERT_FALSE(stub_android_jar().empty()) << "the stub android.jar does not build"

} // namespace ZOQ::Compiler
