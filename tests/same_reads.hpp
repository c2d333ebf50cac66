#pragma once

// One input's reads held against another's, under GoogleTest.

#include <gtest/gtest.h>

#include <string_view>

#include "whole_reads.hpp"

inline void expect_same_reads(const Reads& ours, const Reads& model) {
    EXPECT_EQ(ours.results, model.results);
    EXPECT_EQ(ours.values, model.values);
}

// The model's reads, the one byte after them lost, and why told: what an
// input read a byte at a time that cannot leave the rest gives. left is
// what the next reader finds.
inline void expect_one_byte_lost_and_told(const Reads& ours, std::string_view left,
                                          const Reads& model, int why) {
    expect_same_reads(ours, model);
    EXPECT_EQ(ours.error_number, why);
    EXPECT_EQ(left, std::string_view{model.rest}.substr(1));
}
