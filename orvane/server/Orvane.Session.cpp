// The session object: its identity and expiry, the pages it shows, its data,
// downloads and named locks, and its closing and teardown.
#include "orvane/server/Orvane.Session.h"

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Session.Threads.h"
#include "orvane/server/Orvane.Util.h"
#include "platform/core/Log.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

// gFactoryLock guards both process-wide hooks below. The constructor copies the hooks under this
// lock and calls them after releasing it, so a hook that installs a hook of its own does not
// deadlock.
std::mutex gFactoryLock;
TOrvaneVexloInstanceFactory gVexloInstanceFactory;
TOrvaneLanguageSource gLanguageSource;

// A teardown step that failed: the steps after it still run.
void ReportTeardownFailure(const char* AStep) {
  // This only logs and never rethrows. It is called from the catch blocks of Destroy and the
  // destructor, so the teardown step that follows still runs.
  core::LogError("OrvaneSession",
                 std::string("falha em ") + AStep + ": " + core::CurrentExceptionText());
}

}  // namespace

// The new factory applies only to sessions constructed afterwards. Existing sessions keep the
// registry they already made, or stay without one.
void SetOrvaneVexloInstanceFactory(TOrvaneVexloInstanceFactory AFactory) {
  std::lock_guard<std::mutex> g(gFactoryLock);
  gVexloInstanceFactory = std::move(AFactory);
}

void SetOrvaneSessionLanguageSource(TOrvaneLanguageSource ASource) {
  std::lock_guard<std::mutex> g(gFactoryLock);
  gLanguageSource = std::move(ASource);
}

// ---------------------------------------------------------------------------
// TOrvaneSessionInfo

std::string TOrvaneSessionInfo::IP() const {
  std::lock_guard<std::mutex> g(FLock);
  return FIP;
}
void TOrvaneSessionInfo::SetIP(const std::string& AValue) {
  std::lock_guard<std::mutex> g(FLock);
  FIP = AValue;
}
std::string TOrvaneSessionInfo::User() const {
  std::lock_guard<std::mutex> g(FLock);
  return FUser;
}
void TOrvaneSessionInfo::SetUser(const std::string& AValue) {
  std::lock_guard<std::mutex> g(FLock);
  FUser = AValue;
}
std::string TOrvaneSessionInfo::Identity() const {
  std::lock_guard<std::mutex> g(FLock);
  return FIdentity;
}
void TOrvaneSessionInfo::SetIdentity(const std::string& AValue) {
  std::lock_guard<std::mutex> g(FLock);
  FIdentity = AValue;
}
std::string TOrvaneSessionInfo::UserAgent() const {
  std::lock_guard<std::mutex> g(FLock);
  return FUserAgent;
}
void TOrvaneSessionInfo::SetUserAgent(const std::string& AValue) {
  std::lock_guard<std::mutex> g(FLock);
  FUserAgent = AValue;
}

// The form is read before FLock is taken, because GetVexloBaseClass takes FFormsLock and the leaf
// rule forbids nesting the two locks. The class name is then cached, so a session with no active
// form returns the last name seen, which is empty before any was seen.
std::string TOrvaneSessionInfo::FormName() {
  std::string name;
  if (IOrvaneVexloClass* active = FSession ? FSession->GetVexloBaseClass() : nullptr)
    if (core::TComponent* form = active->GetVexloForm()) name = form->ClassName();
  std::lock_guard<std::mutex> g(FLock);
  if (!name.empty()) FFormName = name;
  return FFormName;
}

// ---------------------------------------------------------------------------
// TOrvaneSession

std::shared_ptr<TOrvaneSession> TOrvaneSession::Create(TOrvaneBaseClass* AOwner) {
  return std::make_shared<TOrvaneSession>(AOwner);
}

TOrvaneSession::TOrvaneSession(TOrvaneBaseClass* AOwner)
    : core::TComponent(nullptr), FOrvaneBaseClass(AOwner), FInfoConnection(this) {
  std::string temp = "wwwroot/temp/";
  int64_t lifetime = kExpireSeconds;
  {
    // The root's CriticalSession is taken only when there is an owner. With a null owner the empty
    // unique_lock holds nothing. The lock spans the UUID draw, so the check against the root's
    // session table cannot race another constructor.
    std::unique_lock<std::recursive_mutex> g;
    if (AOwner) g = std::unique_lock<std::recursive_mutex>(AOwner->CriticalSession);
    FToken = GenerateRandomString(24);
    // A UUID is the session's key: never hand out one that is in use.
    do {
      // The UUID is redrawn until no session in the root's table has it. With a null owner the
      // first draw is kept.
      FUUID = GenerateRandomString(12);
    } while (AOwner && AOwner->GetSessions().count(FUUID) != 0);
    FCallBackID = GenerateRandomNumber(9);
    FCreateDate = std::chrono::system_clock::now();
    if (AOwner) {
      temp = AOwner->GetOptions().TempFolder();
      lifetime = AOwner->GetOptions().SessionExpireSeconds();
    }
    // Expiry counts from creation. With the default kExpireSeconds of 216000 it lands 60 hours
    // after FCreateDate, unless the root's SessionExpireSeconds option gives another lifetime.
    FExpireDate = FCreateDate + std::chrono::seconds(lifetime);
  }
  FPathSession = temp + "Sessions/" + FUUID + "/";
  std::error_code ec;
  // Errors go to ec rather than throwing, and the is_directory check decides. A folder that
  // already exists passes, while a path taken by something that is not a directory fails, and ec
  // may then be empty.
  fs::create_directories(FPathSession, ec);
  if (!fs::is_directory(FPathSession))
    throw EOrvaneError("Não foi possível criar a pasta da sessão \"" + FPathSession +
                       "\": " + (ec ? ec.message() : "caminho ocupado por um arquivo"));
  // The callbacks, language and registry are made only after the folder exists. A throw above
  // leaves none of them created.
  FIOrvaneCallBacks = std::make_shared<TOrvaneCallBacks>(this);
  TOrvaneVexloInstanceFactory factory;
  TOrvaneLanguageSource language;
  {
    std::lock_guard<std::mutex> g(gFactoryLock);
    factory = gVexloInstanceFactory;
    language = gLanguageSource;
  }
  // The hooks run outside gFactoryLock. Without a language hook FLanguage keeps "Portuguese", and
  // without a factory FVexloInstance stays null.
  if (language) FLanguage = language();
  if (factory) FVexloInstance = factory(this);
}

TOrvaneSession::~TOrvaneSession() {
  try {
    // Destroy runs its steps once through FDestroyOnce, so after Close this call does nothing. Any
    // exception is caught here because it must not leave a destructor.
    Destroy();
  } catch (...) {
    ReportTeardownFailure("destruir a sessão");
  }
}

TOrvaneBaseClass* TOrvaneSession::LiveRoot() const {
  TOrvaneBaseClass* root = FOrvaneBaseClass;
  // A root counts as alive only while it is still the one orvane::OrvaneBaseClass() returns and it
  // is not being torn down. Otherwise notifications, pushes, close handling and table removal are
  // all skipped.
  if (!root || orvane::OrvaneBaseClass() != root || root->Destroying()) return nullptr;
  return root;
}

void TOrvaneSession::Notify(TSessionChangeType AType) {
  TOrvaneBaseClass* root = LiveRoot();
  if (!root) return;
  auto controller = root->ServerController();
  if (!controller) return;
  // weak_from_this yields null once the last shared owner is gone, which is the case for the
  // destructor's teardown notifications.
  std::shared_ptr<IOrvaneSession> self = weak_from_this().lock();
  // While the object is being deleted no owner is left: the controller gets
  // a reference valid for the call only.
  if (!self) self = std::shared_ptr<IOrvaneSession>(std::shared_ptr<void>(), this);
  controller->DoSessionChange(AType, self);
}

TOrvaneDateTime TOrvaneSession::ExpireDate() const {
  std::lock_guard<std::mutex> g(FExpireLock);
  return FExpireDate;
}

void TOrvaneSession::SetExpireDate(TOrvaneDateTime AValue) {
  std::lock_guard<std::mutex> g(FExpireLock);
  FExpireDate = AValue;
}

// Expiry uses the wall clock while activity uses the steady clock. Notify runs after FExpireLock
// is released, so controller code never runs under that leaf lock.
void TOrvaneSession::RenewExpireDate() {
  TOrvaneBaseClass* root = LiveRoot();
  int64_t lifetime = root ? root->GetOptions().SessionExpireSeconds() : kExpireSeconds;
  {
    std::lock_guard<std::mutex> g(FExpireLock);
    FExpireDate = std::chrono::system_clock::now() + std::chrono::seconds(lifetime);
    FLastActivity = std::chrono::steady_clock::now();
  }
  Notify(TSessionChangeType::sctActiveSession);
}

std::chrono::steady_clock::time_point TOrvaneSession::LastActivity() const {
  std::lock_guard<std::mutex> g(FExpireLock);
  return FLastActivity;
}

std::map<std::string, std::string> TOrvaneSession::GetFileDownloads() const {
  std::lock_guard<std::mutex> g(FDownloadsLock);
  return FFileDownloads;
}

IOrvaneForm* TOrvaneSession::GetActiveForm() {
  IOrvaneVexloClass* active = GetVexloBaseClass();
  return active ? active->GetOrvaneForm() : nullptr;
}

void TOrvaneSession::IncOpenedConnections() {
  std::lock_guard<std::mutex> g(FConnectionsLock);
  ++FOpenedConnections;
}

void TOrvaneSession::DecOpenedConnections() {
  std::lock_guard<std::mutex> g(FConnectionsLock);
  // A decrement at zero is ignored rather than wrapping the unsigned counter. Only the step from 1
  // to 0 stamps FUnconnectedSince; going from 2 to 1 leaves it untouched.
  if (FOpenedConnections.load() == 0) return;
  if (--FOpenedConnections == 0) FUnconnectedSince = std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point TOrvaneSession::UnconnectedSince() const {
  std::lock_guard<std::mutex> g(FConnectionsLock);
  // The result is max() while any connection is open, so a caller measuring time since
  // disconnection sees a connected session as never unconnected.
  return FOpenedConnections.load() > 0 ? std::chrono::steady_clock::time_point::max()
                                       : FUnconnectedSince;
}

IOrvaneVexloClass* TOrvaneSession::GetVexloBaseClass() const {
  std::lock_guard<std::mutex> g(FFormsLock);
  return FVexloBaseClass;
}

std::vector<IOrvaneVexloClass*> TOrvaneSession::GetVexloForms() const {
  std::lock_guard<std::mutex> g(FFormsLock);
  return FVexloForms;
}

// The unload hooks of the previous form and its nested forms run before FFormsLock is taken,
// because form code must not run under a leaf lock. The nested forms are unloaded only when the
// previous vexlo has an IOrvaneForm.
void TOrvaneSession::SetVexloBaseClass(IOrvaneVexloClass* AValue) {
  IOrvaneVexloClass* previous = GetVexloBaseClass();
  core::TComponent* predecessor = nullptr;
  if (previous) {
    if (IOrvaneForm* form = previous->GetOrvaneForm()) {
      form->onFormUnload();
      for (IOrvaneVexloClass* nested : previous->GetNestedVexlos())
        if (IOrvaneForm* f = nested ? nested->GetOrvaneForm() : nullptr) f->onFormUnload();
    }
    predecessor = previous->GetVexloForm();
  }
  // Only a vexlo without a parent enters FVexloForms and gets a prior link. A nested one just
  // becomes the active one, and a null AValue simply clears the active one.
  bool topLevel = AValue && AValue->GetParentVexlo() == nullptr;
  {
    std::lock_guard<std::mutex> g(FFormsLock);
    FVexloBaseClass = AValue;
    if (topLevel) {
      // Erasing before push_back moves a vexlo that is already listed to the end. The list thus
      // holds each vexlo once, ordered by last activation.
      FVexloForms.erase(std::remove(FVexloForms.begin(), FVexloForms.end(), AValue),
                        FVexloForms.end());
      FVexloForms.push_back(AValue);
    }
  }
  if (topLevel) {
    // The prior link is reset first and then set to the previously active form. Reactivating the
    // page whose form was already active therefore leaves it with no prior.
    AValue->SetPriorVexlo(nullptr);
    if (predecessor && predecessor != AValue->GetVexloForm()) AValue->SetPriorVexlo(predecessor);
  }
}

// Prior links that other vexlos hold to this one are not touched here.
void TOrvaneSession::RemoveVexloClass(IOrvaneVexloClass* AValue) {
  std::lock_guard<std::mutex> g(FFormsLock);
  FVexloForms.erase(std::remove(FVexloForms.begin(), FVexloForms.end(), AValue), FVexloForms.end());
  if (FVexloBaseClass == AValue) FVexloBaseClass = nullptr;
}

std::shared_ptr<IOrvaneVexloInstance> TOrvaneSession::GetVexloInstance() const {
  std::lock_guard<std::mutex> g(FDataLock);
  return FVexloInstance;
}

std::shared_ptr<IOrvaneCallBacks> TOrvaneSession::GetCallBacks() const {
  std::lock_guard<std::mutex> g(FDataLock);
  return FIOrvaneCallBacks;
}

void TOrvaneSession::SetData(std::shared_ptr<void> AValue) {
  // old is declared before the guard, so it is destroyed after the guard unlocks. The previous
  // data's destructor therefore runs outside FDataLock.
  std::shared_ptr<void> old;  // released outside the lock
  std::lock_guard<std::mutex> g(FDataLock);
  old = std::exchange(FData, std::move(AValue));
}

std::shared_ptr<void> TOrvaneSession::GetData() const {
  std::lock_guard<std::mutex> g(FDataLock);
  return FData;
}

std::string TOrvaneSession::GetLanguage() const {
  std::lock_guard<std::mutex> g(FLanguageLock);
  return FLanguage;
}

void TOrvaneSession::SetLanguage(const std::string& AValue) {
  std::lock_guard<std::mutex> g(FLanguageLock);
  FLanguage = AValue;
}

void TOrvaneSession::ExecJS(const std::string& AScriptJS) {
  TOrvaneBaseClass* root = LiveRoot();
  if (!root) return;
  // The message is the object {"ExecJS": [script]}, holding the script as a one-element array.
  nlohmann::json message = {{"ExecJS", nlohmann::json::array({AScriptJS})}};
  // Every character below 32 and above 127 travels as a \u escape; bytes
  // that are not UTF-8 become U+FFFD instead of failing the push.
  std::string text = message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  // The message is addressed by the session's token and UUID. It is dropped silently when there is
  // no live root.
  root->OrvaneServerTCP().SendWebSocketMessage(text, FToken, FUUID);
}

// A download key is a credential of one file: drawn at random (32 letters,
// over 180 bits), never reused while the session keeps it. The link holds
// nothing else: it cannot act as the session, and it serves only the
// session's browser (BrowserKey).
std::string TOrvaneSession::AddFileDownload(const std::string& AFullFilePath) {
  std::error_code ec;
  // Only existing regular files get a key. An empty path, a missing path, a directory or a
  // filesystem error all give "", which SendFile takes as nothing to send.
  if (AFullFilePath.empty() || !fs::is_regular_file(AFullFilePath, ec)) return "";
  constexpr int kKeyLength = 32;
  std::string key = GenerateRandomJustString(kKeyLength);
  {
    std::lock_guard<std::mutex> g(FDownloadsLock);
    while (FFileDownloads.count(key) != 0) key = GenerateRandomJustString(kKeyLength);
    FFileDownloads[key] = AFullFilePath;
  }
  return "/vexlo/download?file=" + key;
}

std::string TOrvaneSession::FileDownload(const std::string& AKey) const {
  std::lock_guard<std::mutex> g(FDownloadsLock);
  auto it = FFileDownloads.find(AKey);
  // An unknown key gives an empty path.
  return it == FFileDownloads.end() ? std::string() : it->second;
}

std::string TOrvaneSession::BrowserKey() const {
  std::lock_guard<std::mutex> g(FDownloadsLock);
  return FBrowserKey;
}

void TOrvaneSession::SetBrowserKey(const std::string& AKey) {
  std::lock_guard<std::mutex> g(FDownloadsLock);
  FBrowserKey = AKey;
}

void TOrvaneSession::RemoveFileDownload(const std::string& AURL) {
  // The key is taken from after "?file=" up to the next '&' or the end. For example,
  // "/vexlo/download?file=ABC&x=1" removes "ABC". A URL without the marker removes nothing.
  const std::string marker = "?file=";
  size_t at = AURL.find(marker);
  if (at == std::string::npos) return;
  size_t end = AURL.find('&', at);
  const std::string key = AURL.substr(
      at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
  std::lock_guard<std::mutex> g(FDownloadsLock);
  FFileDownloads.erase(key);
}

void TOrvaneSession::KeepUploadedFiles(const std::vector<std::string>& AFiles, size_t AMaxFiles,
                                       uint64_t AMaxBytes) {
  std::vector<std::pair<std::string, uint64_t>> added;
  for (const std::string& file : AFiles) {
    std::error_code ec;
    // A size that cannot be read counts as 0 bytes. Such a file is kept like any other but never
    // weighs on AMaxBytes.
    uint64_t size = fs::file_size(file, ec);
    added.emplace_back(file, ec ? 0 : size);
  }
  std::vector<std::string> gone;
  {
    std::lock_guard<std::mutex> g(FUploadsLock);
    FUploads.insert(FUploads.end(), added.begin(), added.end());
    uint64_t bytes = 0;
    for (const auto& [file, size] : FUploads) bytes += size;
    // The oldest go first; the files just added are never among them.
    while (FUploads.size() > added.size() && (FUploads.size() > AMaxFiles || bytes > AMaxBytes)) {
      bytes -= FUploads.front().second;
      gone.push_back(std::move(FUploads.front().first));
      FUploads.pop_front();
    }
  }
  // Files are deleted after FUploadsLock is released, and deletion errors are ignored.
  for (const std::string& file : gone) {
    std::error_code ec;
    fs::remove(file, ec);
  }
}

void TOrvaneSession::SendFile(const std::string& AFullFilePath, bool AOpenOnFinishDownload,
                              const std::string& AWebFileName) {
  const std::string url = AddFileDownload(AFullFilePath);
  if (url.empty()) return;
  // Without a web name, the browser is offered the last component of the path.
  std::string webName =
      AWebFileName.empty() ? fs::path(AFullFilePath).filename().string() : AWebFileName;
  // The names are written as JSON string literals, so quotes or backslashes
  // in a file name cannot break out of the script.
  std::string script =
      "var fileUrl = " + FormatValueHTML(url) + ";\n" +
      "var openAfterDownload = " + (AOpenOnFinishDownload ? "true" : "false") + ";\n" +
      "var downloadLink = document.createElement('a');\n" + "downloadLink.href = fileUrl;\n" +
      "downloadLink.download = " + FormatValueHTML(webName) + ";\n" + "downloadLink.click();\n" +
      "if (openAfterDownload) {\n" + "  window.open(fileUrl, '_blank');\n" + "}";
  // The script is pushed only when there is a live root. The download key stays registered either
  // way.
  ExecJS(script);
}

// Only the active vexlo and its nested ones are searched, not the earlier pages in FVexloForms. An
// empty UUID never matches.
IOrvaneForm* TOrvaneSession::ActiveFormByFormUUID(const std::string& AFormUUID) {
  IOrvaneVexloClass* active = GetVexloBaseClass();
  if (!active || AFormUUID.empty()) return nullptr;
  if (IOrvaneForm* form = active->GetOrvaneForm(); form && form->GetFormUUID() == AFormUUID)
    return form;
  for (IOrvaneVexloClass* nested : active->GetNestedVexlos())
    if (IOrvaneForm* form = nested ? nested->GetOrvaneForm() : nullptr;
        form && form->GetFormUUID() == AFormUUID)
      return form;
  return nullptr;
}

// The caller blocks until UnLock or UnLockAll releases this name. A name that is already held
// returns at once without waiting, as does any call on a closing session.
void TOrvaneSession::Lock(const std::string& AWaitName) {
  auto entry = std::make_shared<TLockEntry>();
  entry->Name = AWaitName;
  {
    std::lock_guard<std::mutex> g(FLockNameLock);
    // A closing session has released every lock; nothing would release a new one.
    if (FClosing.load()) return;
    for (const auto& held : FLockName)
      if (held->Name == AWaitName) return;
    FLockName.push_back(entry);
  }
  // The waiting thread lends the forms guard to whoever will release it.
  TOrvaneFormsGuardLoan loan(FWork);
  std::unique_lock<std::mutex> l(FLockNameLock);
  // The wait tests the entry's Released flag rather than its presence in the list. UnLockAll's
  // clear then still wakes the waiter, and the shared_ptr keeps the entry alive after it is
  // erased.
  FLockReleased.wait(l, [&] { return entry->Released; });
}

void TOrvaneSession::UnLock(const std::string& AWaitName) {
  std::lock_guard<std::mutex> g(FLockNameLock);
  // At most one entry has a given name, since Lock refuses duplicates. An unknown name does
  // nothing.
  for (auto it = FLockName.begin(); it != FLockName.end(); ++it)
    if ((*it)->Name == AWaitName) {
      (*it)->Released = true;
      FLockName.erase(it);
      FLockReleased.notify_all();
      return;
    }
}

void TOrvaneSession::UnLockAll() {
  std::lock_guard<std::mutex> g(FLockNameLock);
  for (const auto& entry : FLockName) entry->Released = true;
  FLockName.clear();
  FLockReleased.notify_all();
}

std::vector<std::string> TOrvaneSession::LockNames() const {
  std::lock_guard<std::mutex> g(FLockNameLock);
  std::vector<std::string> names;
  for (const auto& entry : FLockName) names.push_back(entry->Name);
  return names;
}

bool TOrvaneSession::StopWaits() {
  bool wasClosing;
  {
    // Set under the lock list's lock, so no Lock starts waiting after this.
    std::lock_guard<std::mutex> g(FLockNameLock);
    // The exchange returns the earlier value, so only the first caller gets false. UnLockAll then
    // wakes every thread waiting in Lock.
    wasClosing = FClosing.exchange(true);
  }
  UnLockAll();
  return wasClosing;
}

void TOrvaneSession::Close() {
  // Closing happens once: a second Close, or a Close after Destroy has begun (Destroy sets
  // FClosing through StopWaits), returns at once.
  if (StopWaits()) return;
  Notify(TSessionChangeType::sctClosingSession);
  if (TOrvaneBaseClass* root = LiveRoot())
    if (auto self = weak_from_this().lock()) {
      try {
        root->DoCloseSession(self);
      } catch (const std::exception& e) {
        core::LogError("OrvaneSession", std::string("falha em fechar a sessão: ") + e.what());
      }
    }
  {
    std::lock_guard<std::mutex> g(FExpireLock);
    // 24*30*1080 hours is about 88 years, so the expiry lands far in the past and any comparison
    // with the current time sees the session as expired.
    FExpireDate = std::chrono::system_clock::now() - std::chrono::hours(24 * 30 * 1080);
  }
  try {
    Destroy();
  } catch (...) {
    ReportTeardownFailure("destruir a sessão");
  }
}

void TOrvaneSession::Destroy() {
  std::call_once(FDestroyOnce, [this] {
    // This flag is set first, so that from here on Dispatch takes only teardown items and items
    // handed on by work that is already running.
    FDestroyingSession = true;
    StopWaits();
    try {
      Notify(TSessionChangeType::sctDestroySession);
    } catch (...) {
      ReportTeardownFailure("avisar a destruição da sessão");
    }
    // Handlers still running (a woken one unwinding from its wait, one
    // that arrived while the session closed) end before what they use goes.
    WaitForWork();
    // What the session owns (its forms) is freed on a session thread.
    try {
      // AWait and AForTeardown are both true. Destroy blocks until the components are gone, and
      // the item is accepted even though destruction has begun.
      if (ComponentCount() > 0)
        Dispatch(
            true, [this] { DestroyComponents(); }, true);
    } catch (...) {
      ReportTeardownFailure("liberar os formulários da sessão");
    }
    if (TOrvaneBaseClass* root = LiveRoot()) {
      try {
        root->RemoveSession(FUUID);
      } catch (...) {
        ReportTeardownFailure("retirar a sessão da tabela");
      }
    }
    {
      // The forms were freed above, so these raw pointers are cleared before anything can read
      // them dangling.
      std::lock_guard<std::mutex> g(FFormsLock);
      FVexloBaseClass = nullptr;
      FVexloForms.clear();
    }
    std::shared_ptr<TOrvaneCallBacks> callbacks;
    std::shared_ptr<void> data;
    std::shared_ptr<IOrvaneVexloInstance> instance;
    {
      // These are moved out under FDataLock and released after it, since their destructors may run
      // any code. A throw from one reset skips the later resets, but the locals still release
      // those objects when the lambda ends.
      std::lock_guard<std::mutex> g(FDataLock);
      callbacks = std::move(FIOrvaneCallBacks);
      data = std::move(FData);
      instance = std::move(FVexloInstance);
    }
    try {
      callbacks.reset();
      data.reset();
      instance.reset();
    } catch (...) {
      ReportTeardownFailure("liberar os dados da sessão");
    }
    {
      std::lock_guard<std::mutex> g(FDownloadsLock);
      FFileDownloads.clear();
    }
    std::vector<std::shared_ptr<TOrvaneSessionThread>> threads;
    {
      std::lock_guard<std::mutex> g(FCriticalThreadSession);
      // The flag is set and the pool copied under the pool lock, so Stop and Join below wait
      // without FCriticalThreadSession held.
      FThreadsStopped = true;
      threads = FThreads;
    }
    // Threads are stopped newest first, each joined before the next is stopped.
    for (auto it = threads.rbegin(); it != threads.rend(); ++it) {
      (*it)->Stop();
      (*it)->Join();
    }
    {
      std::lock_guard<std::mutex> g(FCriticalThreadSession);
      FThreads.clear();
    }
    // The temporary folder goes with the session: nothing can reach its
    // files any more, and sessions come and go all day.
    std::error_code ec;
    // Removal errors are ignored. malloc_trim then asks the C library to return freed heap memory
    // to the system.
    fs::remove_all(FPathSession, ec);
    malloc_trim(0);
    // The page's socket is disconnected last, after every piece of session state is gone.
    if (TOrvaneBaseClass* root = LiveRoot()) {
      try {
        root->OrvaneServerTCP().DisconnectWebSocketMessage(FToken, FUUID, true);
      } catch (...) {
        ReportTeardownFailure("desconectar a página da sessão");
      }
    }
  });
}

}  // namespace orvane
