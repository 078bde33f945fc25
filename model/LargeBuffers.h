// Room for large arrays (a million atoms and more) taken in one step, with the system asked
// to back it with huge pages. Each fresh 4 KB page costs a fault when it is first written;
// the arrays of a million-atom file take some tens of thousands of them, which measured as
// a third of reading such a file and of perceiving its bonds. A huge page brings 2 MB in
// one fault. The request is only advice: where the system does not take it, nothing changes.
#pragma once

#include <cstddef>
#include <vector>

// Asks for huge pages under the whole 2 MB blocks of a buffer that is not yet written.
void adviseHugePages(void* data, std::size_t bytes);

// Makes room for `count` elements in one step, with huge pages asked for the new room.
template <typename T> void reserveLarge(std::vector<T>& v, std::size_t count) {
    if (count <= v.capacity())
        return;
    v.reserve(count);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

// `count` copies of `value`, in room taken as by reserveLarge.
template <typename T> std::vector<T> largeVector(std::size_t count, const T& value = T{}) {
    std::vector<T> v;
    reserveLarge(v, count);
    v.assign(count, value);
    return v;
}
