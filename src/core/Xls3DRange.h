#pragma once
// A rectangle of cells over a run of sheets. Note the order: top, left, bottom, right.
#include <cstdint>

namespace zv {

struct TXls3DRange {
    bool Set = false;
    int32_t Top = 0;
    int32_t Left = 0;
    int32_t Bottom = 0;
    int32_t Right = 0;
    int32_t FirstSheet = 0;
    int32_t LastSheet = 0;

    static TXls3DRange Create(int32_t firstSheet, int32_t lastSheet, int32_t top, int32_t left,
                              int32_t bottom, int32_t right)
    {
        return TXls3DRange{true, top, left, bottom, right, firstSheet, lastSheet};
    }
    void Clear() { *this = TXls3DRange{}; }
    bool IsOneCell() const { return Set && Top == Bottom && Left == Right && FirstSheet == LastSheet; }

    friend bool operator==(const TXls3DRange&, const TXls3DRange&) = default;
};

} // namespace zv
