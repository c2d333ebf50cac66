// Reads standard input to its end as the programs read it: the reader's
// throughput, measured from outside, for each C library the programs are
// built against.

#include "console/standard_streams.hpp"
#include "read_to_end.hpp"

int main() {
    console::StandardInput standard_input{};
    return read_to_end(standard_input);
}
