#include "native/builtin_attributes.h"

#include <clang/Basic/CodeGenOptions.h>
#include <clang/Frontend/CompilerInstance.h>
#include <llvm/ADT/DenseMap.h>
#include <llvm/IR/Attributes.h>
#include <llvm/IR/InstrTypes.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>

namespace ZOQ::Compiler {

namespace {

// The attribute code generation makes of the stand-in name.
constexpr llvm::StringLiteral stand_in = "zoq.deferred";
constexpr llvm::StringLiteral stand_in_attribute = "no-builtin-zoq.deferred";

struct ExpandPass : llvm::PassInfoMixin<ExpandPass> {
    const std::vector<std::string>* names;
    llvm::PreservedAnalyses run(llvm::Module& module, llvm::ModuleAnalysisManager&) {
        expand_no_builtin_attributes(module, *names);
        return llvm::PreservedAnalyses::none();
    }
};

} // namespace

std::vector<std::string> defer_no_builtin_attributes(clang::CompilerInstance& compiler) {
    std::vector<std::string>& names = compiler.getLangOpts().NoBuiltinFuncs;
    if (names.empty()) return {};
    std::vector<std::string> deferred = std::move(names);
    names = {stand_in.str()};
    return deferred;
}

void restore_no_builtin_attributes(clang::CompilerInstance& compiler, std::vector<std::string> names) {
    if (!names.empty()) compiler.getLangOpts().NoBuiltinFuncs = std::move(names);
}

void expand_no_builtin_attributes(llvm::Module& module, const std::vector<std::string>& names) {
    llvm::LLVMContext& context = module.getContext();
    llvm::AttrBuilder full(context);
    for (const std::string& name : names) full.addAttribute("no-builtin-" + name);
    // Attribute lists are uniqued in their context, so equal ones meet at one key: each distinct
    // list is rebuilt once, then looked up.
    llvm::DenseMap<llvm::AttributeList, llvm::AttributeList> expanded;
    auto expand = [&](llvm::AttributeList list) {
        if (!list.hasFnAttr(stand_in_attribute)) return list;
        auto [at, added] = expanded.try_emplace(list);
        if (added) at->second = list.removeFnAttribute(context, stand_in_attribute).addFnAttributes(context, full);
        return at->second;
    };
    for (llvm::Function& function : module) {
        function.setAttributes(expand(function.getAttributes()));
        for (llvm::BasicBlock& block : function)
            for (llvm::Instruction& instruction : block)
                if (auto* call = llvm::dyn_cast<llvm::CallBase>(&instruction))
                    call->setAttributes(expand(call->getAttributes()));
    }
}

size_t expand_no_builtin_attributes_in_backend(clang::CodeGenOptions& options, const std::vector<std::string>& names) {
    // Taken before the push, so shrinking the callbacks back to this count drops the one added
    // below, which holds `names` by reference.
    const size_t callbacks = options.PassBuilderCallbacks.size();
    if (names.empty()) return callbacks;
    options.PassBuilderCallbacks.push_back([&names](llvm::PassBuilder& builder) {
        builder.registerPipelineStartEPCallback([&names](llvm::ModulePassManager& passes, llvm::OptimizationLevel) {
            passes.addPass(ExpandPass{{}, &names});
        });
    });
    return callbacks;
}

} // namespace ZOQ::Compiler
