// The leak checker's exceptions for qxpack's sanitizer build.
//
// glibc's newlocale (2.36) copies LOCPATH, when set, into a buffer it never
// frees, freelocale or not: a program of three lines leaks it too. The name
// rules open C.UTF-8 once (pack_rules.cpp), so every build under a private
// locale folder ended in a leak report and exit 1 after writing setup.exe.
// Only that buffer is let through: __argz_add_sep is glibc's, and glibc calls
// it for its locale search path; nothing of ours calls it.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

// A known leak of the C library's is no news in every build's output.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
