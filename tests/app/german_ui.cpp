// Every window test runs in the language the program starts in on a German desktop: its own
// texts and Qt's German translation (so keys read "Strg+Umschalt+A"). Without this, the
// suites before the first language test saw Qt's untranslated texts and the ones after it
// the German ones, and a test's outcome hung on the order.
#include "app/translations.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

class GermanUi : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(install_translations(UiLanguage::German)); }
};

[[maybe_unused]] ::testing::Environment *const german_ui =
  ::testing::AddGlobalTestEnvironment(new GermanUi);

} // namespace
} // namespace orvane
