#include "native/precompiled_header_reading.h"

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/ASTContext.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendAction.h>
#include <clang/Frontend/MultiplexConsumer.h>
#include <clang/Sema/MultiplexExternalSemaSource.h>
#include <clang/Serialization/ASTReader.h>

namespace ZOQ::Compiler {

namespace {

class NoSource : public clang::ExternalSemaSource {};

// The header's reader, except that declaration chains are taken as they are.
// Completing a chain looks its name up and loads the specialisations of its
// template (all of them for a partial specialisation), to find declarations
// that other AST files add to it. One header holds every chain whole, and the
// unit's own redeclarations join their chains as they are made: there is
// nothing to find.
class HeaderSource : public clang::MultiplexExternalSemaSource {
public:
    explicit HeaderSource(llvm::IntrusiveRefCntPtr<clang::ASTReader> reader)
        : MultiplexExternalSemaSource(std::move(reader), llvm::makeIntrusiveRefCnt<NoSource>()) {}

    // Declarations read from now on ask this source to complete their chains.
    void install(clang::ASTContext& context) {
        context.setExternalSource(this);
        incrementGeneration(context);
    }

    void CompleteRedeclChain(const clang::Decl*) override {}
};

// Installs the source once the header is read, before the unit's semantic analysis starts.
class HeaderSourceInstaller : public clang::ASTConsumer {
public:
    explicit HeaderSourceInstaller(clang::CompilerInstance& compiler) : compiler(compiler) {}

    void Initialize(clang::ASTContext& context) override {
        if (!compiler.getASTReader() || context.getExternalSource() != compiler.getASTReader().get()) return;
        llvm::makeIntrusiveRefCnt<HeaderSource>(compiler.getASTReader())->install(context);
    }

private:
    clang::CompilerInstance& compiler;
};

// Runs the wrapped action with the installer ahead of its consumer.
class HeaderReadingAction : public clang::WrapperFrontendAction {
public:
    using WrapperFrontendAction::WrapperFrontendAction;

protected:
    std::unique_ptr<clang::ASTConsumer> CreateASTConsumer(clang::CompilerInstance& compiler,
                                                          llvm::StringRef file) override {
        std::unique_ptr<clang::ASTConsumer> consumer = WrapperFrontendAction::CreateASTConsumer(compiler, file);
        if (!consumer) return nullptr;
        std::vector<std::unique_ptr<clang::ASTConsumer>> consumers;
        consumers.push_back(std::make_unique<HeaderSourceInstaller>(compiler));
        consumers.push_back(std::move(consumer));
        return std::make_unique<clang::MultiplexConsumer>(std::move(consumers));
    }
};

} // namespace

bool execute_reading_header(clang::CompilerInstance& compiler, std::unique_ptr<clang::FrontendAction> action) {
    HeaderReadingAction reading(std::move(action));
    return compiler.ExecuteAction(reading);
}

} // namespace ZOQ::Compiler
