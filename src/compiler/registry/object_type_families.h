#pragma once

#include "registry/api_rows.h"

#include <vector>

namespace ZOQ::Compiler {

// Builders of the runs of the object-type table that come from templates;
// each appends its types in table order.
void append_stream_types(std::vector<ApiObjectType>& table); // datastream and its 24 derived types
void append_event_types(std::vector<ApiObjectType>& table);  // engine input listeners and events
void append_time_types(std::vector<ApiObjectType>& table);   // timestamp to timer_queue
void append_mail_types(std::vector<ApiObjectType>& table);
void append_random_types(std::vector<ApiObjectType>& table);
void append_atomic_types(std::vector<ApiObjectType>& table);  // the fifteen atomics and atomic_flag
void append_message_types(std::vector<ApiObjectType>& table); // name_value_collection to http_response
void append_socket_types(std::vector<ApiObjectType>& table);  // socket to server_socket

} // namespace ZOQ::Compiler
