#include "android/class_file.h"
#include "android/jar_archive.h"
#include "android/java_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace ZOQ::Compiler {
namespace {

using testing::ElementsAre;

// A minimal class file: pool entries given as raw bytes after the count.
std::string class_bytes(uint16_t pool_count, const std::string& pool, const std::string& rest) {
    std::string bytes = std::string("\xCA\xFE\xBA\xBE\x00\x00\x00\x41", 8);
    bytes += char(pool_count >> 8);
    bytes += char(pool_count & 0xFF);
    return bytes + pool + rest;
}

std::string u16(uint16_t value) { return {char(value >> 8), char(value & 0xFF)}; }
std::string utf8(const std::string& text) { return "\x01" + u16(uint16_t(text.size())) + text; }

TEST(ClassFile, ReadsCompiledClasses) {
    REQUIRE_STUB_JAR();
    JarArchive jar;
    ASSERT_TRUE(open_jar(jar, stub_android_jar()));
    std::string bytes;
    ASSERT_TRUE(read_jar_entry(jar, "android/view/View.class", bytes));
    JavaClass view;
    ASSERT_TRUE(read_class_file(bytes, view));
    EXPECT_EQ(view.name, "android/view/View");
    EXPECT_EQ(view.super_name, "android/view/Base");
    EXPECT_EQ(view.access_flags & java_public, java_public);
    const JavaMethod* describe = nullptr;
    for (const JavaMethod& method : view.methods)
        if (method.name == "describe") describe = &method;
    ASSERT_NE(describe, nullptr);
    EXPECT_EQ(describe->descriptor, "(I)Ljava/lang/String;");
    EXPECT_THAT(describe->exceptions, ElementsAre("java/io/IOException"));
    bool volatile_field = false;
    for (const JavaField& field : view.fields)
        if (field.name == "counter") volatile_field = field.access_flags & java_bridge;
    EXPECT_TRUE(volatile_field);

    JavaClass object;
    ASSERT_TRUE(read_jar_entry(jar, "java/lang/Object.class", bytes));
    ASSERT_TRUE(read_class_file(bytes, object));
    EXPECT_EQ(object.super_name, "");
    ASSERT_TRUE(read_jar_entry(jar, "android/view/View$OnClickListener.class", bytes));
    JavaClass listener;
    ASSERT_TRUE(read_class_file(bytes, listener));
    EXPECT_EQ(listener.access_flags & java_interface, java_interface);
}

TEST(ClassFile, HandMadeClassFiles) {
    // Pool: 1 Utf8 "A", 2 Class->1, 3 Long (takes 4), 5 Utf8 "m", 6 Utf8 "()V", 7 Utf8 "Exceptions".
    const std::string pool = utf8("A") + "\x07" + u16(1) + std::string("\x05\0\0\0\0\0\0\0\0", 9) + utf8("m") +
                             utf8("()V") + utf8("Exceptions");
    // this 2, super 0, interfaces: 1 (a Utf8 slot) and 99 (beyond the pool), no fields,
    // one method with an Exceptions attribute naming class 2 and one named nothing (index 200).
    const std::string exceptions = u16(7) + std::string("\0\0\0\x06", 4) + u16(2) + u16(2) + u16(200);
    const std::string rest = u16(0x21) + u16(2) + u16(0) + u16(2) + u16(1) + u16(99) + u16(0) + u16(1) + u16(1) +
                             u16(5) + u16(6) + u16(1) + exceptions;
    JavaClass parsed;
    ASSERT_TRUE(read_class_file(class_bytes(8, pool, rest), parsed));
    EXPECT_EQ(parsed.name, "A");
    EXPECT_EQ(parsed.super_name, "");
    EXPECT_THAT(parsed.interfaces, ElementsAre("", ""));
    ASSERT_EQ(parsed.methods.size(), 1u);
    EXPECT_EQ(parsed.methods[0].name, "m");
    EXPECT_THAT(parsed.methods[0].exceptions, ElementsAre("A", ""));

    // Out-of-range member name and descriptor indices give empty texts.
    const std::string wild =
        u16(0x21) + u16(2) + u16(0) + u16(0) + u16(1) + u16(1) + u16(300) + u16(301) + u16(0) + u16(0);
    JavaClass wild_class;
    ASSERT_TRUE(read_class_file(class_bytes(8, pool, wild), wild_class));
    EXPECT_EQ(wild_class.fields.at(0).name, "");

    JavaClass ignored;
    EXPECT_FALSE(read_class_file("\xCA\xFE\xBA\xBF" + std::string(8, '\0'), ignored));
    EXPECT_FALSE(read_class_file(class_bytes(2, "\x02", ""), ignored)); // unknown tag
    const std::string whole = class_bytes(8, pool, rest);
    for (size_t cut : {size_t(5), size_t(12), whole.size() - 20, whole.size() - 3}) {
        JavaClass partial;
        EXPECT_THROW(
            {
                try {
                    read_class_file(whole.substr(0, cut), partial);
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "truncated class");
                    throw;
                }
            },
            std::runtime_error)
            << cut;
    }
}

TEST(ClassFile, Descriptors) {
    const std::pair<const char*, const char*> cases[] = {
        {"B", "byte"},
        {"C", "char"},
        {"D", "double"},
        {"F", "float"},
        {"I", "int"},
        {"J", "long"},
        {"S", "short"},
        {"V", "void"},
        {"Z", "boolean"},
        {"[J", "long[]"},
        {"[[I", "int[][]"},
        {"Ljava/util/Map$Entry;", "java.util.Map.Entry"},
        {"[Ljava/lang/String;", "java.lang.String[]"},
        {"Lunterminated", "unterminated"},
    };
    for (const auto& [descriptor, spelling] : cases) {
        size_t position = 0;
        EXPECT_EQ(parse_descriptor(descriptor, position), spelling);
        EXPECT_EQ(position, std::string_view(descriptor).size()) << descriptor;
    }
    const MethodSignature signature = parse_method_descriptor("(I[Ljava/lang/String;)Ljava/lang/Object;");
    EXPECT_THAT(signature.parameters, ElementsAre("int", "java.lang.String[]"));
    EXPECT_EQ(signature.return_type, "java.lang.Object");
    EXPECT_TRUE(parse_method_descriptor("()V").parameters.empty());
    for (const char* bad : {"Q", "(IJ", "(I)", "["}) {
        try {
            size_t position = 0;
            bad[0] == '(' ? (void)parse_method_descriptor(bad) : (void)parse_descriptor(bad, position);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "invalid descriptor " + std::string(bad));
        }
    }
}

TEST(JarArchive, EntriesAndLookups) {
    REQUIRE_STUB_JAR();
    const auto folder = android_test_folder("jar-archive");
    // The same classes stored (jar -0) and deflated give the same records.
    const auto stored = folder / "stored.jar";
    ASSERT_TRUE(run_command("jar cf0 " + stored.string() + " -C " +
                            (stub_android_jar().parent_path() / "classes").string() + " ."));
    JarArchive deflated_jar, stored_jar;
    ASSERT_TRUE(open_jar(deflated_jar, stub_android_jar()));
    ASSERT_TRUE(open_jar(stored_jar, stored));
    EXPECT_NE(deflated_jar.entries.at("android/view/View.class").method, 0);
    EXPECT_EQ(stored_jar.entries.at("android/view/View.class").method, 0);
    std::string a, b;
    ASSERT_TRUE(read_jar_entry(deflated_jar, "android/view/View.class", a));
    ASSERT_TRUE(read_jar_entry(stored_jar, "android/view/View.class", b));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(read_jar_entry(stored_jar, "android/view/Missing.class", a));

    // A comment after the end record; a damaged first copy hides a good one.
    const auto damaged = folder / "damaged.jar";
    ASSERT_TRUE(run_command("mkdir -p " + (folder / "bad/android/view").string() + " && printf 'nope' > " +
                            (folder / "bad/android/view/View.class").string() + " && jar cf " + damaged.string() +
                            " -C " + (folder / "bad").string() + " . && printf 'a comment' >> " + damaged.string()));
    ClassPath class_path;
    ASSERT_EQ(open_class_path({damaged, stub_android_jar()}, class_path), "");
    ClassIndex index{{}, {}, &class_path};
    EXPECT_EQ(find_class(index, "android/view/View"), nullptr);
    const JavaClass* object = find_class(index, "java/lang/Object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(find_class(index, "java/lang/Object"), object);
    EXPECT_EQ(find_class(index, "java.lang.Object"), nullptr);

    EXPECT_EQ(open_class_path({folder / "none.jar"}, class_path),
              "unable to read the class path " + (folder / "none.jar").string());
    std::ofstream(folder / "empty.zip", std::ios::binary) << std::string("PK\x05\x06", 4) << std::string(18, '\0');
    JarArchive empty;
    EXPECT_TRUE(open_jar(empty, folder / "empty.zip"));
    EXPECT_TRUE(empty.entries.empty());
    std::ofstream(folder / "short.zip", std::ios::binary) << std::string("PK\x05\x06", 4) << std::string(10, '\0');
    EXPECT_FALSE(open_jar(empty, folder / "short.zip"));
}

} // namespace
} // namespace ZOQ::Compiler
