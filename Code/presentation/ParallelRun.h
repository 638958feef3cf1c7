#pragma once
#include <functional>
#include <vector>

// Work of a paint shared out over the cores.
namespace ParallelRun {
// Runs the tasks at once, the first on the calling thread, and returns when all are done. The
// others go to a few threads kept for the graphs, which wait a while between paints rather
// than being started for each.
void together(const std::vector<std::function<void()>> &tasks);
}   // namespace ParallelRun
