// The real qorwm with rc files of tens of thousands of menus: every menu
// and pinned copy holds references on the shared GCs, more than 16 bits
// count. qorwm starts, frames windows and keeps running, and no GC or
// font is released as if a reference were missing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/xvfb.h"
#include "tests/wm/qorwm_session.h"

namespace {

using namespace std::chrono_literals;

struct ManyMenusCase {
    const char* name;
    const char* keyword;  // Menu or TearOffMenu
    int count;
};

void PrintTo(const ManyMenusCase& c, std::ostream* out) { *out << c.name; }

class ManyMenus : public testing::TestWithParam<ManyMenusCase> {};

std::string rc_of(const ManyMenusCase& c) {
    std::string rc;
    for (int i = 0; i < c.count; ++i) {
        const std::string n = std::to_string(i);
        rc += std::string(c.keyword) + " m" + n + "\n{\n    \"i" + n + "\" f.nop\n}\n";
    }
    return rc;
}

TEST_P(ManyMenus, StartAndFrameWithoutLosingAReference) {
    qortest::TempDir dir;
    const std::string rc = dir.write_file("rc", rc_of(GetParam())).string();
    qortest::Xvfb server;
    auto wm = qorwm_test::start_qorwm(server, {"-f", rc});
    auto display = server.open();
    ASSERT_TRUE(qorwm_test::wait_running(display.get(), 120s)) << wm->stderr_text();
    // Framing a window and taking its frame away again takes and drops
    // references on the shared GCs.
    EXPECT_TRUE(qorwm_test::still_managing(display.get())) << wm->stderr_text();
    EXPECT_TRUE(wm->running());
    EXPECT_EQ(wm->stderr_text().find("refcnt"), std::string::npos) << wm->stderr_text();
}

INSTANTIATE_TEST_SUITE_P(RcFiles, ManyMenus,
                         testing::Values(ManyMenusCase{"Menus65531", "Menu", 65531},
                                         ManyMenusCase{"Menus100000", "Menu", 100000},
                                         ManyMenusCase{"TearOffMenus30000", "TearOffMenu", 30000}),
                         [](const testing::TestParamInfo<ManyMenusCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
