#pragma once

// A table of system calls with one call replaced, on either system.

#include <type_traits>

// The table, with the call that the member names replaced: a lambda
// without captures, or a function, of the call's own type.
template <typename Table, typename Call>
[[nodiscard]] Table with_call_replaced(const Table& table, Call Table::*call,
                                       std::type_identity_t<Call> replacement) noexcept {
    Table changed = table;
    changed.*call = replacement;
    return changed;
}
