// The launch benchmark's floor: a program linked with every shared library the program links,
// which ends as soon as it starts. Its time is what loading and relocating those libraries
// costs before any of the program's own code runs.
int main() { return 0; }
