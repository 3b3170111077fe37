// ThreadSanitizer builds only: Debian's libmicrohttpd (the service's HTTP layer) and
// cpp-httplib (the tests' client) are not built for ThreadSanitizer, so the locks they
// take inside are invisible to it and their own buffers show as races through the
// memcpy/memcmp interceptors. Reports from calls made inside them are dropped; races in
// this program's code are still reported (its state shared with the library's threads
// is under its own locks).
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libcpp-httplib.so\ncalled_from_lib:libmicrohttpd.so\n";
}
#endif
