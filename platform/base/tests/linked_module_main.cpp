// A program linked with a test module: the module's entry runs before main and at its end.
extern "C" int OrviaTestAnswer(int x);

int main() {
    return OrviaTestAnswer(0) == 1 ? 0 : 2;
}
