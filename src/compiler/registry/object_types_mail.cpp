#include "registry/object_type_data.h"
#include "registry/object_type_families.h"

namespace ZOQ::Compiler {

void append_mail_types(std::vector<ApiObjectType>& table) {
    table.push_back(make_object_type(mail_types[0]));
    std::vector<ApiFunction> headers;
    for (std::string header : {"in_reply_to", "references", "return_receipt_to", "disposition_notification_to"}) {
        headers.push_back(
            make_method("void set_" + header + "(const string&in value)", "zoq_mail_set_" + header, method_accessor));
        headers.push_back(make_method("string get_" + header + "()", "zoq_mail_get_" + header, method_accessor));
    }
    table.push_back(make_object_type(mail_types[1], std::move(headers)));
    table.push_back(make_object_type(mail_types[2]));
}

} // namespace ZOQ::Compiler
