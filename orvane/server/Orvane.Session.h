// One browser page's server-side state: its identity, the bridge objects and
// web forms it shows, its callbacks and downloads, its named locks, the worker
// threads on which all of its form code runs, its temporary folder and its
// expiry. Sessions are shared: create them with TOrvaneSession::Create.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orvane/server/Orvane.CallBack.h"
#include "orvane/server/Orvane.Clipboard.h"
#include "orvane/server/Orvane.Interfaces.h"
#include "orvane/server/Orvane.Session.Work.h"
#include "orvane/server/Orvane.URI.h"
#include "platform/core/Classes.h"

namespace orvane {

class TOrvaneBaseClass;
class TOrvaneSession;
class TOrvaneSessionThread;  // Orvane.Session.Threads.h

// The browser facts of a session. Read and written from any thread.
class TOrvaneSessionInfo : public IOrvaneSessionInfo {
 public:
  explicit TOrvaneSessionInfo(TOrvaneSession* ASession) : FSession(ASession) {}
  std::string IP() const override;
  void SetIP(const std::string& AValue) override;
  std::string User() const override;
  void SetUser(const std::string& AValue) override;
  std::string Identity() const override;
  void SetIdentity(const std::string& AValue) override;
  std::string UserAgent() const override;
  void SetUserAgent(const std::string& AValue) override;
  std::string FormName() override;

 private:
  TOrvaneSession* FSession;
  mutable std::mutex FLock;
  std::string FIP, FUser, FIdentity, FUserAgent, FFormName;
};

// Creates a session's form instance registry, with the session as the owner
// component of what the registry creates. Installed by the bridge layer;
// without one a session has no registry.
using TOrvaneVexloInstanceFactory =
    std::function<std::shared_ptr<IOrvaneVexloInstance>(core::TComponent* AOwner)>;
void SetOrvaneVexloInstanceFactory(TOrvaneVexloInstanceFactory AFactory);

// Where new sessions take their language from (the bridge manager's
// language, installed by the bridge layer); without one they start in
// "Portuguese".
using TOrvaneLanguageSource = std::function<std::string()>;
void SetOrvaneSessionLanguageSource(TOrvaneLanguageSource ASource);

// Locks of a session. The forms guard (FWork, Orvane.Session.Work.h) comes
// first: the session's form code runs inside it and may take any mutex
// below, while no thread waits for the guard holding one of them (units of
// work open, and guard loans come back, with no session mutex held). Every
// wait of a thread that may hold the guard lends it (TOrvaneFormsGuardLoan):
// a named lock, a waited work item, the teardown's wait for the work.
//   FWork's lock            the forms guard, the threads working for the
//                           session and the count of pending work
//   FCriticalThreadSession  the worker pool (FThreads, the setting of
//                           FThreadsStopped); held while taking a worker's
//                           own lock (Orvane.Session.Threads.h)
//   FLockNameLock           the named locks (FLockName, FLockReleased) and
//                           the setting of FClosing
//   FFormsLock              FVexloBaseClass, FVexloForms
//   FDataLock               FVexloInstance, FIOrvaneCallBacks, FData
//   FDownloadsLock          FFileDownloads, FBrowserKey
//   FUploadsLock            FUploads
//   FExpireLock             FExpireDate, FLastActivity
//   FConnectionsLock        the changes of FOpenedConnections, FUnconnectedSince
//   FLanguageLock           FLanguage
//   FInfoConnection's lock  the browser facts
// The only order: FCriticalThreadSession, then a worker's lock. Every other
// mutex is a leaf: nothing else is taken while it is held (what goes away
// under one is moved out and released after it), and the engine root's
// CriticalSession is never taken under any of them.
class TOrvaneSession : public core::TComponent,
                       public IOrvaneSession,
                       public std::enable_shared_from_this<TOrvaneSession> {
 public:
  // Seconds a session lives after its last renewal (60 hours) when no
  // engine root says otherwise (its SessionExpireSeconds option).
  static constexpr int kExpireSeconds = 216000;

  // A new session of the engine root (which may be null in tests of the
  // session alone): identity drawn, folder created, registries made.
  static std::shared_ptr<TOrvaneSession> Create(TOrvaneBaseClass* AOwner);
  explicit TOrvaneSession(TOrvaneBaseClass* AOwner);
  // Tears the session down when Close has not done so.
  ~TOrvaneSession() override;

  // --- IOrvaneSession ---
  std::string GetUUID() const override { return FUUID; }
  std::string GetToken() const override { return FToken; }
  std::string GetCallBackID() const override { return FCallBackID; }
  TOrvaneDateTime CreateDate() const override { return FCreateDate; }
  TOrvaneDateTime ExpireDate() const override;
  void RenewExpireDate() override;
  // Sets the expiry directly (a server controller may shorten a session).
  void SetExpireDate(TOrvaneDateTime AValue);
  bool GetExpire() const override { return FExpire.load(); }
  void SetExpire(bool AValue) override { FExpire = AValue; }
  bool Closing() const override { return FClosing.load(); }
  bool Destroying() const override { return FDestroyingSession.load(); }

  // The pool's threads, and every thread with a unit of work open on the
  // session.
  std::vector<std::thread::id> GetThreadIDs() const override;
  using IOrvaneSession::ExecThread;
  void ExecThread(bool AWait, std::function<void()> AProc) override;

  std::string PathSession() const override { return FPathSession; }
  std::map<std::string, std::string> GetFileDownloads() const override;
  void KeepUploadedFiles(const std::vector<std::string>& AFiles, size_t AMaxFiles,
                         uint64_t AMaxBytes) override;
  IOrvaneForm* GetActiveForm() override;

  unsigned OpenedConnections() const override { return FOpenedConnections.load(); }
  void IncOpenedConnections() override;
  void DecOpenedConnections() override;
  std::chrono::steady_clock::time_point UnconnectedSince() const override;
  bool LoggedIn() const override { return FLoggedIn.load(); }
  void SetLoggedIn() override { FLoggedIn = true; }
  std::chrono::steady_clock::time_point LastActivity() const override;

  IOrvaneVexloClass* GetVexloBaseClass() const override;
  void SetVexloBaseClass(IOrvaneVexloClass* AValue) override;
  std::vector<IOrvaneVexloClass*> GetVexloForms() const override;
  void RemoveVexloClass(IOrvaneVexloClass* AValue) override;
  std::shared_ptr<IOrvaneVexloInstance> GetVexloInstance() const override;
  std::shared_ptr<IOrvaneCallBacks> GetCallBacks() const override;
  void SetData(std::shared_ptr<void> AValue) override;
  std::shared_ptr<void> GetData() const override;
  std::string GetLanguage() const override;
  void SetLanguage(const std::string& AValue) override;
  void ExecJS(const std::string& AScriptJS) override;
  std::string AddFileDownload(const std::string& AFullFilePath) override;
  void RemoveFileDownload(const std::string& AURL) override;
  std::string FileDownload(const std::string& AKey) const override;
  std::string BrowserKey() const override;
  void SetBrowserKey(const std::string& AKey) override;
  void SendFile(const std::string& AFullFilePath, bool AOpenOnFinishDownload,
                const std::string& AWebFileName) override;
  IOrvaneForm* ActiveFormByFormUUID(const std::string& AFormUUID) override;
  void Lock(const std::string& AWaitName) override;
  void UnLock(const std::string& AWaitName) override;
  void UnLockAll() override;
  void Close() override;
  IOrvaneSessionInfo* InfoConnection() override { return &FInfoConnection; }
  TOrvaneURI* URI() override { return &FURI; }
  uint64_t FormsGuardEntries() const override { return FWork.GuardEntries(); }
  TOrvaneClipboard* Clipboard() override { return &FClipboard; }

  // --- inspection ---
  TOrvaneBaseClass* OrvaneBaseClass() const { return FOrvaneBaseClass; }
  // The names of the locks currently held, in the order taken.
  std::vector<std::string> LockNames() const;
  // The levels of the session's threads and whether each is running.
  std::vector<std::pair<int, bool>> ThreadStates() const;

 private:
  struct TLockEntry {
    std::string Name;
    bool Released = false;
  };

  TOrvaneSessionWorkState* WorkState() override { return &FWork; }
  // Hands a work item to a session thread. Once the session is being
  // destroyed only the teardown's own items (AForTeardown) and items handed
  // on by work already running are taken.
  void Dispatch(bool AWait, std::function<void()> AProc, bool AForTeardown);
  // True when the calling thread is running one of this session's items.
  bool RunningOwnItem() const;
  // Waits until every piece of work but the caller's own is over, lending
  // the forms guard meanwhile: a handler woken from a wait unwinds (reaching
  // its forms and data module) before they are freed.
  void WaitForWork();
  // Marks the session closing, so no handler starts waiting any more, and
  // wakes those waiting; true when it was closing already.
  bool StopWaits();
  // Runs a work item inside the forms guard; failures end the item only.
  void RunItem(const std::function<void()>& AProc);
  friend class TOrvaneSessionThread;
  // The async hand-off of a non-waited item (runs on a new thread).
  void RunAsync(std::function<void()> AProc, int ALevel);
  // A worker thread that ended for lack of work leaves the pool.
  void ForgetThread(TOrvaneSessionThread* AThread);
  // The level of a new worker thread (under FCriticalThreadSession).
  int NextThreadLevel() const;
  // The destruction steps; runs once.
  void Destroy();
  void Notify(TSessionChangeType AType);
  // The engine root, when it is alive and not being torn down.
  TOrvaneBaseClass* LiveRoot() const;

  std::string FToken;
  std::string FUUID;
  std::string FCallBackID;
  TOrvaneDateTime FCreateDate;
  mutable std::mutex FExpireLock;  // FExpireDate, FLastActivity
  TOrvaneDateTime FExpireDate;
  std::chrono::steady_clock::time_point FLastActivity = std::chrono::steady_clock::now();
  std::atomic<bool> FLoggedIn{false};
  std::atomic<bool> FExpire{true};
  std::shared_ptr<IOrvaneVexloInstance> FVexloInstance;
  TOrvaneBaseClass* FOrvaneBaseClass;
  mutable std::mutex FFormsLock;  // FVexloBaseClass, FVexloForms
  IOrvaneVexloClass* FVexloBaseClass = nullptr;
  std::vector<IOrvaneVexloClass*> FVexloForms;
  std::shared_ptr<TOrvaneCallBacks> FIOrvaneCallBacks;
  mutable std::mutex FDataLock;  // FVexloInstance, FIOrvaneCallBacks, FData
  std::shared_ptr<void> FData;
  std::vector<std::shared_ptr<TOrvaneSessionThread>> FThreads;
  mutable std::mutex FLockNameLock;  // FLockName, FLockReleased, setting FClosing
  std::condition_variable FLockReleased;
  std::vector<std::shared_ptr<TLockEntry>> FLockName;
  mutable std::mutex FDownloadsLock;  // FFileDownloads, FBrowserKey
  std::map<std::string, std::string> FFileDownloads;
  std::string FBrowserKey;
  mutable std::mutex FUploadsLock;  // FUploads
  // The uploaded files the folder keeps, the oldest first, with their sizes.
  std::deque<std::pair<std::string, uint64_t>> FUploads;
  std::atomic<bool> FClosing{false};
  std::atomic<bool> FDestroyingSession{false};
  std::atomic<bool> FThreadsStopped{false};
  std::once_flag FDestroyOnce;
  mutable std::mutex FCriticalThreadSession;  // FThreads, setting FThreadsStopped
  // The forms guard, the working threads and the pending work.
  TOrvaneSessionWorkState FWork;
  std::atomic<unsigned> FOpenedConnections{0};
  mutable std::mutex FConnectionsLock;  // the counter's changes and FUnconnectedSince
  std::chrono::steady_clock::time_point FUnconnectedSince = std::chrono::steady_clock::now();
  TOrvaneSessionInfo FInfoConnection;
  mutable std::mutex FLanguageLock;  // FLanguage
  std::string FLanguage = "Portuguese";
  TOrvaneURI FURI;
  std::string FPathSession;
  TOrvaneClipboard FClipboard{this};
};

}  // namespace orvane
