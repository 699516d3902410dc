#pragma once

#include <clang/AST/ASTConsumer.h>
#include <clang/CodeGen/CodeGenAction.h>

#include "native/memory_budget.h"

#include <memory>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Appends the linker names of the functions that the unit defines with the
// annotation "zoq.source_function": constructors and destructors with each of
// their variants. Declarations from a precompiled header are not looked at.
class NativeInspectionConsumer : public clang::ASTConsumer {
public:
    explicit NativeInspectionConsumer(std::vector<std::string>& source_functions)
        : source_functions(source_functions) {}
    void HandleTranslationUnit(clang::ASTContext& context) override;

private:
    std::vector<std::string>& source_functions;
};

// Tells the build, through front_end_parsed, that the unit's text is parsed.
class ParseEndConsumer : public clang::ASTConsumer {
public:
    void HandleTranslationUnit(clang::ASTContext&) override { front_end_parsed(); }
};

// Emits the object as the compiler's own action does and collects the unit's
// source functions on the side, before code generation sees the unit's end.
class NativeInspectionAction : public clang::EmitObjAction {
public:
    explicit NativeInspectionAction(std::vector<std::string>& source_functions) : source_functions(source_functions) {}

protected:
    std::unique_ptr<clang::ASTConsumer> CreateASTConsumer(clang::CompilerInstance& compiler,
                                                          llvm::StringRef file) override;
    void ExecuteAction() override;

private:
    std::vector<std::string>& source_functions;
};

} // namespace ZOQ::Compiler
