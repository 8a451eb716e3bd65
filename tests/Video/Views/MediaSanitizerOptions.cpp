// GStreamer and its plugins keep a few allocations to the end of the process (the registry,
// element names), made by libraries that are not built with the sanitizers and unwound only
// to their first frame. The programs that play media pass over leaks made there; every other
// check stays on, and every other program keeps this one too. Defined whether or not this
// file is instrumented: the test presets check the libraries only, and the leak checker
// linked through them asks for it all the same.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libglib-2.0.so\n"
           "leak:vasprintf\n";
}

// Qt's media plugin has thread-local variables and is loaded late: the runtime's guess of such a
// block's bounds can make the leak check die at exit (src/App/Views/WebEngineSanitizerOptions.cpp
// says how), and on glibc 2.36 it never finds a range the leak check would need.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
