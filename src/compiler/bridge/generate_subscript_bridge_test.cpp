/*
 * Runs the generator with different exclusions and access masks, then checks both the returned
 * lines and the published tables. Most pool codes and type indices are looked up from a known
 * fragment or published name, so the tests do not depend on their numbers. Each run replaces the
 * published tables, so bridge_type_info, bridge_published_name and the like answer for the latest
 * call only. A test must read what it needs from one run before it starts the next, while a
 * BridgeResult stays valid on its own.
 */
#include "bridge/generate_subscript_bridge.h"

#include "registry/bridge_tables.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ZOQ::Compiler {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Relies on line i of the text belonging to line_owners[i], which the first test below checks. An
// owner that is not there gives an empty string; since no generated line may be empty, owns() can
// take that as absence.
std::string line_of(const BridgeResult& result, const std::string& owner) {
    std::vector<std::string> lines = lines_of(result.text);
    for (size_t i = 0; i < result.line_owners.size(); ++i)
        if (result.line_owners[i] == owner) return lines[i];
    return "";
}

bool owns(const BridgeResult& result, const std::string& owner) { return !line_of(result, owner).empty(); }

TEST(GenerateSubscriptBridge, OneOwnedLinePerFunctionAndStableText) {
    BridgeResult first = generate_subscript_bridge({}, {});
    std::vector<std::string> lines = lines_of(first.text);
    // ASSERT rather than EXPECT, because the loop below indexes line_owners by line number and
    // must not run when the sizes differ.
    ASSERT_EQ(lines.size(), first.line_owners.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_FALSE(lines[i].empty());
        EXPECT_NE(lines[i].find(first.line_owners[i]), std::string::npos) << lines[i];
    }
    // A second run in the same process must repeat the first exactly, so names and order may not
    // depend on anything the first run left behind.
    BridgeResult second = generate_subscript_bridge({}, {});
    EXPECT_EQ(first.text, second.text);
    EXPECT_EQ(first.line_owners, second.line_owners);
}

// The encoding puts a length before each value, so no separator needs escaping: an int8 array of 5
// and -12 becomes A2:1:53:-12, an empty array A0: and a null handle N.
TEST(GenerateSubscriptBridge, PrimitiveArrayCodecs) {
    BridgeResult result = generate_subscript_bridge({"__zoq_api_enc_int", "__zoq_api_dec_aint"}, {});
    EXPECT_EQ(
        line_of(result, "__zoq_api_enc_int8"),
        R"(string __zoq_api_enc_int8(const int8[]@ a) { if (a is null) return "N"; string r = "A" + a.length() + ":"; )"
        R"(for (uint i = 0; i < a.length(); i++) { string v = ("" + int64(a[i])); r += v.length() + ":" + v; } return r; })");
    EXPECT_EQ(result.line_owners[0], "__zoq_api_enc_string");
    // Single-level codecs are never left out; a nested pair goes together.
    EXPECT_TRUE(owns(result, "__zoq_api_enc_int"));
    // Only the decoder of int[][] was excluded, yet its encoder has to go too, and the type then
    // has no published kind. The int8[][] pair shows that other element types are untouched.
    EXPECT_FALSE(owns(result, "__zoq_api_enc_aint"));
    EXPECT_TRUE(owns(result, "__zoq_api_enc_aint8"));
    EXPECT_EQ(bridge_type_info("int[][]"), "");
    EXPECT_EQ(bridge_type_info("int8[][]"), "array");
    EXPECT_EQ(bridge_published_name("__zoq_api_dec_aint8"), "int8[][]");
}

TEST(GenerateSubscriptBridge, PoolCodesSurviveExclusion) {
    BridgeResult all = generate_subscript_bridge({}, {});
    ASSERT_TRUE(owns(all, "__zoq_api_put_3"));
    // Read before the second run replaces the tables, to be compared with the name that code 3 has
    // afterwards.
    std::string third_type = bridge_published_name("__zoq_api_get_3");
    ASSERT_FALSE(third_type.empty());

    // Excluding a single function of pool 2 must take the pool's whole family with it. Code 3 must
    // not move down into the gap, because the code is part of the function names and of the ids
    // tested by the release dispatcher.
    BridgeResult result = generate_subscript_bridge({"__zoq_api_put_2"}, {});
    for (const char* family : {"pool_", "spare_", "put_", "get_", "drop_", "enc_h", "dec_h"})
        EXPECT_FALSE(owns(result, std::string("__zoq_api_") + family + "2")) << family;
    EXPECT_EQ(bridge_published_name("__zoq_api_get_3"), third_type);
    EXPECT_EQ(line_of(result, "__zoq_api_release").find("(c == 2)"), std::string::npos);
    // With pool 2 gone the chain goes straight from code 1 to code 3, so no branch calls a drop
    // function that was not written.
    EXPECT_NE(line_of(result, "__zoq_api_release").find("if (c == 1) __zoq_api_drop_1(id); else if (c == 3)"),
              std::string::npos);
}

// The upper 32 bits of an id select the pool: 0x0000000300000007 gives c = 3 and goes to
// __zoq_api_drop_3 with the whole id. The code 4294967295, the largest a uint holds, is kept for
// program references and closes the chain.
TEST(GenerateSubscriptBridge, ReleaseDispatcherEndsWithProgramReferences) {
    BridgeResult result = generate_subscript_bridge({}, {});
    std::string dispatcher = line_of(result, "__zoq_api_release");
    EXPECT_TRUE(dispatcher.starts_with("void __zoq_api_release(uint64 id) { uint c = uint(id >> 32); if (c == 1) "));
    EXPECT_TRUE(dispatcher.ends_with(" else if (c == 4294967295) __zoq_api_program_ref_release(id); }"));
    EXPECT_EQ(bridge_published_entry("__zoq_api_release").directive, "release");
    EXPECT_EQ(line_of(result, "__zoq_api_program_ref_release"),
              "scriptcpp void __zoq_api_program_ref_release(uint64 id) { "
              "ZOQ_Scripting_Internal::program_ref_release(id); }");
}

TEST(GenerateSubscriptBridge, ValueTypesCrossByValueOrBoxed) {
    BridgeResult result = generate_subscript_bridge({}, {});
    EXPECT_EQ(bridge_type_info("vector"), "value");
    EXPECT_EQ(bridge_type_info("vector[]"), "array");
    std::string directives = bridge_directive_text();
    EXPECT_NE(directives.find("//@zoq-held 1 spec::uri\n"), std::string::npos);
    EXPECT_NE(directives.find("//@zoq-type 2 file\n"), std::string::npos);
    EXPECT_TRUE(directives.ends_with("//@zoq-funcdef 1024 uint timer_callback(string timer_id, string user_data)\n"
                                     "//@zoq-funcdef 2048 void system_tray_callback(system_tray_menu_item@ item)\n"));

    // A value type whose copy probe fails to compile is boxed under the same index.
    std::string size_probe;
    // Finds the index of vector through the published names, which at this point still come from
    // the run above.
    for (const std::string& owner : result.line_owners)
        if (owner.starts_with("__zoq_api_vsize_") && bridge_published_name(owner) == "vector") size_probe = owner;
    ASSERT_FALSE(size_probe.empty());
    // The prefix __zoq_api_vsize_ has 16 characters, so the rest of the owner's name is the index.
    std::string index = size_probe.substr(16);
    BridgeResult boxed = generate_subscript_bridge({"__zoq_api_vtriv_" + index}, {});
    EXPECT_EQ(line_of(boxed, "__zoq_api_box_" + index), "class __zoq_api_box_" + index + " { vector[] items; }");
    EXPECT_FALSE(owns(boxed, size_probe));
    // Once boxed, vector loses its "value" kind, and its name is published under the hvalue entry
    // of the same index instead.
    EXPECT_EQ(bridge_type_info("vector"), "");
    EXPECT_EQ(bridge_published_name("__zoq_api_hvalue_" + index), "vector");
}

// The factory of library carries mask 262144, which shares no bit with 0x1, so the narrow request
// leaves the type out. Naming it in the request's type texts brings it in under the same mask. The
// last result is dropped because only the published tables matter there.
TEST(GenerateSubscriptBridge, AccessMaskNarrowsTheTypes) {
    BridgeResult all = generate_subscript_bridge({}, {});
    BridgeResult general = generate_subscript_bridge({}, {0x1, {}});
    EXPECT_LT(general.line_owners.size(), all.line_owners.size());
    EXPECT_EQ(bridge_type_info("library@"), "");
    BridgeRequest with_type{0x1, {"library@ l"}};
    generate_subscript_bridge({}, with_type);
    EXPECT_EQ(bridge_type_info("library@"), "object");
}

// The owner of the first line that `fragment` occurs in.
std::string owner_of(const BridgeResult& result, const std::string& fragment) {
    std::vector<std::string> lines = lines_of(result.text);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(fragment) != std::string::npos) return result.line_owners[i];
    return "";
}

// A by-value property gives a getter and, under the same name with an "s" added, a setter. The
// setter takes the vector as &inout, so that the changed copy travels back to the caller, and is
// published as "update".
TEST(ValueMemberWrappers, ByValuePropertiesGetFieldEntries) {
    BridgeResult result = generate_subscript_bridge({}, {});
    std::string getter = owner_of(result, "(vector self) { return self.x; }");
    ASSERT_FALSE(getter.empty());
    EXPECT_EQ(line_of(result, getter), "float " + getter + "(vector self) { return self.x; }");
    BridgePublishedEntry entry = bridge_published_entry(getter);
    EXPECT_EQ(entry.directive, "field");
    EXPECT_EQ(entry.payload, "1 vector\tfloat get_x() const property|float x|@@FIELD:x@@");
    EXPECT_EQ(line_of(result, getter + "s"), "void " + getter + "s(vector &inout self, float p0) { self.x = p0; }");
    EXPECT_EQ(bridge_published_entry(getter + "s").directive, "update");
    EXPECT_EQ(bridge_published_entry(getter + "s").payload, "1 vector\tvoid set_x(float value) property");

    // The pair is not symmetric: without its setter a property can still be read, but without its
    // getter the setter goes as well.
    BridgeResult no_setter = generate_subscript_bridge({getter + "s"}, {});
    EXPECT_TRUE(owns(no_setter, getter));
    EXPECT_FALSE(owns(no_setter, getter + "s"));
    BridgeResult no_getter = generate_subscript_bridge({getter}, {});
    EXPECT_FALSE(owns(no_getter, getter + "s"));
}

TEST(ValueMemberWrappers, BoxedTypesGoThroughTheirPool) {
    BridgeResult by_value = generate_subscript_bridge({}, {});
    std::string quaternion_probe = owner_of(by_value, "(const quaternion &in v) { zoq_api_trivially_copyable(v); }");
    ASSERT_FALSE(quaternion_probe.empty());
    std::string index = quaternion_probe.substr(16);
    // Excluding the copy probe forces quaternion into its boxed form. Its methods then take a
    // uint64 handle and reach the value as the first item of the box, and their directives change
    // to "hmethod" and "hconstruct".
    BridgeResult boxed = generate_subscript_bridge({quaternion_probe}, {});
    std::string receiver = "__zoq_api_hget_" + index + "(self).items[0]";
    std::string method = owner_of(boxed, receiver + ".get_rotation_angle_axis(");
    ASSERT_FALSE(method.empty());
    EXPECT_EQ(line_of(boxed, method), "void " + method + "(uint64 self, float &inout p0, vector &inout p1) { " +
                                          receiver + ".get_rotation_angle_axis(p0, p1); }");
    EXPECT_EQ(bridge_published_entry(method).directive, "hmethod");
    std::string constructor = owner_of(boxed, "__zoq_api_box_" + index + " held_object;");
    ASSERT_FALSE(constructor.empty());
    EXPECT_EQ(bridge_published_entry(constructor).directive, "hconstruct");
}

TEST(ObjectMemberWrappers, FactoriesMethodsAndUpcasts) {
    BridgeResult result = generate_subscript_bridge({}, {});
    std::string factory = owner_of(result, " { library@ created = library(); return __zoq_api_put_");
    ASSERT_FALSE(factory.empty());
    // The pool code stands between the 11 characters of __zoq_api_c and the following "m":
    // __zoq_api_c7m0 would give 7.
    std::string code = factory.substr(11, factory.find('m', 11) - 11);
    EXPECT_EQ(factory, "__zoq_api_c" + code + "m0");
    EXPECT_EQ(line_of(result, factory),
              "uint64 " + factory + "() { library@ created = library(); return __zoq_api_put_" + code + "(created); }");
    EXPECT_EQ(bridge_published_entry(factory).directive, "factory");
    EXPECT_EQ(bridge_published_entry(factory).payload, "262144 library\tlibrary@ f()");

    // pack_file derives from pack_interface: one upcast, named by both codes.
    std::string file_code;
    // The get function of a pool is published under its type's name, so the digits after the 14
    // characters of __zoq_api_get_ are the code of that type.
    for (const std::string& owner : result.line_owners)
        if (owner.starts_with("__zoq_api_get_") && bridge_published_name(owner) == "pack_file")
            file_code = owner.substr(14);
    std::string base_code;
    for (const std::string& owner : result.line_owners)
        if (owner.starts_with("__zoq_api_get_") && bridge_published_name(owner) == "pack_interface")
            base_code = owner.substr(14);
    // The derived code comes first: with codes 9 and 4 the name would be __zoq_api_c9cast4. The
    // upcast resolves the handle in the derived pool and puts the object into the base pool, so
    // the caller receives a new id.
    std::string upcast = "__zoq_api_c" + file_code + "cast" + base_code;
    EXPECT_EQ(line_of(result, upcast), "uint64 " + upcast + "(uint64 self) { return __zoq_api_put_" + base_code +
                                           "(__zoq_api_get_" + file_code + "(self)); }");
    EXPECT_EQ(bridge_published_entry(upcast).payload, "2 pack_file\tpack_interface@ opImplCast()");
    // Methods named "op..." are left to the member rows.
    std::string open = owner_of(result, "(self).open(");
    EXPECT_TRUE(open.starts_with("__zoq_api_c" + file_code + "n")) << open;
}

TEST(GlobalWrappers, StringMethodsFunctionsAndConstants) {
    // Only s5 is excluded by name; s0 is missing because its row cannot be wrapped. Both still use
    // up their numbers, so s6 and s12 go on naming the same methods.
    BridgeResult result = generate_subscript_bridge({"__zoq_api_s5"}, {});
    EXPECT_FALSE(owns(result, "__zoq_api_s0"));
    EXPECT_FALSE(owns(result, "__zoq_api_s5"));
    // upper_this returns a reference to the string itself, so the wrapper returns nothing and the
    // result comes back through self.
    EXPECT_EQ(line_of(result, "__zoq_api_s12"), "void __zoq_api_s12(string &inout self) { self.upper_this(); }");
    EXPECT_EQ(bridge_published_entry("__zoq_api_s12").directive, "update");
    EXPECT_EQ(bridge_published_entry("__zoq_api_s12").payload, "1 string\tstring& upper_this()");
    EXPECT_EQ(line_of(result, "__zoq_api_s6"),
              "bool __zoq_api_s6(string self, string p0) { return self.is_whitespace(p0); }");
    EXPECT_EQ(bridge_published_entry("__zoq_api_s4").directive, "method");

    std::string max = owner_of(result, "() { return FLOAT_MAX; }");
    ASSERT_TRUE(max.starts_with("__zoq_api_g")) << max;
    EXPECT_EQ(bridge_published_entry(max).payload, "1 \tfloat get_FLOAT_MAX() property");
    // The number is the row's position in the global property table, so a row inserted before this
    // one changes the name expected here.
    std::string mixer = "__zoq_api_ng43";
    EXPECT_TRUE(line_of(result, mixer).ends_with("(sound_default_mixer); }"));
    EXPECT_TRUE(bridge_published_entry(mixer).payload.starts_with("8 \tmixer@ get_sound_default_mixer() property"));
    // Global accessors read the property itself.
    std::string cin = owner_of(result, "(cin); }");
    ASSERT_FALSE(cin.empty());
    EXPECT_EQ(bridge_published_entry(cin).directive, "api");
    EXPECT_TRUE(bridge_published_entry(cin).payload.ends_with(" get_cin() property"));
}

} // namespace
} // namespace ZOQ::Compiler
