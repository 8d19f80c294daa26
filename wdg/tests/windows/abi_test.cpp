// The toolkit as a host built with the platform's own compiler sees it: the caller in
// abi_caller.cpp is compiled for that ABI and calls every interface operation of wdg.dll.
#include <gtest/gtest.h>

#include <string>

#include "abi_report.h"
#include "filesystem.h"
#include "wdg.h"
#include "wdg_testhost.h"

// The platform compiler's objects name this symbol whenever they use floating point; its C
// library defines it.
extern "C" {
int _fltused = 0;
}

namespace {

class PlatformAbi : public testhost::WdgFixture {};

TEST_F(PlatformAbi, EveryInterfaceOperationThroughItsTable)
{
    FS_SetMemoryFile("abi/schemes.txt", "night { background 51 102 0 255 }");
    wdg::IViewport* viewport = wdg_getViewport();
    AbiExpected expected = {};
    for (int i = 0; i < wdg::SC_COUNT; ++i) {
        wdg::Color c = viewport->getColorSchemeManager()->getColor(static_cast<wdg::eSchemeColor>(i));
        expected.schemeColors[i] = c.r | c.g << 8 | c.b << 16 | static_cast<uint32_t>(c.a) << 24;
    }
    AbiReport report = {};
    abi_call_every_operation(viewport, &expected, &report);

    std::string failed;
    for (int i = 0; i < report.failures && i < ABI_MAX_FAILURES; ++i)
        failed += std::string("\n  ") + report.failed[i];
    EXPECT_EQ(report.failures, 0) << failed;
    EXPECT_GT(report.calls, 0);
}

}  // namespace
