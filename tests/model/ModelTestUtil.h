/*
 * Runs a callable that has to throw and checks the exception: two helpers compare its numeric
 * error code, the third its exact message. A normal return is recorded as a failure, and an
 * exception of another type is not caught here but passes on to the test.
 */
#pragma once
// Helpers of the model tests: error-code checks and little-endian byte
// builders for record fixtures.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../ByteBuilder.h"
#include "core/ZuraVezException.h"

namespace zv::test {

template <class F>
void ExpectXlsErr(F&& f, int code)
{
    try {
        f();
        ADD_FAILURE() << "expected XlsErr " << code;
    } catch (const EZuraVezXlsAdapterException& e) {
        // Non-fatal, so a calling loop goes on to its next case.
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), code) << e.what();
    }
}

template <class F>
void ExpectZvErr(F&& f, int code)
{
    try {
        f();
        ADD_FAILURE() << "expected ZvErr " << code;
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), code) << e.what();
    }
}

template <class F>
void ExpectIndexOutOfBounds(F&& f)
{
    try {
        f();
        ADD_FAILURE() << "expected Index out of bounds";
    } catch (const EArgumentOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Index out of bounds");
    }
}

} // namespace zv::test
