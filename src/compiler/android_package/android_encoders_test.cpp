/*
 * Checks the binary encoders of the Android package byte by byte: string pool, binary XML,
 * resource table, and the manifest as text and as a tree. The expected sizes and offsets follow
 * from Android's chunk layouts, so a change to an encoder shows up as a shifted number. The last
 * test packs a sample package and lets aapt read it back, which checks the encoders against a
 * reader other than these tests.
 */
#include "android_package/android_package_test_support.h"
#include "android_package/string_pool.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler::Android {

TEST(StringPool, LayoutOfUtf8AndUtf16Entries) {
    // A 28-byte header and one 4-byte offset put the strings at 32. The entry takes two length
    // bytes, three letters and a zero, 6 bytes padded to 8, which makes 40.
    std::string abc = encode_string_pool({"abc"}, true);
    EXPECT_EQ(abc.size(), 40u);
    EXPECT_EQ(u32_at(abc, 4), 40u);
    // The flags word; 0x100 marks the pool as UTF-8.
    EXPECT_EQ(u32_at(abc, 16), 0x100u);
    EXPECT_EQ(u32_at(abc, 20), 32u);
    // The literal is split because a hex escape would take the letters a, b and c as further
    // digits. The explicit length keeps the trailing zeros.
    EXPECT_EQ(abc.substr(32), std::string("\x03\x03"
                                          "abc\0\0\0",
                                          8));
    EXPECT_EQ(encode_string_pool({}, true).size(), 28u);

    std::string long_ascii = encode_string_pool({std::string(200, 'x')}, true);
    // Lengths above 127 take two bytes, the first with its high bit set: 200 is 0x80 0xc8. It
    // appears twice, once as the count of UTF-16 units and once as the count of bytes.
    EXPECT_EQ(long_ascii.substr(32, 4), "\x80\xc8\x80\xc8");
    std::string bmp = encode_string_pool({"\xe2\x82\xac"}, true); // U+20AC
    // Here the two counts differ: one UTF-16 unit, three UTF-8 bytes.
    EXPECT_EQ(bmp.substr(32, 2), "\x01\x03");

    std::string wide = encode_string_pool({std::string(40000, 'y')}, false);
    // In UTF-16 pools a length above 0x7fff takes two 16-bit units. 40000 is 0x9c40, so the units
    // are 0x8000 and 0x9c40, both little-endian.
    EXPECT_EQ(wide.substr(32, 4), std::string("\x00\x80\x40\x9c", 4));
    // U+1F600 lies beyond 16 bits and must become a surrogate pair.
    EXPECT_EQ(utf16_units("\xf0\x9f\x98\x80"), (std::u16string{0xd83d, 0xde00}));
}

TEST(BinaryXml, SortsAttributesByIdAndSharesStrings) {
    XmlElement root{"manifest", {}, {}};
    // Added before versionCode although its id is higher, so the encoder has to reorder the two.
    add_string_attribute(root, "versionName", 0x0101021c, "manifest");
    add_typed_attribute(root, "versionCode", 0x0101021b, 3, value_decimal);
    root.attributes.push_back(XmlAttribute{false, "package", 0, value_string, "p", 0, ""});
    std::string document = binary_xml(root);
    // Pool: versionCode, versionName (by id), the namespace, "android", then
    // "manifest", which the string value reuses.
    size_t element = document.find(std::string("\x02\x01\x10\x00", 4));
    ASSERT_NE(element, std::string::npos);
    // An element start has 36 bytes before its attributes, and each of the three attributes takes
    // 20.
    EXPECT_EQ(u32_at(document, element + 4), 36u + 3 * 20);
    EXPECT_EQ(u32_at(document, element + 20), 4u);
    size_t attributes = element + 36;
    // Within an attribute the namespace is at 0, the name at 4 and the raw string value at 8, each
    // as a pool index; 0xffffffff stands for none.
    EXPECT_EQ(u32_at(document, attributes + 4), 0u); // versionCode first
    EXPECT_EQ(u32_at(document, attributes + 20 + 4), 1u);
    EXPECT_EQ(u32_at(document, attributes + 20 + 8), 4u);      // "manifest" reused
    EXPECT_EQ(u32_at(document, attributes + 40), 0xffffffffu); // package: no namespace
    EXPECT_EQ(u32_at(document, 4), document.size());
}

TEST(ResourceTable, SizesOfTheOneIconTable) {
    std::string table = encode_resource_table("com.example.game", "res/drawable/icon.png");
    EXPECT_EQ(table.size(), 576u);
    // The 12-byte table header is followed by a 56-byte pool: 28 for its header, 4 for the offset,
    // and 24 for the 21-character path with two length bytes and a zero. The package chunk starts
    // after these, with its key strings offset at 276.
    EXPECT_EQ(u32_at(table, 4), 576u);
    EXPECT_EQ(u32_at(table, 12 + 56 + 276), 340u); // key strings offset
    // One more character makes the path entry 25 bytes, padded to 28, so the table grows by 4. The
    // shorter package name changes nothing because its field has a fixed size.
    EXPECT_EQ(encode_resource_table("x", std::string(22, 'p')).size(), 580u);
    std::string long_name = encode_resource_table(std::string(200, '\xe9'), "i");
    // Skips the table header, the global pool, whose size is read at 16, and the 12 bytes before
    // the package name.
    size_t name_at = 12 + u32_at(long_name, 16) + 12;
    EXPECT_EQ(long_name.substr(name_at, 2), std::string("\xe9\x00", 2));
    // The name field holds 128 UTF-16 units. Of the 200 characters 127 are kept, so the last one
    // sits at byte 252 and a terminating zero follows.
    EXPECT_EQ(long_name.substr(name_at + 252, 4), std::string("\xe9\x00\x00\x00", 4));
}

TEST(ManifestText, EscapesAndPlacesAdditions) {
    XmlElement manifest = generated_manifest({7, "1.2", "com.example.game", "A \"B\" & 'C'", false, false, ""});
    std::string text;
    // The first addition has to land inside the application element and the second after it, as
    // the expected ending below shows.
    write_manifest_text(manifest, text, 0, "    <meta-data/>", "  <uses-permission android:name=\"x\"/>");
    // Double quotes and ampersands are escaped; the apostrophe may stay, since the attribute is
    // delimited by double quotes.
    EXPECT_NE(text.find("android:label=\"A &quot;B&quot; &amp; 'C'\""), std::string::npos);
    EXPECT_NE(text.find("android:configChanges=\"keyboard|keyboardHidden"), std::string::npos);
    EXPECT_NE(text.find("    <meta-data/>\n  </application>\n  <uses-permission android:name=\"x\"/>\n</manifest>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("debuggable"), std::string::npos);
    EXPECT_EQ(text.find("android:icon"), std::string::npos);
}

TEST(ManifestTree, FurtherPermissionsOnceEach) {
    XmlElement manifest =
        generated_manifest({1, "1", "p", "a", true, true, "CAMERA,android.permission.INTERNET com.example.X CAMERA"});
    std::vector<std::string> permissions;
    for (const XmlElement& child : manifest.children)
        if (child.name == "uses-permission") permissions.push_back(child.attributes[0].string_value);
    EXPECT_EQ(permissions,
              (std::vector<std::string>{"android.permission.VIBRATE", "android.permission.QUERY_ALL_PACKAGES",
                                        "android.permission.INTERNET", "android.permission.READ_EXTERNAL_STORAGE",
                                        "android.permission.CAMERA", "com.example.X"}));
}

// The platform's own dump tool reads the manifest and the table back.
TEST(AndroidEncoders, AaptDumpsManifestAndResources) {
    if (!tool_available("aapt")) GTEST_SKIP() << "aapt is not installed";
    ScratchDirectory scratch;
    Result<ZipSections> sections = write_zip(sample_package_entries(true));
    ASSERT_TRUE(sections);
    std::string apk = (scratch / "game.apk").string();
    write_file(apk, joined_archive(*sections));

    CommandOutput tree = run_command("aapt dump xmltree " + apk + " AndroidManifest.xml");
    ASSERT_EQ(tree.status, 0) << tree.text;
    // aapt prints the typed values: 0x10 is a decimal integer, 0x12 a boolean with true as
    // 0xffffffff, and 0x1c is API level 28. The icon is a reference to a resource id.
    for (const char* expected :
         {"A: android:versionCode(0x0101021b)=(type 0x10)0x7", "A: package=\"com.example.game\"",
          "A: android:minSdkVersion(0x0101020c)=(type 0x10)0x1c", "E: uses-permission", "\"android.permission.CAMERA\"",
          "A: android:debuggable(0x0101000f)=(type 0x12)0xffffffff", "A: android:icon(0x01010002)=@0x7f010000",
          "A: android:label(0x01010001)=\"Game \\\"One\\\" & <Two>\"", "E: category",
          "\"android.intent.category.LAUNCHER\""})
        EXPECT_NE(tree.text.find(expected), std::string::npos) << expected << "\n" << tree.text;

    CommandOutput resources = run_command("aapt dump --values resources " + apk);
    ASSERT_EQ(resources.status, 0) << resources.text;
    // The id must be the one the manifest's icon attribute refers to, or the icon would not
    // resolve.
    EXPECT_NE(resources.text.find("0x7f010000 com.example.game:drawable/icon"), std::string::npos) << resources.text;
    EXPECT_NE(resources.text.find("\"res/drawable/icon.png\""), std::string::npos) << resources.text;

    CommandOutput badging = run_command("aapt dump badging " + apk);
    EXPECT_NE(badging.text.find("package: name='com.example.game' versionCode='7' versionName='1.2'"),
              std::string::npos)
        << badging.text;
}

} // namespace ZOQ::Compiler::Android
