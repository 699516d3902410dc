// Runs emitted samples: operands in order, the two field phases and a
// returned string literal. The statement samples are only compiled: some of
// them loop forever.
#include "emitter_samples.cpp"

#include <cstdio>

int main() {
    ZOQ_NativeExecution::entry entry;
    entry.require_admitted();
    std::printf("ordered %d\n", static_cast<int>(zoq_sample_ordered(5)));
    zoq_sample_fields fields;
    fields.zoq_default_fields<0>();
    fields.zoq_explicit_fields();
    std::printf("fields %d %d %d %d %d\n", static_cast<int>(fields.start), static_cast<int>(fields.sized.length()),
                static_cast<int>(fields.list->length()), static_cast<int>(fields.counted->length()),
                static_cast<int>(fields.owned_made->length()));
    const string greeting = zoq_sample_greeting();
    std::printf("greeting %s\n", greeting.c_str());
    return 0;
}
