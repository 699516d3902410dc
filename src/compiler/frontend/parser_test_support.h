#pragma once

#include <string>
#include <vector>

#include "frontend/ast.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"

namespace ZOQ::Compiler {

// One script lexed and parsed, with the text kept for the parser's offsets.
struct ParsedScript {
    std::string text;
    StatementList program;
    std::vector<Diagnostic> errors;
    bool has_errors = false;
    bool errors_all_in_functions = false;
    std::vector<ArrayTypeUse> array_type_uses;

    explicit ParsedScript(std::string script, const std::string& file = "test.zoq", bool with_text = true)
        : text(std::move(script)) {
        Lexer lexer(text, file);
        Parser parser(lexer.tokenize(), with_text ? &text : nullptr);
        program = parser.parse_program();
        errors = parser.errors();
        has_errors = parser.has_errors();
        errors_all_in_functions = parser.errors_all_in_functions();
        array_type_uses = parser.array_type_uses();
    }

    template <class Node>
    const Node& at(size_t index) const {
        auto* node = dynamic_cast<const Node*>(program.at(index).get());
        if (!node) throw std::runtime_error("unexpected node class at " + std::to_string(index));
        return *node;
    }
};

} // namespace ZOQ::Compiler
