/*
 * Builds a string of 3 million comma-terminated numbers, then counts each "99" in it, overlapping
 * ones included.
 */
#include <cstdio>
#include <string>
int main() {
    std::string s;
    for (int i = 0; i < 3000000; i++) {
        s += std::to_string(i);
        s += ",";
    }
    int count = 0;
    size_t at = s.find("99", 0);
    while (at != std::string::npos) {
        count++;
        at = s.find("99", at + 1);
    }
    std::printf("%zu %d\n", s.size(), count);
}
