// Static files: the file under the web root a request path names, opened so
// that no path leaves the root or reaches the sessions' folder, and the
// answers that carry a file, given by the event loop or by a connection
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "platform/net/TCPServer.h"

namespace orvane {

class TOrvaneServerTCP;

// File extension (without the dot, compared case-sensitively) to MIME type.
class TOrvaneServerFileExtensions {
 public:
  TOrvaneServerFileExtensions();
  // Ignores an extension already present.
  void Add(const std::string& AExtension, const std::string& AMimeType);
  // The type for the file name's extension, or "application/octet-stream".
  std::string GetMimeType(const std::string& AFileName) const;
  size_t Count() const { return FTypes.size(); }

 private:
  std::map<std::string, std::string> FTypes;
};

// Asked for a file that is not on disk (the engine's built-in files): fills
// in a file to send, or the content itself, or an address to redirect to.
using TOnGetFile = std::function<void(
    const std::string& AGetFileName, std::string& AResponseFileName,
    std::string& AResponseFileContent, std::string& AResponseRedirect, std::string& AMimeType)>;

class TOrvaneStaticFiles {
 public:
  TOrvaneStaticFiles() = default;
  TOrvaneStaticFiles(const TOrvaneStaticFiles&) = delete;
  TOrvaneStaticFiles& operator=(const TOrvaneStaticFiles&) = delete;

  // The folder of static files (relative to the working directory). Set
  // before the server starts.
  std::string RootDirectory = "wwwroot/";
  TOrvaneServerFileExtensions& MimesType() { return FMimesType; }
  const TOrvaneServerFileExtensions& MimesType() const { return FMimesType; }

  // The file under RootDirectory a request path names, or empty when the
  // path is refused (it would leave the web root, or it lies in the
  // sessions' temporary folder "temp/Sessions/", whose files leave only
  // through download keys).
  std::string FilePath(const std::string& APath) const;

  // The answer on the event loop: Reply with the file on disk; Thread when
  // there is none but AFallback may have it (looked up on a connection
  // thread); Close for a refused path, or with nothing to send. AMore: the
  // client sent bytes after the head.
  net::TFirstBytesAction AnswerOnLoop(const TOrvaneHTTPHeader& AHeader, bool AMore, bool AFallback,
                                      net::TReply& AReply) const;
  // The answer on a connection thread: the file on disk, else what
  // AFallback gives; nothing (the connection closes) for a refused path.
  // AVersion: the query's "v", which lets the browser keep a built-in file.
  void Answer(const std::string& APath, const std::string& AVersion, net::TIOHandler& AIO,
              const TOnGetFile& AFallback) const;

  // The head of a file answer: status, type, length, AResponse's headers
  // and the fixed lines with its Cache-Control.
  static std::string FileHead(const TOrvaneHTTPResponse& AResponse, const std::string& AMimeType,
                              uint64_t ALength);
  // The answer of a file under the web root: what any visitor may fetch,
  // so it carries no Cache-Control of its own (a session's files go out
  // with the default, no-store).
  static TOrvaneHTTPResponse PublicFile();
  // The answer for an open file (taken over: closed, or handed to the
  // reply); a small file's bytes follow the head in it. False when it is no
  // regular file.
  static bool FileReply(int AFd, const TOrvaneHTTPResponse& AResponse, const std::string& AMimeType,
                        net::TReply& AReply);
  // FileReply for a file name; false when there is no such file.
  static bool OpenFile(const std::string& AFileName, const TOrvaneHTTPResponse& AResponse,
                       const std::string& AMimeType, net::TReply& AReply);
  // Writes a file answer from a connection thread.
  static void WriteReply(net::TIOHandler& AIO, net::TReply& AReply);

 private:
  // The path of a request below the web root, normalised ("." and empty
  // segments dropped), or empty when refused ("..", backslashes, bad
  // escapes, the sessions' folder).
  std::string RelativePath(const std::string& APath) const;
  // Opens ARelative beneath the root in one step when no symbolic link is
  // on the way (Opened, or Missing when there is no such name); Elsewhere
  // asks for the path to be resolved the slow way.
  enum class TStaticOpen { Opened, Missing, Elsewhere };
  TStaticOpen OpenBeneathRoot(const std::string& ARelative, int& AFd) const;
  // The real path of RootDirectory, remembered between requests.
  std::string ResolvedRoot(const std::string& ARoot) const;

  TOrvaneServerFileExtensions FMimesType;
  // The web root, resolved and opened once for the requests that follow.
  struct TRootHandle {
    TRootHandle(int AFd, std::string AFor) : Fd(AFd), For(std::move(AFor)) {}
    ~TRootHandle();
    int Fd;
    std::string For;
  };
  mutable std::mutex FRootLock;
  mutable std::string FRootFor, FRootResolved;
  mutable std::shared_ptr<TRootHandle> FRootHandle;
};

// The static-file route: any path no other route takes.
void AnswerStaticFile(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                      net::TContext& AContext);
net::TFirstBytesAction AnswerStaticFileOnLoop(TOrvaneServerTCP& AServer,
                                              const TOrvaneHTTPHeader& AHeader, bool AMore,
                                              net::TReply& AReply);

}  // namespace orvane
