// The pool of idle attachments that pooled connections share.
#pragma once

#include <firebird/Interface.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace db {

// Attachments of closed pooled connections, kept for the next Open with the
// same parameters. Attaching costs a full authentication on the server
// (about 15 ms here), reusing one a round trip. An attachment between two
// statements holds no transaction (each statement's is scoped), so the next
// user finds it as fresh.
class TAttachmentPool {
 public:
  using TClock = std::chrono::steady_clock;
  // More idle ones than this are detached, the longest idle first.
  static constexpr size_t MaxIdle = 32;

  static TAttachmentPool& Instance();

  // An idle attachment for AKey that still answers, or null.
  Firebird::IAttachment* Take(const std::string& AKey);
  void Give(const std::string& AKey, Firebird::IAttachment* AAtt);
  void DetachIdle(std::chrono::seconds AIdleFor);
  size_t IdleCount();

 private:
  struct TIdle {
    std::string Key;
    Firebird::IAttachment* Attachment;
    TClock::time_point Since;
  };
  std::mutex FLock;
  std::vector<TIdle> FIdle;  // oldest first
};

}  // namespace db
