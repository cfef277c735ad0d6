#include <windows.h>
#include <objbase.h>

// Only here: defines the interface ids the codec headers declare.
#include "Common/MyInitGuid.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "payload/archive_objects.h"
#include "payload/decoder_threads.h"
#include "payload/extract.h"
#include "payload/folder_chain.h"
#include "payload/folder_plan.h"
#include "payload/layout.h"
#include "payload/payload_password.h"
#include "payload/update_manifest.h"
#include "win/debug_log.h"
#include "win/prop_variant.h"
#include "win/scoped.h"
#include "win/text_convert.h"

namespace {

// {23170F69-40C1-278A-1000-000110070000}
const GUID kClsid7z = {0x23170F69, 0x40C1, 0x278A, {0x10, 0x00, 0x00, 0x01, 0x10, 0x07, 0x00, 0x00}};

// Every byte of the password becomes one code unit of the same value.
std::wstring BytesToCodeUnits(const std::string& bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (unsigned char c : bytes) wide.push_back(static_cast<wchar_t>(c));
  return wide;
}

// What the engine reads of an opened archive before it unpacks: the
// thread rule's figures and which items go together.
struct ArchiveSurvey {
  qx::payload::PayloadShape shape;
  qx::payload::ExtractionPlan plan;
};

ArchiveSurvey Survey(IInArchive* archive) {
  ArchiveSurvey survey;
  qx::payload::PayloadShape& shape = survey.shape;
  qx::win::ScopedPropVariant prop;
  if (archive->GetArchiveProperty(kpidMethod, prop.Receive()) == S_OK && prop->vt == VT_BSTR)
    shape.dictionaryBytes = qx::payload::Lzma2DictionaryFromMethods(qx::win::WideToUtf8(prop->bstrVal)).value_or(0);
  if (archive->GetArchiveProperty(kpidPhySize, prop.Receive()) == S_OK && prop->vt == VT_UI8)
    shape.packedBytes = prop->uhVal.QuadPart;
  UInt32 count = 0;
  archive->GetNumberOfItems(&count);
  std::vector<qx::payload::PlannedItem> items(count);
  for (UInt32 i = 0; i < count; ++i) {
    qx::payload::PlannedItem& item = items[i];
    if (archive->GetProperty(i, kpidSize, prop.Receive()) == S_OK && prop->vt == VT_UI8) {
      item.size = prop->uhVal.QuadPart;
      shape.unpackedBytes += item.size;
    }
    if (archive->GetProperty(i, kpidBlock, prop.Receive()) == S_OK && prop->vt == VT_UI4) item.folder = prop->ulVal;
    if (archive->GetProperty(i, kpidPath, prop.Receive()) == S_OK && prop->vt == VT_BSTR)
      item.key = qx::payload::PathKey(prop->bstrVal);
  }
  survey.plan = qx::payload::PlanExtraction(items);
  return survey;
}

// The machine's processors, or QX_DECODER_PROCESSORS (1 to 64) where a
// bench stands in for a larger machine: the memory budget holds either way.
uint32_t ProcessorsToCount() {
  char text[8] = {};
  const DWORD n = ::GetEnvironmentVariableA("QX_DECODER_PROCESSORS", text, sizeof text);
  if (n > 0 && n < sizeof text) {
    const unsigned long processors = std::strtoul(text, nullptr, 10);
    if (processors >= 1 && processors <= 64) return processors;
  }
  SYSTEM_INFO system;
  ::GetSystemInfo(&system);
  return system.dwNumberOfProcessors;
}

// Threads and the memory limit that keeps them for the library's own
// decoder; its default is one thread per processor, planned at far more
// memory than it takes. A single thread needs no limit: it holds no blocks.
void SetCodecThreads(IInArchive* archive, uint32_t threads, uint64_t memoryLimit = 0) {
  CMyComPtr<ISetProperties> properties;
  archive->QueryInterface(IID_ISetProperties, reinterpret_cast<void**>(&properties));
  if (!properties) return;
  const wchar_t* names[] = {L"mt", L"memuse"};
  PROPVARIANT values[2];
  values[0].vt = VT_UI4;
  values[0].ulVal = threads;
  values[1].vt = VT_UI8;
  values[1].uhVal.QuadPart = memoryLimit;
  properties->SetProperties(names, values, memoryLimit ? 2 : 1);
}

// Hands out the folders, largest first, to whichever thread is free.
class FolderQueue {
 public:
  explicit FolderQueue(const std::vector<qx::payload::FolderWork>& folders) : folders_(folders) {}
  const qx::payload::FolderWork* Next() {
    const size_t i = next_.fetch_add(1);
    return i < folders_.size() ? &folders_[i] : nullptr;
  }

 private:
  const std::vector<qx::payload::FolderWork>& folders_;
  std::atomic<size_t> next_{0};
};

// One thread's own reader and callback, and how its folders went.
struct FolderThread {
  CMyComPtr<IInArchive> archive;
  CArchiveExtractCallback* callbackSpec = nullptr;
  CMyComPtr<IArchiveExtractCallback> callback;
  HRESULT result = S_OK;
};

void DecodeFolders(FolderThread& thread, FolderQueue& queue, qx::payload::SharedExtraction& shared, bool testOnly) {
  UInt64 done = 0;
  while (const qx::payload::FolderWork* work = queue.Next()) {
    thread.callbackSpec->SetProgressBase(done);
    thread.result = thread.archive->Extract(work->items.data(), static_cast<UInt32>(work->items.size()),
                                            testOnly ? 1 : 0, thread.callback);
    if (thread.result != S_OK) {
      shared.abandoned = true;
      return;
    }
    done += work->bytes;
  }
}

// A reader of its own over the archive in the installer file.
int32_t OpenReader(Func_CreateObject createObject, const std::string& archivePath, int64_t searchStart,
                   CMyComPtr<IInArchive>& archive) {
  using namespace qx::payload;
  if (createObject(&kClsid7z, &IID_IInArchive, reinterpret_cast<void**>(&archive)) != S_OK || !archive) {
    qx::win::DebugLogW(L"获取7z库解压对象失败\n");
    return kNoArchiveReader;
  }
  auto* fileSpec = new CInFileStream;
  CMyComPtr<IInStream> file(fileSpec);
  if (!fileSpec->Open(qx::win::AnsiToWide(archivePath))) {
    qx::win::DebugLogW(L"打开7z压缩包失败\n");
    return kArchiveFileNotOpened;
  }
  CMyComPtr<IArchiveOpenCallback> openCallback(new CArchiveOpenCallback);
  if (searchStart > 0) file->Seek(searchStart, STREAM_SEEK_SET, nullptr);
  const UInt64 limit = kSignatureSearchLimit;
  if (archive->Open(file, &limit, openCallback) != S_OK) {
    qx::win::DebugLogW(L"打开7z压缩包中文件失败\n");
    return kArchiveNotOpened;
  }
  return kExtractOk;
}

// The extraction's result code from the reader's result, the writers' and
// what the callbacks saw.
int32_t Outcome(HRESULT result, HRESULT written, uint64_t errors, bool diskFull) {
  using namespace qx::payload;
  if (result == S_OK) result = written;
  // An item that failed its checksum was written wrong: the install is
  // damaged, and that must not end on the success page.
  if (result == S_OK && errors > 0) result = E_FAIL;
  if (result == S_OK) return kExtractOk;
  qx::win::DebugLogW(L"解压失败，返回错误为%ld\n", static_cast<long>(result));
  // Whichever write met the full drive, the drive is what failed.
  return diskFull || IsDiskFullResult(result) || IsDiskFullResult(written) ? kDiskFull : kExtractFailed;
}

}  // namespace

// Declared after the library so that every object goes before it is freed.
struct CExtractManager::OpenedArchive {
  qx::win::ScopedLibrary library;
  Func_CreateObject createObject = nullptr;
  CMyComPtr<IInArchive> archive;
};

CExtractManager& CExtractManager::GetInstance() {
  static CExtractManager* instance = new CExtractManager;  // lives until the process ends
  return *instance;
}

int CExtractManager::SetProgressCallback(ExtractProgressCallback callback) {
  callback_ = callback;
  progressEnabled_ = true;
  return 0;
}

void CExtractManager::EnableProgress(bool enabled) { progressEnabled_ = enabled; }

void CExtractManager::SetDecoderThreads(uint32_t threads) { decoderThreads_ = threads; }

void CExtractManager::SetLibraryPath(const std::string& path) { libraryPath_ = qx::win::GbkToWide(path); }

std::wstring CExtractManager::GetLibraryPath() const { return libraryPath_; }

int32_t CExtractManager::Extract(const std::string& archivePath, const std::string& destination, int64_t searchStart,
                                 const std::string& password) {
  return Run(archivePath, destination, searchStart, password, false);
}

int32_t CExtractManager::Test(const std::string& archivePath, int64_t searchStart, const std::string& password) {
  return Run(archivePath, std::string(), searchStart, password, true);
}

int32_t CExtractManager::OpenArchive(const std::string& archivePath, int64_t searchStart, OpenedArchive& opened) {
  using namespace qx::payload;
  const std::wstring libraryPath = GetLibraryPath();
  qx::win::DebugLogW(L"加载7z库,7z库文件地址为%s\n", libraryPath.c_str());

  // An empty path is a library that failed its integrity check: never load
  // whatever might stand in the work folder instead.
  if (!libraryPath.empty()) opened.library.Reset(::LoadLibraryW(libraryPath.c_str()));
  if (!opened.library) {
    qx::win::DebugLogW(L"加载7z库失败，错误码%d\n", static_cast<int>(::GetLastError()));
    return kLibraryNotLoaded;
  }
  opened.createObject = reinterpret_cast<Func_CreateObject>(
      reinterpret_cast<void*>(::GetProcAddress(opened.library.Get(), "CreateObject")));
  if (!opened.createObject) {
    qx::win::DebugLogW(L"获取7z库解压函数失败\n");
    return kNoCreateObject;
  }
  return OpenReader(opened.createObject, archivePath, searchStart, opened.archive);
}

int32_t CExtractManager::ListItems(const std::string& archivePath, int64_t searchStart,
                                   std::vector<qx::payload::ArchiveItem>& items) {
  OpenedArchive opened;
  const int32_t result = OpenArchive(archivePath, searchStart, opened);
  if (result != qx::payload::kExtractOk) return result;
  UInt32 count = 0;
  opened.archive->GetNumberOfItems(&count);
  qx::win::ScopedPropVariant prop;
  for (UInt32 i = 0; i < count; ++i) {
    qx::payload::ArchiveItem item;
    if (opened.archive->GetProperty(i, kpidPath, prop.Receive()) == S_OK && prop->vt == VT_BSTR)
      item.path = prop->bstrVal;
    if (opened.archive->GetProperty(i, kpidIsDir, prop.Receive()) == S_OK && prop->vt == VT_BOOL)
      item.folder = prop->boolVal != VARIANT_FALSE;
    items.push_back(std::move(item));
  }
  opened.archive->Close();
  // The extraction that follows takes it from here: loaded once per process.
  ReleaseHeldLibrary();
  heldLibrary_ = opened.library.Release();
  return qx::payload::kExtractOk;
}

int32_t CExtractManager::ReadTopItem(const std::string& archivePath, int64_t searchStart, const std::wstring& name,
                                     const std::string& password, size_t limit, bool& found, std::string& bytes) {
  found = false;
  OpenedArchive opened;
  const int32_t result = OpenArchive(archivePath, searchStart, opened);
  if (result != qx::payload::kExtractOk) return result;
  UInt32 count = 0;
  opened.archive->GetNumberOfItems(&count);
  qx::win::ScopedPropVariant prop;
  UInt32 index = count;
  for (UInt32 i = 0; i < count && index == count; ++i)
    if (opened.archive->GetProperty(i, kpidPath, prop.Receive()) == S_OK && prop->vt == VT_BSTR &&
        ::CompareStringOrdinal(prop->bstrVal, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL)
      index = i;
  if (index == count) {
    opened.archive->Close();
    return qx::payload::kExtractOk;
  }
  found = true;
  if (opened.archive->GetProperty(index, kpidSize, prop.Receive()) != S_OK || prop->vt != VT_UI8 ||
      prop->uhVal.QuadPart > limit) {
    opened.archive->Close();
    return qx::payload::kExtractFailed;
  }
  auto* callbackSpec = new CMemoryItemCallback(BytesToCodeUnits(password));
  CMyComPtr<IArchiveExtractCallback> callback(callbackSpec);
  SetCodecThreads(opened.archive, 1);
  const HRESULT decoded = opened.archive->Extract(&index, 1, 0, callback);
  opened.archive->Close();
  if (decoded != S_OK || !callbackSpec->Succeeded()) return qx::payload::kExtractFailed;
  bytes = callbackSpec->TakeData();
  return qx::payload::kExtractOk;
}

void CExtractManager::ReleaseHeldLibrary() {
  if (void* held = heldLibrary_.exchange(nullptr)) ::FreeLibrary(static_cast<HMODULE>(held));
}

int32_t CExtractManager::Run(const std::string& archivePath, const std::string& destination, int64_t searchStart,
                             const std::string& password, bool testOnly) {
  using namespace qx::payload;
  ::Sleep(200);
  OpenedArchive opened;
  const int32_t openResult = OpenArchive(archivePath, searchStart, opened);
  ReleaseHeldLibrary();
  if (openResult != kExtractOk) return openResult;
  const ArchiveSurvey survey = Survey(opened.archive);
  const auto folders = static_cast<uint32_t>(survey.plan.folders.size());
  const std::wstring wideDestination = qx::win::GbkToWide(destination);
  qx::win::DebugLogW(L"解压路径为%s\n", wideDestination.c_str());

  if (survey.plan.sideBySide) {
    const uint32_t threads = decoderThreads_
                                 ? std::min(decoderThreads_, folders)
                                 : ChooseFolderThreads(ProcessorsToCount(), folders, survey.shape, !testOnly);
    if (threads > 1) {
      return RunSideBySide(opened, archivePath, searchStart, survey.plan, threads, wideDestination, password, testOnly);
    }
  }

  // One pass in the archive's order; a folder cut into blocks decodes them
  // on the library's own threads.
  IInArchive* const archive = opened.archive;
  decoderThreadsUsed_ =
      decoderThreads_ ? decoderThreads_ : ChooseDecoderThreads(ProcessorsToCount(), survey.shape, !testOnly);
  SetCodecThreads(archive, decoderThreadsUsed_, CodecMemoryLimit(decoderThreadsUsed_, survey.shape));
  qx::win::DebugLogW(L"解压线程数%u\n", decoderThreadsUsed_);

  auto* callbackSpec = new CArchiveExtractCallback;
  CMyComPtr<IArchiveExtractCallback> callback(callbackSpec);
  callbackSpec->Init(archive, wideDestination);
  if (!password.empty()) callbackSpec->SetPassword(BytesToCodeUnits(password));

  const HRESULT result = archive->Extract(nullptr, static_cast<UInt32>(-1), testOnly ? 1 : 0, callback);
  // Files still being written belong to this extraction's result.
  const HRESULT written = callbackSpec->FinishWrites();
  archive->Close();
  const int32_t outcome = Outcome(result, written, callbackSpec->ErrorCount(), callbackSpec->DiskFull());
  if (outcome == kExtractOk) callbackSpec->FinishProgress();
  return outcome;
}

int32_t CExtractManager::RunSideBySide(OpenedArchive& opened, const std::string& archivePath, int64_t searchStart,
                                       const qx::payload::ExtractionPlan& plan, uint32_t threads,
                                       const std::wstring& destination, const std::string& password, bool testOnly) {
  using namespace qx::payload;
  UInt64 total = 0;
  for (const FolderWork& work : plan.folders) total += work.bytes;
  SharedExtraction shared(threads, total);
  try {
    shared.writer = std::make_shared<BackgroundFileWriter>(kBackgroundWriters);
  } catch (const std::exception&) {  // no memory, or no thread
    return kExtractFailed;
  }
  // Each thread reads through an archive object and a file handle of its
  // own; the first reuses the one already open.
  std::vector<FolderThread> decoders(threads);
  for (uint32_t i = 0; i < threads; ++i) {
    FolderThread& decoder = decoders[i];
    if (i == 0) {
      decoder.archive = opened.archive;
    } else if (OpenReader(opened.createObject, archivePath, searchStart, decoder.archive) != kExtractOk) {
      decoders.resize(i);
      break;
    }
    // A single-threaded decoder writes its output as it goes.
    SetCodecThreads(decoder.archive, 1);
    decoder.callbackSpec = new CArchiveExtractCallback;
    decoder.callback = decoder.callbackSpec;
    decoder.callbackSpec->Init(decoder.archive, destination);
    if (!password.empty()) decoder.callbackSpec->SetPassword(BytesToCodeUnits(password));
    decoder.callbackSpec->ShareWith(&shared, i);
  }
  // Folder items and empty files first, so that the folders stand.
  HRESULT looseResult = S_OK;
  if (!plan.loose.empty()) {
    looseResult = opened.archive->Extract(plan.loose.data(), static_cast<UInt32>(plan.loose.size()), testOnly ? 1 : 0,
                                          decoders[0].callback);
  }
  if (looseResult == S_OK) {
    FolderQueue queue(plan.folders);
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < decoders.size(); ++i) {
      try {
        helpers.emplace_back(DecodeFolders, std::ref(decoders[i]), std::ref(queue), std::ref(shared), testOnly);
      } catch (const std::system_error&) {  // no thread: the others take its folders
        break;
      }
    }
    decoderThreadsUsed_ = static_cast<uint32_t>(helpers.size() + 1);
    qx::win::DebugLogW(L"解压线程数%u（%u个块并行）\n", decoderThreadsUsed_,
                       static_cast<unsigned>(plan.folders.size()));
    DecodeFolders(decoders[0], queue, shared, testOnly);
    for (std::thread& helper : helpers) helper.join();
  }

  HRESULT result = looseResult;
  HRESULT written = S_OK;
  UInt64 errors = 0;
  bool diskFull = false;
  for (FolderThread& decoder : decoders) {
    // The first thread's failure caused the others' aborts: it is the one to report.
    if (result == S_OK && decoder.result != S_OK && decoder.result != E_ABORT) result = decoder.result;
    const HRESULT finished = decoder.callbackSpec->FinishWrites();
    if (written == S_OK) written = finished;
    errors += decoder.callbackSpec->ErrorCount();
    diskFull = diskFull || decoder.callbackSpec->DiskFull();
  }
  for (FolderThread& decoder : decoders) {
    if (result == S_OK && decoder.result != S_OK) result = decoder.result;
    decoder.archive->Close();
  }
  shared.writer.reset();
  const int32_t outcome = Outcome(result, written, errors, diskFull);
  if (outcome == kExtractOk && ProgressEnabled()) {
    shared.progress.Finish([this](uint32_t percent) {
      if (callback_) callback_(static_cast<int>(percent));
    });
  }
  return outcome;
}

bool qx::payload::IsUpdateManifestItem(const std::wstring& path) {
  static const std::wstring name = qx::win::AnsiToWide(qx::payload::kUpdateManifestName);
  return ::CompareStringOrdinal(path.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
}

int32_t ExtractPayload(const std::string& archivePath, const std::string& destination, int64_t searchStart) {
  return CExtractManager::GetInstance().Extract(archivePath, destination, searchStart, qx::payload::kPayloadPassword);
}
