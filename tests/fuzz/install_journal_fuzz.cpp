// The journal's lines on arbitrary bytes, sealed with their own checksum as
// a whole journal would be (an unsealed one never gets past the checksum):
// no crash, and whatever is accepted survives rendering and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/sha256.h"
#include "install/install_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body = "qx-install-journal 1\n";
  body.append(reinterpret_cast<const char*>(data), size);
  if (body.back() != '\n') body.push_back('\n');
  const qx::Sha256Digest digest = qx::Sha256Of(body);
  const std::string text = body + "checksum " + qx::HexOf(digest.data(), digest.size()) + "\n";
  const auto journal = qx::install::ParseJournal(text);
  if (!journal) return 0;
  const auto again = qx::install::ParseJournal(qx::install::RenderJournal(*journal));
  if (!again || *again != *journal) abort();
  return 0;
}
