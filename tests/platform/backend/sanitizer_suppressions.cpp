// Mesa's software rasteriser hands frames to its worker threads through atomics that ThreadSanitizer
// cannot see (the driver is not instrumented), so a texture upload or a read-back that waits for a
// frame looks like a race inside the driver. Only reports with the driver on their stack are dropped.
extern "C" const char* __tsan_default_suppressions() {
    return "race:swrast_dri.so\n";
}
