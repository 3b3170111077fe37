// ThreadSanitizer builds only: Debian's cpp-httplib is not built for ThreadSanitizer,
// and the library's own request parsing on its worker threads reports races through
// the memcpy/memcmp interceptors even with nothing else running (a bare server with
// concurrent clients shows them). Reports from calls made inside the library are
// dropped; races in this program's code are still reported.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }
#endif
