/*
 * Routes every message box through one function. Each box's text is logged on one line. When the
 * run is unattended, no box is shown and a fixed answer is returned. When a person watches, the
 * real box is shown and the answer is logged.
 */
#include "win/unattended.h"

#include <atomic>
#include <string>

#include "win/run_log.h"

namespace qx::win {
namespace {

std::atomic<bool> g_unattended{false};

// The answer that changes nothing: Cancel where the box has it, No for yes/no, Abort for
// abort/retry/ignore, else OK.
int UnattendedAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_RETRYCANCEL:
    case MB_YESNOCANCEL:
    case MB_CANCELTRYCONTINUE:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}

// Only for the log; other answers print as "other".
const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDRETRY:
      return "Retry";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "other";
  }
}

}  // namespace

void SetUnattended() { g_unattended.store(true); }
bool Unattended() { return g_unattended.load(); }

int ShowMessage(HWND owner, std::wstring_view text, const wchar_t* caption, UINT type) {
  // Newlines become spaces in the log copy only; the box still shows the text as given.
  std::wstring line(text);
  for (wchar_t& c : line)
    if (c == L'\n') c = L' ';
  RunLog(L"message: " + line);
  if (Unattended()) return UnattendedAnswer(type);
  const int answer = ::MessageBoxW(owner, std::wstring(text).c_str(), caption, type);
  RunLogF("message answered: %s", AnswerName(answer));
  return answer;
}

}  // namespace qx::win
