/*
 * Runs an executable of the build folder inside a fresh folder and collects its exit code and both
 * output streams. A case passes through three steps: the folder is emptied and filled, a child
 * process is started with its streams sent to files, and the parent waits before it reads them.
 * The steps share no variables; each works out the same root from the case name, so two cases with
 * one name use one folder. Tests can call the steps themselves to act between them.
 */
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_files.h"

namespace fs = std::filesystem;
using ZOQ::Compiler::read_file;

namespace {

std::string expand(std::string text, const std::string& root) {
    for (std::string::size_type at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, root);
    return text;
}

void place_program(const fs::path& source, const fs::path& target) {
    fs::create_directories(target.parent_path());
    // A hard link is a file in its own right, so the tool finds the case's settings beside it;
    // started through a symbolic link it looks beside the link's target. Where linking fails, as
    // across file systems, a copy serves as well.
    std::error_code error;
    fs::create_hard_link(source, target, error); // a copy where links cannot be made
    if (error) fs::copy_file(source, target);
}

void write_case_file(const fs::path& root, const CaseFile& file) {
    const fs::path path = root / file.path;
    fs::create_directories(path.parent_path());
    if (!file.symlink_to.empty()) {
        fs::create_symlink(file.symlink_to, path);
        return;
    }
    std::ofstream(path, std::ios::binary) << file.content;
    // Sets the exact mode whatever the umask, which the case with a settings file writable by its
    // group (0664) depends on.
    fs::permissions(path, static_cast<fs::perms>(file.mode));
}

pid_t start_process(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& directory,
                    const fs::path& out, const fs::path& err,
                    const std::vector<std::pair<std::string, std::string>>& environment, unsigned time_limit) {
    std::vector<std::string> words{program.string()}; // as a shell passes a path
    words.insert(words.end(), arguments.begin(), arguments.end());
    // Built before the fork. The pointers lead into words, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        // An empty standard input: a program that asks a question reads end of file instead of
        // waiting.
        const int in_fd = open("/dev/null", O_RDONLY);
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
            chdir(directory.c_str()) != 0)
            _exit(127);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        // The pending alarm survives execv, so a run that hangs dies of SIGALRM and is reported as
        // 128 + 14 = 142.
        alarm(time_limit);
        execv(program.c_str(), argv.data());
        // Reached when execv fails. _exit and not exit, so the child does not run the exit
        // handlers or flush the stream buffers it copied from the test program.
        _exit(127);
    }
    return child;
}

void check_stream(const char* stream, const Expected& expected, const std::string& actual, const std::string& root) {
    const std::string wanted = expand(expected.text, root);
    if (expected.pattern)
        EXPECT_TRUE(std::regex_match(actual, std::regex(wanted))) << stream << " was:\n"
                                                                  << actual << "\npattern:\n"
                                                                  << wanted;
    else
        EXPECT_EQ(actual, wanted) << stream;
}

} // namespace

int wait_for_process(pid_t child) {
    int status = 0;
    // -1 stands for a failed fork or wait, which no real exit code can equal. A signal counts from
    // 128, so SIGTERM (15) gives 143.
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string prepare_cli_case(const CliCase& c) {
    const fs::path root = fs::path(ZOQ_BINARY_DIR) / "e2e" / c.name;
    fs::remove_all(root);
    fs::create_directories(root / "work");
    place_program(fs::path(ZOQ_BINARY_DIR) / c.program, root / "bin" / c.program);
    for (const CaseFile& file : c.files) write_case_file(root, file);
    return root.string();
}

int start_cli_case(const CliCase& c, const std::string& tag) {
    const fs::path root = fs::path(ZOQ_BINARY_DIR) / "e2e" / c.name;
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(expand(argument, root.string()));
    std::vector<std::pair<std::string, std::string>> environment;
    for (const auto& [name, value] : c.environment) environment.emplace_back(name, expand(value, root.string()));
    const fs::path program = c.launch.empty() ? root / "bin" / c.program : root / c.launch;
    return start_process(program, arguments, root / "work", root / (tag + "stdout.txt"), root / (tag + "stderr.txt"),
                         environment, c.time_limit);
}

CliResult finish_cli_case(const CliCase& c, int child, const std::string& tag) {
    CliResult result;
    result.root = (fs::path(ZOQ_BINARY_DIR) / "e2e" / c.name).string();
    // Wait first: until the child ends, its output files may be incomplete.
    result.exit_code = wait_for_process(child);
    result.out = read_file(fs::path(result.root) / (tag + "stdout.txt"));
    result.err = read_file(fs::path(result.root) / (tag + "stderr.txt"));
    return result;
}

CliResult run_cli_case(const CliCase& c) {
    prepare_cli_case(c);
    return finish_cli_case(c, start_cli_case(c, ""), "");
}

void check_cli_case(const CliCase& c) {
    const CliResult result = run_cli_case(c);
    EXPECT_EQ(result.exit_code, c.exit_code) << "stdout:\n" << result.out << "\nstderr:\n" << result.err;
    check_stream("stdout", c.out, result.out, result.root);
    check_stream("stderr", c.err, result.err, result.root);
}
