#include "frontend/preprocess_pragmas.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "frontend/lexer.h"
#include "frontend/preprocess_text.h"
#include "registry/compiler_options.h"

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

// One pragma line being carried out, with where it stands.
struct PragmaLine {
    PreprocessorContext& context;
    PreprocessResult& result;
    const fs::path& file;
    int32_t line;
    std::string arguments;

    void report(std::string message) const { push_diagnostic(result, file.string(), line, 1, std::move(message)); }
    void report_without_position(std::string message) const {
        push_diagnostic(result, file.string(), 0, 0, std::move(message));
    }
    std::string from(size_t position) const { return trim_spaces(std::string_view(arguments).substr(position)); }
};

bool starts_with_word(std::string_view arguments, std::string_view keyword) {
    return arguments.size() > keyword.size() && arguments.starts_with(keyword) && is_space(arguments[keyword.size()]);
}

// `keyword` alone, or followed by a double quote or white space.
bool is_request(std::string_view arguments, std::string_view keyword) {
    if (!arguments.starts_with(keyword)) return false;
    if (arguments.size() == keyword.size()) return true;
    char next = arguments[keyword.size()];
    return next == '"' || is_space(next);
}

std::string unquote(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

std::string pragma_argument(const PragmaLine& pragma, size_t position) { return unquote(pragma.from(position)); }

template <typename T>
void append_once(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

void include_directory(const PragmaLine& pragma) {
    fs::path directory(pragma_argument(pragma, 8));
    if (directory.is_relative()) directory = pragma.file.parent_path() / directory;
    auto& directories = pragma.context.include_directories;
    directories.insert(directories.begin(), directory);
}

void config(const PragmaLine& pragma) {
    std::string text = pragma.from(7);
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        pragma.result.config_pairs.emplace_back(text, "");
        return;
    }
    pragma.result.config_pairs.emplace_back(trim_spaces(std::string_view(text).substr(0, equals)),
                                            unquote(trim_spaces(std::string_view(text).substr(equals + 1))));
}

bool is_lib_relative(const std::string& path) {
    fs::path written(path);
    return !path.empty() && !written.has_root_directory() && !written.has_root_name() &&
           path.find_first_of("\\:") == std::string::npos && !has_parent_component(written);
}

// The quoted paths of a lib_cpp list, or nothing when the list is not made
// of white-space separated quoted relative paths only.
std::optional<std::vector<std::string>> lib_cpp_paths(const std::string& list) {
    std::vector<std::string> paths;
    size_t position = 0;
    while (true) {
        skip_spaces(list, position);
        if (position == list.size()) break;
        if (list[position] != '"') return std::nullopt;
        size_t close = list.find('"', position + 1);
        if (close == std::string::npos) return std::nullopt;
        std::string path = list.substr(position + 1, close - position - 1);
        position = close + 1;
        if ((position < list.size() && !is_space(list[position])) || !is_lib_relative(path)) return std::nullopt;
        paths.push_back(path);
    }
    if (paths.empty()) return std::nullopt;
    return paths;
}

void lib_cpp(const PragmaLine& pragma) {
    auto paths = lib_cpp_paths(pragma.from(7));
    if (!paths) {
        pragma.report("lib_cpp requires quoted relative file paths inside the ZOQ lib directory");
        return;
    }
    for (const std::string& path : *paths) append_once(pragma.result.lib_cpp_files, path);
}

void plugin(const PragmaLine& pragma) {
    std::string name = pragma.from(7);
    if (name.empty()) {
        pragma.report("plugin directive requires a plugin name");
        return;
    }
    if (fs::path(name).filename() != name || name == "." || name == "..") {
        pragma.report("plugin name must be a simple plugin name without a path");
        return;
    }
    auto& plugins = pragma.result.plugins;
    if (std::find(plugins.begin(), plugins.end(), name) != plugins.end()) return;
    plugins.push_back(name);
    pragma.context.define("plugin_" + name);
}

void embed(const PragmaLine& pragma) {
    std::string argument = pragma.from(5);
    if (argument.empty()) {
        pragma.report("embed directive requires a pack file path");
        return;
    }
    pragma.result.embedded_packs.push_back({argument, pragma.file.string(), pragma.line});
}

void asset(const PragmaLine& pragma, bool document) {
    std::string argument = pragma.from(document ? 8 : 5);
    if (argument.empty()) {
        pragma.report("asset directive requires a file path");
        return;
    }
    pragma.result.assets.push_back({argument, pragma.file.string(), pragma.line, document});
}

void module_namespace(const PragmaLine& pragma) {
    std::string words = pragma_words(pragma.arguments);
    if (words.size() <= 9) {
        pragma.report_without_position("invalid string position");
        return;
    }
    std::string rest = words.size() > 10 ? words.substr(10) : "";
    size_t space = rest.rfind(' ');
    if (space == std::string::npos) {
        pragma.report_without_position("Invalid #pragma directive");
        return;
    }
    std::string name = rest.substr(space + 1);
    if (name.size() >= 2 && name.ends_with("::")) name.resize(name.size() - 2);
    compiler_options().module_namespaces[rest.substr(0, space)] = name;
}

// Cuts the arguments at the first "//", even one inside quotes.
std::string pragma_arguments(const std::string& pragma_line) {
    std::string arguments = trim_spaces(std::string_view(pragma_line).substr(7));
    size_t comment = arguments.find("//");
    if (arguments.size() >= 2 && comment != std::string::npos)
        arguments = trim_spaces(std::string_view(arguments).substr(0, comment));
    return arguments;
}

} // namespace

bool has_parent_component(const fs::path& path) {
    return std::any_of(path.begin(), path.end(), [](const fs::path& element) { return element == ".."; });
}

std::string pragma_words(const std::string& text) {
    Lexer lexer(text, "<memory>");
    std::vector<Token> tokens = lexer.tokenize();
    if (lexer.has_errors()) return {};
    std::string words;
    bool first = true;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::end_of_file || token.start >= token.end || token.end > text.size()) continue;
        unsigned char lead = text[token.start];
        if (!is_word_char(char(lead)) && lead != '\'' && lead != '"' && lead < 128) continue;
        std::string_view word = std::string_view(text).substr(token.start, token.end - token.start);
        if (word.starts_with('"')) word.remove_prefix(1);
        if (word.ends_with('"')) word.remove_suffix(1);
        if (!first) words += ' ';
        words += word;
        first = false;
    }
    return words;
}

void handle_pragma(PreprocessorContext& context, PreprocessResult& result, const fs::path& file, int32_t line,
                   const std::string& pragma_line) {
    PragmaLine pragma{context, result, file, line, pragma_arguments(pragma_line)};
    const std::string& arguments = pragma.arguments;
    if (arguments == "console")
        result.console = true;
    else if (starts_with_word(arguments, "include"))
        include_directory(pragma);
    else if (starts_with_word(arguments, "compiled_basename")) {
        std::string value = pragma_argument(pragma, 18);
        result.config_pairs.emplace_back("build.output_basename", value == "*" ? "" : value);
    } else if (starts_with_word(arguments, "config"))
        config(pragma);
    else if (arguments == "no_auto_chdir")
        result.no_auto_chdir = true;
    else if (arguments == "lib_cpp" || starts_with_word(arguments, "lib_cpp"))
        lib_cpp(pragma);
    else if (arguments.starts_with("plugin "))
        plugin(pragma);
    else if (is_request(arguments, "embed"))
        embed(pragma);
    else if (is_request(arguments, "asset") || is_request(arguments, "document"))
        asset(pragma, arguments.starts_with("document"));
    else if (starts_with_word(arguments, "namespace"))
        module_namespace(pragma);
    else
        pragma.report_without_position("Invalid #pragma directive");
}

} // namespace ZOQ::Compiler
