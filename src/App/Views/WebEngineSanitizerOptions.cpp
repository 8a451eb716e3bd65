// The web engine deletes some objects of its own through a pointer to a smaller type, and keeps
// some allocations to the end of the process (font look-ups it starts too): the address
// sanitizer reports a new-delete type mismatch and the leak checker leaks, from frames that are
// all inside those libraries, which are not built with the sanitizers. The programs that host
// the web view (the app, the tests of the web sign-in and the app's end-to-end tests) leave the
// mismatch check off and pass over leaks made inside those two libraries; every other check
// stays on, and every other program keeps these too. The sanitizers' runtime asks for these
// whenever it is linked in, whether or not this file is compiled with the checks (a build may
// check only the Qt-free libraries); a program without the runtime never calls them. The same
// programs play video: GStreamer keeps its registry and element names to the end as well.
//
// They also load libraries with thread-local variables after they start (Qt's media plugin and
// what it brings, the web engine's device library), whose per-thread block glibc takes from
// malloc. The runtime of GCC 12 guesses each such block's bounds: when one starts 16 bytes into
// a page it reads the allocator's chunk header in front of it as a header of older glibc, keeps
// a made-up range (one starting at the allocation's stack id), and the leak check at exit then
// dies scanning it ("Tracer caught signal 11", about one run in a hundred). On glibc 2.36 every
// other guess keeps an empty range, so these programs tell the runtime not to keep any: the leak
// check still reaches those blocks and what they hold through glibc's own tables.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:intercept_tls_get_addr=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:vasprintf\n";
}
