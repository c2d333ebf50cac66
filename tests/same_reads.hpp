#pragma once

// One input's reads held against another's, under GoogleTest.

#include <gtest/gtest.h>

#include "whole_reads.hpp"

inline void expect_same_reads(const Reads& ours, const Reads& model) {
    EXPECT_EQ(ours.results, model.results);
    EXPECT_EQ(ours.values, model.values);
}
