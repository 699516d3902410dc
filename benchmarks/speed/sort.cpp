/*
 * Sorts 100 rounds of 20,000 pseudo-random ints with an in-place quicksort, then prints the first,
 * middle and last elements of the final round.
 */
#include <cstdio>
#include <vector>
static void quicksort(std::vector<int>& a, int low, int high) {
    while (low < high) {
        int pivot = a[(low + high) / 2];
        int i = low, j = high;
        while (i <= j) {
            while (a[i] < pivot) i++;
            while (a[j] > pivot) j--;
            if (i <= j) {
                int t = a[i];
                a[i] = a[j];
                a[j] = t;
                i++;
                j--;
            }
        }
        // Recursing into the smaller part and looping on the larger one keeps the depth
        // logarithmic, about 15 levels for 20,000 elements.
        if (j - low < high - i) {
            quicksort(a, low, j);
            low = i;
        } else {
            quicksort(a, i, high);
            high = j;
        }
    }
}
int main() {
    unsigned seed = 1;
    std::vector<int> a;
    for (int round = 0; round < 100; round++) {
        a.resize(0);
        for (int i = 0; i < 20000; i++) {
            seed = seed * 1103515245 + 12345;
            a.push_back(int(seed >> 8));
        }
        quicksort(a, 0, int(a.size()) - 1);
    }
    std::printf("%d %d %d\n", a[0], a[10000], a[19999]);
}
