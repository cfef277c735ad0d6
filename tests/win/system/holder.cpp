// Holds a file open for reading, as a viewer or a logger of another program
// may, with the sharing given ("r", "rw" or "rwd"), until it is ended.
// Creates the second file once it holds the first.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  DWORD share = 0;
  if (std::strchr(argv[1], 'r')) share |= FILE_SHARE_READ;
  if (std::strchr(argv[1], 'w')) share |= FILE_SHARE_WRITE;
  if (std::strchr(argv[1], 'd')) share |= FILE_SHARE_DELETE;
  HANDLE file = ::CreateFileA(argv[2], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  HANDLE ready = ::CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready != INVALID_HANDLE_VALUE) ::CloseHandle(ready);
  ::Sleep(60000);
  return 0;
}
