/*
 * Runs merge_manifest over small tables of manifest text, one for exact merged output and one for
 * input that must be rejected.
 */
#include "android_package/manifest_merge.h"

#include <gtest/gtest.h>

namespace ZOQ::Compiler::Android {

TEST(ManifestMerge, DuplicatesRemovalsAndToolsAttributes) {
    struct Case {
        const char* input;
        const char* output;
    };
    // The cases cover input without elements, a repeated name, unnamed elements that both stay,
    // both removal forms, and a quoted bracket together with a nested element of the same name.
    for (const Case& c : std::vector<Case>{
             {"", ""},
             {"<?xml version=\"1.0\"?>\n<!-- only a comment -->", ""},
             {"<uses-permission android:name=\"A\"/><uses-permission android:name=\"A\" />",
              "\n<uses-permission android:name=\"A\"/>"},
             {"<meta-data/> <meta-data/>", "\n<meta-data/>\n<meta-data/>"},
             {"<p android:name=\"A\"/><p android:name=\"B\" tools:node=\"remove\"/><p android:name=\"B\"/>",
              "\n<p android:name=\"A\"/>"},
             {"<f android:name=\"x\"/><f tools:node=\"removeAll\"/><f android:name=\"y\"/>",
              "\n<f android:name=\"x\"/>"},
             {"<a android:label=\"1 > 0\" xmlns:tools=\"t\" tools:replace=\"label\">\n  <a>inner</a>\n</a>",
              "\n<a android:label=\"1 > 0\">\n  <a>inner</a>\n</a>"},
         }) {
        Result<std::string> merged = merge_manifest(c.input);
        // Stops before the dereference below if the merge returned an error; the input in the
        // message identifies the failing case.
        ASSERT_TRUE(merged) << c.input << ": " << merged.error();
        EXPECT_EQ(*merged, c.output) << c.input;
    }
}

// The inputs break off inside a comment, a start tag, an element and a declaration in turn.
TEST(ManifestMerge, TextThatIsNotElementsIsAnError) {
    for (const char* input : {"<a/><!-- open", "<service android:name=\"s\"", "<activity>\n  <x/>\n", "<?xml"}) {
        Result<std::string> merged = merge_manifest(input);
        EXPECT_FALSE(merged) << input;
    }
}

} // namespace ZOQ::Compiler::Android
