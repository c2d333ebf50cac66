#pragma once

// The plain checks' log for GoogleTest: each check that does not hold is a
// test failure, under the test's traces, and so is a test that made no
// check.

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "reader_checks.hpp"

class GoogleTestLog final : public CheckLog {
  public:
    GoogleTestLog() = default;
    GoogleTestLog(const GoogleTestLog&) = delete;
    GoogleTestLog& operator=(const GoogleTestLog&) = delete;
    GoogleTestLog(GoogleTestLog&&) = delete;
    GoogleTestLog& operator=(GoogleTestLog&&) = delete;
    ~GoogleTestLog() { EXPECT_GT(checks(), 0) << "no check ran"; }

  private:
    void failed(std::string_view subject, const char* what, std::size_t read) override {
        ADD_FAILURE() << '"' << subject << "\": " << what << ", read " << read;
    }
};
