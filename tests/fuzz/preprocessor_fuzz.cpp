// Preprocesses small file trees built from the input.
//
// The input is split at NUL bytes: the first piece lists forced includes (one
// per line), the next pieces are the contents of main.zoq, a.zoq, b,
// sub/c.zoq, sub/D.inc and inc/e.zoq (inc is also an include directory).
// Inputs that could reach outside the tree (absolute paths, "..") are
// skipped, so runs never read the rest of the machine.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "frontend/preprocessor.h"
#include "registry/compiler_options.h"

using namespace ZOQ::Compiler;
namespace fs = std::filesystem;

namespace {

const char* const tree_files[] = {"main.zoq", "a.zoq", "b", "sub/c.zoq", "sub/D.inc", "inc/e.zoq"};

// A directory of this process, removed again at exit.
struct Tree {
    Tree() {
        fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        root = base / ("zoq_preprocessor_fuzz_" + std::to_string(getpid()));
        fs::create_directories(root / "sub");
        fs::create_directories(root / "inc");
    }
    ~Tree() {
        std::error_code error;
        fs::remove_all(root, error);
    }
    fs::path root;
};

const fs::path& tree_root() {
    static const Tree tree;
    return tree.root;
}

bool leaves_the_tree(std::string_view input) {
    if (input.find("..") != std::string_view::npos) return true;
    for (size_t i = 0; i < input.size(); ++i) {
        if (input[i] != '/') continue;
        char before = i == 0 ? '\0' : input[i - 1];
        if (before == '\0' || before == '"' || before == '<' || before == ' ' || before == '\t' || before == '\n' ||
            before == '\r' || before == '\v' || before == '\f')
            return true;
    }
    return false;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t begin = 0;
    while (true) {
        size_t end = text.find(separator, begin);
        pieces.emplace_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos) return pieces;
        begin = end + 1;
    }
}

void check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (leaves_the_tree(input)) return 0;
    std::vector<std::string> pieces = split(input, '\0');
    const fs::path& root = tree_root();
    for (size_t i = 0; i < std::size(tree_files); ++i) {
        fs::path file = root / tree_files[i];
        if (i + 1 < pieces.size())
            std::ofstream(file, std::ios::binary) << pieces[i + 1];
        else
            fs::remove(file);
    }
    std::vector<std::string> forced =
        pieces.size() > 1 && !pieces[0].empty() ? split(pieces[0], '\n') : std::vector<std::string>{};

    init_compiler_options(compiler_options());
    PreprocessorContext context({root / "inc"});
    context.define("linux");
    context.define("desktop");
    PreprocessResult result = preprocess_script(context, root / "main.zoq", forced);

    size_t line_feeds = 0;
    for (char c : result.text) line_feeds += c == '\n';
    check(line_feeds == result.line_origins.size());
    check(result.text.empty() || result.text.back() == '\n');
    for (const LineOrigin& origin : result.line_origins) check(origin.line >= 1 && !origin.file.empty());
    for (const Diagnostic& diagnostic : result.diagnostics)
        check((diagnostic.severity == 1 || diagnostic.severity == 2) && !diagnostic.message.empty());
    return 0;
}
