#include <gtest/gtest.h>
TEST(Placeholder, Revise) {}
