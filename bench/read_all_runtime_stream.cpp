// Reads standard input to its end through the C runtime's text stream, as
// the Windows programs read it before they read their handle: the measure
// for reading through the handle.

#include <cstdio>

#include "read_to_end.hpp"
#include "stream_input.hpp"

int main() {
    console::StreamInput standard_input{stdin};
    return read_to_end(standard_input);
}
