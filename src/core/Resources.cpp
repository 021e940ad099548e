/*
 * Keeps one process-wide table from resource names to byte spans. Registration and lookup both
 * normalise the name and take the same lock, so a name matches whether it is written with "." or
 * "_". The bytes are never copied: the table, the returned spans and the streams all point at the
 * registered data.
 */
#include "core/Resources.h"

#include "platform/Exception.h"
#include "platform/Stream.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace zv {

namespace {

struct TRegistry {
    std::mutex lock;
    std::map<std::u16string, std::span<const uint8_t>, std::less<>> entries;
};

TRegistry& Registry()
{
    // Built on first use, so static registrations in other source files can run in any order at
    // start-up.
    static TRegistry registry;
    return registry;
}

std::u16string ResourceName(std::u16string_view name)
{
    std::u16string s(name);
    for (char16_t& c : s)
        if (c == u'.')
            c = u'_';
    return s;
}

// An optional tells a missing resource from one registered with no bytes; OpenResourceStream
// raises only for the first, while FindResource gives an empty span for both.
std::optional<std::span<const uint8_t>> Lookup(std::u16string_view name)
{
    TRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    const auto it = r.entries.find(ResourceName(name));
    if (it == r.entries.end())
        return std::nullopt;
    return it->second;
}

// A stream over static bytes: reads without copying them.
class TResourceStream final : public TStream {
public:
    explicit TResourceStream(std::span<const uint8_t> data) : data_(data) {}

    int64_t Read(void* buffer, int64_t count) override
    {
        if (count <= 0 || pos_ >= Size())
            return 0;
        // A read near the end is cut short: at position 8 of 10 bytes, a request for 5 returns 2.
        const int64_t n = std::min(count, Size() - pos_);
        std::copy_n(data_.data() + pos_, n, static_cast<uint8_t*>(buffer));
        pos_ += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { RaiseStreamWriteError(); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        int64_t base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? pos_ : Size();
        const int64_t target = base + offset;
        // A target before the start becomes 0. One past the end is kept, and Read then returns 0.
        pos_ = target < 0 ? 0 : target;
        return pos_;
    }
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }

private:
    std::span<const uint8_t> data_;
    int64_t pos_ = 0;
};

} // namespace

void RegisterResource(std::u16string_view name, std::span<const uint8_t> data)
{
    TRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    // Registering a name again replaces its span; streams already open keep the one they were
    // created with.
    r.entries.insert_or_assign(ResourceName(name), data);
}

std::span<const uint8_t> FindResource(std::u16string_view name)
{
    return Lookup(name).value_or(std::span<const uint8_t>());
}

std::unique_ptr<TStream> OpenResourceStream(std::u16string_view name)
{
    const auto data = Lookup(name);
    if (!data)
        throw EResNotFound(u"Resource " + ResourceName(name) + u" not found");
    return std::make_unique<TResourceStream>(*data);
}

} // namespace zv
