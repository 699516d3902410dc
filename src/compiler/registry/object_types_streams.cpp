#include "registry/object_type_data.h"
#include "registry/object_type_families.h"
#include "registry/object_type_table.h"

namespace ZOQ::Compiler {
namespace {

// Typed reads and writes of datastream: name word and type text.
constexpr std::pair<std::string_view, std::string_view> stream_values[] = {
    {"int8", "int8"},   {"uint8", "uint8"},   {"int16", "int16"},   {"uint16", "uint16"},
    {"int", "int"},     {"uint", "uint"},     {"int64", "int64"},   {"uint64", "uint64"},
    {"float", "float"}, {"double", "double"}, {"string", "string"},
};

ApiObjectType datastream_row() {
    std::vector<ApiFunction> methods;
    append_methods(methods, datastream_stream_rows);
    for (auto [word, type] : stream_values) {
        std::string w(word), v(type);
        methods.push_back(make_method(v + " read_" + w + "()", "zoq_ds_read_" + w));
        methods.push_back(make_method("datastream@ write_" + w + "(" + v + " value)", "zoq_ds_write_" + w));
        methods.push_back(make_method("datastream@ opShr(" + v + "&out value)", "zoq_ds_shr_" + w));
        methods.push_back(make_method("datastream@ opShl(" + v + " value)", "zoq_ds_shl_" + w));
    }
    append_methods(methods, datastream_memory_rows);
    return make_object_type(datastream_type, std::move(methods));
}

// Connecting streams with parameters of their own, between `stream` and `encoding`.
struct ConnectorText {
    const char* name;
    std::vector<std::string_view> type_parameters;
};

const ConnectorText connectors[] = {
    {"hex_decoder", {}},
    {"hex_encoder", {}},
    {"base32_decoder", {}},
    {"duplicating_reader", {}}, // its duplicate rows follow once duplicating_writer is in
    {"base32_encoder", {"bool padding = true"}},
    {"base64_decoder", {"int options = 0"}},
    {"base64_encoder", {"int options = 0"}},
    {"deflating_reader", {"compression_method compression = COMPRESSION_METHOD_ZLIB", "int level = 9"}},
    {"deflating_writer", {"compression_method compression = COMPRESSION_METHOD_ZLIB", "int level = 9"}},
    {"inflating_reader", {"compression_method compression = COMPRESSION_METHOD_ZLIB"}},
    {"inflating_writer", {"compression_method compression = COMPRESSION_METHOD_ZLIB"}},
    {"line_converting_reader", {"const string&in line_ending = spec::NEWLINE_DEFAULT"}},
    {"line_converting_writer", {"const string&in line_ending = spec::NEWLINE_DEFAULT"}},
    {"asset_encryptor", {"const string&in key"}},
    {"asset_decryptor", {"const string&in key"}},
};

std::vector<ApiFunction> connector_methods(const StreamParameters& shared, const ConnectorText& connector) {
    std::vector<ApiParameter> type_parameters;
    for (std::string_view text : connector.type_parameters) type_parameters.push_back(make_parameter(text));
    return datastream_connector_methods(shared, connector.name, type_parameters);
}

// add, opAdd and opAddAssign of the duplicating streams.
void append_duplicate_methods(std::vector<ApiFunction>& methods, const std::string& name) {
    for (const char* method : {"add", "opAdd", "opAddAssign"})
        methods.push_back(make_method(name + "@ " + method + "(datastream@ stream)", "zoq_ds_duplicate_add"));
}

// A stream that needs no other stream: constructor and open() with encoding and byte order.
std::vector<ApiFunction> opened_methods(const std::string& name) {
    return {
        make_method("void " + name + "(const string&in encoding = \"\", int byteorder = 1)", "zoq_ds_opened_construct"),
        make_method("bool open(const string&in encoding = \"\", int byteorder = 1)", "zoq_ds_opened_open")};
}

std::vector<ApiFunction> memory_view_methods(const std::string& name) {
    const std::string view = "(uint64 address, uint64 size, const string&in encoding = \"\", int byteorder = 1)";
    return {make_method("void " + name + "()", "zoq_ds_closed_construct"),
            make_method("void " + name + view, "zoq_ds_memory_view_construct"),
            make_method("bool open" + view, "zoq_ds_memory_view_open")};
}

} // namespace

StreamParameters stream_parameters() {
    return {make_parameter("datastream@ stream"), make_parameter("const string&in encoding = \"\""),
            make_parameter("int byteorder = 1")};
}

void add_datastream_type(std::vector<ApiObjectType>& table, const std::string& name,
                         std::vector<ApiFunction>& methods) {
    ApiObjectType type;
    type.name = name;
    type.bases = {"datastream"};
    type.methods = std::move(methods);
    methods.clear();
    type.reference_type = true;
    type.no_value_assign = true;
    table.push_back(std::move(type));
}

std::vector<ApiFunction> datastream_connector_methods(const StreamParameters& shared, const std::string& name,
                                                      const std::vector<ApiParameter>& type_parameters) {
    std::vector<ApiParameter> connect{shared.stream};
    connect.insert(connect.end(), type_parameters.begin(), type_parameters.end());
    connect.push_back(shared.encoding);
    connect.push_back(shared.byteorder);
    auto row = [&](const std::string& script_name, const char* native, const char* result,
                   std::vector<ApiParameter> parameters) {
        ApiFunction method;
        method.name = script_name;
        method.native_name = native;
        method.return_type = result;
        method.parameters = std::move(parameters);
        return method;
    };
    std::vector<ApiFunction> methods;
    methods.push_back(row(name, "zoq_ds_closed_construct", "void", {}));
    methods.push_back(row(name, "zoq_ds_connect_construct", "void", connect));
    methods.push_back(row("open", "zoq_ds_connect_open", "bool", std::move(connect)));
    return methods;
}

void append_stream_types(std::vector<ApiObjectType>& table) {
    table.push_back(datastream_row());
    const StreamParameters shared = stream_parameters();
    std::vector<ApiFunction> methods;
    append_methods(methods, file_rows);
    add_datastream_type(table, "file", methods);
    for (const ConnectorText& connector : connectors) {
        methods = connector_methods(shared, connector);
        add_datastream_type(table, connector.name, methods);
    }
    for (const char* name : {"counting_reader", "counting_writer"}) {
        methods = datastream_connector_methods(shared, name, {});
        append_methods(methods, counting_rows);
        add_datastream_type(table, name, methods);
    }
    for (const char* name : {"random_reader", "discarding_writer"}) {
        methods = opened_methods(name);
        add_datastream_type(table, name, methods);
    }
    methods = datastream_connector_methods(shared, "duplicating_writer", {});
    methods.front().parameters = {shared.encoding, shared.byteorder};
    methods.push_back(opened_methods("duplicating_writer").back());
    append_duplicate_methods(methods, "duplicating_writer");
    add_datastream_type(table, "duplicating_writer", methods);
    for (ApiObjectType& type : table)
        if (type.name == "duplicating_reader") append_duplicate_methods(type.methods, type.name);
    for (const char* name : {"memory_reader", "memory_writer"}) {
        methods = memory_view_methods(name);
        add_datastream_type(table, name, methods);
    }
    methods = {make_method(
        "void stringstream(const string&in initial = \"\", const string&in encoding = \"\", int byteorder = 1)",
        "zoq_ds_memory_construct")};
    add_datastream_type(table, "stringstream", methods);
}

} // namespace ZOQ::Compiler
