// Writes the generated bindings header and the runtime's stub unit from the
// registry tables:
//   zoq_bindings_header HEADER STUBS --sdk SDK_HEADER... --runtime RUNTIME_SOURCE...
// Names that the hand-written SDK headers declare are SDK code; entry points
// that the runtime sources define with ZOQ_RUNTIME_ENTRY get no stub. A file
// is rewritten only when its text changes.

#include "registry/bindings_header.h"
#include "registry/sdk_identifiers.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

bool read_file(const std::string& path, std::string& text) {
    std::ifstream input(path, std::ios::binary);
    std::stringstream bytes;
    bytes << input.rdbuf();
    text = bytes.str();
    return static_cast<bool>(input);
}

bool write_if_changed(const std::string& path, const std::string& text) {
    std::string old;
    if (read_file(path, old) && old == text) return true;
    std::ofstream output(path, std::ios::binary);
    output << text;
    return static_cast<bool>(output.flush());
}

std::string leading_word(const std::string& line, size_t begin) {
    size_t end = begin;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
    return line.substr(begin, end - begin);
}

// The names a hand-written SDK header declares: its identifier-set words and the classes,
// structs, enums and functions it defines at column 0, inside a namespace opened at column 0
// as "namespace::name".
void collect_sdk_declarations(const std::string& text, std::unordered_set<std::string>& names) {
    ZOQ::Compiler::collect_api_header_identifiers(text, names);
    std::istringstream lines(text);
    std::string scope;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("namespace ") && line.ends_with("{")) scope = leading_word(line, 10) + "::";
        if (line.starts_with("}") && !line.starts_with("};")) scope.clear(); // not the end of a class
        if (!scope.empty()) {
            std::unordered_set<std::string> words;
            ZOQ::Compiler::collect_api_header_identifiers(line, words);
            for (const std::string& word : words) names.insert(scope + word);
        }
        for (std::string_view keyword : {"class ", "struct ", "enum "})
            if (line.starts_with(keyword)) names.insert(scope + leading_word(line, keyword.size()));
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace ZOQ::Compiler;
    if (argc < 3) {
        std::fprintf(stderr, "usage: zoq_bindings_header HEADER STUBS --sdk FILE... --runtime FILE...\n");
        return 64;
    }
    std::unordered_set<std::string> sdk_names, implemented;
    bool runtime = false;
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--sdk" || argument == "--runtime") {
            runtime = argument == "--runtime";
            continue;
        }
        std::string text;
        if (!read_file(argument, text)) {
            std::fprintf(stderr, "error: cannot read %s\n", argument.c_str());
            return 1;
        }
        if (runtime)
            collect_runtime_entry_definitions("\n" + text, implemented);
        else
            collect_sdk_declarations(text, sdk_names);
    }
    const std::vector<RuntimeEntry> entries = runtime_entries(global_function_table(), *object_type_table(), sdk_names);
    const BindingTables tables{*object_type_table(), *api_enums(), *api_funcdefs(), *api_global_properties()};
    if (!write_if_changed(argv[1], bindings_header_text(entries, global_function_table(), sdk_names, tables)) ||
        !write_if_changed(argv[2], runtime_stubs_text(entries, implemented))) {
        std::fprintf(stderr, "error: cannot write the generated bindings\n");
        return 1;
    }
    return 0;
}
