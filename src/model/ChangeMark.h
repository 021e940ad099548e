#pragma once
// A member that calls Note whenever its owner is made, copied, moved,
// assigned or freed: an owner that comes or goes by any path is seen by
// the count Note moves. It holds nothing and compares equal, so an owner's
// defaulted copy and comparison stay as they were.

namespace zv {

template <void (*Note)()>
class TChangeMark {
public:
    TChangeMark() noexcept { Note(); }
    TChangeMark(const TChangeMark&) noexcept { Note(); }
    TChangeMark(TChangeMark&&) noexcept { Note(); }
    TChangeMark& operator=(const TChangeMark&) noexcept
    {
        Note();
        return *this;
    }
    TChangeMark& operator=(TChangeMark&&) noexcept
    {
        Note();
        return *this;
    }
    ~TChangeMark() { Note(); }
    friend bool operator==(const TChangeMark&, const TChangeMark&) { return true; }
};

} // namespace zv
