// Builds the toolchain pack from an input list ("<path in pack>\t<file>" lines)
// and writes an object source that embeds it with its content identifier.
#include "native/content_hash.h"
#include "native/toolchain_pack_writer.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

using namespace ZOQ::Compiler;

namespace {

std::string identifier_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    ContentHash hash;
    std::vector<char> chunk(1 << 20);
    // A short last read sets the fail state but gcount() still counts its bytes: 1.5 MiB gives one
    // full chunk, then 524288 bytes, then 0, which ends the loop.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
        hash.add(chunk.data(), static_cast<size_t>(in.gcount()));
    return hash.text();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: zoq_packer INPUTS PACK EMBED.cpp THREADS\n";
        return 2;
    }
    const std::string inputs = argv[1], pack = argv[2], embed = argv[3];
    std::vector<PackEntry> entries;
    std::ifstream list(inputs);
    std::string line;
    while (std::getline(list, line)) {
        const size_t tab = line.find('\t');
        // Splits at the first tab, so later tabs stay in the file name; lines without one are
        // skipped.
        if (tab != std::string::npos) entries.push_back({line.substr(0, tab), line.substr(tab + 1), ""});
    }
    {
        // Written beside the target, so a failed run leaves an earlier pack untouched. The
        // enclosing block closes the stream before the rename.
        std::ofstream out(pack + ".new", std::ios::binary | std::ios::trunc);
        const Result<void> written = write_toolchain_pack(entries, out, static_cast<uint32_t>(std::stoul(argv[4])));
        // Flushing here brings out write errors that the destructor would swallow.
        if (!written || !out.flush()) {
            std::cerr << "zoq_packer: " << (written ? "unable to write " + pack : written.error()) << "\n";
            return 1;
        }
    }
    std::rename((pack + ".new").c_str(), pack.c_str());
    std::ofstream source(embed, std::ios::trunc);
    // The identifier is hashed from the pack under its final name, so this must follow the rename.
    // .ascii adds no terminating zero, so readers need the identifier's length. .incbin records
    // only the path; the assembler reads the pack when this source is compiled.
    source << "// The toolchain pack embedded in the tool (generated).\n"
           << "asm(\".section .rodata.zoq_toolchain_pack,\\\"a\\\"\\n\"\n"
           << "    \".global zoq_toolchain_pack_identifier\\nzoq_toolchain_pack_identifier:\\n.ascii \\\""
           << identifier_of(pack) << "\\\"\\n\"\n"
           << "    \".balign 16\\n.global zoq_toolchain_pack_begin\\nzoq_toolchain_pack_begin:\\n\"\n"
           << "    \".incbin \\\"" << pack << "\\\"\\n\"\n"
           << "    \".global zoq_toolchain_pack_end\\nzoq_toolchain_pack_end:\\n.previous\\n\");\n";
    std::cout << "toolchain pack: " << entries.size() << " files\n";
    return source ? 0 : 1;
}
