// Prints the process-wide object-type table.
#include "registry/object_type_dump.h"
#include "registry/object_type_table.h"

#include <iostream>

int main() {
    std::cout << ZOQ::Compiler::dump_object_types(ZOQ::Compiler::static_object_type_table());
    return 0;
}
