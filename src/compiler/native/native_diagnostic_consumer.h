#pragma once

#include <clang/Basic/Diagnostic.h>
#include <cstdint>
#include <llvm/Support/raw_ostream.h>

namespace ZOQ::Compiler {

// Prints compiler diagnostics at the script positions that #line directives
// give, in the tool's diagnostic layout (CR LF lines, INFO/WARNING/ERROR).
class NativeDiagnosticConsumer : public clang::DiagnosticConsumer {
public:
    explicit NativeDiagnosticConsumer(llvm::raw_ostream& output) : output(output) {}
    ~NativeDiagnosticConsumer() override;

    void HandleDiagnostic(clang::DiagnosticsEngine::Level level, const clang::Diagnostic& info) override;

private:
    llvm::raw_ostream& output;
    uint32_t notes_printed = 0;
};

} // namespace ZOQ::Compiler
