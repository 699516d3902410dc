#include "frontend/preprocess_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "frontend/lexer.h"
#include "frontend/preprocess_conditionals.h"
#include "frontend/preprocess_pragmas.h"
#include "frontend/preprocess_search.h"
#include "frontend/preprocess_text.h"

namespace ZOQ::Compiler {

namespace fs = std::filesystem;

namespace {

struct PendingInclude {
    fs::path path;
    int32_t line = 0;
};

// Names one file however it was reached: the weakly canonical path, or the
// lexically normal absolute one when that fails.
std::string identity_key(const fs::path& file) {
    std::error_code error;
    fs::path key = fs::weakly_canonical(file, error);
    if (error) {
        key = fs::absolute(file, error).lexically_normal();
        if (error) key = file.lexically_normal();
    }
    return key.generic_string();
}

std::optional<std::string> read_file(const fs::path& file) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(file.c_str(), "rb"), std::fclose);
    if (!stream) return std::nullopt;
    std::string content;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream.get())) > 0) content.append(buffer, count);
    if (std::ferror(stream.get())) return std::nullopt;
    return content;
}

// Flags the lines that a native C++ block spans; they are copied unchanged.
void flag_native_lines(std::vector<SourceLine>& lines, const std::string& file) {
    bool any = std::any_of(lines.begin(), lines.end(),
                           [](const SourceLine& line) { return line.text.find("scriptcpp") != std::string::npos; });
    if (!any) return;
    std::string joined;
    for (const SourceLine& line : lines) joined += line.text + '\n';
    for (const Token& token : Lexer(std::move(joined), file).tokenize()) {
        if (token.kind != TokenKind::native_cpp_block || token.line < 1) continue;
        size_t first = size_t(token.line);
        size_t last = std::min(first + std::count(token.text.begin(), token.text.end(), '\n'), lines.size());
        for (size_t n = first; n <= last; ++n) lines[n - 1].native = true;
    }
}

bool is_include_line(const std::string& trimmed) {
    return trimmed.starts_with("#include") && (trimmed.size() == 8 || !is_word_char(trimmed[8]));
}

bool is_pragma_line(const std::string& trimmed) {
    return trimmed.starts_with("#pragma") && (trimmed.size() == 7 || is_space(trimmed[7]));
}

// The name between the quotes or angle brackets of an include line.
std::optional<std::string> include_name(const std::string& trimmed) {
    size_t open = trimmed.find_first_of("\"<", 8);
    if (open == std::string::npos || open + 1 >= trimmed.size()) return std::nullopt;
    size_t close = trimmed.find(trimmed[open] == '"' ? '"' : '>', open + 1);
    if (close == std::string::npos || close == open + 1) return std::nullopt;
    return trimmed.substr(open + 1, close - open - 1);
}

void handle_include(PreprocessorContext& context, PreprocessResult& result, const fs::path& file, int32_t line,
                    const std::string& trimmed, std::vector<PendingInclude>& pending) {
    std::optional<std::string> name = include_name(trimmed);
    if (!name) {
        push_diagnostic(result, file.string(), line, 1, "malformed #include directive");
        return;
    }
    std::vector<fs::path> found = find_includes(context, *name, file);
    if (found.empty()) {
        push_diagnostic(result, file.string(), line, 1, "unable to locate include '" + *name + "'");
        return;
    }
    context.define("include");
    for (fs::path& path : found) pending.push_back({std::move(path), line});
}

// The text one line contributes; include and pragma lines are carried out.
std::string output_line(PreprocessorContext& context, PreprocessResult& result, const fs::path& file, int32_t n,
                        const SourceLine& line, bool& in_block_comment, std::vector<PendingInclude>& pending) {
    if (!line.active) {
        strip_comments(line.text, in_block_comment);
        return {};
    }
    if (line.directive) return {};
    if (line.native) return line.text;
    std::string trimmed = trim_spaces(strip_comments(line.text, in_block_comment));
    if (is_include_line(trimmed)) {
        handle_include(context, result, file, n, trimmed, pending);
        return {};
    }
    if (is_pragma_line(trimmed)) {
        handle_pragma(context, result, file, n, trimmed);
        return {};
    }
    return line.text;
}

} // namespace

std::vector<SourceLine> split_source_lines(const std::string& content) {
    std::vector<SourceLine> lines;
    size_t begin = 0;
    while (begin < content.size()) {
        size_t end = content.find('\n', begin);
        if (end == std::string::npos) end = content.size();
        lines.push_back({content.substr(begin, end - begin)});
        begin = end + 1;
    }
    if (!lines.empty() && lines[0].text.starts_with("\xEF\xBB\xBF")) lines[0].text.erase(0, 3);
    return lines;
}

bool process_directives(PreprocessorContext& context, const fs::path& file, PreprocessResult& result,
                        const fs::path& including_file, int32_t including_line) {
    std::string key = identity_key(file);
    if (context.open_files.contains(key) || context.finished_files.contains(key)) return true;
    std::optional<std::string> content = read_file(file);
    if (!content) {
        push_diagnostic(result, (including_file.empty() ? file : including_file).string(), including_line, 0,
                        "unable to open include file '" + file.string() + "'");
        return false;
    }
    context.open_files.insert(key);

    const SharedName path_text(file.string());
    std::vector<SourceLine> lines = split_source_lines(*content);
    flag_native_lines(lines, path_text);
    run_conditional_pass(context, lines, result, path_text);

    std::vector<PendingInclude> pending;
    bool in_block_comment = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        int32_t n = int32_t(i + 1);
        result.text += output_line(context, result, file, n, lines[i], in_block_comment, pending);
        result.text += '\n';
        result.line_origins.push_back({path_text, n});
    }
    for (const PendingInclude& include : pending) process_directives(context, include.path, result, file, include.line);

    context.open_files.erase(key);
    context.finished_files.insert(key);
    return true;
}

} // namespace ZOQ::Compiler
