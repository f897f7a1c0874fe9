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
    return RUN_ALL_TESTS();
}
