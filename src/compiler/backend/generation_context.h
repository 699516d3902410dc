#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace ZOQ::Compiler {

struct KeepFreeMethods;
struct ProtectedLiteralTable;

// 32-bit draws for literal key material: the platform's random device, or an
// MT19937 generator when a seed is given (identical builds give identical
// texts).
class LiteralRandomSource {
public:
    explicit LiteralRandomSource(std::optional<uint32_t> seed = std::nullopt);
    uint32_t draw();

private:
    std::optional<std::mt19937> generator_;
    std::unique_ptr<std::random_device> device_;
};

// Lambda source position ("file\nline:column") -> (stack profile object,
// measured declaration text).
using LambdaStackProfiles = std::map<std::string, std::pair<std::string, std::string>>;

struct IrExpression;

// The switches of one program generation, passed down to every emitter. Two
// generations never share one.
struct GenerationContext {
    bool release = false;          // string literals are protected
    bool scripting_api = false;    // the runtime scripting API library is generated
    bool dynamic_scripting = true; // the build defines ZOQ_DYNAMIC_SCRIPTING, which the host glue stands under
    LiteralRandomSource random;
    ProtectedLiteralTable* literal_table = nullptr; // of the main-unit emission under way
    bool line_mapping = false;                      // statements get "#line" and location calls
    bool stack_profile = false;                     // calls and comparisons record their source position
    uint32_t expression_depth = 0;                  // of the expression being written
    bool forwarded_parameters = false;              // the body is a lambda's with untyped (auto&&) parameters
    std::string frame_variable;                     // source scope variable of the body being written
    uint64_t emission_key = 0;                      // main-unit run the body caches belong to
    bool unit_definitions = false;                  // definitions go into separate unit texts
    const LambdaStackProfiles* lambda_stack_profiles = nullptr;
    const KeepFreeMethods* keep_free_methods = nullptr; // methods called without holding their object
    std::string stack_profile_text; // the measured tables; empty when the stack is not measured
    bool outside_body = false;      // a default argument of a declaration: lambdas capture nothing
    // A long operator chain is written a part at a time: this operand's text is already written.
    const IrExpression* written_operand = nullptr;
    std::string written_operand_text;
};

// The capture of a lambda the emitters write around a part of an expression.
inline const char* lambda_capture(const GenerationContext& context) { return context.outside_body ? "[]" : "[&]"; }

} // namespace ZOQ::Compiler
