// held_error_test.cpp - what is printed to the error output while the game
// owns the screen appears once the game has let it go
#include "terminal/held_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

TEST(HeldError, WhatIsPrintedMeanwhileAppearsOnRelease) {
  // The child's error output goes to its standard output, which the test reads.
  const ChildResult result = InChild(
      [] {
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
        std::fprintf(stderr, "before;");
        HoldStandardError();
        std::fprintf(stderr, "held;");
        std::fflush(stderr);
        std::printf("shown;");
        std::fflush(stdout);
        ReleaseStandardError();
        std::fprintf(stderr, "after");
        ReleaseStandardError();  // once more: nothing
        return 0;
      },
      false);
  EXPECT_EQ(result.Status, 0);
  EXPECT_EQ(result.Output, "before;shown;held;after");
}

}  // namespace
