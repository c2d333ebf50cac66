// Must not compile for musl: <string> reaches libstdc++'s locale
// configuration, which is the GNU C library's.

#include <string>

int main() {
    return static_cast<int>(std::string{"x"}.size()) - 1;
}
