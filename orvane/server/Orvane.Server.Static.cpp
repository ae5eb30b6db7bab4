#include "orvane/server/Orvane.Server.Static.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "orvane/server/Orvane.Assets.h"
#include "orvane/server/Orvane.Server.TCP.h"

namespace orvane {

namespace {

const char* const kCRLF = "\r\n";
// The sessions' temporary folder, relative to the web root.
const std::string kSessionsFolder = "temp/Sessions";

// Decodes %XX escapes; false for a malformed escape or an encoded NUL.
bool PercentDecode(const std::string& AText, std::string& AOut) {
  AOut.clear();
  for (size_t i = 0; i < AText.size(); ++i) {
    char c = AText[i];
    if (c != '%') {
      AOut.push_back(c);
      continue;
    }
    if (i + 2 >= AText.size()) return false;
    auto hex = [](char h) -> int {
      if (h >= '0' && h <= '9') return h - '0';
      if (h >= 'a' && h <= 'f') return h - 'a' + 10;
      if (h >= 'A' && h <= 'F') return h - 'A' + 10;
      return -1;
    };
    int hi = hex(AText[i + 1]), lo = hex(AText[i + 2]);
    if (hi < 0 || lo < 0) return false;
    char d = static_cast<char>(hi * 16 + lo);
    if (d == '\0') return false;
    AOut.push_back(d);
    i += 2;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TOrvaneServerFileExtensions

TOrvaneServerFileExtensions::TOrvaneServerFileExtensions() {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"css", "text/css"},
      {"js", "text/javascript"},
      {"png", "image/png"},
      {"txt", "text/html"},
      {"html", "text/html"},
      {"htm", "text/html"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"jpe", "image/jpeg"},
      {"gif", "image/gif"},
      {"woff", "application/font-woff"},
      {"svgz", "image/svg+xml"},
      {"svg", "image/svg+xml"},
      {"woff2", "application/font-woff2"},
      {"pdf", "application/pdf"},
      {"bmp", "image/bmp"},
      {"tiff", "image/tiff"},
      {"tif", "image/tiff"},
      {"ico", "image/vnd.microsoft.icon"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"mp4", "video/mp4"},
      {"mjs", "application/javascript"},
      {"zip", "application/zip"},
      {"exe", "application/x-executable"},
      {"webp", "image/webp"},
  };
  for (const auto& [ext, type] : kTypes) Add(ext, type);
}

void TOrvaneServerFileExtensions::Add(const std::string& AExtension, const std::string& AMimeType) {
  FTypes.emplace(AExtension, AMimeType);
}

std::string TOrvaneServerFileExtensions::GetMimeType(const std::string& AFileName) const {
  size_t slash = AFileName.find_last_of("/\\");
  size_t dot = AFileName.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    auto it = FTypes.find(AFileName.substr(dot + 1));
    if (it != FTypes.end()) return it->second;
  }
  return "application/octet-stream";
}

// ---------------------------------------------------------------------------
// TOrvaneStaticFiles

std::string TOrvaneStaticFiles::RelativePath(const std::string& APath) const {
  std::string raw = APath.substr(0, APath.find_first_of("?#"));
  std::string decoded;
  if (!PercentDecode(raw, decoded)) return "";
  if (decoded.find('\\') != std::string::npos) return "";
  // Build the path under the root from its segments; ".." never climbs.
  std::string rel;
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t slash = decoded.find('/', start);
    std::string_view seg = std::string_view(decoded).substr(
        start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "..") return "";
    if (!seg.empty() && seg != ".") {
      if (!rel.empty()) rel += '/';
      rel += seg;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Uploads wait in the sessions' folder for their form; they are never
  // served back as static files.
  if (SameText(rel.substr(0, std::min(rel.size(), kSessionsFolder.size())), kSessionsFolder) &&
      (rel.size() == kSessionsFolder.size() || rel[kSessionsFolder.size()] == '/'))
    return "";
  return rel;
}

std::string TOrvaneStaticFiles::FilePath(const std::string& APath) const {
  std::string rel = RelativePath(APath);
  if (rel.empty()) return "";
  std::string root = RootDirectory.empty() ? "./" : RootDirectory;
  if (root.back() != '/') root += '/';
  std::string full = root + rel;
  // A symbolic link may not lead out of the root. A name that does not
  // resolve names no file on disk and is only handed to OnGetFile.
  char resolved[PATH_MAX];
  if (!::realpath(full.c_str(), resolved)) return errno == ENOENT ? full : "";
  std::string r = ResolvedRoot(root), t = resolved;
  if (r.empty()) return "";
  if (t.compare(0, r.size(), r) != 0) return "";
  // Nor through a link that leads into the sessions' folder.
  std::string sessions = r + kSessionsFolder + "/";
  if (t.size() >= sessions.size() &&
      SameText(std::string_view(t).substr(0, sessions.size()), sessions))
    return "";
  return full;
}

TOrvaneStaticFiles::TRootHandle::~TRootHandle() {
  ::close(Fd);
}

TOrvaneStaticFiles::TStaticOpen TOrvaneStaticFiles::OpenBeneathRoot(const std::string& ARelative,
                                                                    int& AFd) const {
  AFd = -1;
  std::shared_ptr<TRootHandle> root;
  {
    std::string dir = RootDirectory.empty() ? "./" : RootDirectory;
    std::lock_guard<std::mutex> g(FRootLock);
    if (!FRootHandle || FRootHandle->For != dir) {
      int fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return TStaticOpen::Elsewhere;
      FRootHandle = std::make_shared<TRootHandle>(fd, dir);
    }
    root = FRootHandle;
  }
  // Opened beneath the root with no symbolic link on the way: such a file
  // is inside the root and, its path being checked, not in the sessions'
  // folder. Paths with links take the slow way that resolves them.
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = ::syscall(SYS_openat2, root->Fd, ARelative.c_str(), &how, sizeof how);
  if (fd >= 0) {
    AFd = static_cast<int>(fd);
    return TStaticOpen::Opened;
  }
  return errno == ENOENT || errno == ENOTDIR ? TStaticOpen::Missing : TStaticOpen::Elsewhere;
}

std::string TOrvaneStaticFiles::ResolvedRoot(const std::string& ARoot) const {
  std::lock_guard<std::mutex> g(FRootLock);
  if (ARoot != FRootFor || FRootResolved.empty()) {
    char base[PATH_MAX];
    if (!::realpath(ARoot.c_str(), base)) return "";
    FRootFor = ARoot;
    FRootResolved = base;
    if (FRootResolved.back() != '/') FRootResolved += '/';
  }
  return FRootResolved;
}

bool TOrvaneStaticFiles::OpenFile(const std::string& AFileName,
                                  const TOrvaneHTTPResponse& AResponse,
                                  const std::string& AMimeType, net::TReply& AReply) {
  int fd = ::open(AFileName.c_str(), O_RDONLY | O_CLOEXEC);
  return fd >= 0 && FileReply(fd, AResponse, AMimeType, AReply);
}

TOrvaneHTTPResponse TOrvaneStaticFiles::PublicFile() {
  TOrvaneHTTPResponse response;
  response.CacheControl.clear();
  return response;
}

std::string TOrvaneStaticFiles::FileHead(const TOrvaneHTTPResponse& AResponse,
                                         const std::string& AMimeType, uint64_t ALength) {
  // The length lets the browser tell a whole file from one cut short by a
  // dropped connection.
  std::string head = "HTTP/1.1 " + AResponse.StatusCode + kCRLF + "Content-Type: " + AMimeType +
                     "; charset=" + AResponse.charset + kCRLF +
                     "Content-Length: " + std::to_string(ALength) + kCRLF;
  for (const std::string& line : AResponse.Headers) head += line + kCRLF;
  return head + FixedLines(AResponse.CacheControl) + kCRLF;
}

bool TOrvaneStaticFiles::FileReply(int AFd, const TOrvaneHTTPResponse& AResponse,
                                   const std::string& AMimeType, net::TReply& AReply) {
  int fd = AFd;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  size_t size = static_cast<size_t>(st.st_size);
  AReply.Head = FileHead(AResponse, AMimeType, size);
  // A small file travels in the same write as the head.
  constexpr size_t kInline = 16 * 1024;
  if (size <= kInline) {
    size_t at = AReply.Head.size();
    AReply.Head.resize(at + size);
    size_t got = 0;
    while (got < size) {
      ssize_t n = ::pread(fd, AReply.Head.data() + at + got, size - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    AReply.Head.resize(at + got);
    ::close(fd);
    return true;
  }
  AReply.File = fd;
  AReply.FileSize = size;
  return true;
}

void TOrvaneStaticFiles::WriteReply(net::TIOHandler& AIO, net::TReply& AReply) {
  if (AReply.File < 0) {
    AIO.Write(AReply.Head);
    return;
  }
  // The head goes out with the first chunk; exactly the announced length
  // follows (less only when the file became shorter meanwhile).
  constexpr size_t kChunk = 256 * 1024;
  int fd = std::exchange(AReply.File, -1);
  try {
    std::string buf = std::move(AReply.Head);
    uint64_t sent = 0;
    while (sent < AReply.FileSize) {
      size_t at = buf.size();
      size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, AReply.FileSize - sent));
      buf.resize(at + want);
      ssize_t n = ::pread(fd, buf.data() + at, want, static_cast<off_t>(sent));
      if (n < 0 && errno == EINTR) {
        buf.resize(at);
        continue;
      }
      buf.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
      if (!buf.empty()) AIO.Write(buf);
      buf.clear();
      if (n <= 0) break;
      sent += static_cast<uint64_t>(n);
    }
    if (!buf.empty()) AIO.Write(buf);
  } catch (...) {
    ::close(fd);  // the file is closed whatever the write's failure; the caller handles it
    throw;
  }
  ::close(fd);
}

net::TFirstBytesAction TOrvaneStaticFiles::AnswerOnLoop(const TOrvaneHTTPHeader& AHeader,
                                                        bool AMore, bool AFallback,
                                                        net::TReply& AReply) const {
  using A = net::TFirstBytesAction;
  // A client that sent more than the head is read from a moment after the
  // reply, so that closing does not reset the connection.
  AReply.Linger = AMore || StrToInt64Def(AHeader.ContentLength, 0) > 0;
  std::string rel = RelativePath(AHeader.Path);
  if (rel.empty()) return A::Close;
  int fd = -1;
  switch (OpenBeneathRoot(rel, fd)) {
    case TStaticOpen::Opened:
      if (FileReply(fd, PublicFile(), FMimesType.GetMimeType(rel), AReply)) return A::Reply;
      break;
    case TStaticOpen::Missing:
      break;
    case TStaticOpen::Elsewhere: {
      std::string file = FilePath(AHeader.Path);
      if (file.empty()) return A::Close;
      if (OpenFile(file, PublicFile(), FMimesType.GetMimeType(file), AReply)) return A::Reply;
      break;
    }
  }
  // Not on disk (or not a file): the built-in files are looked up on a
  // connection thread.
  return AFallback ? A::Thread : A::Close;
}

void TOrvaneStaticFiles::Answer(const std::string& APath, const std::string& AVersion,
                                net::TIOHandler& AIO, const TOnGetFile& AFallback) const {
  std::string file = FilePath(APath);
  if (file.empty()) return;  // refused: closed without an answer
  TOrvaneHTTPResponse response = PublicFile();
  net::TReply reply;
  if (OpenFile(file, response, FMimesType.GetMimeType(file), reply)) {
    WriteReply(AIO, reply);
    return;
  }
  if (!AFallback) return;
  std::string fileName, content, redirect, mime;
  AFallback(file, fileName, content, redirect, mime);
  if (!fileName.empty() && OpenFile(fileName, response, mime, reply)) {
    WriteReply(AIO, reply);
  } else if (!content.empty()) {
    // A built-in file asked for by its version: the browser keeps it.
    response.CacheControl =
        OrvaneAssetCacheControl(file.substr(file.find_last_of('/') + 1), AVersion);
    AIO.Write(FileHead(response, mime, content.size()) + content);
  } else if (!redirect.empty()) {
    AIO.Write("HTTP/1.1 302 Found\r\nLocation: " + redirect + kCRLF + kFixedLines + kCRLF);
  }
}

// ---------------------------------------------------------------------------
// The route

void AnswerStaticFile(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                      net::TContext& AContext) {
  AServer.StaticFiles().Answer(ARequest.Header.Path, ValueOf(ARequest.Header.QueryParams, "v"),
                               AContext.Connection(), AServer.OnGetFile);
}

net::TFirstBytesAction AnswerStaticFileOnLoop(TOrvaneServerTCP& AServer,
                                              const TOrvaneHTTPHeader& AHeader, bool AMore,
                                              net::TReply& AReply) {
  return AServer.StaticFiles().AnswerOnLoop(AHeader, AMore, static_cast<bool>(AServer.OnGetFile),
                                            AReply);
}

}  // namespace orvane
