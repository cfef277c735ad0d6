// The journal's lines on arbitrary bytes, sealed with their own checksum as
// a whole journal would be (an unsealed one never gets past the checksum):
// no crash, and whatever is accepted, in either version, survives rendering
// and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/sha256.h"
#include "install/install_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the version the lines are read as.
  if (size == 0) return 0;
  std::string body = data[0] & 1 ? "qx-install-journal 2\n" : "qx-install-journal 1\n";
  body.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (body.back() != '\n') body.push_back('\n');
  const qx::Sha256Digest digest = qx::Sha256Of(body);
  const std::string text = body + "checksum " + qx::HexOf(digest.data(), digest.size()) + "\n";
  const auto journal = qx::install::ParseJournal(text);
  if (!journal) return 0;
  const auto again = qx::install::ParseJournal(qx::install::RenderJournal(*journal));
  if (!again || *again != *journal) abort();
  return 0;
}
