#pragma once
// The heap of a one-shot run that loads a whole workbook: a large workbook
// touches a hundred megabytes of fresh memory in small blocks, and faulting it
// in 4 KiB pages costs as much as the reading itself. Prepared once at the
// start of a program's run, the heap grows in one step and asks for huge
// pages; freed memory stays with the process until it ends. Not for
// long-running programs (the window), which should give memory back.
namespace zv {

// Does nothing where the C library or a sanitizer's allocator does not allow it.
void PrepareHeapForLargeLoad();

// Ends a one-shot run whose output is written and flushed, without freeing
// what it built: the system takes the heap back at once, where freeing a
// million cells one by one costs a tenth of the run. Under a sanitizer it
// returns, so that the caller frees (and the sanitizer checks) as usual.
void EndRunWithoutFreeing(int status);

} // namespace zv
