#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_http_and_interface_rows(Rows& rows) {
    add_bound_rows(
        rows,
        {
            {2300, "string http_status_reason(http_status a0)"},
            {2301, "bool http_credentials_is_basic(const string&in header)"},
            {2302, "bool http_credentials_is_digest(const string&in header)"},
            {2303, "bool http_credentials_is_ntlm(const string&in header)"},
            {2304, "bool http_credentials_is_basic(const http_request&in request)"},
            {2305, "bool http_credentials_is_digest(const http_request&in request)"},
            {2306, "bool http_credentials_is_ntlm(const http_request&in request)"},
            {2307, "bool http_credentials_is_proxy_basic(const http_request&in request)"},
            {2308, "bool http_credentials_is_proxy_digest(const http_request&in request)"},
            {2309, "bool http_credentials_is_proxy_ntlm(const http_request&in request)"},
            {2310,
             "bool http_credentials_extract(const string&in user_info, string&out username, string&out password)"},
            {2311, "bool http_credentials_extract(const spec::uri&in uri, string&out username, string&out password)"},
            {2312, "string dns_host_name()"},
            {2313, "dns_host_entry dns_resolve_address(const spec::ip_address&in address)"},
            {2314, "string[]@ network_local_addresses()"},
            {2315, "string[]@ network_broadcast_addresses()"},
        });
}

} // namespace ZOQ::Compiler::global_rows
