// ZOQ SDK: Sort and heap algorithms that give the same element order on every platform.
//
// The standard libraries of the targets sort with different algorithms, so elements that compare
// equal could end in different orders. These are the SDK's own: a stable merge sort over insertion
// runs, identical on every target.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace zoq_sort {

template <class Iterator, class Less>
void insertion_sort(Iterator first, Iterator last, Less& less) {
    if (first == last) return;
    for (Iterator i = std::next(first); i != last; ++i) {
        auto value = std::move(*i);
        Iterator j = i;
        while (j != first && less(value, *std::prev(j))) {
            *j = std::move(*std::prev(j));
            --j;
        }
        *j = std::move(value);
    }
}

template <class Iterator, class Less>
void stable_sort(Iterator first, Iterator last, Less less) {
    const std::ptrdiff_t count = last - first;
    const std::ptrdiff_t run = 16;
    for (std::ptrdiff_t start = 0; start < count; start += run)
        insertion_sort(first + start, first + (start + run < count ? start + run : count), less);
    using value_type = typename std::iterator_traits<Iterator>::value_type;
    std::vector<value_type> buffer;
    for (std::ptrdiff_t width = run; width < count; width *= 2) {
        for (std::ptrdiff_t left = 0; left + width < count; left += 2 * width) {
            const std::ptrdiff_t middle = left + width;
            const std::ptrdiff_t right = middle + width < count ? middle + width : count;
            buffer.clear();
            std::ptrdiff_t a = left, b = middle;
            while (a < middle && b < right) {
                if (less(first[b], first[a]))
                    buffer.push_back(std::move(first[b++]));
                else
                    buffer.push_back(std::move(first[a++]));
            }
            while (a < middle) buffer.push_back(std::move(first[a++]));
            while (b < right) buffer.push_back(std::move(first[b++]));
            for (std::ptrdiff_t i = 0; i < right - left; i++) first[left + i] = std::move(buffer[i]);
        }
    }
}

} // namespace zoq_sort
