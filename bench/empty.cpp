// The floor for the benchmark: a program that starts and ends, built and
// linked like clock12.
int main() { return 0; }
