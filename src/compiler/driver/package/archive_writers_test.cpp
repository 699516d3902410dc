#include "driver/package/tar_gz_writer.h"
#include "driver/package/zip_writer.h"

#include "driver/package/archive_entries.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <zlib.h>

using namespace ZOQ::Compiler;
namespace fs = std::filesystem;

namespace {

// The failure text of a step; empty when it succeeded.
std::string failure(const Result<void>& result) { return result ? "" : result.error(); }

struct ArchiveFixture : ::testing::Test {
    fs::path root;
    fs::path tree;
    void SetUp() override {
        root = fs::temp_directory_path() / ("zoq-archive-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        tree = root / "tree";
        fs::create_directories(tree);
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& name, const std::string& content) {
        fs::create_directories((tree / name).parent_path());
        std::ofstream(tree / name, std::ios::binary) << content;
    }
    std::string bytes(const fs::path& p) {
        std::string s;
        read_whole_file(p, s);
        return s;
    }
    std::string gunzip(const fs::path& p) {
        gzFile f = gzopen(p.c_str(), "rb");
        std::string out;
        char buffer[4096];
        int n;
        while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
        gzclose(f);
        return out;
    }
    // Runs a Python check against the archive; an independent reader.
    int python(const std::string& code) {
        std::ofstream(root / "check.py") << code;
        return std::system(("python3 " + (root / "check.py").string()).c_str());
    }
};

uint32_t u32_at(const std::string& s, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(s[offset + i])) << (8 * i);
    return v;
}

} // namespace

TEST_F(ArchiveFixture, EntriesAreOrderedByBytesFoldersFirstLinksSkipped) {
    write("a/b", "x");
    write("c", "y");
    write("B", "z");
    fs::create_symlink("c", tree / "link");
    std::vector<ArchiveEntry> entries;
    collect_archive_entries(tree, "", entries);
    std::vector<std::string> names;
    for (auto& e : entries) names.push_back(e.name + (e.is_directory ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a/", "a/b", "c"}));
}

TEST_F(ArchiveFixture, EmptyZipIsOnlyTheEndRecord) {
    ASSERT_EQ(failure(write_zip_archive(tree, root / "e.zip", {}, {})), "");
    std::string zip = bytes(root / "e.zip");
    ASSERT_EQ(zip.size(), 22u);
    EXPECT_EQ(u32_at(zip, 0), 0x06054b50u);
    EXPECT_EQ(u32_at(zip, 12), 0u);
    EXPECT_EQ(u32_at(zip, 16), 0u);
}

TEST_F(ArchiveFixture, ZipReadsBackWithModesMethodsAndContent) {
    write("bin/game", std::string(5000, 'g'));
    write("data.txt", "hello");
    write("empty", "");
    ASSERT_EQ(failure(write_zip_archive(tree, root / "p.zip", {"bin/game"}, {"data.txt"})), "");
    EXPECT_EQ(python("import zipfile,sys\n"
                     "z=zipfile.ZipFile(sys.argv[0].replace('check.py','p.zip'))\n"
                     "assert z.testzip() is None\n"
                     "i={x.filename:x for x in z.infolist()}\n"
                     "assert list(i)==['bin/','bin/game','data.txt','empty'], list(i)\n"
                     "assert i['bin/'].external_attr==0x41ED0010\n"
                     "assert i['bin/game'].external_attr==0x81ED0000 and i['bin/game'].compress_type==8\n"
                     "assert i['data.txt'].external_attr==0x81A40000 and i['data.txt'].compress_type==0\n"
                     "assert z.read('bin/game')==b'g'*5000 and z.read('data.txt')==b'hello'\n"
                     "assert i['empty'].CRC==0 and i['empty'].file_size==0\n"
                     "assert all(x.flag_bits & 0x800 for x in z.infolist())\n"
                     "assert all(x.create_version==30 and x.create_system==3 for x in z.infolist())\n"
                     "assert all(x.extract_version==20 for x in z.infolist())\n"),
              0);
    EXPECT_EQ(std::system(("unzip -tq " + (root / "p.zip").string() + " >/dev/null").c_str()), 0);
}

TEST_F(ArchiveFixture, DosTimeAndDate) {
    setenv("TZ", "UTC", 1);
    tzset();
    uint16_t time = 1, date = 1;
    ASSERT_TRUE(dos_time_and_date(283996800 /* 1979-01-01 */, time, date));
    EXPECT_EQ(time, 0);
    EXPECT_EQ(date, 0x0021);
    ASSERT_TRUE(dos_time_and_date(1700000000 + (13 * 3600 + 45 * 60 + 58) - 1700000000 % 86400, time, date));
    EXPECT_EQ(time, 0x6DBD);
    EXPECT_FALSE(dos_time_and_date(4354819200 /* 2108-01-01 */, time, date));
}

TEST_F(ArchiveFixture, ZipFailures) {
    EXPECT_EQ(failure(write_zip_archive(tree, root / "missing" / "x.zip", {}, {})),
              "unable to create " + (root / "missing" / "x.zip").string() + ": No such file or directory");
    write("secret", "s");
    fs::permissions(tree / "secret", fs::perms::none);
    if (geteuid() != 0) {
        EXPECT_EQ(failure(write_zip_archive(tree, root / "x.zip", {}, {})),
                  "unable to read " + (tree / "secret").string() + ": Permission denied");
    }
}

TEST_F(ArchiveFixture, EmptyTarIsTwoZeroBlocksWithUnixGzipHeader) {
    ASSERT_EQ(failure(write_tar_gz_archive(tree, root / "e.tar.gz", {})), "");
    std::string gz = bytes(root / "e.tar.gz");
    ASSERT_GE(gz.size(), 10u);
    EXPECT_EQ(gz.substr(0, 10), std::string("\x1f\x8b\x08\0\0\0\0\0\x02\x03", 10));
    EXPECT_EQ(gunzip(root / "e.tar.gz"), std::string(1024, '\0'));
}

TEST_F(ArchiveFixture, TarBlocksChecksumAndModes) {
    write("a/b", "x");
    write("game", "#!");
    ASSERT_EQ(failure(write_tar_gz_archive(tree, root / "p.tar.gz", {"game"})), "");
    std::string tar = gunzip(root / "p.tar.gz");
    ASSERT_EQ(tar.size(), 512u * 7);
    auto field = [&](size_t block, size_t offset, size_t size) { return tar.substr(block * 512 + offset, size); };
    EXPECT_EQ(field(0, 0, 3), std::string("a/\0", 3));
    EXPECT_EQ(field(0, 156, 1), "5");
    EXPECT_EQ(field(0, 100, 8), std::string("0000755\0", 8));
    EXPECT_EQ(field(0, 124, 12), std::string("00000000000\0", 12));
    EXPECT_EQ(field(1, 0, 4), std::string("a/b\0", 4));
    EXPECT_EQ(field(1, 100, 8), std::string("0000644\0", 8));
    EXPECT_EQ(field(1, 124, 12), std::string("00000000001\0", 12));
    EXPECT_EQ(field(2, 0, 2), std::string("x\0", 2));
    EXPECT_EQ(field(3, 100, 8), std::string("0000755\0", 8));
    for (size_t b : {0, 1, 3}) {
        std::string header = tar.substr(b * 512, 512);
        unsigned sum = 0;
        for (size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : unsigned(uint8_t(header[i]));
        EXPECT_EQ(std::stoul(header.substr(148, 6), nullptr, 8), sum);
        EXPECT_EQ(header.substr(154, 2), std::string("\0 ", 2));
    }
    EXPECT_EQ(std::system(("tar -tzf " + (root / "p.tar.gz").string() + " >/dev/null").c_str()), 0);
}

TEST_F(ArchiveFixture, TarLongNames) {
    struct Case {
        std::string name;
        bool ok;
        size_t prefix_length;
    };
    std::string d60(60, 'd');
    std::vector<Case> cases = {
        {std::string(100, 'n'), true, 0},         {d60 + "/" + std::string(89, 'f'), true, 60},
        {"x/" + std::string(118, 'f'), false, 0}, {std::string(101, 'f'), false, 0},
        {std::string(156, 'p') + "/f", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        fs::remove_all(tree);
        fs::create_directories(tree);
        write(c.name, "z");
        const std::string error = failure(write_tar_gz_archive(tree, root / "l.tar.gz", {}));
        const bool ok = error.empty();
        ASSERT_EQ(ok, c.ok) << error;
        if (!ok) {
            EXPECT_EQ(error.rfind("archive path too long: ", 0), 0u) << error;
            continue;
        }
        std::string tar = gunzip(root / "l.tar.gz");
        std::string last = tar.substr(tar.size() - 1024 - 1024, 512); // header of the file entry
        size_t slash = c.name.rfind('/');
        std::string stored = c.prefix_length ? c.name.substr(slash + 1) : c.name;
        EXPECT_EQ(last.substr(0, stored.size()), stored);
        EXPECT_EQ(last.substr(345, c.prefix_length), c.name.substr(0, c.prefix_length));
        EXPECT_EQ(last[345 + c.prefix_length], '\0');
        EXPECT_EQ(std::system(("tar -tzf " + (root / "l.tar.gz").string() + " >/dev/null").c_str()), 0);
    }
}
