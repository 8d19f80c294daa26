// What the caller built for the platform's ABI is given by the test that runs it and hands back:
// plain layouts, read by both compilers.
#ifndef WDG_ABI_REPORT_H
#define WDG_ABI_REPORT_H

#include <stdint.h>

enum { ABI_MAX_FAILURES = 32 };

struct AbiReport {
    int32_t calls;                            // interface operations called
    int32_t failures;                         // checks that failed
    const char* failed[ABI_MAX_FAILURES];     // the first failures: the operation's call text
};

struct AbiExpected {
    uint32_t schemeColors[13];  // the current scheme's colours as the GCC side reads them
};

namespace wdg {
class IViewport;
}

extern "C" {
// Calls every operation of every interface of the toolkit through its table, starting at the
// viewport; checks results and that each call leaves the stack pointer where it was.
void abi_call_every_operation(wdg::IViewport* viewport, const AbiExpected* expected, AbiReport* report);
}

#endif
