// The C library's heap, set up for a process that converts one document.
#pragma once

namespace kl {

// Call first in main(). A fresh page of memory costs this system a fault
// each time the converter first touches it, and a small document's run is
// mostly such faults: the heap takes 256 MB of address space from the system
// in one piece (pages still come only as they are touched) and asks for it as
// huge pages, so a document's tree and text land in a few large pages instead
// of thousands of small ones, at the same cost per megabyte from a small
// document to a 50 MB one; memory freed late in the run is not handed back
// only to be taken again. Does nothing under the address sanitizer, which
// has a heap of its own.
void PrepareHeapForOneConversion() noexcept;

}  // namespace kl
