#include "registry/enum_directives.h"

#include "registry/bridge_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ZOQ::Compiler {
namespace {

std::string line_of(const std::string& text, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) + 1 - start);
}

TEST(EnumDirectiveLines, WriteNamesAndDecimalValues) {
    std::vector<ApiEnum> rows = {
        {"thread_priority", {{"LOW", -2}, {"HIGH", 1}}},
        {"", {{"SKIPPED", 1}}},
        {"empty", {}},
        {"spec::wide", {{"MIN", INT64_MIN}, {"MAX", INT64_MAX}, {"ZERO", 0}}},
    };
    EXPECT_EQ(enum_directive_lines(rows),
              "//@zoq-enum thread_priority LOW=-2,HIGH=1\n"
              "//@zoq-enum empty \n"
              "//@zoq-enum spec::wide MIN=-9223372036854775808,MAX=9223372036854775807,ZERO=0\n");
}

TEST(EmitEnumDirectives, WritesOneLinePerEngineEnumThenTheBridgeText) {
    std::string text = emit_enum_directives();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 86);
    EXPECT_EQ(directive_enum_list().size(), 86u);
    EXPECT_EQ(line_of(text, 0), "//@zoq-enum compression_method COMPRESSION_METHOD_ZLIB=0,COMPRESSION_METHOD_GZIP=1\n");
    EXPECT_EQ(line_of(text, 6), "//@zoq-enum thread_priority THREAD_PRIORITY_LOWEST=-2,THREAD_PRIORITY_LOW=-1,"
                                "THREAD_PRIORITY_NORMAL=0,THREAD_PRIORITY_HIGH=1,THREAD_PRIORITY_HIGHEST=2\n");
    EXPECT_EQ(line_of(text, 35), "//@zoq-enum spec::ip_address_family IP_FAMILY_UNKNOWN=0,IP_FAMILY_unix_local=1,"
                                 "IP_FAMILY_IPV4=2,IP_FAMILY_IPV6=23\n");
    EXPECT_EQ(line_of(text, 16), line_of(text, 46));
    EXPECT_EQ(line_of(text, 17).substr(0, 23), "//@zoq-enum path_style ");
    EXPECT_EQ(line_of(text, 76),
              "//@zoq-enum audio_encoder_flags AUDIO_ENCODER_OVERWRITE=1,AUDIO_ENCODER_DEFAULTS=-2147483648\n");

    BridgePublication publication;
    publication.directive_text = "//@zoq-type vector\n";
    publish_bridge_tables(std::move(publication));
    EXPECT_EQ(emit_enum_directives(), text + "//@zoq-type vector\n");
}

} // namespace
} // namespace ZOQ::Compiler
