#include <windows.h>
#include <objbase.h>

// Only here: defines the interface ids the codec headers declare.
#include "Common/MyInitGuid.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "payload/archive_objects.h"
#include "payload/decoder_threads.h"
#include "payload/extract.h"
#include "payload/layout.h"
#include "payload/payload_password.h"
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

// What the thread rule needs to know of an opened archive.
qx::payload::PayloadShape ShapeOf(IInArchive* archive) {
  qx::payload::PayloadShape shape;
  qx::win::ScopedPropVariant prop;
  if (archive->GetArchiveProperty(kpidMethod, prop.Receive()) == S_OK && prop->vt == VT_BSTR)
    shape.dictionaryBytes = qx::payload::Lzma2DictionaryFromMethods(qx::win::WideToUtf8(prop->bstrVal)).value_or(0);
  if (archive->GetArchiveProperty(kpidPhySize, prop.Receive()) == S_OK && prop->vt == VT_UI8)
    shape.packedBytes = prop->uhVal.QuadPart;
  UInt32 items = 0;
  archive->GetNumberOfItems(&items);
  for (UInt32 i = 0; i < items; ++i) {
    if (archive->GetProperty(i, kpidSize, prop.Receive()) == S_OK && prop->vt == VT_UI8)
      shape.unpackedBytes += prop->uhVal.QuadPart;
  }
  return shape;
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

// Threads and the memory limit that keeps them; the library's own default
// is one thread per processor, planned at far more memory than it takes.
uint32_t ChooseThreads(IInArchive* archive, uint32_t forced, bool testOnly) {
  CMyComPtr<ISetProperties> properties;
  archive->QueryInterface(IID_ISetProperties, reinterpret_cast<void**>(&properties));
  if (!properties) return 1;
  const qx::payload::PayloadShape shape = ShapeOf(archive);
  const uint32_t threads = forced ? forced : qx::payload::ChooseDecoderThreads(ProcessorsToCount(), shape, !testOnly);
  const wchar_t* names[] = {L"mt", L"memuse"};
  PROPVARIANT values[2];
  values[0].vt = VT_UI4;
  values[0].ulVal = threads;
  values[1].vt = VT_UI8;
  values[1].uhVal.QuadPart = qx::payload::CodecMemoryLimit(threads, shape);
  properties->SetProperties(names, values, 2);
  qx::win::DebugLogW(L"解压线程数%u\n", threads);
  return threads;
}

}  // namespace

// Declared after the library so that every object goes before it is freed.
struct CExtractManager::OpenedArchive {
  qx::win::ScopedLibrary library;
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
  auto createObject = reinterpret_cast<Func_CreateObject>(
      reinterpret_cast<void*>(::GetProcAddress(opened.library.Get(), "CreateObject")));
  if (!createObject) {
    qx::win::DebugLogW(L"获取7z库解压函数失败\n");
    return kNoCreateObject;
  }
  const std::wstring widePath = qx::win::AnsiToWide(archivePath);
  if (createObject(&kClsid7z, &IID_IInArchive, reinterpret_cast<void**>(&opened.archive)) != S_OK || !opened.archive) {
    qx::win::DebugLogW(L"获取7z库解压对象失败\n");
    return kNoArchiveReader;
  }
  auto* fileSpec = new CInFileStream;
  CMyComPtr<IInStream> file(fileSpec);
  if (!fileSpec->Open(widePath)) {
    qx::win::DebugLogW(L"打开7z压缩包失败\n");
    return kArchiveFileNotOpened;
  }
  CMyComPtr<IArchiveOpenCallback> openCallback(new CArchiveOpenCallback);
  if (searchStart > 0) file->Seek(searchStart, STREAM_SEEK_SET, nullptr);
  const UInt64 limit = kSignatureSearchLimit;
  if (opened.archive->Open(file, &limit, openCallback) != S_OK) {
    qx::win::DebugLogW(L"打开7z压缩包中文件失败\n");
    return kArchiveNotOpened;
  }
  return kExtractOk;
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
  IInArchive* const archive = opened.archive;
  decoderThreadsUsed_ = ChooseThreads(archive, decoderThreads_, testOnly);

  auto* callbackSpec = new CArchiveExtractCallback;
  CMyComPtr<IArchiveExtractCallback> callback(callbackSpec);
  const std::wstring wideDestination = qx::win::GbkToWide(destination);
  qx::win::DebugLogW(L"解压路径为%s\n", wideDestination.c_str());
  callbackSpec->Init(archive, wideDestination);
  if (!password.empty()) callbackSpec->SetPassword(BytesToCodeUnits(password));

  HRESULT result = archive->Extract(nullptr, static_cast<UInt32>(-1), testOnly ? 1 : 0, callback);
  // Files still being written belong to this extraction's result.
  const HRESULT written = callbackSpec->FinishWrites();
  if (result == S_OK) result = written;
  // An item that failed its checksum was written wrong: the install is
  // damaged, and that must not end on the success page.
  if (result == S_OK && callbackSpec->ErrorCount() > 0) result = E_FAIL;
  if (result != S_OK) {
    qx::win::DebugLogW(L"解压失败，返回错误为%ld\n", static_cast<long>(result));
    archive->Close();
    // Whichever write met the full drive, the drive is what failed.
    const bool diskFull = callbackSpec->DiskFull() || IsDiskFullResult(result) || IsDiskFullResult(written);
    return diskFull ? kDiskFull : kExtractFailed;
  }
  callbackSpec->FinishProgress();
  archive->Close();
  return kExtractOk;
}

int32_t ExtractPayload(const std::string& archivePath, const std::string& destination, int64_t searchStart) {
  return CExtractManager::GetInstance().Extract(archivePath, destination, searchStart, qx::payload::kPayloadPassword);
}
