#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZOQ::Compiler {

// Coarse class of a type spelling; 0 in a row means "derive it from the
// spelling with classify_type_spelling".
enum PrimitiveTypeCode : int32_t {
    type_code_unclassified = 0,
    type_code_void = 1,
    type_code_bool = 2,
    type_code_int8 = 3,
    type_code_uint8 = 4,
    type_code_int16 = 5,
    type_code_uint16 = 6,
    type_code_int32 = 7,
    type_code_uint32 = 8,
    type_code_int64 = 9,
    type_code_uint64 = 10,
    type_code_float = 11,
    type_code_double = 12,
    type_code_size = 13,
    type_code_string = 14,
    type_code_reference = 15,
};

// Rows of the script API registry. Texts are script spellings exactly as a
// declaration writes them ("const string&in", "any@").
struct ApiParameter {
    std::string type;
    std::string name;
    bool has_default = false;
    std::string default_value; // script expression text; empty without a default
    int32_t type_code = 0;
};

// A global function, an object method or a funcdef.
struct ApiFunction {
    // Values of kind; 1 is the value the engine's registration reads. An
    // accessor is named "get_"/"set_" + the property name.
    enum Kind : uint8_t { plain = 0, property_accessor = 1 };

    std::string name;        // unqualified in the process-wide tables
    std::string native_name; // C++ name in the SDK; empty for funcdefs
    std::string return_type;
    std::vector<ApiParameter> parameters;
    uint8_t kind = plain; // a Kind; the row tables give it as a number
    int32_t return_type_code = 0;
    bool variadic = false; // takes any further arguments after the listed ones
};

struct ApiField {
    std::string name;
    std::string type;
};

struct ApiObjectType {
    std::string name;
    std::vector<std::string> bases;
    std::vector<ApiField> fields;
    std::vector<ApiFunction> methods; // method names are never qualified
    bool reference_type = false;
    bool is_interface = false;
    bool value_type = false;
    bool no_value_assign = false; // no copy and no value assignment
};

// A global constant or property.
struct ApiConstant {
    std::string name; // may carry a namespace ("spec::NEWLINE_CR")
    std::string declaration_type;
    std::string native_name;
};

struct ApiEnumValue {
    std::string name;
    int64_t value = 0;
};

struct ApiEnum {
    std::string name;
    std::vector<ApiEnumValue> values;
};

// A table as one thread sees it. The pointer stays valid however the
// thread's module map changes later.
template <class Row>
using TableView = std::shared_ptr<const std::vector<Row>>;

// The process-wide global-function table, built on first use; names are
// never qualified.
const std::vector<ApiFunction>& global_function_table();

// Thread views: the process-wide table while the thread's module map has an
// empty signature, else a copy whose API names carry their namespaces.
TableView<ApiFunction> qualified_global_function_table();
TableView<ApiObjectType> object_type_table();
TableView<ApiFunction> api_funcdefs();
TableView<ApiConstant> api_global_properties();
TableView<ApiEnum> api_enums();

// Re-qualifies one row in place for the calling thread's module map. Method
// rows keep their names; types and default texts are always qualified.
void qualify_function_row(ApiFunction& row, bool is_method);
void qualify_object_type_row(ApiObjectType& row);

} // namespace ZOQ::Compiler
