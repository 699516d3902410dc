#include "native/native_diagnostic_consumer.h"

#include <clang/Basic/SourceManager.h>
#include <llvm/ADT/SmallString.h>

namespace ZOQ::Compiler {

NativeDiagnosticConsumer::~NativeDiagnosticConsumer() = default;

namespace {

const char* label(clang::DiagnosticsEngine::Level level) {
    switch (level) {
    case clang::DiagnosticsEngine::Note:
        return "INFO";
    case clang::DiagnosticsEngine::Warning:
        return "WARNING";
    default:
        return "ERROR";
    }
}

// The column C that a generated "zoq_function_scope_guard.location(L, C)"
// earlier on the same line names, when there is one.
std::optional<unsigned> tagged_column(const clang::SourceManager& sources, clang::SourceLocation location) {
    static constexpr llvm::StringLiteral tag = "zoq_function_scope_guard.location(";
    const clang::SourceLocation spelling = sources.getSpellingLoc(location);
    const auto [file, offset] = sources.getDecomposedLoc(spelling);
    const std::optional<llvm::StringRef> buffer = sources.getBufferDataOrNone(file);
    if (!buffer || offset > buffer->size()) return std::nullopt;
    llvm::StringRef line = buffer->take_front(offset);
    const size_t start = line.rfind('\n');
    if (start != llvm::StringRef::npos) line = line.drop_front(start + 1);
    const size_t at = line.find(tag);
    if (at == llvm::StringRef::npos) return std::nullopt;
    llvm::StringRef rest = line.drop_front(at + tag.size());
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const size_t line_digits = rest.take_while(is_digit).size();
    if (line_digits == 0 || !rest.drop_front(line_digits).starts_with(", ")) return std::nullopt;
    rest = rest.drop_front(line_digits + 2);
    const llvm::StringRef digits = rest.take_while([](char c) { return c >= '0' && c <= '9'; });
    uint64_t column = 0;
    if (digits.empty() || digits.getAsInteger(10, column) || column >= (uint64_t(1) << 32)) return std::nullopt;
    return static_cast<unsigned>(column);
}

} // namespace

void NativeDiagnosticConsumer::HandleDiagnostic(clang::DiagnosticsEngine::Level level, const clang::Diagnostic& info) {
    DiagnosticConsumer::HandleDiagnostic(level, info);
    if (level == clang::DiagnosticsEngine::Ignored) return;
    if (level == clang::DiagnosticsEngine::Note && notes_printed++ >= 4) return;
    llvm::SmallString<256> message;
    info.FormatDiagnostic(message);
    if (info.hasSourceManager() && info.getLocation().isValid()) {
        const clang::SourceManager& sources = info.getSourceManager();
        const clang::PresumedLoc presumed = sources.getPresumedLoc(info.getLocation());
        if (presumed.isValid()) {
            const unsigned column = tagged_column(sources, info.getLocation()).value_or(presumed.getColumn());
            output << "file: " << presumed.getFilename() << "\r\nline: " << presumed.getLine() << " (" << column
                   << ")\r\n";
        }
    }
    output << label(level) << ": " << message << "\r\n\r\n";
}

} // namespace ZOQ::Compiler
