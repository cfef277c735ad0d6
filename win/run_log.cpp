/*
 * Keeps one log file for the whole process behind a lock. OpenRunLog sets the file handle. RunLog
 * stamps each line with the local time, converts it to UTF-8 and writes it with CRLF, all under
 * that lock. RunLogF formats ASCII text into a fixed buffer and passes the result to RunLog. Any
 * call made before a successful OpenRunLog, or after a failed one, writes nothing.
 */
#include "win/run_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "win/critical_section.h"
#include "win/scoped.h"
#include "win/text_convert.h"

namespace qx::win {
namespace {

// The workers log too, hence the lock.
struct RunLogFile {
  // Held by every function below, so a reopen and a write never overlap.
  CriticalSection lock;
  ScopedHandle file;
};

// A function-local static, made on first use.
RunLogFile& Log() {
  static RunLogFile log;
  return log;
}

std::string TimeStamp() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond, now.wMilliseconds);
  return text;
}

}  // namespace

bool OpenRunLog(const std::wstring& path) {
  RunLogFile& log = Log();
  ScopedLock hold(log.lock);
  log.file.Reset(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  return log.file.Valid();
}

bool RunLogOpen() {
  RunLogFile& log = Log();
  ScopedLock hold(log.lock);
  return log.file.Valid();
}

void RunLog(std::wstring_view line) {
  RunLogFile& log = Log();
  ScopedLock hold(log.lock);
  if (!log.file.Valid()) return;
  // Stamp, text and line end go out in one append, so a line cannot be split by another thread's
  // line.
  const std::string bytes = TimeStamp() + WideToUtf8(line) + "\r\n";
  DWORD written = 0;
  ::WriteFile(log.file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void RunLogF(const char* format, ...) {
  if (!RunLogOpen()) return;
  char line[512] = {};
  va_list args;
  va_start(args, format);
  // Output longer than 511 bytes is cut there.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  RunLog(Utf8ToWide(line));
}

}  // namespace qx::win
