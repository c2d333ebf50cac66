#pragma once

// Room for one input of any of several kinds, made in place.

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "console/input.hpp"

namespace console {

// What std::variant would give, without its checks on access, which bring
// parts of the C++ runtime into a program that links none: the input of a
// stream, of one of several kinds, which the class that derives from this
// chooses once and makes here once, and which is reached only as the Input
// it is.
template <typename... Kinds>
class OneInputOf {
  public:
    OneInputOf(const OneInputOf&) = delete;
    OneInputOf& operator=(const OneInputOf&) = delete;
    OneInputOf(OneInputOf&&) = delete;
    OneInputOf& operator=(OneInputOf&&) = delete;

    // Not explicit: the input is passed wherever an Input goes.
    operator Input&() noexcept { return *input_; }

  protected:
    OneInputOf() = default;
    ~OneInputOf() {
        if (end_ != nullptr) {
            end_(room_.data());
        }
    }

    // Makes the input, of this kind; once, as the class that derives from
    // this is made.
    template <typename Kind, typename... Arguments>
    void make(Arguments&&... arguments) noexcept {
        static_assert((std::is_same_v<Kind, Kinds> || ...), "a kind that the room is for");
        input_ =
            ::new (static_cast<void*>(room_.data())) Kind(std::forward<Arguments>(arguments)...);
        end_ = [](void* held) noexcept { static_cast<Kind*>(held)->~Kind(); };
    }

  private:
    static constexpr std::size_t room_size = std::max({sizeof(Kinds)...});

    alignas(Kinds...) std::array<unsigned char, room_size> room_{};
    Input* input_ = nullptr;
    void (*end_)(void* held) noexcept = nullptr;
};

}  // namespace console
