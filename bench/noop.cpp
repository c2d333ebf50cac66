// The floor of start-up: a program that does nothing, built like the real ones.
int main() {
    return 0;
}
