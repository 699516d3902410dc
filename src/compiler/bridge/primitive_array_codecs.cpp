/*
 * Generates the script text of functions that turn arrays of primitive types into strings and
 * back, first for one-level arrays and then for arrays of arrays. A nested codec calls the
 * single-level one for each row, so a row travels as one string item inside the outer string. The
 * context's array_codecs set gains an entry for the nested form only, under the element type with
 * an "a" in front.
 */
#include "bridge/array_codec_text.h"
#include "bridge/bridge_generation.h"

#include <array>

namespace ZOQ::Compiler {

namespace {

constexpr std::array<const char*, 12> primitive_codec_types = {
    "string", "bool", "int8", "int16", "int", "int64", "uint8", "uint16", "uint", "uint64", "float", "double",
};

struct ItemCodec {
    std::string encode, decode;
};

// The integer types fall through to the last return: int8 gives ("" + int64(a[i])) and
// int8(parse_int(item)).
ItemCodec item_codec(const std::string& t) {
    if (t == "string") return {"a[i]", "item"};
    if (t == "bool") return {R"((a[i] ? "1" : "0"))", R"(item == "1")"};
    if (t == "float" || t == "double") return {t + "_to_bytes(a[i])", "bytes_to_" + t + "(item)"};
    return {R"(("" + int64(a[i])))", t + "(parse_int(item))"};
}

void emit_single_level(BridgeGeneration& g, const std::string& t) {
    ItemCodec codec = item_codec(t);
    std::string enc = "__zoq_api_enc_" + t, dec = "__zoq_api_dec_" + t;
    g.emit(enc, array_encoder_text(enc, t, codec.encode));
    g.emit(dec, array_decoder_text(dec, t,
                                   "string item = s.substr(colon + 1, length); r.insert_last(" + codec.decode + ");"));
}

void emit_nested(BridgeGeneration& g, const std::string& t) {
    std::string enc = "__zoq_api_enc_a" + t, dec = "__zoq_api_dec_a" + t;
    // Encoder and decoder are dropped together, and no array_codecs entry is made for half a pair.
    if (g.any_excluded({enc, dec})) return;
    g.emit(enc, array_encoder_text(enc, t + "[]", "__zoq_api_enc_" + t + "(a[i])"));
    // A row that decodes to null is inserted as an empty array, so the rows after it keep their
    // positions.
    g.emit(dec, array_decoder_text(dec, t + "[]",
                                   t + "[]@ item = __zoq_api_dec_" + t +
                                       "(s.substr(colon + 1, length)); if (item is null) { " + t +
                                       "[] empty; r.insert_last(empty); } else r.insert_last(item);"));
    g.context.array_codecs.insert("a" + t);
}

} // namespace

void emit_primitive_array_codecs(BridgeGeneration& generation) {
    for (const char* t : primitive_codec_types) emit_single_level(generation, t);
    for (const char* t : primitive_codec_types) emit_nested(generation, t);
}

} // namespace ZOQ::Compiler
