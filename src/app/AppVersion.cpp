/*
 * Gives a fixed version text that callers must not free.
 */
namespace vf {
const char* AppVersion() { return "1.4"; }
}
