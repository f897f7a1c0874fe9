#include <gtest/gtest.h>

#include <cstdio>

#include "platform/platform.h"

using namespace zelvik;

// Each GUI test program owns the toolkit for its whole run.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!plataforma::iniciar_toolkit(argc, argv)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int rc = RUN_ALL_TESTS();
    // Every case skipped: CTest's SKIP_RETURN_CODE, so that the run shows it skipped.
    const testing::UnitTest& u = *testing::UnitTest::GetInstance();
    if (rc == 0 && u.test_to_run_count() > 0 && u.skipped_test_count() == u.test_to_run_count())
        return 77;
    return rc;
}
