#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_mail_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"bool validate_email_address(const string&in address)"},
                 {"mail_message@ parse_email_message(const string&in raw_message)"},
             });
}

void add_address_rows(Rows& rows) {
    add_rows(
        rows, NativeForm::zoq,
        {
            {"spec::ip_address spec::wildcard_ip_address(spec::ip_address_family family)", "zoq_wildcard_ip_address"},
            {"spec::ip_address spec::broadcast_ip_address()", "zoq_broadcast_ip_address"},
            {"dns_host_entry dns_resolve(const string&in address)"},
            {"dns_host_entry system_dns_host_entry()"},
            {"spec::ip_address dns_resolve_single(const string&in address)"},
            {"bool spec::parse_ip_address(const string&in addr_in, spec::ip_address&out addr_out)",
             "zoq_parse_ip_address"},
        });
}

} // namespace ZOQ::Compiler::global_rows
