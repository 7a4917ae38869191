// A library of the suite's folder that a module installed elsewhere needs (module_test.cpp).
extern "C" __attribute__((visibility("default"))) int basetestdep_value() {
    return 42;
}
