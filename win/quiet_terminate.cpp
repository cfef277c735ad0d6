// std::terminate's default handler prints the uncaught exception's type,
// demangled: that pulls the C++ demangler and printf into the program
// (about 50 KB of the installer's image, 70 KB of the codec library) for a
// line that a GUI program has nowhere to print. Linked as an object, ahead
// of the C++ library, so the library's own handler is never pulled in.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
