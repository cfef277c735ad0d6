/*
 * Holds one process-wide keeper behind a mutex; each call to it runs under that lock, so calls
 * from several threads never overlap.
 */
#include "payload/replaced_files.h"

#include <mutex>

namespace qx::payload {
namespace {

std::mutex g_mutex;
ReplacedFileKeeper g_keeper;

}  // namespace

void SetReplacedFileKeeper(ReplacedFileKeeper keeper) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  g_keeper = std::move(keeper);
}

void KeepBeforeReplacing(const std::wstring& path) {
  const std::lock_guard<std::mutex> lock(g_mutex);
  if (g_keeper) g_keeper(path);
}

}  // namespace qx::payload
