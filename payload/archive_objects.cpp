/*
 * Provides the stream and callback objects through which the codec library reads the installer
 * file and writes its items to disk. The input stream reads, seeks and describes a Win32 file
 * handle. The output stream writes either straight to its handle or through a background writer;
 * seeking, resizing, setting its time and closing all wait first until that writer has finished
 * with the file's path key. The extract callback runs per item: GetStream reads the item's
 * properties, makes its folders and hands out either a memory stream (small files of known size,
 * submitted to the writer in SetOperationResult) or a file stream. SetOperationResult then closes
 * the stream and applies the attributes, and FinishWrites drains the writer once extraction ends.
 * A separate callback extracts a single item into memory, and a third supplies the password when
 * an archive is opened.
 */
#include "payload/archive_objects.h"

#include <io.h>
#include <oleauto.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <new>
#include <vector>

#include "payload/extract.h"
#include "payload/item_path.h"
#include "payload/replaced_files.h"
#include "win/debug_log.h"
#include "win/text_convert.h"

namespace {

// Each ReadFile or WriteFile call moves at most 4 MiB; Read returns fewer bytes than asked and
// reports them, while WriteToHandle loops.
constexpr UInt32 kMaxIoChunk = 4194304;
// Files up to this size go to the background writer; larger ones are
// written as they are decoded, so memory stays bounded.
constexpr UInt64 kBackgroundFileLimit = 1u << 20;

// HRESULT_FROM_WIN32(0) is S_OK, so an error code of 0 becomes E_FAIL, and a failed call never
// reports success.
HRESULT LastError() {
  const DWORD error = ::GetLastError();
  return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// Only FILE_BEGIN, FILE_CURRENT and FILE_END (0 to 2) are passed on; any larger origin gets
// STG_E_INVALIDFUNCTION.
HRESULT SeekHandle(HANDLE file, Int64 offset, UInt32 origin, UInt64* newPosition) {
  if (origin > FILE_END) return STG_E_INVALIDFUNCTION;
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  if (!::SetFilePointerEx(file, distance, &position, origin)) return LastError();
  if (newPosition) *newPosition = static_cast<UInt64>(position.QuadPart);
  return S_OK;
}

// The string is allocated for the COM caller, which frees it; a failed allocation is
// E_OUTOFMEMORY.
HRESULT NewPasswordString(const std::wstring& password, BSTR* out) {
  *out = ::SysAllocString(password.c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// ---- input stream -----------------------------------------------------------

bool CInFileStream::Open(const std::wstring& path) {
  file_.Reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  return file_.Valid();
}

Z7_COM7F_IMF(CInFileStream::Read(void* data, UInt32 size, UInt32* processedSize)) {
  if (processedSize) *processedSize = 0;
  DWORD read = 0;
  // At the end of the file, ReadFile succeeds with 0 bytes read, which reaches the caller as S_OK
  // with a processed size of 0.
  if (!::ReadFile(file_.Get(), data, std::min(size, kMaxIoChunk), &read, nullptr)) return LastError();
  if (processedSize) *processedSize = read;
  return S_OK;
}

Z7_COM7F_IMF(CInFileStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)) {
  return SeekHandle(file_.Get(), offset, seekOrigin, newPosition);
}

Z7_COM7F_IMF(CInFileStream::GetSize(UInt64* size)) {
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(file_.Get(), &value)) return LastError();
  *size = static_cast<UInt64>(value.QuadPart);
  return S_OK;
}

Z7_COM7F_IMF(CInFileStream::GetProps(UInt64* size, FILETIME* cTime, FILETIME* aTime, FILETIME* mTime, UInt32* attrib)) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file_.Get(), &info)) return LastError();
  if (size) *size = (static_cast<UInt64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (cTime) *cTime = info.ftCreationTime;
  if (aTime) *aTime = info.ftLastAccessTime;
  if (mTime) *mTime = info.ftLastWriteTime;
  if (attrib) *attrib = info.dwFileAttributes;
  return S_OK;
}

Z7_COM7F_IMF(CInFileStream::GetProps2(CStreamFileProps* props)) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file_.Get(), &info)) return LastError();
  props->Size = (static_cast<UInt64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  props->VolID = info.dwVolumeSerialNumber;
  // The file index's two halves make FileID_Low; FileID_High is left 0.
  props->FileID_Low = (static_cast<UInt64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  props->FileID_High = 0;
  props->NumLinks = info.nNumberOfLinks;
  props->Attrib = info.dwFileAttributes;
  props->CTime = info.ftCreationTime;
  props->ATime = info.ftLastAccessTime;
  props->MTime = info.ftLastWriteTime;
  return S_OK;
}

// ---- output stream ----------------------------------------------------------

bool COutFileStream::Create(const std::wstring& path, bool onlyNew) {
  // onlyNew selects CREATE_NEW, which fails when something already exists there; otherwise
  // CREATE_ALWAYS truncates an existing file. The error is kept for CreateError.
  file_.Reset(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, onlyNew ? CREATE_NEW : CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  processed_ = 0;
  createError_ = file_.Valid() ? 0 : ::GetLastError();
  return file_.Valid();
}

namespace {

// Removes what stands at path so that a file can take its place: true when
// nothing is left there. A folder is never removed.
bool DeleteExistingFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  // DeleteFileW refuses a read-only file, so that bit is cleared first; if clearing fails, the
  // path is reported as occupied.
  if ((attributes & FILE_ATTRIBUTE_READONLY) &&
      !::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
    return false;
  return ::DeleteFileW(path.c_str());
}

}  // namespace

// When a file may already exist, it is handed to KeepBeforeReplacing, then removed, then created
// with CREATE_NEW. In a folder made this run, creation comes first, and delete-and-retry is only
// the fallback.
bool COutFileStream::CreateReplacing(const std::wstring& path, bool expectNothing, std::string& failureText) {
  // A folder made during this run holds only what this run wrote, so there
  // is nothing to delete unless the archive names the same file twice.
  if (!expectNothing) qx::payload::KeepBeforeReplacing(path);
  if (!expectNothing && !DeleteExistingFile(path)) {
    failureText = "Can not delete output file " + qx::win::WideToAnsi(path) + "\n";
    return false;
  }
  if (Create(path, expectNothing)) return true;
  // A folder made here may still hold an earlier item of the same name.
  if (expectNothing && DeleteExistingFile(path) && Create(path)) return true;
  failureText = "Can not open output file " + qx::win::WideToAnsi(path) + "\n";
  return false;
}

// Either Win32 code counts as a full disk; IsDiskFullResult accepts only HRESULTs of the Win32
// facility carrying one of them.
bool qx::payload::IsDiskFullError(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

bool qx::payload::IsDiskFullResult(HRESULT result) {
  return HRESULT_FACILITY(result) == FACILITY_WIN32 && IsDiskFullError(HRESULT_CODE(result));
}

// Loops until every byte is written, stopping on an error or on a write of 0 bytes; the latter
// returns S_OK with a short processedSize, which the caller must compare with size.
HRESULT qx::payload::WriteToHandle(HANDLE file, const void* data, UInt32 size, UInt32* processedSize) {
  UInt32 total = 0;
  HRESULT result = S_OK;
  const char* bytes = static_cast<const char*>(data);
  while (total < size) {
    DWORD written = 0;
    if (!::WriteFile(file, bytes + total, std::min(size - total, kMaxIoChunk), &written, nullptr)) {
      result = LastError();
      break;
    }
    if (written == 0) break;
    total += written;
  }
  if (processedSize) *processedSize = total;
  return result;
}

COutFileStream::~COutFileStream() {
  // The handle closes only after the writes that use it.
  Settle();
}

// Waits for the background writer's jobs under this file's key and returns their failure; without
// a writer there is nothing to wait for.
HRESULT COutFileStream::Settle() { return writer_ ? writer_->WaitFor(key_) : S_OK; }

// With a writer, the data is copied into a job appended to the handle, and the full size is
// reported at once. A failure on the helper shows up on a later Write, or on Settle or Close.
Z7_COM7F_IMF(COutFileStream::Write(const void* data, UInt32 size, UInt32* processedSize)) {
  if (processedSize) *processedSize = 0;
  if (writer_) {
    // A write that failed on the helper ends the extraction here.
    RINOK(writer_->Failure())
    qx::payload::FileJob job;
    job.appendTo = file_.Get();
    try {
      job.data.assign(static_cast<const char*>(data), size);
      writer_->Submit(std::move(job), key_);
    } catch (const std::exception&) {
      return E_OUTOFMEMORY;
    }
    processed_ += size;
    if (processedSize) *processedSize = size;
    return S_OK;
  }
  UInt32 total = 0;
  const HRESULT result = qx::payload::WriteToHandle(file_.Get(), data, size, &total);
  processed_ += total;
  if (processedSize) *processedSize = total;
  return result;
}

Z7_COM7F_IMF(COutFileStream::Seek(Int64 offset, UInt32 seekOrigin, UInt64* newPosition)) {
  // The queued appends must land before the file pointer moves.
  RINOK(Settle())
  return SeekHandle(file_.Get(), offset, seekOrigin, newPosition);
}

// Saves the current position, sets the end of file at newSize, then restores the position. ok is
// captured before the restore so that the restore also runs when SetEndOfFile fails.
Z7_COM7F_IMF(COutFileStream::SetSize(UInt64 newSize)) {
  RINOK(Settle())
  UInt64 current = 0;
  if (SeekHandle(file_.Get(), 0, FILE_CURRENT, &current) != S_OK) return E_FAIL;
  if (SeekHandle(file_.Get(), static_cast<Int64>(newSize), FILE_BEGIN, nullptr) != S_OK) return E_FAIL;
  const bool ok = ::SetEndOfFile(file_.Get());
  if (SeekHandle(file_.Get(), static_cast<Int64>(current), FILE_BEGIN, nullptr) != S_OK || !ok) return E_FAIL;
  return S_OK;
}

bool COutFileStream::SetLastWriteTime(const FILETIME& time) {
  if (Settle() != S_OK) return false;
  return ::SetFileTime(file_.Get(), nullptr, nullptr, &time);
}

// Returns a Win32 error code, 0 for success. A failed CloseHandle takes precedence over a write
// failure, and a non-Win32 write failure becomes ERROR_WRITE_FAULT. Once the handle is released, a
// second call returns 0.
DWORD COutFileStream::Close() {
  if (!file_.Valid()) return 0;
  const HRESULT written = Settle();
  // A failed close with no last error still reports a nonzero code, ERROR_GEN_FAILURE.
  if (!::CloseHandle(file_.Release())) return ::GetLastError() ? ::GetLastError() : ERROR_GEN_FAILURE;
  if (written == S_OK) return 0;
  return HRESULT_FACILITY(written) == FACILITY_WIN32 ? HRESULT_CODE(written) : ERROR_WRITE_FAULT;
}

// Appends the whole block or nothing; an allocation failure is returned as E_OUTOFMEMORY with 0
// bytes processed.
Z7_COM7F_IMF(CMemoryOutStream::Write(const void* data, UInt32 size, UInt32* processedSize)) {
  if (processedSize) *processedSize = 0;
  try {
    data_.append(static_cast<const char*>(data), size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (processedSize) *processedSize = size;
  return S_OK;
}

// ---- one item into memory ---------------------------------------------------

Z7_COM7F_IMF(CMemoryItemCallback::SetTotal(UInt64)) { return S_OK; }
Z7_COM7F_IMF(CMemoryItemCallback::SetCompleted(const UInt64*)) { return S_OK; }

Z7_COM7F_IMF(CMemoryItemCallback::GetStream(UInt32, ISequentialOutStream** outStream, Int32 askExtractMode)) {
  *outStream = nullptr;
  // Only the first request in extract mode gets a stream; test or skip modes and any later item
  // get none, so the codec writes nothing for them.
  if (askExtractMode != NArchive::NExtract::NAskMode::kExtract || memory_) return S_OK;
  memory_ = new CMemoryOutStream;
  stream_ = memory_;
  CMyComPtr<ISequentialOutStream> stream(memory_);
  *outStream = stream.Detach();
  return S_OK;
}

Z7_COM7F_IMF(CMemoryItemCallback::PrepareOperation(Int32)) { return S_OK; }

Z7_COM7F_IMF(CMemoryItemCallback::SetOperationResult(Int32 operationResult)) {
  // Success needs both a stream handed out and a kOK result, so a skipped item leaves succeeded_
  // false.
  succeeded_ = memory_ && operationResult == NArchive::NExtract::NOperationResult::kOK;
  return S_OK;
}

Z7_COM7F_IMF(CMemoryItemCallback::CryptoGetTextPassword(BSTR* out)) { return NewPasswordString(password_, out); }

// ---- open callback ----------------------------------------------------------

Z7_COM7F_IMF(CArchiveOpenCallback::SetTotal(const UInt64*, const UInt64*)) { return S_OK; }
Z7_COM7F_IMF(CArchiveOpenCallback::SetCompleted(const UInt64*, const UInt64*)) { return S_OK; }

Z7_COM7F_IMF(CArchiveOpenCallback::CryptoGetTextPassword(BSTR* out)) {
  // Without a password the open is aborted with E_ABORT.
  if (!passwordDefined) {
    qx::win::DebugLog("Error: Password is not defined\n");
    return E_ABORT;
  }
  return NewPasswordString(password, out);
}

// ---- extract callback -------------------------------------------------------

void CArchiveExtractCallback::Init(IInArchive* archive, const std::wstring& destination) {
  errorCount_ = 0;
  archive_ = archive;
  destination_ = destination;
  qx::win::DebugLogW(L"初始化时解压路径为%s\n", destination_.c_str());
  // A trailing separator lets item paths be appended to destination_ directly.
  if (!destination_.empty() && !qx::payload::IsPathSeparator(destination_.back())) destination_ += L'\\';
  folders_->Clear();
}

// With wait, Drain blocks until every job is done; otherwise Failure only reports a failure
// already seen. The failure text is taken, so each failure is logged once.
HRESULT CArchiveExtractCallback::WriterFailure(bool wait) {
  if (!writer_) return S_OK;
  const HRESULT failure = wait ? writer_->Drain() : writer_->Failure();
  if (qx::payload::IsDiskFullResult(failure)) diskFull_ = true;
  if (failure != S_OK) {
    const std::string text = writer_->TakeFailureText();
    if (!text.empty()) qx::win::DebugLog("%s", text.c_str());
  }
  return failure;
}

// Callers decoding side by side get the shared writer; a callback alone makes its own, and
// allocation or thread failure becomes E_OUTOFMEMORY.
HRESULT CArchiveExtractCallback::MakeWriter() {
  if (writer_) return S_OK;
  try {
    // Threads decoding side by side hand their files to the one writer the
    // engine made before they started.
    writer_ = shared_ && shared_->writer
                  ? shared_->writer
                  : std::make_shared<qx::payload::BackgroundFileWriter>(qx::payload::kBackgroundWriters);
  } catch (const std::exception&) {  // no memory, or no thread
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// To be called after extraction: it waits for all queued files, drops this callback's stream and
// writer, and returns the first writer failure.
HRESULT CArchiveExtractCallback::FinishWrites() {
  const HRESULT failure = WriterFailure(true);
  // A stream left open by a failed extraction still points at the writer.
  outStream_.Release();
  outStreamSpec_ = nullptr;
  writer_.reset();
  return failure;
}

Z7_COM7F_IMF(CArchiveExtractCallback::GetStream(UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode)) {
  *outStream = nullptr;
  // Drops the previous item's stream state, so that nothing left from an item the codec abandoned
  // is written again.
  outStream_.Release();
  outStreamSpec_ = nullptr;
  memoryStreamSpec_ = nullptr;
  if (CExtractManager::GetInstance().StopRequested() || (shared_ && shared_->abandoned)) return E_ABORT;
  // A file the writer could not make ends the extraction as if it were this one.
  RINOK(WriterFailure(false))

  PROPVARIANT prop;
  PropVariantInit(&prop);
  RINOK(archive_->GetProperty(index, kpidPath, &prop))
  if (prop.vt == VT_EMPTY) {
    // An item without a path is written as "[Content]".
    itemPath_ = L"[Content]";
  } else if (prop.vt == VT_BSTR) {
    itemPath_ = prop.bstrVal;
    ::PropVariantClear(&prop);
  } else {
    ::PropVariantClear(&prop);
    return E_FAIL;
  }
  // The paths are joined to the install folder as they stand: one that
  // climbs out of it or names another drive ends the extraction.
  if (!qx::payload::IsSafeItemPath(std::wstring_view(itemPath_))) {
    qx::win::DebugLogW(L"不安全的文件路径%s\n", itemPath_.c_str());
    return E_ABORT;
  }
  // Test and skip modes stop after the path check: no folder is made and no stream is given.
  if (askExtractMode != NArchive::NExtract::NAskMode::kExtract) return S_OK;
  // An update's manifest is the installer's to read, never installed.
  if (qx::payload::IsUpdateManifestItem(itemPath_)) {
    // No stream is set, so SetOperationResult writes nothing; clearing these flags also keeps it
    // from touching attributes.
    attributesDefined_ = false;
    freshFile_ = false;
    return S_OK;
  }

  RINOK(archive_->GetProperty(index, kpidAttrib, &prop))
  if (prop.vt == VT_EMPTY) {
    attributes_ = 0;
    attributesDefined_ = false;
  } else if (prop.vt == VT_UI4) {
    attributes_ = prop.ulVal;
    attributesDefined_ = true;
  } else {
    ::PropVariantClear(&prop);
    return E_FAIL;
  }
  RINOK(archive_->GetProperty(index, kpidIsDir, &prop))
  if (prop.vt == VT_BOOL) {
    isFolder_ = prop.boolVal != VARIANT_FALSE;
  } else if (prop.vt == VT_EMPTY) {
    isFolder_ = false;
  } else {
    ::PropVariantClear(&prop);
    return E_FAIL;
  }
  RINOK(archive_->GetProperty(index, kpidMTime, &prop))
  if (prop.vt == VT_EMPTY) {
    mtimeDefined_ = false;
  } else if (prop.vt == VT_FILETIME) {
    mtime_ = prop.filetime;
    mtimeDefined_ = true;
  } else {
    ::PropVariantClear(&prop);
    return E_FAIL;
  }

  std::wstring parentKey;
  const size_t cut = itemPath_.find_last_of(L"\\/");
  // The parent folder is made before the file, and its key tells whether this run made it.
  if (cut != std::wstring::npos) {
    const std::wstring parent = destination_ + itemPath_.substr(0, cut);
    if (!folders_->Make(parent)) NoteError(::GetLastError());
    parentKey = qx::payload::PathKey(parent);
  } else {
    // No folder item may come first to make the destination on its way (a
    // payload of top-level files alone): it is made here, parents included.
    if (!folders_->Make(destination_)) NoteError(::GetLastError());
    parentKey = qx::payload::PathKey(destination_);
  }
  itemDiskPath_ = destination_ + itemPath_;
  freshFile_ = false;

  if (isFolder_) {
    if (!folders_->Make(itemDiskPath_)) NoteError(::GetLastError());
    return S_OK;
  }
  // A file in a folder made this run is created with CREATE_NEW and without KeepBeforeReplacing.
  const bool inMadeFolder = folders_->MadeHere(parentKey);
  RINOK(archive_->GetProperty(index, kpidSize, &prop))
  const bool sizeDefined = prop.vt == VT_UI8;
  const UInt64 size = sizeDefined ? prop.uhVal.QuadPart : 0;
  ::PropVariantClear(&prop);
  // A size of exactly 1 MiB (1048576) goes to memory and the background writer; 1048577, or an
  // unknown size, is written directly to disk.
  if (sizeDefined && size <= kBackgroundFileLimit) {
    auto* memory = new CMemoryOutStream;
    CMyComPtr<ISequentialOutStream> stream(memory);
    memory->Reserve(static_cast<size_t>(size));
    memoryStreamSpec_ = memory;
    expectNothing_ = inMadeFolder;
    outStream_ = stream;
    *outStream = stream.Detach();
    return S_OK;
  }
  // Written here, after any of the background writer's files of the same
  // name; the others go on meanwhile.
  const std::wstring key = qx::payload::PathKey(itemDiskPath_);
  // A small file of the same name still queued must be written first, or it would overwrite this
  // one.
  if (writer_) {
    const HRESULT failure = writer_->WaitFor(key);
    if (failure != S_OK) return WriterFailure(false);
  }
  auto* spec = new COutFileStream;
  CMyComPtr<ISequentialOutStream> stream(spec);
  std::string failureText;
  if (!spec->CreateReplacing(itemDiskPath_, inMadeFolder, failureText)) {
    NoteError(spec->CreateError());
    qx::win::DebugLog("%s", failureText.c_str());
    return E_ABORT;
  }
  RINOK(MakeWriter())
  spec->WriteBehind(writer_.get(), key);
  freshFile_ = true;
  outStreamSpec_ = spec;
  outStream_ = stream;
  *outStream = stream.Detach();
  return S_OK;
}

Z7_COM7F_IMF(CArchiveExtractCallback::PrepareOperation(Int32 askExtractMode)) {
  extractMode_ = askExtractMode == NArchive::NExtract::NAskMode::kExtract;
  return S_OK;
}

Z7_COM7F_IMF(CArchiveExtractCallback::SetOperationResult(Int32 operationResult)) {
  if (operationResult != NArchive::NExtract::NOperationResult::kOK) {
    ++errorCount_;
    static const char* const kTexts[] = {nullptr,
                                         "Unsupported Method",
                                         "Data Error",
                                         "CRC Failed",
                                         "Unavailable data",
                                         "Unexpected end of data",
                                         "There are some data after the end of the payload data",
                                         "Is not archive",
                                         "Headers Error"};
    char text[80];
    if (operationResult > 0 && operationResult <= 8)
      std::snprintf(text, sizeof text, "  :  Error : %s", kTexts[operationResult]);
    else
      std::snprintf(text, sizeof text, "  :  Error #%d", static_cast<int>(operationResult));
    qx::win::DebugLogW(L"%ls%hs\n", itemPath_.c_str(), text);
  }
  // Values at or above 0x10000000 keep only their low 14 bits, e.g. 0x10000020 becomes 0x20.
  const DWORD applied = attributes_ >= 0x10000000 ? (attributes_ & 0x3FFF) : attributes_;
  // A small file is written only now, as one job: data, time and attributes are applied together
  // on the writer's thread.
  if (memoryStreamSpec_) {
    qx::payload::FileJob job;
    job.path = itemDiskPath_;
    job.expectNothing = expectNothing_;
    job.data = memoryStreamSpec_->TakeData();
    job.mtimeDefined = mtimeDefined_;
    job.mtime = mtime_;
    // A file just created has exactly the archive bit.
    job.setAttributes = extractMode_ && attributesDefined_ && applied != FILE_ATTRIBUTE_ARCHIVE;
    job.attributes = applied;
    outStream_.Release();
    memoryStreamSpec_ = nullptr;
    RINOK(MakeWriter())
    try {
      writer_->Submit(std::move(job), qx::payload::PathKey(itemDiskPath_));
    } catch (const std::exception&) {  // no memory
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  // The time is set before closing, and both wait for this file's queued appends; a close error
  // ends the extraction with that code.
  if (outStreamSpec_) {
    if (mtimeDefined_) outStreamSpec_->SetLastWriteTime(mtime_);
    const DWORD error = outStreamSpec_->Close();
    NoteError(error);
    if (error != 0) {
      outStream_.Release();
      outStreamSpec_ = nullptr;
      return HRESULT_FROM_WIN32(error);
    }
  }
  outStream_.Release();
  outStreamSpec_ = nullptr;

  // Attributes are applied only in extract mode and when the archive gives them; a failed
  // SetFileAttributesW is ignored.
  if (extractMode_ && attributesDefined_) {
    // A file just created has exactly the archive bit, a folder made here
    // exactly the folder bit: setting those again changes nothing.
    const bool unchanged =
        isFolder_ ? (applied == FILE_ATTRIBUTE_DIRECTORY && folders_->MadeHere(qx::payload::PathKey(itemDiskPath_)))
                  : (freshFile_ && applied == FILE_ATTRIBUTE_ARCHIVE);
    if (!unchanged) ::SetFileAttributesW(itemDiskPath_.c_str(), applied);
  }
  freshFile_ = false;
  return S_OK;
}

Z7_COM7F_IMF(CArchiveExtractCallback::SetTotal(UInt64 total)) {
  total_ = total;
  return S_OK;
}

Z7_COM7F_IMF(CArchiveExtractCallback::SetCompleted(const UInt64* completed)) {
  CExtractManager& engine = CExtractManager::GetInstance();
  if (engine.StopRequested() || (shared_ && shared_->abandoned)) return E_ABORT;
  // The final 100 comes from FinishProgress, once the helpers have closed the
  // last file: the installer goes on to the unpacked files on the first 100.
  if (!engine.ProgressEnabled() || !completed) return S_OK;
  // Side by side, each callback reports into its slot, offset by progressBase_, and the shared
  // tracker turns the sum into a percent.
  if (shared_) {
    shared_->progress.Update(slot_, progressBase_ + *completed, [&engine](uint32_t percent) {
      if (auto callback = engine.ProgressCallback()) callback(static_cast<int>(percent));
    });
    return S_OK;
  }
  // The percent for a finished total is left to FinishProgress.
  if (*completed >= total_) return S_OK;
  if (auto percent = progress_.Next(*completed, total_)) {
    if (auto callback = engine.ProgressCallback()) callback(static_cast<int>(*percent));
  }
  return S_OK;
}

// Reports total against total, the final percent, once the writes are done; Next may give nothing.
void CArchiveExtractCallback::FinishProgress() {
  CExtractManager& engine = CExtractManager::GetInstance();
  if (!engine.ProgressEnabled()) return;
  if (auto percent = progress_.Next(total_, total_)) {
    if (auto callback = engine.ProgressCallback()) callback(static_cast<int>(*percent));
  }
}

Z7_COM7F_IMF(CArchiveExtractCallback::CryptoGetTextPassword(BSTR* out)) {
  // As when opening: no password aborts the extraction.
  if (!passwordDefined_) {
    qx::win::DebugLog("Error: Password is not defined\n");
    return E_ABORT;
  }
  return NewPasswordString(password_, out);
}
