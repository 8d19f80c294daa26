// The suite runs twice: with the toolkit keeping what it works out and what it painted (as it
// ships), and with WDG_TEST_CACHING=off, every answer worked out and every frame painted
// afresh. Kept, every replayed frame is first painted again without the host and checked
// call by call against what the replay sends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "cPaintCache.h"
#include "cWidget.h"

namespace {

void onMismatch(const char* what)
{
    ADD_FAILURE() << "a replayed frame is not what a fresh paint makes: " << what;
}

class CachingSwitch : public testing::Environment {
public:
    void SetUp() override
    {
        const char* setting = std::getenv("WDG_TEST_CACHING");
        bool off = setting && std::strcmp(setting, "off") == 0;
        wdg::cWidget::setCachingEnabled(!off);
        wdg::cPaintCache::setVerifier(off ? nullptr : onMismatch);
    }
};

testing::Environment* const cachingSwitch = testing::AddGlobalTestEnvironment(new CachingSwitch);

}  // namespace
