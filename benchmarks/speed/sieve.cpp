/*
 * Counts the primes up to 20 million by crossing out the multiples of each prime found.
 */
#include <cstdio>
#include <vector>
int main() {
    const unsigned n = 20000000;
    std::vector<char> composite(n + 1);
    unsigned count = 0;
    for (unsigned i = 2; i <= n; i++) {
        if (composite[i]) continue;
        count++;
        for (unsigned j = i * 2; j <= n; j += i) composite[j] = true;
    }
    std::printf("%u\n", count);
}
