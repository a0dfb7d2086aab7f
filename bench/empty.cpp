// A reference for the benchmark: an empty program linked statically
// against glibc, as clock12 once was.
int main() { return 0; }
