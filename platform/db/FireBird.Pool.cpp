// The attachment pool.
#include "platform/db/FireBird.Pool.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/db/FireBird.Client.h"

namespace db {

using namespace Firebird;

TAttachmentPool& TAttachmentPool::Instance() {
  // Never destroyed: the client library may be shut down before static
  // destructors run, and the idle attachments stay reachable for the
  // leak checker.
  static auto* pool = new TAttachmentPool;
  return *pool;
}

// Scans from the back, so the entry for AKey given most recently is taken. It leaves the list
// under the lock and is pinged after the lock is released, so the server round trip holds up no
// other thread. Each dead one is detached and the scan starts again; the result is null once no
// entry for AKey is left.
IAttachment* TAttachmentPool::Take(const std::string& AKey) {
  for (;;) {
    IAttachment* att = nullptr;
    {
      std::lock_guard<std::mutex> g(FLock);
      for (size_t i = FIdle.size(); i-- > 0;)
        if (FIdle[i].Key == AKey) {
          att = FIdle[i].Attachment;
          FIdle.erase(FIdle.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
    }
    if (!att) return nullptr;
    if (Succeeds([&](CheckStatusWrapper* w) { att->ping(w); })) return att;
    // The server restarted or dropped it: try the next.
    core::LogDebug("db", "Conexão do pool sem resposta do servidor; descartada");
    Detach(att);
  }
}

void TAttachmentPool::Give(const std::string& AKey, IAttachment* AAtt) {
  IAttachment* evicted = nullptr;
  {
    std::lock_guard<std::mutex> g(FLock);
    // A full list makes room by its front entry, the one idle longest: giving a 33rd with 32 idle
    // detaches the oldest, outside the lock, and 32 remain.
    if (FIdle.size() >= MaxIdle) {
      evicted = FIdle.front().Attachment;
      FIdle.erase(FIdle.begin());
    }
    FIdle.push_back({AKey, AAtt, TClock::now()});
  }
  if (evicted) Detach(evicted);
}

void TAttachmentPool::DetachIdle(std::chrono::seconds AIdleFor) {
  std::vector<IAttachment*> old;
  {
    std::lock_guard<std::mutex> g(FLock);
    const auto before = TClock::now() - AIdleFor;
    // stable_partition moves the entries given after the cutoff to the front in their order, so
    // oldest-first still holds; with AIdleFor of 60 s, one given 90 s ago lands past kept and is
    // detached.
    auto kept = std::stable_partition(FIdle.begin(), FIdle.end(),
                                      [&](const TIdle& i) { return i.Since > before; });
    for (auto i = kept; i != FIdle.end(); ++i) old.push_back(i->Attachment);
    FIdle.erase(kept, FIdle.end());
  }
  for (IAttachment* att : old) Detach(att);
}

size_t TAttachmentPool::IdleCount() {
  std::lock_guard<std::mutex> g(FLock);
  return FIdle.size();
}

}  // namespace db
