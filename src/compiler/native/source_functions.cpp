/*
 * Collects the linker names of annotated functions while a unit is compiled to an object.
 * NativeInspectionAction puts its own consumers in front of the code generator; once the unit is
 * parsed, the first of them walks the declarations and appends names to a vector owned by the
 * caller. The action also wraps the compiler's run in a change to the no-builtin attributes, which
 * it takes back afterwards.
 */
#include "native/source_functions.h"

#include "native/builtin_attributes.h"

#include <clang/AST/ASTContext.h>
#include <clang/AST/Attr.h>
#include <clang/AST/DeclCXX.h>
#include <clang/AST/GlobalDecl.h>
#include <clang/AST/Mangle.h>
#include <clang/Frontend/MultiplexConsumer.h>

namespace ZOQ::Compiler {

namespace {

// A function may carry several annotations, so all of them are looked at until one matches.
bool is_source_function(const clang::FunctionDecl& function) {
    for (const clang::AnnotateAttr* attribute : function.specific_attrs<clang::AnnotateAttr>())
        if (attribute->getAnnotation() == "zoq.source_function") return true;
    return false;
}

// Goes through the declarations depth first, so the names come out in source order. It keeps
// references only: the mangle context and the vector must outlive it.
class SourceFunctionWalk {
public:
    SourceFunctionWalk(clang::MangleContext& mangle, std::vector<std::string>& names) : mangle(mangle), names(names) {}

    void walk(const clang::DeclContext& context) {
        for (const clang::Decl* declaration : context.decls()) {
            // Declarations loaded from a precompiled header are skipped, or every unit built on
            // that header would report the header's functions as its own.
            if (declaration->isFromASTFile()) continue;
            if (llvm::isa<clang::LinkageSpecDecl, clang::NamespaceDecl>(declaration)) {
                walk(*llvm::cast<clang::DeclContext>(declaration));
            } else if (const auto* record = llvm::dyn_cast<clang::CXXRecordDecl>(declaration)) {
                // Forward declarations, and the class's own name as declared inside it, are
                // records too but not definitions. Primary templates match none of these casts and
                // are passed over, while an explicit specialization such as Holder<int> is a
                // record and is entered.
                if (record->isThisDeclarationADefinition() && record->isCompleteDefinition()) walk(*record);
            } else if (const auto* function = llvm::dyn_cast<clang::FunctionDecl>(declaration)) {
                // A member defined outside its class has no body at its declaration in the class;
                // it is recorded where the body stands.
                if (function->doesThisDeclarationHaveABody() && is_source_function(*function)) record_names(*function);
            }
        }
    }

private:
    void add(const clang::GlobalDecl& declaration) {
        const auto* function = llvm::cast<clang::FunctionDecl>(declaration.getDecl());
        std::string name;
        // Functions with C linkage are not mangled and go by their plain identifier. If there is
        // no identifier either, the name stays empty and is not added.
        if (mangle.shouldMangleDeclName(function)) {
            llvm::raw_string_ostream out(name);
            mangle.mangleName(declaration, out);
        } else if (const clang::IdentifierInfo* identifier = function->getIdentifier()) {
            name = identifier->getName().str();
        }
        if (!name.empty()) names.push_back(std::move(name));
    }

    // One constructor or destructor in the source can become several symbols, so each variant is
    // named: C1 and C2 for constructors, D1 and D2 for destructors. The deleting variant, D0, is
    // added only for virtual destructors.
    void record_names(const clang::FunctionDecl& function) {
        if (const auto* constructor = llvm::dyn_cast<clang::CXXConstructorDecl>(&function)) {
            add({constructor, clang::Ctor_Complete});
            add({constructor, clang::Ctor_Base});
        } else if (const auto* destructor = llvm::dyn_cast<clang::CXXDestructorDecl>(&function)) {
            add({destructor, clang::Dtor_Complete});
            add({destructor, clang::Dtor_Base});
            if (destructor->isVirtual()) add({destructor, clang::Dtor_Deleting});
        } else {
            add(&function);
        }
    }

    clang::MangleContext& mangle;
    std::vector<std::string>& names;
};

} // namespace

void NativeInspectionConsumer::HandleTranslationUnit(clang::ASTContext& context) {
    std::unique_ptr<clang::MangleContext> mangle(context.createMangleContext());
    SourceFunctionWalk(*mangle, source_functions).walk(*context.getTranslationUnitDecl());
}

std::unique_ptr<clang::ASTConsumer> NativeInspectionAction::CreateASTConsumer(clang::CompilerInstance& compiler,
                                                                              llvm::StringRef file) {
    std::unique_ptr<clang::ASTConsumer> code_generator = EmitObjAction::CreateASTConsumer(compiler, file);
    if (!code_generator) return nullptr;
    std::vector<std::unique_ptr<clang::ASTConsumer>> consumers;
    // The multiplexer calls its consumers in this order, so the names are collected and the end of
    // parsing is announced before the code generator handles the end of the unit.
    consumers.push_back(std::make_unique<NativeInspectionConsumer>(source_functions));
    consumers.push_back(std::make_unique<ParseEndConsumer>());
    consumers.push_back(std::move(code_generator));
    return std::make_unique<clang::MultiplexConsumer>(std::move(consumers));
}

// The back end expands the attributes that code generation attached through
// the stand-in.
void NativeInspectionAction::ExecuteAction() {
    clang::CompilerInstance& compiler = getCompilerInstance();
    std::vector<std::string> no_builtins = defer_no_builtin_attributes(compiler);
    const size_t callbacks = expand_no_builtin_attributes_in_backend(compiler.getCodeGenOpts(), no_builtins);
    clang::EmitObjAction::ExecuteAction();
    // Drops the callbacks beyond the returned count while no_builtins still holds its strings; the
    // next line moves them back into the compiler's options.
    compiler.getCodeGenOpts().PassBuilderCallbacks.resize(callbacks);
    restore_no_builtin_attributes(compiler, std::move(no_builtins));
}

} // namespace ZOQ::Compiler
