#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>

namespace ZOQ::Compiler {

struct KeepFreeMethods;
struct NumericRecursion;
struct ProtectedLiteralTable;

// The draws of std::mt19937 seeded with a number or with a std::seed_seq of
// four words, from a state that is twisted a word at a time as it is drawn:
// a literal draws a few words after each seeding, not the 624 of a twist.
class SeededTwister {
public:
    static constexpr size_t size = 624;
    explicit SeededTwister(uint32_t seed);
    void seed(const std::array<uint32_t, 4>& words);
    uint32_t operator()();

private:
    std::array<uint32_t, size> state_{};
    size_t next_ = size; // the next word to twist and draw
};

// 32-bit draws for literal key material: the platform's random device, or an
// MT19937 generator when a seed is given (identical builds give identical
// texts).
class LiteralRandomSource {
public:
    // Without a seed the draws come from the random device; with one, from a
    // generator seeded with it, or, `by_text`, seeded again for each literal
    // from the seed, the literal's text and how many literals of that text
    // began before it, so that a literal's key material does not depend on
    // the others.
    explicit LiteralRandomSource(std::optional<uint32_t> seed = std::nullopt, bool by_text = false);
    // Before the draws of one literal's key material.
    void begin_literal(const std::string& quoted);
    uint32_t draw();

private:
    std::optional<SeededTwister> generator_;
    std::unique_ptr<std::random_device> device_;
    std::optional<uint32_t> text_seed_;
    std::unordered_map<std::string, uint32_t> begun_; // literals by text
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
    const std::map<const struct IrFunction*, NumericRecursion>* numeric_recursions = nullptr;
    const NumericRecursion* recursion = nullptr; // of the body being written
    std::string stack_profile_text;              // the measured tables; empty when the stack is not measured
    bool outside_body = false;                   // a default argument of a declaration: lambdas capture nothing
    // A long operator chain is written a part at a time: this operand's text is already written.
    const IrExpression* written_operand = nullptr;
    std::string written_operand_text;
    // The text being written leaves the lambda that makes its temporaries (a branch of a
    // conditional, a foreach container): temporaries it reaches into are kept.
    bool temporaries_escape = false;
    bool kept_temporaries = false;       // the full expression being written keeps temporaries: it needs a guard
    uint32_t full_expression_guards = 0; // named guards written so far, which numbers the next
};

// The temporaries-keeping state of one full expression, from a clear one; the enclosing
// expression's comes back at the end.
class FullExpressionScope {
public:
    explicit FullExpressionScope(GenerationContext& context)
        : context_(context), escape_(std::exchange(context.temporaries_escape, false)),
          kept_(std::exchange(context.kept_temporaries, false)) {}
    FullExpressionScope(const FullExpressionScope&) = delete;
    FullExpressionScope& operator=(const FullExpressionScope&) = delete;
    ~FullExpressionScope() {
        context_.temporaries_escape = escape_;
        context_.kept_temporaries = kept_;
    }
    bool keeps_temporaries() const { return context_.kept_temporaries; }
    // `text` under a guard that holds its temporaries to the end of the full expression, when it keeps any.
    std::string guarded(const std::string& text) const {
        return keeps_temporaries() ? "(static_cast<void>(::zoq_full_expression()), " + text + ")" : text;
    }

private:
    GenerationContext& context_;
    bool escape_;
    bool kept_;
};

// The capture of a lambda the emitters write around a part of an expression.
inline const char* lambda_capture(const GenerationContext& context) { return context.outside_body ? "[]" : "[&]"; }

} // namespace ZOQ::Compiler
