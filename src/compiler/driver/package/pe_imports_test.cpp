#include "driver/package/pe_imports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace ZOQ::Compiler;
namespace fs = std::filesystem;

namespace {

void put32(std::string& image, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[offset + i] = char(value >> (8 * i));
}

// A minimal PE image with one section (file 0x200, address 0x1000) that
// holds the import descriptors and the names.
std::string synthetic_pe(const std::vector<std::string>& imports, bool pe32_plus) {
    std::string image(0x400, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    const uint32_t pe = 64;
    put32(image, 60, pe);
    put32(image, pe, 17744);
    image[pe + 6] = 1;                            // sections
    image[pe + 20] = char(pe32_plus ? 240 : 224); // optional header size
    image[pe + 24] = 0x0B;
    image[pe + 25] = char(pe32_plus ? 0x02 : 0x01);     // magic
    put32(image, pe + (pe32_plus ? 144 : 128), 0x1000); // import directory
    size_t section = pe + 24 + (pe32_plus ? 240 : 224);
    put32(image, section + 8, 0x200);
    put32(image, section + 12, 0x1000);
    put32(image, section + 16, 0x200);
    put32(image, section + 20, 0x200);
    uint32_t name_at = 0x100;
    for (size_t i = 0; i < imports.size(); ++i) {
        put32(image, 0x200 + i * 20 + 12, 0x1000 + name_at);
        std::memcpy(&image[0x200 + name_at], imports[i].c_str(), imports[i].size() + 1);
        name_at += uint32_t(imports[i].size() + 1);
    }
    return image;
}

struct PeFixture : ::testing::Test {
    fs::path root;
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("zoq-pe-" + std::to_string(getpid()) + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path write(const std::string& name, const std::string& bytes) {
        std::ofstream(root / name, std::ios::binary) << bytes;
        return root / name;
    }
    std::string failure(const fs::path& path) {
        const Result<std::vector<std::string>> imports = read_pe_imports(path);
        return imports ? "no error" : imports.error();
    }
};

} // namespace

TEST_F(PeFixture, ReadsNamesAsStoredFromBothFormats) {
    std::vector<std::string> names = {"KERNEL32.dll", "zoq_a.dll"};
    EXPECT_EQ(read_pe_imports(write("plus.exe", synthetic_pe(names, true))).value(), names);
    EXPECT_EQ(read_pe_imports(write("pe32.exe", synthetic_pe(names, false))).value(), names);
    std::string none = synthetic_pe({}, true);
    put32(none, 64 + 144, 0);
    EXPECT_TRUE(read_pe_imports(write("none.exe", none)).value().empty());
}

TEST_F(PeFixture, MalformedImagesFailWithTheirMessage) {
    std::string good = synthetic_pe({"a.dll"}, true);
    std::string bad_signature = good, outside = good, unterminated = good, endless = good;
    put32(bad_signature, 64, 0x1234);
    put32(outside, 64 + 144, 0x9000);
    std::memset(&unterminated[0x300], 'x', 0x100);
    put32(unterminated, 0x200 + 12, 0x1000 + 0x100);
    for (size_t at = 0x200; at + 20 <= endless.size(); at += 20)
        put32(endless, at + 12, 0x1000 + 0x100); // no terminating descriptor
    struct Case {
        std::string name, bytes, message;
    } cases[] = {
        {"short.exe", "MZ", "invalid native executable header"},
        {"nomz.exe", std::string(100, 'A'), "invalid native executable header"},
        {"sig.exe", bad_signature, "invalid native executable signature"},
        {"cut.exe", good.substr(0, 64 + 7), "truncated native executable"},
        {"outside.exe", outside, "invalid native executable import table"},
        {"unterminated.exe", unterminated, "invalid native executable import name"},
        {"endless.exe", endless, "truncated native executable"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure(write(c.name, c.bytes)), c.message + ": " + (root / c.name).string()) << c.name;
    EXPECT_EQ(failure(root / "missing.exe"), "invalid native executable header: " + (root / "missing.exe").string());
}

TEST_F(PeFixture, BundlesTheImportChainOnce) {
    auto compile = [&](const std::string& name, const std::string& source, const std::string& flags) {
        std::ofstream(root / (name + ".c")) << source;
        std::string command = "x86_64-w64-mingw32-gcc -o " + (root / name).string() + " " +
                              (root / (name + ".c")).string() + " " + flags + " -L" + root.string() + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    };
    if (std::system("command -v x86_64-w64-mingw32-gcc >/dev/null") != 0) GTEST_SKIP() << "mingw-w64 is not installed";
    fs::create_directories(root / "runtime");
    compile("runtime/zoq_c.dll", "__declspec(dllexport) int c(void){return 1;}", "-shared");
    compile("runtime/zoq_b.dll", "int c(void); __declspec(dllexport) int b(void){return c();}",
            "-shared -L" + (root / "runtime").string() + " -l:zoq_c.dll");
    compile("runtime/Zoq_A.dll", "int c(void); __declspec(dllexport) int a(void){return c();}",
            "-shared -L" + (root / "runtime").string() + " -l:zoq_c.dll");
    compile("game.exe", "int a(void); int b(void); int main(void){return a()+b();}",
            "-L" + (root / "runtime").string() + " -l:Zoq_A.dll -l:zoq_b.dll");

    std::map<std::string, fs::path> libraries;
    for (auto& e : fs::directory_iterator(root / "runtime")) {
        std::string key = e.path().filename().string();
        for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        libraries[key] = e.path();
    }
    std::set<std::string> done;
    fs::create_directories(root / "stage" / "lib");
    std::ofstream(root / "stage" / "lib" / "zoq_b.dll") << "stale";
    ASSERT_TRUE(bundle_imported_libraries(root / "game.exe", libraries, done, root / "stage"));
    EXPECT_EQ(done, (std::set<std::string>{"zoq_a.dll", "zoq_b.dll", "zoq_c.dll"}));
    for (const char* name : {"Zoq_A.dll", "zoq_b.dll", "zoq_c.dll"})
        EXPECT_EQ(fs::file_size(root / "stage" / "lib" / name), fs::file_size(root / "runtime" / name)) << name;
}
