#pragma once
// The median of a benchmark's timed runs.

#include <algorithm>
#include <vector>

namespace qvk::bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace qvk::bench
