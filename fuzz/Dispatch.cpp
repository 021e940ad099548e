// One program holds every fuzz target: linking the engine under the sanitizers
// once instead of once per target. Each target's entry points are renamed at
// compile time (fuzz/CMakeLists.txt); this file picks the one to run from the
// program's name (fuzz_NAME, a link to fuzz_all) or from ZV_FUZZ_TARGET.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#define ZV_FUZZ_TARGET(name)                                                                  \
    extern "C" int ZvFuzz_##name##_TestOneInput(const uint8_t* data, size_t size);           \
    extern "C" __attribute__((weak)) int ZvFuzz_##name##_Initialize(int* argc, char*** argv);
#include "FuzzTargets.inc"
#undef ZV_FUZZ_TARGET

namespace {

struct TFuzzTarget {
    const char* Name;
    int (*TestOneInput)(const uint8_t*, size_t);
    int (*Initialize)(int*, char***);  // null when the target has none
};

#define ZV_FUZZ_TARGET(name) {#name, &ZvFuzz_##name##_TestOneInput, &ZvFuzz_##name##_Initialize},
const TFuzzTarget kTargets[] = {
#include "FuzzTargets.inc"
};
#undef ZV_FUZZ_TARGET

const TFuzzTarget* chosen = nullptr;

std::string_view TargetNameOf(const char* program)
{
    if (const char* name = std::getenv("ZV_FUZZ_TARGET"); name && *name)
        return name;
    std::string_view base(program ? program : "");
    if (const size_t slash = base.rfind('/'); slash != std::string_view::npos)
        base.remove_prefix(slash + 1);
    constexpr std::string_view prefix = "fuzz_";
    if (base.substr(0, prefix.size()) == prefix)
        base.remove_prefix(prefix.size());
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string_view name = TargetNameOf(argc && *argc > 0 ? (*argv)[0] : nullptr);
    for (const TFuzzTarget& target : kTargets)
        if (name == target.Name)
            chosen = &target;
    if (!chosen) {
        std::fprintf(stderr, "fuzz: no target \"%.*s\"; run as fuzz_NAME or set ZV_FUZZ_TARGET to one of:",
                     static_cast<int>(name.size()), name.data());
        for (const TFuzzTarget& target : kTargets)
            std::fprintf(stderr, " %s", target.Name);
        std::fputc('\n', stderr);
        std::exit(2);
    }
    return chosen->Initialize ? chosen->Initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return chosen->TestOneInput(data, size);
}
