#pragma once

#include "registry/api_rows.h"

#include <string>
#include <vector>

namespace ZOQ::Compiler {

// The whole object-type table in its fixed order, built anew. Readers go
// through object_type_table(), which builds it once per process.
std::vector<ApiObjectType> build_object_type_table();

// The process-wide table behind object_type_table().
const std::vector<ApiObjectType>& static_object_type_table();

// Appends a stream type deriving from "datastream" (flags 1,0,0,1) that
// takes over `methods`, leaving the caller's list empty.
void add_datastream_type(std::vector<ApiObjectType>& table, const std::string& name, std::vector<ApiFunction>& methods);

// The parameters that every connecting stream row shares.
struct StreamParameters {
    ApiParameter stream;    // datastream@ stream
    ApiParameter encoding;  // const string&in encoding = ""
    ApiParameter byteorder; // int byteorder = 1
};
StreamParameters stream_parameters();

// The closed constructor, the connecting constructor and open() of a stream
// type that sits on another stream, with `type_parameters` after `stream`.
std::vector<ApiFunction> datastream_connector_methods(const StreamParameters& shared, const std::string& name,
                                                      const std::vector<ApiParameter>& type_parameters);

// The 48 methods that datetime and calendar share; `fields` are the eight
// date-field parameters of the field constructor and set().
std::vector<ApiFunction> date_time_methods(const std::string& name, const std::vector<ApiParameter>& fields);

} // namespace ZOQ::Compiler
