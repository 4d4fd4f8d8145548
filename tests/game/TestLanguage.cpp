// The language the game tests start the game in: SORAHAMI_TEST_LANGUAGE names a system language
// ("en"), as a desktop's locale would, so that every first start (and data reset) of a test picks
// it. CTest runs the layout and screenshot tests once more that way (tests/CMakeLists.txt).
#include "text/Language.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class TestLanguage : public ::testing::Environment {
public:
    void SetUp() override {
        if (const char* language = std::getenv("SORAHAMI_TEST_LANGUAGE")) {
            Language::setSystemLanguage(language);
        }
    }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new TestLanguage);

} // namespace
