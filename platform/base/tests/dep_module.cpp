// A module that needs a library of the suite's folder, for the test that loads it from another
// folder, as the spooler loads a driver module from its driver folder (module_test.cpp).
extern "C" int basetestdep_value();

extern "C" __attribute__((visibility("default"))) int needs_dep_value() {
    return basetestdep_value() + 1;
}
