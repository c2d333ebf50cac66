#pragma once

// The plain checks' log for GoogleTest: each check that does not hold is a
// test failure, under the test's traces.

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>

#include "reader_checks.hpp"

class GoogleTestLog final : public CheckLog {
  private:
    void failed(std::string_view subject, const char* what, std::size_t read) override {
        ADD_FAILURE() << '"' << subject << "\": " << what << ", read " << read;
    }
};
