/*
 * Prints the 35th Fibonacci number, computed by plain double recursion.
 */
#include <cstdio>
static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
int main() { std::printf("%d\n", fib(35)); }
