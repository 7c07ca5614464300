// Linked into every test of the AddressSanitizer build: what the sanitizers leave out of
// their reports, built into the executables so that every way of running them agrees.

// Memory the system's font configuration keeps until the process ends (its caches, filled
// through Qt's font database): not a leak of ours.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1";
}
