/* Exits 0 once this process can make a window, 1 when it cannot. Wine
   starts its desktop process for the first window of a prefix and gives it
   ten seconds; a process that asks while that one is still loading its
   display driver gets no windows at all, so a run waits here first. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR line, int show) {
  (void)instance, (void)previous, (void)line, (void)show;
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, NULL, NULL);
  if (!window) return 1;
  DestroyWindow(window);
  return 0;
}
