#pragma once
// The top of every program: whatever a run raises ends it with a message on
// standard error and a failure status, never with an abort.
#include <cstdio>
#include <exception>
#include <new>

namespace vf {

template <typename F>
int GuardedMain(const char* program, int failureStatus, F&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: unexpected failure\n", program);
    }
    std::fflush(stdout);
    return failureStatus;
}

} // namespace vf
