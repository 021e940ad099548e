#pragma once
// Flags allocation-table entries that would make a chain loop or merge while a
// table loads: an entry that points at itself, and the second of two entries
// that point at the same sector. Following a chain out of a flagged entry
// later fails; entries nobody follows cost nothing.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace zv {

using TBadSectorSet = std::unordered_set<uint32_t>;

class TOleCycleDetector {
public:
    // size: how many target sectors the bitmap covers; a target at or beyond
    // it flags its source.
    explicit TOleCycleDetector(int64_t size);

    // Counts sector as already pointed at (the start of a chain that no entry
    // may point to). Sectors beyond the bitmap need no mark: any entry
    // pointing there is flagged anyway.
    void Preset(uint32_t sector);
    // source: the entry's own index; target: its value.
    void NoteEntry(uint32_t target, uint32_t source);
    // The flagged entries, or nothing when there are none.
    std::unique_ptr<TBadSectorSet> TakeBadSectors();

private:
    void Flag(uint32_t sector);

    std::vector<bool> pointedAt_;
    std::unique_ptr<TBadSectorSet> bad_;
};

} // namespace zv
