// qxpack: turns the installer image, a settings file and a product folder
// into one setup.exe, and checks a finished setup.exe.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "packer/layout_check.h"
#include "core/sha256.h"
#include "core/text.h"
#include "packer/pack_rules.h"
#include "packer/reproducible.h"
#include "payload/install_manifest.h"
#include "payload/layout.h"
#include "payload/payload_password.h"
#include "payload/update_manifest.h"

namespace fs = std::filesystem;

namespace {

// Returned when no argument is given and for every failure main catches, a Failure or any other
// standard exception.
constexpr int kUsageError = 2;

// Part of every archive's input description: a packer that packs
// differently must say so here.
const char kPackerVersion[] = "qxpack 6";

// Only tests pass it: where no 32-bit x86 code runs they pack the x86-64 build.
const char kTestX64Option[] = "--test-allow-x64-image";

// Printed to stdout with exit 0 for --help or -h, and to stderr with kUsageError when no word is
// given at all.
const char kHelp[] =
    "usage: qxpack --version\n"
    "       qxpack build --settings INI --payload DIR --out SETUP.EXE [--sign CERT KEY [--signing-time EPOCH]]\n"
    "                    [--kit DIR] [--smallest] [--test-allow-x64-image]\n"
    "                    [--update-from EARLIER.EXE | --update-from EARLIER-DIR --earlier-settings INI]\n"
    "       qxpack verify [--test-allow-x64-image] SETUP.EXE [--against OTHER.EXE]\n"
    "\n"
    "build   links the installer image again around INI, packs DIR into an encrypted 7z\n"
    "        archive and appends filler, marker record, archive and padding.\n"
    "        Without --kit, the kit this qxpack came with (installed beside it or in its\n"
    "        build folder).\n"
    "        The payload goes into solid blocks of about a quarter of it each, which the\n"
    "        installer unpacks side by side on 2 to 8 processors. --smallest packs one\n"
    "        block with a 192 MiB dictionary instead: a few percent smaller, unpacked on\n"
    "        one thread (slower on a machine with more than one processor).\n"
    "        --update-from makes an update package: its archive holds only the files that\n"
    "        are new or changed since the earlier version (a full installer, or its payload\n"
    "        folder and settings), and a list of every file of the new version with its\n"
    "        size and SHA-256 and of what the new version no longer has. It installs only\n"
    "        over that earlier version (DisplayVersion) of the same product\n"
    "        (RegeditKeyName); anything else is told the full installer is needed.\n"
    "verify  checks the layout of a finished installer and prints what it found; with\n"
    "        --against, also whether OTHER.EXE is the same build, part by part.\n"
    "\n"
    "The same inputs (settings, payload bytes, names, folders, modification times and\n"
    "read-only bits, kit) give the same file. The image's time stamp is SOURCE_DATE_EPOCH\n"
    "when set, else the newest payload time; a signature is reproducible with\n"
    "--signing-time (default SOURCE_DATE_EPOCH when set). On a terminal, a progress line\n"
    "while the payload is packed.\n"
    "\n"
    "--test-allow-x64-image  for tests only: also accept an x86-64 (0x8664) image, such as\n"
    "        one linked from the 64-bit test build's kit. Never for a shipped installer,\n"
    "        which must be 32-bit x86; other machines are refused either way.\n";

// Thrown only by Fail and caught in main, which prints the text behind 'qxpack: ' and exits with
// kUsageError; Build's work folder is still removed, since Cleanup's destructor runs as the
// exception unwinds.
struct Failure {
  std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw Failure{text}; }

// The whole file as bytes, in binary mode; only a failure to open it stops the program.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier content; a failed write or flush stops the program with the path named.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
    Fail("cannot write " + path.string());
}

// Single quotes for the POSIX shell, each quote inside closed, escaped and reopened: it's becomes
// 'it'\''s'. Every path and value put into a command line passes through here.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command line; its output goes to `log`.
void Run(const std::string& command, const fs::path& log, const std::string& what) {
  // Both output streams are appended, so every command of a run adds to the same log; any non-zero
  // status, a shell that could not start included, stops the program.
  const std::string line = command + " >>" + Quote(log.string()) + " 2>&1";
  const int status = std::system(line.c_str());
  if (status != 0) Fail(what + " failed (see " + log.string() + ")");
}

// The kit and archiver this qxpack came with: absolute in a build folder,
// relative to the program's own folder in the package, which can be
// installed or unpacked anywhere.
fs::path BesideProgram(const char* configured) {
  // With the program at /opt/qx/bin/qxpack, a configured ../share/kit gives /opt/qx/share/kit;
  // /proc/self/exe ties this to Linux.
  const fs::path path(configured);
  if (path.is_absolute()) return path;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) Fail("cannot find this program's own folder: " + ec.message());
  return (self.parent_path() / path).lexically_normal();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // An empty `from` would match everywhere forever, so it returns at once; the search resumes
  // behind the inserted text, so a `to` holding `from` is not replaced again.
  if (from.empty()) return;
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
}

// ---- relinking the image ----------------------------------------------------

struct LinkKit {
  fs::path dir;
  std::string buildDir, rcPath, imagePath;
  std::string rcCommand, linkCommand;
};

// kit.txt gives key=value lines (dir, rc, image), commands.txt the build's recorded command lines;
// for each command the last matching line wins. The link command's output name becomes the
// QXPACK_IMAGE placeholder that LinkImage fills in.
LinkKit ReadKit(const fs::path& dir) {
  LinkKit kit;
  kit.dir = dir;
  std::istringstream info(ReadAll(dir / "kit.txt"));
  for (std::string line; std::getline(info, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "dir") kit.buildDir = value;
    if (key == "rc") kit.rcPath = value;
    if (key == "image") kit.imagePath = value;
  }
  std::string image = kit.imagePath;
  // A packaged kit names its folder relative to itself.
  if (fs::path(kit.buildDir).is_relative()) {
    // A relative dir is taken from the kit folder; lexically_normal of /a/kit/.. leaves /a/ with a
    // trailing separator, which parent_path drops so the prefix test below finds image paths under
    // /a.
    fs::path base = (fs::absolute(dir) / kit.buildDir).lexically_normal();
    if (!base.has_filename()) base = base.parent_path();
    kit.buildDir = base.string();
  }
  // The image is matched as the link command names it: with buildDir /b, /b/out/setup.exe becomes
  // out/setup.exe, found as '-o out/setup.exe '.
  if (image.rfind(kit.buildDir + "/", 0) == 0) image = image.substr(kit.buildDir.size() + 1);
  std::istringstream commands(ReadAll(dir / "commands.txt"));
  for (std::string line; std::getline(commands, line);) {
    if (line.find("windres") != std::string::npos && line.find(kit.rcPath) != std::string::npos) kit.rcCommand = line;
    // The trailing space keeps a longer output name that starts with the same text from matching.
    if (line.find("-o " + image + " ") != std::string::npos) kit.linkCommand = line;
  }
  if (kit.rcCommand.empty() || kit.linkCommand.empty())
    Fail("link kit " + (dir / "commands.txt").string() + " holds no resource or link command of the image");
  ReplaceAll(kit.linkCommand, "-o " + image + " ", "-o QXPACK_IMAGE ");
  return kit;
}

std::string LinkImage(const LinkKit& kit, const fs::path& settings, const fs::path& work) {
  // The settings file's absolute path goes into the resource template verbatim; paths holding a
  // quote or backslash are refused.
  const std::string abs = fs::absolute(settings).string();
  if (abs.find_first_of("\"\\") != std::string::npos) Fail("settings path must not hold quotes or backslashes: " + abs);
  std::string rc = ReadAll(kit.dir / "setup.rc.in");
  if (rc.find("QXPACK_SETTINGS_FILE") == std::string::npos) Fail("resource template without a settings slot");
  ReplaceAll(rc, "QXPACK_SETTINGS_FILE", abs);
  const fs::path rcFile = work / "setup.rc", resFile = work / "setup.rc.res", image = work / "setup-image.exe";
  WriteAll(rcFile, rc);

  // The build's own commands, pointed at our script, object and image.
  std::string rcCommand = kit.rcCommand;
  // The resource command's last word is its output object. That command is cut behind its last
  // space and given our .res instead, and the same object, as a whole space-delimited word, is
  // swapped for ours in the link command.
  const std::string res = rcCommand.substr(rcCommand.find_last_of(' ') + 1);
  ReplaceAll(rcCommand, kit.rcPath, rcFile.string());
  rcCommand.resize(rcCommand.find_last_of(' ') + 1);
  rcCommand += Quote(resFile.string());
  std::string link = kit.linkCommand;
  ReplaceAll(link, " " + res + " ", " " + Quote(resFile.string()) + " ");
  // Symbols are of no use in a shipped installer and would double its image;
  // the kit's own linker drops them (-s), whatever toolchain the kit names.
  ReplaceAll(link, "-o QXPACK_IMAGE ", "-s -o " + Quote(image.string()) + " ");
  // Keep the build's import library untouched.
  for (size_t p; (p = link.find("-Wl,--out-implib,")) != std::string::npos;) link.erase(p, link.find(' ', p) - p);
  const fs::path log = work / "link.log";
  // Both commands run from the kit's build folder, since the recorded commands use paths relative
  // to it; their output shares link.log.
  Run("cd " + Quote(kit.buildDir) + " && " + rcCommand, log, "compiling the resource script");
  Run("cd " + Quote(kit.buildDir) + " && " + link, log, "linking the installer image");
  return ReadAll(image);
}

// The archive cut out of a finished installer into a file of its own, for
// the stock archiver to read; removed with the object.
class ArchiveFile {
 public:
  ArchiveFile(const std::string& file, const qx::pack::LayoutReport& r) {
    // mkstemp makes a unique file, closed at once so that WriteAll can reopen it by name; it gets
    // exactly the bytes at the report's archive offset and size, so the report must come from a
    // layout with no problems.
    char name[] = "/tmp/qxpack-verify-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) Fail("cannot make a temporary file");
    close(fd);
    path_ = name;
    WriteAll(path_, file.substr(static_cast<size_t>(r.archiveOffset), static_cast<size_t>(r.archiveSize)));
  }
  ~ArchiveFile() { std::remove(path_.c_str()); }
  // Copying is deleted so that only one object removes the file.
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // Every item with its kind; nothing when the archive cannot be listed
  // without the password (encrypted headers). A wrong password still lists
  // an archive whose headers are plain.
  std::optional<std::vector<qx::payload::ListedItem>> Items() const {
    // The dummy password keeps the archiver from asking for one: plain headers list anyway,
    // encrypted ones make it fail and give nothing. -slt prints a 'Path = ' line per item, and an
    // 'Attributes = ' line starting with D marks the item read last as a folder.
    const std::string command = "7zz l -ba -slt -pqxpack-no-password " + Quote(path_) + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::vector<qx::payload::ListedItem> items;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
      std::string text = line;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      if (text.rfind("Path = ", 0) == 0) items.push_back({false, text.substr(7)});
      if (text.rfind("Attributes = D", 0) == 0 && !items.empty()) items.back().folder = true;
    }
    if (pclose(p) != 0) return std::nullopt;
    // Paths come out with backslashes.
    for (auto& item : items) std::replace(item.path.begin(), item.path.end(), '/', '\\');
    return items;
  }

  // One item's bytes, decrypted with the payload password.
  std::optional<std::string> Read(const std::string& item) const {
    // Decoded to stdout and collected whole; any non-zero exit of the archiver gives nothing.
    const std::string command = std::string("7zz e -so -p") + qx::payload::kPayloadPassword + " " + Quote(path_) + " " +
                                Quote(item) + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) bytes.append(buffer, n);
    if (pclose(p) != 0) return std::nullopt;
    return bytes;
  }

  // Every item into `folder`, decrypted with the payload password.
  void ExtractTo(const fs::path& folder, const fs::path& log) const {
    // -y answers every prompt with yes; the archiver's output goes to `log`, and a failure stops
    // the program.
    Run(std::string("7zz x -y -bd -p") + qx::payload::kPayloadPassword + " -o" + Quote(folder.string()) + " " +
            Quote(path_),
        log, "unpacking the earlier installer");
  }

 private:
  std::string path_;
};

// ---- the archive ------------------------------------------------------------

std::vector<qx::payload::ListedItem> PayloadItems(const fs::path& dir) {
  // Every file and folder below `dir`, as '/'-separated paths relative to it, sorted by byte
  // value; any symbolic link stops the program rather than being followed or packed.
  std::vector<qx::payload::ListedItem> items;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_symlink()) Fail("symbolic link in the payload: " + it->path().string());
    items.push_back({it->is_directory(), fs::relative(it->path(), dir).generic_string()});
  }
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return items;
}

// SHA-256 of the file's bytes in hex, read in 1 MiB pieces; the loop also takes the last, short
// read, which fails the stream but leaves gcount above zero.
std::string FileDigest(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  qx::Sha256 hash;
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
    hash.Update(buffer.data(), static_cast<size_t>(in.gcount()));
  const qx::Sha256Digest digest = hash.Finish();
  return qx::HexOf(digest.data(), digest.size());
}

// Everything the archive's bytes follow from, one line per item in name
// order: what the initialisation vector is derived from. Also the newest
// modification time, in seconds.
struct PackInputs {
  // The text the archive's initialisation vector is derived from, so any change to an input gives
  // another vector.
  std::string description;
  int64_t newestSeconds = 0;
  uint64_t bytes = 0;
};

// One line per item in the given order: kind, path, tab, modification time in nanoseconds and ro
// or rw, plus size and digest for files; e.g. 'F bin/a.dll\t5000000000 rw 4096 <digest>'.
// Read-only means no one may write it. The settings go in by digest only.
PackInputs DescribeInputs(const std::string& settings, const std::vector<qx::payload::ListedItem>& items,
                          const fs::path& dir) {
  PackInputs inputs;
  const qx::Sha256Digest settingsDigest = qx::Sha256Of(settings);
  inputs.description =
      std::string(kPackerVersion) + "\nsettings " + qx::HexOf(settingsDigest.data(), settingsDigest.size()) + "\n";
  for (const auto& item : items) {
    const fs::path path = dir / item.path;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) Fail("cannot read " + path.string());
    const int64_t nanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Whole seconds, the image's time when SOURCE_DATE_EPOCH is unset.
    inputs.newestSeconds = std::max<int64_t>(inputs.newestSeconds, st.st_mtim.tv_sec);
    const bool readOnly = (st.st_mode & 0222) == 0;
    inputs.description +=
        (item.folder ? "D " : "F ") + item.path + "\t" + std::to_string(nanoseconds) + (readOnly ? " ro" : " rw");
    if (!item.folder) {
      inputs.description += " " + std::to_string(st.st_size) + " " + FileDigest(path);
      inputs.bytes += static_cast<uint64_t>(st.st_size);
    }
    inputs.description += "\n";
  }
  return inputs;
}

// The install record beside the payload's items: the list of every item
// the archive holds (the record's own two files included) and the settings
// the image carries, byte for byte.
std::vector<fs::path> WriteInstallRecord(std::vector<qx::payload::ListedItem> items, const std::string& settings,
                                         uint32_t time, const fs::path& work) {
  // Both record files go into the work folder; the list also names the two of them, re-sorted by
  // path once they are added. Their modification time is set to `time`, the image's time stamp, so
  // their archive entries do not depend on when packing ran.
  const fs::path list = work / qx::payload::kItemListName, copy = work / qx::payload::kSettingsCopyName;
  items.push_back({false, qx::payload::kItemListName});
  items.push_back({false, qx::payload::kSettingsCopyName});
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  WriteAll(list, qx::payload::RenderItemList(items));
  WriteAll(copy, settings);
  // Their time is the image's, not the moment of packing.
  const struct timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
  for (const fs::path& file : {list, copy})
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) Fail("cannot set the time of " + file.string());
  return {list, copy};
}

// The archiver's percentage as one line redrawn on the terminal. Its
// progress comes as numbers like " 42% 3 + name" between backspaces.
class ProgressLine {
 public:
  // Only the total is known here; the percentage drawn is whatever the archiver printed.
  explicit ProgressLine(uint64_t bytes) : mib_(static_cast<double>(bytes) / (1 << 20)) {}
  void Take(char c) {
    // Characters gather into a segment until a backspace, carriage return or newline; a finished
    // segment counts only when it holds a '%'.
    if (c != '\b' && c != '\r' && c != '\n') {
      segment_ += c;
      return;
    }
    const size_t percent = segment_.find('%');
    if (percent != std::string::npos) {
      const size_t start = segment_.find_first_not_of(' ');
      // The number starts at the first non-blank: ' 42% 3 + name' gives 42. A '%' with nothing
      // before it gives -1; a value already shown or outside 0..100 is skipped, so each percentage
      // is drawn once.
      const int value = start < percent ? std::atoi(segment_.c_str() + start) : -1;
      if (value >= 0 && value <= 100 && value != shown_) Show(value);
    }
    segment_.clear();
  }
  // Always ends at 100 and closes the line, even when the archiver's last number was lower.
  void Finish() {
    Show(100);
    std::fputc('\n', stderr);
  }

 private:
  void Show(int value) {
    shown_ = value;
    std::fprintf(stderr, "\rqxpack: packing %3d%% of %.1f MiB", value, mib_);
    std::fflush(stderr);
  }
  double mib_;
  std::string segment_;
  int shown_ = -1;
};

// The archiver's command line; its own messages go to `log`. On a terminal
// its progress is read through a pipe and shown, never in a log or a CI's
// output.
void RunArchiver(const std::string& command, const fs::path& log, uint64_t bytes, const std::string& what) {
  // Off a terminal the archiver runs through Run with -bd, which turns its progress indicator off,
  // so logs and CI output hold no progress text.
  if (!isatty(STDERR_FILENO)) {
    Run(command + " -bd", log, what);
    return;
  }
  // -bsp1 sends progress to stdout, which the pipe reads; -bso2 and -bse2 send messages and errors
  // to stderr, which is appended to the log.
  const std::string line = command + " -bsp1 -bso2 -bse2 2>>" + Quote(log.string());
  FILE* p = popen(line.c_str(), "r");
  if (!p) Fail(what + " failed: cannot start the archiver");
  ProgressLine progress(bytes);
  for (int c; (c = std::fgetc(p)) != EOF;) progress.Take(static_cast<char>(c));
  // A newline ends the half-drawn progress line before the error is printed.
  if (pclose(p) != 0) {
    std::fputc('\n', stderr);
    Fail(what + " failed (see " + log.string() + ")");
  }
  progress.Finish();
}

// `leading`, when given, is packed first into a solid folder of its own:
// the archiver orders a folder's files by name, and the installer reads
// that one item without decoding any of the payload.
std::string PackArchive(const fs::path& dir, const std::vector<fs::path>& extra, const std::string& iv, uint64_t bytes,
                        qx::pack::PackLayout layout, const fs::path& work, const fs::path& leading = {}) {
  // Packs the top-level names of `dir`, then the `extra` files by full path, into payload.7z in
  // the work folder and returns its bytes. The vector, the layout's switches and a fixed thread
  // count are all in the command, so that the same inputs give the same archive. -mhe=off leaves
  // the headers plain, which ArchiveFile::Items needs to list the archive without the password.
  const fs::path archiver = BesideProgram(QXPACK_ARCHIVER);
  // The archiver must be an executable file; a relative configured path is taken beside this
  // program.
  if (access(archiver.c_str(), X_OK) != 0)
    Fail("no archiver at " + archiver.string() + " (scripts/build-deps builds it; the package has it)");
  const fs::path list = work / "items.txt", archive = work / "payload.7z";
  // In name order, whatever order the file system lists them in.
  std::vector<std::string> top;
  // Only the top level: the archiver recurses into each folder itself.
  for (const auto& entry : fs::directory_iterator(dir)) top.push_back(entry.path().filename().string());
  std::sort(top.begin(), top.end());
  std::string names;
  for (const std::string& name : top) names += name + "\n";
  // Given with their whole path, these land at the archive's top under their own names.
  for (const fs::path& file : extra) names += file.string() + "\n";
  WriteAll(list, names);
  // The layout's switches (pack_rules.h); explicit threads, so that the
  // bytes do not depend on the packing machine's cores. Modification times
  // only, Windows attributes only (the read-only bit, not the packing user's
  // umask), and the vector derived from the inputs. The archiver picks a
  // branch filter per program from its header (ARM64 for an ARM64 DLL, and
  // so on); the installer's codec library decodes every one of them.
  const std::string command = "cd " + Quote(dir.string()) + " && LC_ALL=C.UTF-8 QXPACK_AES_IV=" + iv +
                              " QXPACK_WINDOWS_ATTRIBUTES=1 " + Quote(archiver.string()) + " a -t7z -y -scsUTF-8 " +
                              qx::pack::ArchiverLayoutSwitches(layout, bytes) +
                              " -mmt=2 -mhe=off -mtm=on -mtc=off -mta=off -p" + qx::payload::kPayloadPassword + " " +
                              Quote(archive.string()) + " @" + Quote(list.string());
  // A `leading` file is packed by a first run of the same command whose list holds only its name;
  // the main run then adds the rest to that archive.
  if (!leading.empty()) {
    const fs::path first = work / "first.txt";
    WriteAll(first, leading.string() + "\n");
    std::string single = command;
    ReplaceAll(single, " @" + Quote(list.string()), " @" + Quote(first.string()));
    // The first run draws no progress line and logs to 7za.log, which the main run appends to.
    Run(single + " -bd", work / "7za.log", "packing " + leading.string());
  }
  RunArchiver(command, work / "7za.log", bytes, "packing " + dir.string());
  return ReadAll(archive);
}

// The product's main program and its uninstaller, which the install's
// shortcuts and uninstall entry point at.
std::vector<std::string> ProgramsTheSettingsName(const std::string& settings) {
  // DisplayIcon before UninstallString, each only when non-empty; the values are used as they
  // stand and compared byte for byte with payload paths.
  std::vector<std::string> programs;
  for (const char* key : {"DisplayIcon", "UninstallString"}) {
    const std::string value = qx::pack::SettingsValue(settings, "TAMSOR_INFO", key);
    if (!value.empty()) programs.push_back(value);
  }
  return programs;
}

fs::path MakeWorkFolder(const fs::path& out) {
  // The output path is made absolute first, so a bare file name still has a parent; mkdtemp fills
  // in the dot-prefixed pattern beside the output.
  std::string pattern = (fs::absolute(out).parent_path() / ".qxpack.XXXXXX").string();
  if (!mkdtemp(pattern.data())) Fail("cannot make a work folder next to " + out.string());
  return pattern;
}

// ---- update packages --------------------------------------------------------

// The earlier version an update goes from: its settings, every item with
// its size and digest, and what it was read from, for the vector.
struct EarlierVersion {
  std::string settings;
  std::vector<qx::payload::VersionItem> items;
  std::string description;
};

bool IsTopName(const std::string& path, const char* name) {
  // True only for a name at the archive's top: no slash or backslash in it, and equal to `name`
  // ignoring ASCII letter case.
  return path.find_first_of("\\/") == std::string::npos && qx::EqualsIgnoreAsciiCase(path, name);
}

// The items of a folder as a version, files with size and digest.
void AddVersionItems(const fs::path& dir, const std::vector<qx::payload::ListedItem>& listed, EarlierVersion& version) {
  // Each item's path is stored with backslashes, while the file is read at its '/' form under
  // `dir`. Folders get size 0 and an empty digest, and each item adds a line such as 'F bin\a.dll
  // 4096 <digest>' to the description.
  for (const auto& item : listed) {
    qx::payload::VersionItem v{item.folder, item.path, 0, {}};
    std::replace(v.path.begin(), v.path.end(), '/', '\\');
    std::string relative = v.path;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (!item.folder) {
      const fs::path path = dir / relative;
      std::error_code ec;
      v.size = fs::file_size(path, ec);
      if (ec) Fail("cannot read " + path.string());
      v.sha256 = FileDigest(path);
    }
    version.description += (item.folder ? "D " : "F ") + v.path + " " + std::to_string(v.size) + " " + v.sha256 + "\n";
    version.items.push_back(std::move(v));
  }
}

// A full installer (its archive read with the stock archiver, as verify
// does), or a payload folder with its settings.
EarlierVersion ReadEarlierVersion(const fs::path& from, const std::optional<fs::path>& settings,
                                  qx::pack::ImageMachines machines, const fs::path& work) {
  EarlierVersion earlier;
  // A folder source needs --earlier-settings, and its record files are added by name only, with
  // size 0 and no digest; an installer source must not come with --earlier-settings, since it
  // carries its settings in its own record.
  if (fs::is_directory(from)) {
    if (!settings)
      Fail("no earlier settings: an update from a payload folder needs --earlier-settings with that version's INI");
    earlier.settings = ReadAll(*settings);
    const auto listed = PayloadItems(from);
    earlier.description = "earlier folder\n";
    AddVersionItems(from, listed, earlier);
    // Its installer's record, which an install of it holds.
    for (const char* name : {qx::payload::kItemListName, qx::payload::kSettingsCopyName})
      earlier.items.push_back({false, name, 0, {}});
    earlier.description += "earlier settings " + qx::HexOf(qx::Sha256Of(earlier.settings).data(), 32) + "\n";
    return earlier;
  }
  if (settings) Fail("--earlier-settings goes with a payload folder; " + from.string() + " carries its own");
  const std::string file = ReadAll(from);
  // The earlier installer must pass the same layout check as a finished build; its archive is then
  // listed, refused when it already holds an update manifest at the top, and unpacked whole into
  // the work folder so every file can be hashed.
  const auto r = qx::pack::CheckLayout(file, machines);
  if (!r.problems.empty()) Fail(from.string() + ": not an installer qxpack can read: " + r.problems.front());
  const ArchiveFile archive(file, r);
  const auto listed = archive.Items();
  if (!listed) Fail(from.string() + ": its archive cannot be listed");
  for (const auto& item : *listed)
    if (IsTopName(item.path, qx::payload::kUpdateManifestName))
      Fail(from.string() + " is itself an update package: make the update from the earlier full installer");
  const fs::path unpacked = work / "earlier";
  fs::create_directories(unpacked);
  archive.ExtractTo(unpacked, work / "7zz.log");
  const fs::path copy = unpacked / qx::payload::kSettingsCopyName;
  if (!fs::exists(copy))
    Fail("no earlier settings: " + from.string() + " carries no " + qx::payload::kSettingsCopyName);
  earlier.settings = ReadAll(copy);
  // The earlier installer is described by the SHA-256 of its whole file, not of its items.
  earlier.description = "earlier installer " + qx::HexOf(qx::Sha256Of(file).data(), 32) + "\n";
  AddVersionItems(unpacked, *listed, earlier);
  return earlier;
}

// The key and version an update names: printable ASCII, as the registry
// and the manifest hold them alike.
std::string UpdateValue(const std::string& settings, const char* key, const std::string& which) {
  // A missing value and any byte outside 0x20..0x7E both stop the program; a UTF-8 letter's bytes
  // fail the test whether char is signed (negative) or not (above 0x7E).
  const std::string value = qx::pack::SettingsValue(settings, "TAMSOR_INFO", key);
  if (value.empty()) Fail(which + " settings have no " + key + ": an update goes between two versions");
  for (char c : value)
    if (c < 0x20 || c > 0x7E) Fail(which + " settings' " + key + " is not plain ASCII: " + value);
  return value;
}

// The manifest from the two versions, or the one line that says why there
// can be no update between them.
qx::payload::UpdateManifest PlanUpdatePackage(const EarlierVersion& earlier, const std::string& settings,
                                              const std::vector<qx::payload::VersionItem>& later) {
  // All four values are read first, so a missing one is reported before any comparison; then the
  // keys must match and the versions must differ.
  const std::string key = UpdateValue(settings, "RegeditKeyName", "the new version's");
  const std::string earlierKey = UpdateValue(earlier.settings, "RegeditKeyName", "the earlier version's");
  const std::string version = UpdateValue(settings, "DisplayVersion", "the new version's");
  const std::string earlierVersion = UpdateValue(earlier.settings, "DisplayVersion", "the earlier version's");
  if (key != earlierKey) Fail("the earlier version is of product " + earlierKey + ", the new one of " + key);
  if (version == earlierVersion)
    Fail("the earlier version is " + version + " too: an update goes between two versions");
  // A path that is a folder in one version and a file in the other cannot
  // be updated in place.
  std::map<std::string, bool> kinds;
  // Folder or file per path of the earlier version; a later item of the other kind at the same
  // path stops the program.
  for (const auto& item : earlier.items) kinds[item.path] = item.folder;
  for (const auto& item : later) {
    const auto it = kinds.find(item.path);
    if (it != kinds.end() && it->second != item.folder)
      Fail(item.path + " is a " + (item.folder ? "file" : "folder") + " in the earlier version and a " +
           (item.folder ? "folder" : "file") + " in the new one: ship the full installer");
  }
  return qx::payload::PlanUpdate(key, earlierVersion, version, earlier.items, later);
}

// The payload's carried files and the folders they need (and the new
// version's new folders) under `stage`, with their times and read-only bits.
uint64_t StageCarried(const fs::path& payload, const std::vector<qx::payload::ListedItem>& items,
                      const qx::payload::UpdateManifest& manifest, const EarlierVersion& earlier,
                      const fs::path& stage) {
  // `carried` holds the manifest's carried paths and earlierFolders the earlier version's folders,
  // both with backslashes, so each item's '/' path is turned into that form before it is looked
  // up.
  std::set<std::string> carried, earlierFolders;
  for (const std::string& path : qx::payload::CarriedPaths(manifest)) carried.insert(path);
  for (const auto& item : earlier.items)
    if (item.folder) earlierFolders.insert(item.path);
  std::set<std::string> folders;
  std::vector<std::string> files;
  uint64_t bytes = 0;
  fs::create_directories(stage);
  for (const auto& item : items) {
    std::string windows = item.path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    if (item.folder) {
      // A folder is staged here only when the earlier version lacks it; an existing one comes back
      // only as a parent of a carried file.
      if (!earlierFolders.count(windows)) folders.insert(item.path);
      continue;
    }
    if (!carried.count(windows)) continue;
    // Every parent of a carried file is staged too, whether the earlier version has it or not.
    for (fs::path parent = fs::path(item.path).parent_path(); !parent.empty(); parent = parent.parent_path())
      folders.insert(parent.generic_string());
    fs::create_directories((stage / item.path).parent_path());
    fs::copy_file(payload / item.path, stage / item.path, fs::copy_options::overwrite_existing);
    bytes += fs::file_size(stage / item.path);
    files.push_back(item.path);
  }
  // Times after the files are placed (placing changes a folder's time),
  // a folder after what it holds.
  std::vector<std::string> order(folders.begin(), folders.end());
  // Reverse order puts a folder's contents before the folder: {a, a/b} gives a/b, then a. Files
  // get their times first, then folders deepest first, so no later step changes a time already
  // set.
  std::sort(order.rbegin(), order.rend());
  // Creates the new folders that hold no carried file; the others exist already.
  for (const std::string& path : order) fs::create_directories(stage / path);
  for (const auto* list : {&files, &order})
    for (const std::string& path : *list) {
      struct stat st;
      if (lstat((payload / path).c_str(), &st) != 0) Fail("cannot read " + (payload / path).string());
      const struct timespec times[2] = {st.st_mtim, st.st_mtim};
      // Time and permission bits come from the payload item of the same path; 07777 keeps only the
      // mode bits, not the file type.
      if (utimensat(AT_FDCWD, (stage / path).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0 ||
          chmod((stage / path).c_str(), st.st_mode & 07777) != 0)
        Fail("cannot stage " + path);
    }
  // The staged files' total size, used for the layout's folder limit and the progress line.
  return bytes;
}

// Checks settings and payload, writes the install record, plans an update when asked, derives the
// archive vector from every input, relinks the image and packs the archive. It then assembles
// image, filler, record, archive and padding, checks that layout, signs a copy when asked and last
// replaces the output. Every failure throws, and the work folder is removed then as on success.
int Build(const std::map<std::string, std::vector<std::string>>& args, qx::pack::ImageMachines machines) {
  // Exactly one value is required: an option given twice collects two values and fails here.
  auto one = [&args](const std::string& name) {
    auto it = args.find(name);
    if (it == args.end() || it->second.size() != 1) Fail("missing " + name);
    return fs::path(it->second[0]);
  };
  const fs::path settings = one("--settings"), payloadDir = one("--payload"), out = one("--out");
  fs::path kitDir = BesideProgram(QXPACK_DEFAULT_KIT);
  if (args.count("--kit")) kitDir = one("--kit");

  const std::string settingsText = ReadAll(settings);
  const std::string marker = qx::pack::MarkerFromSettings(settingsText);
  if (marker.empty()) Fail(settings.string() + ": no marker text (OFFSET_FLAG/flag)");
  if (marker.size() > qx::payload::kMaxMarkerLength) Fail(settings.string() + ": marker text longer than 49 bytes");
  if (!fs::is_directory(payloadDir)) Fail(payloadDir.string() + ": not a folder");
  const auto items = PayloadItems(payloadDir);
  std::vector<std::string> paths;
  for (const auto& item : items) paths.push_back(item.path);
  const auto problems = qx::pack::PayloadPathProblems(paths);
  if (!problems.empty()) Fail(payloadDir.string() + ": " + problems.front());
  // Only a warning: the settings' program names are compared with the '/'-separated payload paths
  // byte for byte.
  for (const std::string& program : ProgramsTheSettingsName(settingsText))
    if (std::find(paths.begin(), paths.end(), program) == paths.end())
      std::fprintf(stderr, "qxpack: warning: the payload has no %s, which the settings name\n", program.c_str());
  const LinkKit kit = ReadKit(kitDir);

  const fs::path work = MakeWorkFolder(out);
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      // QXPACK_KEEP set to anything keeps the folder; errors while removing it are ignored.
      if (!std::getenv("QXPACK_KEEP")) fs::remove_all(p, ec);
    }
  } cleanup{work};

  const auto layout = args.count("--smallest") ? qx::pack::PackLayout::Smallest : qx::pack::PackLayout::Parallel;
  PackInputs inputs = DescribeInputs(settingsText, items, payloadDir);
  // Another layout is other bytes: never under the same vector.
  if (layout == qx::pack::PackLayout::Smallest) inputs.description += "layout smallest\n";
  const auto timeStamp = qx::pack::ImageTimeStamp(std::getenv("SOURCE_DATE_EPOCH"), inputs.newestSeconds);
  if (!timeStamp) Fail("SOURCE_DATE_EPOCH is not a number of seconds");
  // Written before the update branch, which hashes these two files from the work folder as part of
  // the new version.
  const std::vector<fs::path> installRecord = WriteInstallRecord(items, settingsText, *timeStamp, work);

  // An update package: only the carried files, the manifest first.
  fs::path packed = payloadDir, manifestFile;
  uint64_t packedBytes = inputs.bytes;
  std::string updateSummary;
  if (args.count("--earlier-settings") && !args.count("--update-from"))
    Fail("--earlier-settings goes with --update-from");
  if (args.count("--update-from")) {
    std::optional<fs::path> earlierSettings;
    if (args.count("--earlier-settings")) earlierSettings = one("--earlier-settings");
    const EarlierVersion earlier = ReadEarlierVersion(one("--update-from"), earlierSettings, machines, work);
    EarlierVersion later;
    AddVersionItems(payloadDir, items, later);
    // The new version includes its own install record, read from the work folder, so the manifest
    // covers those two files as well.
    AddVersionItems(work, {{false, qx::payload::kItemListName}, {false, qx::payload::kSettingsCopyName}}, later);
    const qx::payload::UpdateManifest manifest = PlanUpdatePackage(earlier, settingsText, later.items);
    const std::string manifestText = qx::payload::RenderUpdateManifest(manifest);
    manifestFile = work / qx::payload::kUpdateManifestName;
    WriteAll(manifestFile, manifestText);
    // The manifest gets the image's time, like the record files, so its archive entry does not
    // depend on the packing moment.
    const struct timespec times[2] = {{static_cast<time_t>(*timeStamp), 0}, {static_cast<time_t>(*timeStamp), 0}};
    if (utimensat(AT_FDCWD, manifestFile.c_str(), times, 0) != 0) Fail("cannot set the time of the manifest");
    packed = work / "update-payload";
    packedBytes = StageCarried(payloadDir, items, manifest, earlier, packed);
    // The manifest text and the earlier version's description join the inputs, so an update
    // package gets another vector than a full build of the same payload.
    inputs.description += "update\n" + manifestText + earlier.description;
    const size_t carried = qx::payload::CarriedPaths(manifest).size();
    // Files the manifest lists but does not carry count as kept: 120 files with 7 carried gives
    // 113 kept.
    updateSummary = "; update from " + manifest.fromVersion + " to " + manifest.toVersion + ": " +
                    std::to_string(carried) + " files carried, " + std::to_string(manifest.files.size() - carried) +
                    " kept, " + std::to_string(manifest.removed.size()) + " removed";
  }
  const auto ivBytes = qx::pack::ArchiveIv(inputs.description);
  const std::string iv = qx::HexOf(ivBytes.data(), ivBytes.size());

  std::string image = LinkImage(kit, settings, work);
  // The image's PE time stamp gets the same value as the record files.
  if (!qx::pack::StampImage(image, *timeStamp)) Fail("the linked image has no PE header");
  const std::string archive = PackArchive(packed, installRecord, iv, packedBytes, layout, work, manifestFile);
  const uint64_t total = qx::pack::InstallerSize(image.size(), archive.size());
  // The locator reads the file size as a signed 32-bit number.
  if (total >= (1ull << 31)) Fail(out.string() + ": result would be 2 GiB or more");

  const int64_t recordOffset = qx::payload::RecordOffsetFor(static_cast<int64_t>(image.size()));
  // Shipped installers store image size + 100: the forward search covers the rest.
  const auto record = qx::payload::MakeRecord(marker, static_cast<int64_t>(image.size() + qx::payload::kRecordSize));
  std::string file = image;
  // Zero filler from the image's end up to the record offset.
  file.resize(static_cast<size_t>(recordOffset), '\0');
  file.append(record->data(), record->size());
  file += archive;
  // Zero padding up to InstallerSize's total, a multiple of 8.
  file.resize(static_cast<size_t>(total), '\0');

  // The unsigned result is checked, so a layout problem never reaches the signer.
  const auto check = qx::pack::CheckLayout(file, machines);
  if (!check.problems.empty()) Fail(out.string() + ": " + check.problems.front());

  auto sign = args.find("--sign");
  if (sign != args.end()) {
    if (sign->second.size() != 2) Fail("--sign needs CERT and KEY");
    // A given signing time makes the signature reproducible too.
    std::string signingTime;
    if (args.count("--signing-time")) {
      signingTime = one("--signing-time").string();
    } else if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
      signingTime = epoch;
    }
    // ImageTimeStamp with a fallback of 0 serves here only to test that the text is a number of
    // seconds.
    if (!signingTime.empty() && !qx::pack::ImageTimeStamp(signingTime.c_str(), 0))
      Fail("--signing-time is not a number of seconds");
    const fs::path unsigned_ = work / "unsigned.exe", signed_ = work / "signed.exe";
    // The signer works on files in the work folder; the signed bytes replace the assembled ones.
    WriteAll(unsigned_, file);
    Run("osslsigncode sign -certs " + Quote(sign->second[0]) + " -key " + Quote(sign->second[1]) +
            (signingTime.empty() ? std::string() : " -time " + signingTime) + " -in " + Quote(unsigned_.string()) +
            " -out " + Quote(signed_.string()),
        work / "sign.log", "signing");
    file = ReadAll(signed_);
  }
  const fs::path partial = out.string() + ".partial";
  // Written to out.partial and then renamed, so the output name never holds a half-written file.
  WriteAll(partial, file);
  fs::rename(partial, out);
  std::printf("qxpack: %s (%zu bytes: image %zu, archive %zu at %lld; image time %u, archive vector %s)%s\n",
              out.string().c_str(), file.size(), image.size(), archive.size(),
              static_cast<long long>(recordOffset + qx::payload::kRecordSize), *timeStamp, iv.c_str(),
              updateSummary.c_str());
  return 0;
}

// The install record against the archive: the list must name every item
// with its kind, and nothing else, or the uninstaller would leave files
// behind or look for ones that never came.
// An update package's record is the new version's whole record: it must
// name exactly the manifest's files, and the archive must hold exactly the
// carried ones (and no folder the record lacks).
bool CheckUpdateRecord(const std::vector<qx::payload::ListedItem>& listed,
                       const std::vector<qx::payload::ListedItem>& items, const qx::payload::UpdateManifest& manifest,
                       std::vector<std::string>& problems) {
  // Compared as sets, so order and duplicates do not matter.
  std::set<std::string> recordFiles, recordFolders, manifestFiles, archiveFiles, carried;
  for (const auto& item : listed) (item.folder ? recordFolders : recordFiles).insert(item.path);
  for (const auto& file : manifest.files) manifestFiles.insert(file.path);
  for (const std::string& path : qx::payload::CarriedPaths(manifest)) carried.insert(path);
  bool foldersListed = true;
  for (const auto& item : items) {
    // The manifest itself lies in the archive but in neither the record nor the carried set.
    if (IsTopName(item.path, qx::payload::kUpdateManifestName)) continue;
    if (!item.folder) archiveFiles.insert(item.path);
    // Every folder in the archive must be a folder of the record.
    if (item.folder && !recordFolders.count(item.path)) foldersListed = false;
  }
  // The record must name exactly the manifest's files; the message gives both counts.
  if (recordFiles != manifestFiles) {
    problems.push_back(std::string(qx::payload::kItemListName) + " names " + std::to_string(recordFiles.size()) +
                       " files, the update manifest " + std::to_string(manifestFiles.size()) + " (or others)");
    return false;
  }
  if (archiveFiles != carried || !foldersListed) {
    problems.push_back("the archive holds " + std::to_string(archiveFiles.size()) + " files, the manifest carries " +
                       std::to_string(carried.size()) + " (or others, or a folder the record lacks)");
    return false;
  }
  return true;
}

void CheckInstallRecord(const ArchiveFile& archive, const std::vector<qx::payload::ListedItem>& items,
                        std::vector<std::string>& problems) {
  // Both record files are read with the payload password; a failed read of either counts as no
  // record.
  const auto listText = archive.Read(qx::payload::kItemListName);
  const auto settings = archive.Read(qx::payload::kSettingsCopyName);
  if (!listText || !settings) {
    problems.push_back("no install record (" + std::string(qx::payload::kItemListName) + ", " +
                       qx::payload::kSettingsCopyName + ") at the archive's top: the uninstaller cannot work");
    return;
  }
  const auto listed = qx::payload::ParseItemList(*listText);
  if (!listed) {
    problems.push_back(std::string(qx::payload::kItemListName) + " is not a whole item list");
    return;
  }
  std::optional<qx::payload::UpdateManifest> manifest;
  // A top-level update manifest makes the archive an update package, checked against its manifest
  // instead of item for item.
  if (std::any_of(items.begin(), items.end(),
                  [](const auto& item) { return IsTopName(item.path, qx::payload::kUpdateManifestName); })) {
    const auto text = archive.Read(qx::payload::kUpdateManifestName);
    manifest = text ? qx::payload::ParseUpdateManifest(*text) : std::nullopt;
    if (!manifest) {
      problems.push_back(std::string(qx::payload::kUpdateManifestName) + " is not a whole update manifest");
      return;
    }
    const size_t carried = qx::payload::CarriedPaths(*manifest).size();
    std::printf("update:        of %s from %s to %s: %zu files carried, %zu kept, %zu removed\n",
                manifest->productKey.c_str(), manifest->fromVersion.c_str(), manifest->toVersion.c_str(), carried,
                manifest->files.size() - carried, manifest->removed.size());
    // The manifest's product key and new version must equal the copied settings' RegeditKeyName
    // and DisplayVersion.
    if (qx::pack::SettingsValue(*settings, "TAMSOR_INFO", "DisplayVersion") != manifest->toVersion ||
        qx::pack::SettingsValue(*settings, "TAMSOR_INFO", "RegeditKeyName") != manifest->productKey) {
      problems.push_back("the update manifest's product or new version is not the settings'");
      return;
    }
    if (!CheckUpdateRecord(*listed, items, *manifest, problems)) return;
    std::printf("install list:  %zu items, the new version's whole record\n", listed->size());
    return;
  }
  // A full installer: the record and the listing, both sorted by path, must agree item for item,
  // kinds included.
  auto byPath = [](const auto& a, const auto& b) { return a.path < b.path; };
  auto sortedListed = *listed, sortedItems = items;
  std::sort(sortedListed.begin(), sortedListed.end(), byPath);
  std::sort(sortedItems.begin(), sortedItems.end(), byPath);
  if (sortedListed != sortedItems) {
    problems.push_back(std::string(qx::payload::kItemListName) + " names " + std::to_string(listed->size()) +
                       " items, the archive holds " + std::to_string(items.size()) + " (or their kinds differ)");
    return;
  }
  std::printf("install list:  %zu items, the archive's own\n", listed->size());
  for (const std::string& program : ProgramsTheSettingsName(*settings)) {
    const bool present = std::any_of(items.begin(), items.end(),
                                     [&program](const auto& item) { return !item.folder && item.path == program; });
    std::printf(
        "%-15s%s%s\n",
        program == qx::pack::SettingsValue(*settings, "TAMSOR_INFO", "DisplayIcon") ? "main program:" : "uninstaller:",
        program.c_str(), present ? "" : " (warning: not in the payload)");
  }
}

// Whether two installers are the same build: byte for byte, or differing
// only in their signatures (a signing time not given). Names each part.
int CompareBuilds(const fs::path& path, const fs::path& other) {
  // Both installers are read whole; CompareInstallers gives each part with whether it is the same
  // and its first differing byte.
  const std::string a = ReadAll(path), b = ReadAll(other);
  std::printf("against:       %s (%zu bytes)\n", other.string().c_str(), b.size());
  std::vector<std::string> differing;
  for (const auto& part : qx::pack::CompareInstallers(a, b)) {
    if (part.same) {
      std::printf("  %-13s same\n", (part.part + ":").c_str());
    } else {
      std::printf("  %-13s differs (first at byte %lld)\n", (part.part + ":").c_str(),
                  static_cast<long long>(part.firstDifference));
      differing.push_back(part.part);
    }
  }
  // Exit 0 for identical files or when the only differing part is the signature; otherwise 1,
  // naming every differing part.
  if (a == b) {
    std::printf("same build: yes, byte for byte\n");
    return 0;
  }
  if (differing.size() == 1 && differing[0] == "signature") {
    std::printf("same build: yes; only the signatures differ (sign with --signing-time for identical files)\n");
    return 0;
  }
  std::string list;
  for (const auto& part : differing) list += (list.empty() ? "" : ", ") + part;
  std::printf("same build: no (%s)\n", list.c_str());
  return 1;
}

// The layout's findings are printed even when it has problems; the archive is listed and its
// record checked only on a problem-free layout, and any problem gives exit 1.
int Verify(const fs::path& path, qx::pack::ImageMachines machines) {
  const std::string file = ReadAll(path);
  const auto r = qx::pack::CheckLayout(file, machines);
  std::printf("file:          %s (%zu bytes)\n", path.string().c_str(), file.size());
  std::printf("image size:    %llu (machine 0x%04X)\n", static_cast<unsigned long long>(r.pe.imageSize), r.pe.machine);
  std::printf("record offset: %lld (marker \"%s\")\n", static_cast<long long>(r.recordOffset), r.marker.c_str());
  std::printf("search start:  %lld%s\n", static_cast<long long>(r.searchStart),
              r.recordFound ? "" : " (record within 1 MiB of the end: the reader searches from byte 0)");
  std::printf("archive:       offset %lld, size %llu\n", static_cast<long long>(r.archiveOffset),
              static_cast<unsigned long long>(r.archiveSize));
  if (r.pe.certOffset) std::printf("certificate:   offset %u, size %u\n", r.pe.certOffset, r.pe.certSize);
  std::vector<std::string> problems = r.problems;
  if (problems.empty()) {
    const ArchiveFile archive(file, r);
    const auto items = archive.Items();
    if (!items) {
      problems.push_back("archive cannot be listed without the password (encrypted headers?)");
    } else {
      std::printf("items:         %zu\n", items->size());
      CheckInstallRecord(archive, *items, problems);
    }
  }
  for (const auto& p : problems) std::printf("problem:       %s\n", p.c_str());
  const bool ok = problems.empty();
  std::printf("%s\n", ok ? "verify: ok" : "verify: FAILED");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // --version counts only as the first word; no words at all print the help to stderr and return
  // kUsageError.
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (!a.empty() && a[0] == "--version") {
      std::printf("qxpack %s\n", QXPACK_VERSION);
      return 0;
    }
    if (a.empty() || a[0] == "--help" || a[0] == "-h") {
      std::fputs(kHelp, a.empty() ? stderr : stdout);
      return a.empty() ? kUsageError : 0;
    }
    auto machines = qx::pack::ImageMachines::X86Only;
    if (a[0] == "verify") {
      std::vector<std::string> files;
      std::string against;
      // Verify's words: the test option, --against with the next word, and exactly one file; any
      // other word starting with -- stops the program, --against as the last word included.
      for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == kTestX64Option)
          machines = qx::pack::ImageMachines::X86OrX64ForTests;
        else if (a[i] == "--against" && i + 1 < a.size())
          against = a[++i];
        else if (a[i].rfind("--", 0) == 0)
          Fail("unknown option " + a[i]);
        else
          files.push_back(a[i]);
      }
      if (files.size() != 1) Fail("verify takes one file");
      const int layout = Verify(files[0], machines);
      if (against.empty()) return layout;
      const int same = CompareBuilds(files[0], against);
      // A layout failure's exit code wins over the comparison's.
      return layout != 0 ? layout : same;
    }
    if (a[0] == "build") {
      std::map<std::string, std::vector<std::string>> args;
      std::string current;
      // Each plain word goes to the most recent option, so --sign CERT KEY collects two;
      // --smallest and the test option take none and reset it, so a word behind them is
      // unexpected. Any other option must be a known one.
      for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == kTestX64Option) {
          // Takes no value: a word behind it is an error, not part of it.
          machines = qx::pack::ImageMachines::X86OrX64ForTests;
          current.clear();
        } else if (a[i] == "--smallest") {
          // Recorded with no value; Build only tests whether it is there.
          args[a[i]];
          current.clear();
        } else if (a[i].rfind("--", 0) == 0) {
          current = a[i];
          if (current != "--settings" && current != "--payload" && current != "--out" && current != "--sign" &&
              current != "--kit" && current != "--signing-time" && current != "--update-from" &&
              current != "--earlier-settings")
            Fail("unknown option " + current);
          // The entry exists even without values, so a missing value shows up in Build's `one` as
          // missing.
          args[current];
        } else if (current.empty()) {
          Fail("unexpected argument " + a[i]);
        } else {
          args[current].push_back(a[i]);
        }
      }
      return Build(args, machines);
    }
    Fail("unknown verb " + a[0] + " (try --help)");
  } catch (const Failure& f) {
    std::fprintf(stderr, "qxpack: %s\n", f.text.c_str());
    return kUsageError;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qxpack: %s\n", e.what());
    return kUsageError;
  }
}
