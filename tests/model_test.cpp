/*
 * Defines one Google Test case whose empty body always passes.
 */
#include <gtest/gtest.h>
TEST(Placeholder, Missing) {}
