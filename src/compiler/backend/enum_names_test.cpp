#include <gtest/gtest.h>

#include "backend/enum_names.h"
#include "backend/generation_context.h"
#include "backend/protected_literals.h"
#include "backend/string_literal_text.h"

namespace ZOQ::Compiler {
namespace {

TEST(EnumNames, SpecialisationWithScriptNames) {
    GenerationContext context;
    TypeDeclaration color;
    color.name = "Color";
    color.values = {{"Red", true, 0, false, {}}, {"int", true, 5, false, {}}};
    std::string out;
    emit_enum_names(out, color, "game::", context);
    EXPECT_EQ(out, "template <> struct zoq_enum_names<::game::Color> {\n"
                   "    static constexpr bool available = true;\n"
                   "    static void print(std::ostream& output, ::game::Color value) {\n"
                   "        ZOQ_Print::enumeration(output, value, string(\"Color\", sizeof(\"Color\") - 1), "
                   "{{string(\"Red\", sizeof(\"Red\") - 1), static_cast<int64>(::game::Color::Red)}, "
                   "{string(\"int\", sizeof(\"int\") - 1), static_cast<int64>(::game::Color::zoq_identifier_int)}});\n"
                   "    }\n"
                   "};\n");
    TypeDeclaration empty;
    empty.name = "E";
    out.clear();
    emit_enum_names(out, empty, "", context);
    EXPECT_NE(out.find("string(\"E\", sizeof(\"E\") - 1), {});\n"), std::string::npos);
    TypeDeclaration alias;
    alias.kind = type_typedef;
    out.clear();
    emit_enum_names(out, alias, "", context);
    EXPECT_EQ(out, "");
}

TEST(EnumNames, StringLiteralsThroughTheTable) {
    GenerationContext context;
    EXPECT_EQ(emit_identifier_text("", context), "string()");
    // A plain literal is made inline; a decoded one by the SDK's out-of-line call.
    EXPECT_EQ(emit_identifier_text("a", context), "string(\"a\", sizeof(\"a\") - 1)");
    context.release = true;
    context.scripting_api = true;
    ProtectedLiteralTable table;
    context.literal_table = &table;
    EXPECT_EQ(emit_identifier_text("a\\n", context),
              "::string::zoq_decoded_literal(::__zoq_api_literals_0(), ::__zoq_api_literals_sizes[0])");
    EXPECT_EQ(table.literals.at(0), "\"a\\n\"");
    context.literal_table = nullptr;
    EXPECT_EQ(emit_identifier_text("a", context).rfind("::string::zoq_decoded_literal(([]() -> const char* {", 0), 0u);
}

} // namespace
} // namespace ZOQ::Compiler
