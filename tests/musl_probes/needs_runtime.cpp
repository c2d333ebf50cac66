// Must not link for musl: operator new is the C++ runtime's.

#include <new>

int* volatile kept = nullptr;  // so that the allocation cannot be left out

int main() {
    kept = new int{0};
    return *kept;
}
