/*
 * Checks that CInt rounds a half to the nearest even integer.
 */
#include <gtest/gtest.h>

#include "runtime/Variant.h"
#include "testsupport.h"

using namespace flavo;

TEST(Variant, RoundsHalvesToEven) {
    test::Deutsch();
    EXPECT_EQ(CInt(Variant(2.5)), 2);
    EXPECT_EQ(CInt(Variant(3.5)), 4);
}
