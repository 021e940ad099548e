/*
 * Delivers error reports to one process-wide listener. A report goes out when the enabled flag is
 * set and a handler is installed; the flag is atomic, and the handler pointer is guarded by a
 * mutex.
 */
#include "core/ZuraVezErrorInfo.h"

#include <atomic>
#include <mutex>

namespace zv {

namespace {

std::atomic<bool> gEnabled{true};

struct TListener {
    std::mutex lock;
    std::shared_ptr<const TZuraVezErrorEvent> handler;
};

// A function-local static is built on first use, so it is ready even for calls made during static
// initialisation.
TListener& Listener()
{
    static TListener listener;
    return listener;
}

// Returns a shared copy, which keeps the handler alive during a call even if another thread
// replaces it meanwhile.
std::shared_ptr<const TZuraVezErrorEvent> CurrentHandler()
{
    TListener& l = Listener();
    std::lock_guard guard(l.lock);
    return l.handler;
}

} // namespace

bool ZuraVezTrace::Enabled() { return gEnabled.load(std::memory_order_relaxed); }
void ZuraVezTrace::SetEnabled(bool enabled) { gEnabled.store(enabled, std::memory_order_relaxed); }

void ZuraVezTrace::SetOnError(TZuraVezErrorEvent handler)
{
    // An empty function is stored as a null pointer, so HasOnError answers false after the
    // listener is removed.
    auto shared = handler ? std::make_shared<const TZuraVezErrorEvent>(std::move(handler)) : nullptr;
    TListener& l = Listener();
    std::lock_guard guard(l.lock);
    l.handler = std::move(shared);
}

bool ZuraVezTrace::HasOnError() { return CurrentHandler() != nullptr; }

bool IsZuraVezTraceActive() { return ZuraVezTrace::Enabled() && ZuraVezTrace::HasOnError(); }

void TZuraVezErrorInfo::NotifyAndFree(std::unique_ptr<TZuraVezErrorInfo> report)
{
    // The report is freed when this frame ends, whatever the listener does.
    if (!report || !ZuraVezTrace::Enabled())
        return;
    // Called outside the lock, so a listener may change the listener.
    if (const auto handler = CurrentHandler())
        (*handler)(*report);
}

void ReportInvalidValue(std::u16string message, std::u16string fileName)
{
    // Tested first to avoid building a report nobody receives; NotifyAndFree tests again, as the
    // state may change in between.
    if (IsZuraVezTraceActive())
        TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidValue>(std::move(message), std::move(fileName)));
}

} // namespace zv
