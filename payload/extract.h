// The installer's side of the payload: the locator that finds the archive
// behind the program image, and the engine that unpacks it through the
// codec library.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::payload {

// Extraction result codes; 0 is success.
enum ExtractResult : int32_t {
  kExtractOk = 0,
  kLibraryNotLoaded = -1,
  kNoCreateObject = -2,
  kNoArchiveReader = -3,
  kArchiveFileNotOpened = -4,
  kArchiveNotOpened = -5,
  kExtractFailed = -6,
  kDiskFull = -7,  // a write found the destination's drive full
};

struct ExtractionPlan;

// An item as the archive's headers name it.
struct ArchiveItem {
  std::wstring path;
  bool folder = false;
};

// The update manifest's item (update_manifest.h): read by the installer,
// never unpacked.
bool IsUpdateManifestItem(const std::wstring& path);

// The search start stored in the marker record of `file`, 0 when none.
int64_t FindPayloadSearchStart(const std::string& file, const std::string& marker);
// The marker text of the loaded settings (OFFSET_FLAG/flag); empty when none.
std::string PayloadMarker();

// The running installer's own file (ANSI) and where its archive search
// starts (0 when no marker record was found).
struct OwnPayload {
  std::string file;
  int64_t searchStart = 0;
};
OwnPayload LocateOwnPayload();

}  // namespace qx::payload

// Writes the archive search start of the running installer into `searchStart`
// (0 when no marker record was found). Never fails.
void GetPayloadOffset(int64_t& searchStart);

using ExtractProgressCallback = void (*)(int percent);

class CExtractManager {
 public:
  static CExtractManager& GetInstance();

  // Also turns progress on.
  int SetProgressCallback(ExtractProgressCallback callback);
  void EnableProgress(bool enabled);
  // GBK path of the codec library; empty means "no usable library".
  void SetLibraryPath(const std::string& path);
  std::wstring GetLibraryPath() const;
  // The payload's solid folders decode side by side, one thread each, or
  // the blocks of a single folder in parallel, each thread with a block's
  // memory of its own. 0, the default: the archive's shape and the
  // processors decide (payload/decoder_threads.h).
  void SetDecoderThreads(uint32_t threads);
  // The threads the last extraction or test decoded on.
  uint32_t DecoderThreadsUsed() const { return decoderThreadsUsed_; }

  // Unpacks the archive found at or behind searchStart in archivePath into
  // destination. An empty password leaves encrypted items unreadable.
  int32_t Extract(const std::string& archivePath, const std::string& destination, int64_t searchStart,
                  const std::string& password);

  // Decodes everything and writes nothing: how long the codec alone takes.
  int32_t Test(const std::string& archivePath, int64_t searchStart, const std::string& password);

  // The items the archive's headers name, in their order; decodes no item.
  // The codec library stays loaded for the extraction that follows (one
  // load per process) until it runs or ReleaseHeldLibrary.
  int32_t ListItems(const std::string& archivePath, int64_t searchStart, std::vector<qx::payload::ArchiveItem>& items);
  void ReleaseHeldLibrary();

  // The bytes of the item named `name` at the archive's top (decoding its
  // solid folder up to it), at most `limit` of them. kExtractOk with
  // `found` false when there is no such item; kExtractFailed when it
  // does not decode or is larger.
  int32_t ReadTopItem(const std::string& archivePath, int64_t searchStart, const std::wstring& name,
                      const std::string& password, size_t limit, bool& found, std::string& bytes);

  // Asks a running extraction to stop at its next file or progress step; it
  // then ends with kExtractFailed. Any thread may ask; it is never undone.
  void RequestStop() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_; }

  bool ProgressEnabled() const { return progressEnabled_; }
  ExtractProgressCallback ProgressCallback() const { return callback_; }

  CExtractManager(const CExtractManager&) = delete;
  CExtractManager& operator=(const CExtractManager&) = delete;

 private:
  CExtractManager() = default;
  struct OpenedArchive;
  int32_t OpenArchive(const std::string& archivePath, int64_t searchStart, OpenedArchive& opened);
  int32_t Run(const std::string& archivePath, const std::string& destination, int64_t searchStart,
              const std::string& password, bool testOnly);
  // The archive's folders on `threads` threads at once, each streaming to its files.
  int32_t RunSideBySide(OpenedArchive& opened, const std::string& archivePath, int64_t searchStart,
                        const qx::payload::ExtractionPlan& plan, uint32_t threads, const std::wstring& destination,
                        const std::string& password, bool testOnly);

  ExtractProgressCallback callback_ = nullptr;
  bool progressEnabled_ = false;
  uint32_t decoderThreads_ = 0;
  uint32_t decoderThreadsUsed_ = 0;
  std::atomic<bool> stopRequested_{false};
  std::wstring libraryPath_;
  std::atomic<void*> heldLibrary_{nullptr};  // HMODULE from ListItems; the worker releases it
};

// Extract with the fixed payload password.
int32_t ExtractPayload(const std::string& archivePath, const std::string& destination, int64_t searchStart);
