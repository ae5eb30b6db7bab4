/*
 * TOrvaneBaseClass is the server root. It owns the TCP server, forwards the server's callbacks to
 * its own optional handlers, and keeps the session table keyed by UUID under CriticalSession. A
 * new page goes through ReserveNewSession, then AddSession, then ReleaseNewSession, all on the
 * same thread. Thread-local state ties the reservation, which counts toward the session limits, to
 * the session that follows. When a limit is reached, FindPlace picks an anonymous session to give
 * way, and ReserveNewSession closes it outside the lock and tries again. StartServer configures
 * the TCP server, prepares folders and starts a keeper thread. StopServer and the destructor undo
 * all of this.
 */
#include "orvane/server/Orvane.BaseClass.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <filesystem>
#include <utility>

#include "orvane/server/Orvane.Session.Sweeps.h"
#include "orvane/server/Orvane.Session.h"
#include "platform/core/Log.h"

namespace orvane {

namespace fs = std::filesystem;

// The constructor sets this. The destructor clears it only while it still points at that object.
std::atomic<TOrvaneBaseClass*> OrvaneBaseClassInstance{nullptr};

namespace {
const char* const kLogArea = "orvane";
// Static initialisation runs on the main thread.
const std::thread::id gMainThreadID = std::this_thread::get_id();
}  // namespace

std::thread::id MainThreadID() {
  return gMainThreadID;
}

TOrvaneBaseClass* OrvaneBaseClass() {
  return OrvaneBaseClassInstance.load();
}

// ---------------------------------------------------------------------------
// TOrvaneOptions

TOrvaneOptions::TOrvaneOptions() {
  // Database formats: dates as yyyy-mm-dd with '-', ',' as the decimal separator and '.' for
  // thousands.
  FDataBaseFormatSettings = TFormatSettings::Create("pt-BR");
  FDataBaseFormatSettings.ShortDateFormat = "yyyy-mm-dd";
  FDataBaseFormatSettings.DateSeparator = '-';
  FDataBaseFormatSettings.DecimalSeparator = ',';
  FDataBaseFormatSettings.ThousandSeparator = '.';
  // SetLanguage sets the page formats separately from the database ones.
  SetLanguage("pt-BR");
}

bool ValidNodeName(const std::string& AName) {
  // "node-1" passes. "node 1" fails on the space, and 33 characters fail on length.
  if (AName.empty() || AName.size() > 32) return false;
  for (char c : AName)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

void TOrvaneOptions::SetNodeName(const std::string& AValue) {
  // An empty name is accepted and clears the node name.
  if (!AValue.empty() && !ValidNodeName(AValue))
    throw EOrvaneError("Nome de nó inválido: \"" + AValue +
                       "\" (use até 32 letras, algarismos, \"-\" ou \"_\")");
  FNodeName = AValue;
}

std::vector<std::string> ParseAddressList(const std::string& AList) {
  std::vector<std::string> addresses;
  size_t start = 0;
  while (start <= AList.size()) {
    size_t comma = AList.find(',', start);
    std::string item =
        Trim(AList.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!item.empty()) {
      in_addr a4{};
      in6_addr a6{};
      // Each item must parse as an IPv4 or IPv6 address; a host name is refused.
      if (inet_pton(AF_INET, item.c_str(), &a4) != 1 && inet_pton(AF_INET6, item.c_str(), &a6) != 1)
        throw EOrvaneError("Endereço inválido: \"" + item +
                           "\" (use endereços IP, como 127.0.0.1)");
      addresses.push_back(item);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return addresses;
}

void TOrvaneOptions::SetTrustedProxies(const std::string& AValue) {
  // This call only validates. The raw text is stored and parsed again in StartServer.
  ParseAddressList(AValue);
  FTrustedProxies = AValue;
}

void TOrvaneOptions::SetAllowedOrigins(const std::string& AValue) {
  try {
    ParseOriginList(AValue);
  } catch (const std::invalid_argument& e) {
    // Rethrown as EOrvaneError, the same exception type the other setters throw.
    throw EOrvaneError(e.what());
  }
  FAllowedOrigins = AValue;
}

std::string TOrvaneOptions::TempFolder() const {
  std::string dir = FTempDirectory;
  if (dir.empty()) {
    // Root "/srv/app" gives "/srv/app/temp/" and no root gives "./temp/". A configured temp
    // directory only gains a trailing '/'.
    dir = FRootDirectory.empty() ? "./" : FRootDirectory;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    dir += "temp";
  }
  if (dir.back() != '/') dir += '/';
  return dir;
}

void TOrvaneOptions::SetLanguage(const std::string& AValue) {
  FLang = AValue;
  // Any other language changes FLang but leaves FFormatSettings as it was.
  if (SameText(AValue, "pt") || SameText(AValue, "pt-br"))
    FFormatSettings = TFormatSettings::Create("pt-BR");
}

// ---------------------------------------------------------------------------
// TOrvaneINIConfig

namespace {
const char* const kSection = "Vexlo Server Config";

std::string ExecutableFolder() {
  std::error_code ec;
  // /proc/self/exe resolves to the running program on Linux. If it cannot be read, the current
  // folder is used.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path().string();
}
}  // namespace

TOrvaneINIConfig::TOrvaneINIConfig()
    : FFileName((fs::path(ExecutableFolder()) / "Config.ini").string()) {
  // Unicode mode keeps values as UTF-8.
  FIni.SetUnicode(true);
}

TOrvaneINIConfig::~TOrvaneINIConfig() = default;

void TOrvaneINIConfig::SetFileName(const std::string& AFileName) {
  FFileName = AFileName;
}

CSimpleIniA& TOrvaneINIConfig::FileINIConfig() {
  // Each read reloads the file, so edits made while running are seen. Reset drops old values, so a
  // removed key reads as its default.
  FIni.Reset();
  FIni.LoadFile(FFileName.c_str());  // a missing file reads as empty
  return FIni;
}

int TOrvaneINIConfig::ServerPort(int ADefaultPort) {
  return static_cast<int>(FileINIConfig().GetLongValue(kSection, "Server Port", ADefaultPort));
}

std::string TOrvaneINIConfig::ServerName(const std::string& ADefaultServerName) {
  return FileINIConfig().GetValue(kSection, "Server Name", ADefaultServerName.c_str());
}

std::string TOrvaneINIConfig::ServerDescription(const std::string& ADefaultServerDescription) {
  return FileINIConfig().GetValue(kSection, "Server Description",
                                  ADefaultServerDescription.c_str());
}

void TOrvaneINIConfig::WriteServerIdentity(int APort, const std::string& AName,
                                           const std::string& ADescription) {
  CSimpleIniA& ini = FileINIConfig();
  ini.SetLongValue(kSection, "Server Port", APort);
  ini.SetValue(kSection, "Server Name", AName.c_str());
  ini.SetValue(kSection, "Server Description", ADescription.c_str());
  std::error_code ec;
  // Creates the parent folder if needed. A failure here surfaces through SaveFile below.
  if (fs::path folder = fs::path(FFileName).parent_path(); !folder.empty())
    fs::create_directories(folder, ec);
  // SimpleIni reports errors as negative codes.
  if (ini.SaveFile(FFileName.c_str()) < 0)
    throw EOrvaneError("Não foi possível gravar a configuração em \"" + FFileName + "\"");
}

// ---------------------------------------------------------------------------
// TOrvaneBaseClass

TOrvaneBaseClass::TOrvaneBaseClass(core::TComponent* AOwner)
    : core::TComponent(AOwner), FOrvaneServerTCP(std::make_unique<TOrvaneServerTCP>()) {
  TOrvaneServerTCP& s = *FOrvaneServerTCP;
  s.DefaultPort = FServerPort;
  s.MaxConnections = 0;
  s.ListenQueue = 0;
  s.OrvaneBaseClass = this;
  // Each callback forwards only when its handler is set. The lambdas capture this, and the
  // destructor resets FOrvaneServerTCP explicitly.
  s.OnGetHTML = [this](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r, TOrvaneWebSocketContext& c) {
    if (GetHTML) GetHTML(q, r, c);
  };
  s.OnReceiveMessage = [this](const TOrvaneWebSocketMessage& m, TOrvaneWebSocketContext& c,
                              std::string& a) {
    if (ReceiveMessage) ReceiveMessage(m, c, a);
  };
  s.OnGetFile = [this](const std::string& f, std::string& rf, std::string& rc, std::string& rr,
                       std::string& mt) {
    if (GetFile) GetFile(f, rf, rc, rr, mt);
  };
  s.OnFinishedGetHTML = [this](TOrvaneWebSocketContext& c) {
    if (FinishedGetHTML) FinishedGetHTML(c);
  };
  s.OnRESTData = [this](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r, TOrvaneWebSocketContext& c) {
    if (RESTData) RESTData(q, r, c);
  };
  s.OnDownloadData = [this](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                            TOrvaneWebSocketContext& c) {
    if (DownloadData) DownloadData(q, r, c);
  };
  // Published only after every callback has been set.
  OrvaneBaseClassInstance = this;
}

TOrvaneBaseClass::~TOrvaneBaseClass() {
  // A session being closed on a closer's thread still uses the root.
  JoinSessionClosers(true);
  BeginDestroy();
  try {
    StopServer();
  } catch (...) {
    // A destructor must not throw; the server goes with the root below.
    core::LogWarning(kLogArea, "o servidor não parou: " + core::CurrentExceptionText());
  }
  FOrvaneServerTCP.reset();
  {
    std::lock_guard<std::recursive_mutex> g(CriticalSession);
    FSessions.clear();
    FSessionCount = 0;
  }
  TOrvaneBaseClass* self = this;
  // Clears the global only if it still names this object, so a later root's registration survives.
  OrvaneBaseClassInstance.compare_exchange_strong(self, nullptr);
}

int TOrvaneBaseClass::GetServerPort() const {
  std::lock_guard<std::mutex> g(FLock);
  return FServerPort;
}

void TOrvaneBaseClass::SetServerPort(int APort) {
  if (APort < 0 || APort > 65535)
    throw EOrvaneError("Porta inválida: " + std::to_string(APort) + " (use de 1 a 65535)");
  std::lock_guard<std::mutex> g(FLock);
  FServerPort = APort;
  // StartServer sets DefaultPort again from GetServerPort. This keeps the two in step before then.
  FOrvaneServerTCP->DefaultPort = APort;
}

std::shared_ptr<IOrvaneSession> TOrvaneBaseClass::SessionByUUID(const std::string& AUUID) {
  std::lock_guard<std::recursive_mutex> g(CriticalSession);
  auto it = FSessions.find(AUUID);
  return it == FSessions.end() ? nullptr : it->second;
}

bool TOrvaneBaseClass::SessionValid(const std::string& AUUID) {
  std::shared_ptr<IOrvaneSession> s = SessionByUUID(AUUID);
  // A session is valid when it exists, is not closing and is not past its ExpireDate.
  return s && !s->Closing() && std::chrono::system_clock::now() <= s->ExpireDate();
}

bool TOrvaneBaseClass::SessionValid(const std::string& AToken, const std::string& AUUID) {
  std::shared_ptr<IOrvaneSession> s = SessionByUUID(AUUID);
  return s && !s->Closing() && std::chrono::system_clock::now() <= s->ExpireDate() &&
         TokenEquals(s->GetToken(), AToken);
}

std::shared_ptr<IOrvaneSession> TOrvaneBaseClass::SessionByFileDownload(const std::string& AKey) {
  if (AKey.empty()) return nullptr;
  // A link names its file only, not its session: the sessions are asked in
  // turn (each looks its key up in its own table).
  std::lock_guard<std::recursive_mutex> g(CriticalSession);
  const auto now = std::chrono::system_clock::now();
  // The scan holds the lock over all sessions, and the first live session that knows the key wins.
  for (const auto& [uuid, session] : FSessions)
    if (!session->Closing() && now <= session->ExpireDate() && !session->FileDownload(AKey).empty())
      return session;
  return nullptr;
}

std::shared_ptr<IOrvaneSession> TOrvaneBaseClass::SessionByThreadID(std::thread::id FThreadID) {
  return SessionByThreadID(FThreadID, true);
}

std::shared_ptr<IOrvaneSession> TOrvaneBaseClass::SessionByThreadID(std::thread::id FThreadID,
                                                                    bool AAlertErrorThreadID) {
  std::lock_guard<std::recursive_mutex> g(CriticalSession);
  // On the main thread no session applies: the call throws or returns null, depending on
  // AAlertErrorThreadID.
  if (FThreadID == MainThreadID()) {
    if (AAlertErrorThreadID)
      throw EOrvaneError("Error in Thread becouse ID is Main Thread: Error 7001");
    return nullptr;
  }
  for (const auto& [uuid, session] : FSessions) {
    // A session may own several threads, and each session's list is searched in turn.
    std::vector<std::thread::id> ids = session->GetThreadIDs();
    if (std::find(ids.begin(), ids.end(), FThreadID) != ids.end()) return session;
  }
  if (AAlertErrorThreadID)
    throw EOrvaneError("Error searching Session Thread, Session is nil: Error 7002");
  return nullptr;
}

void TOrvaneBaseClass::InstancePrimaryForm(const std::shared_ptr<IOrvaneSession>& AOrvaneSession) {
  // Without a controller no primary form is made.
  if (auto c = ServerController()) c->InstancePrimaryForm(AOrvaneSession);
}

bool TOrvaneBaseClass::Started() const {
  return FOrvaneServerTCP->Active();
}

std::shared_ptr<IVexloServerControllerBase> TOrvaneBaseClass::ServerController() const {
  std::lock_guard<std::mutex> g(FLock);
  return FServerController;
}

void TOrvaneBaseClass::SetServerController(
    std::shared_ptr<IVexloServerControllerBase> AController) {
  std::lock_guard<std::mutex> g(FLock);
  FServerController = std::move(AController);
}

namespace {

// The place this thread has reserved for a session it is about to add, and
// the browser address it is for.
thread_local bool tReserved = false;
thread_local std::string tReservedAddress;
// The session this thread added on its reservation, whose page it is still
// making.
thread_local std::string tMaking;

// A page whose WebSocket has been closed (or never opened) for this long,
// and that sent nothing meanwhile, is taken for gone when its address needs
// room for a new one.
constexpr auto kGoneAfter = std::chrono::seconds(10);

// The browser address a session was made for.
std::string AddressOf(IOrvaneSession& ASession) {
  IOrvaneSessionInfo* info = ASession.InfoConnection();
  return info ? info->IP() : std::string();
}

bool Anonymous(const std::shared_ptr<IOrvaneSession>& ASession) {
  return ASession && !ASession->Closing() && !ASession->LoggedIn();
}

}  // namespace

void TOrvaneBaseClass::AddSession(const std::shared_ptr<IOrvaneSession>& ASession) {
  std::lock_guard<std::recursive_mutex> g(CriticalSession);
  // A session with a UUID already in the table replaces the old entry.
  FSessions[ASession->GetUUID()] = ASession;
  // FSessionCount mirrors the table size, and SessionCount reads it without taking
  // CriticalSession.
  FSessionCount = FSessions.size();
  // A session added without a reservation on this thread changes nothing else.
  if (!tReserved) return;
  // The reserved place is released because the session now counts in FSessions itself.
  DropReservation();
  // Until its page is made (ReleaseNewSession) it never gives way.
  tMaking = ASession->GetUUID();
  FMaking.insert(tMaking);
}

void TOrvaneBaseClass::DropReservation() {
  tReserved = false;
  // Counts never go below zero. An address entry is erased when it reaches zero, so the map holds
  // only addresses with reservations.
  if (FReservedSessions > 0) --FReservedSessions;
  auto it = FReservedByAddress.find(tReservedAddress);
  if (it != FReservedByAddress.end() && --it->second == 0) FReservedByAddress.erase(it);
}

bool TOrvaneBaseClass::ReserveNewSession(const std::string& AAddress) {
  // A few rounds: the session chosen to give way may be closed by another
  // page meanwhile, and that page take its place.
  for (int round = 0; round < 4; ++round) {
    std::shared_ptr<IOrvaneSession> victim;
    {
      std::lock_guard<std::recursive_mutex> g(CriticalSession);
      // FindPlace runs under the lock. The victim is held by shared_ptr, so it outlives the lock.
      switch (FindPlace(AAddress, victim)) {
        case TPlace::Taken:
          return true;
        case TPlace::Refused:
          return false;
        case TPlace::GiveWay:
          break;
      }
    }
    FGiveWayLog.Log(core::TLogLevel::Info, kLogArea,
                    "uma sessão sem login de " + AddressOf(*victim) +
                        " foi fechada para dar lugar a uma página nova");
    // Closed outside the table's lock: closing takes it again and waits
    // for the session's work.
    try {
      victim->Close();
    } catch (...) {
      core::LogError(kLogArea, "a sessão não pôde ser fechada: " + core::CurrentExceptionText());
    }
  }
  // If four rounds of closing victims never free a place, the page is refused.
  return false;
}

TOrvaneBaseClass::TPlace TOrvaneBaseClass::FindPlace(const std::string& AAddress,
                                                     std::shared_ptr<IOrvaneSession>& AVictim) {
  const auto now = std::chrono::steady_clock::now();
  // A share of zero or less turns off the per-address limit.
  if (const int share = FOrvaneOptions.AnonymousSessionsPerAddress(); share > 0) {
    size_t held = 0;
    // held starts with this address's reservations that have not yet become sessions.
    if (auto r = FReservedByAddress.find(AAddress); r != FReservedByAddress.end()) held = r->second;
    // A page of the address that is gone (its WebSocket closed or never
    // opened a while ago, nothing sent since) gives way to the new one: a
    // tab closed or reloaded, behind the same address as its successor.
    std::shared_ptr<IOrvaneSession> gone;
    for (const auto& [uuid, session] : FSessions) {
      if (!Anonymous(session) || AddressOf(*session) != AAddress) continue;
      ++held;
      // A session still being made never counts as gone. Among gone sessions, the one with the
      // oldest activity is chosen.
      if (FMaking.count(uuid) == 0 && now - session->UnconnectedSince() > kGoneAfter &&
          now - session->LastActivity() > kGoneAfter &&
          (!gone || session->LastActivity() < gone->LastActivity()))
        gone = session;
    }
    // Example: with a share of 3, one reservation and two anonymous sessions from the address make
    // held 3. The page then displaces a gone session or is refused.
    if (held >= static_cast<size_t>(share)) {
      AVictim = gone;
      if (gone) return TPlace::GiveWay;
      // Stored as steady_clock ticks, which LastSessionShareRefusal turns back into a time point.
      FLastShareRefusal = now.time_since_epoch().count();
      FShareRefusalLog.Log(core::TLogLevel::Warning, kLogArea,
                           "página recusada: " + AAddress + " já tem " + std::to_string(held) +
                               " sessões sem login");
      return TPlace::Refused;
    }
  }
  const int limit = FOrvaneOptions.MaxSessions();
  // Live sessions and outstanding reservations both count: with a limit of 100, 98 sessions plus 2
  // reservations is full.
  if (limit > 0 && FSessions.size() + FReservedSessions >= static_cast<size_t>(limit)) {
    AVictim = SessionToGiveWay();
    return AVictim ? TPlace::GiveWay : TPlace::Refused;
  }
  // Taking a place raises both counters and marks this thread. AddSession or ReleaseNewSession
  // later drops the mark.
  ++FReservedSessions;
  ++FReservedByAddress[AAddress];
  tReserved = true;
  tReservedAddress = AAddress;
  return TPlace::Taken;
}

std::shared_ptr<IOrvaneSession> TOrvaneBaseClass::SessionToGiveWay() {
  // Per address: its anonymous sessions and the one idle longest.
  struct TShare {
    size_t Count = 0;
    std::shared_ptr<IOrvaneSession> Oldest;
    std::chrono::steady_clock::time_point OldestActivity;
  };
  std::map<std::string, TShare> shares;
  for (const auto& [uuid, session] : FSessions) {
    // Only anonymous sessions not being made can give way. Logged-in sessions are never chosen.
    if (!Anonymous(session) || FMaking.count(uuid) != 0) continue;
    TShare& share = shares[AddressOf(*session)];
    ++share.Count;
    auto activity = session->LastActivity();
    if (!share.Oldest || activity < share.OldestActivity) {
      share.Oldest = session;
      share.OldestActivity = activity;
    }
  }
  // The address holding the most gives way first, so that many pages from
  // a few addresses never push out the one page of another.
  const TShare* chosen = nullptr;
  // If address A holds 3 anonymous sessions and B holds 1, A's longest-idle session gives way. On
  // equal counts, the address with the older idle session is chosen.
  for (const auto& [address, share] : shares)
    if (!chosen || share.Count > chosen->Count ||
        (share.Count == chosen->Count && share.OldestActivity < chosen->OldestActivity))
      chosen = &share;
  return chosen ? chosen->Oldest : nullptr;
}

void TOrvaneBaseClass::ReleaseNewSession() {
  std::lock_guard<std::recursive_mutex> g(CriticalSession);
  // Drops whatever this thread still holds: a reservation AddSession never used, or the protection
  // of the session being made.
  if (tReserved) DropReservation();
  if (!tMaking.empty()) FMaking.erase(std::exchange(tMaking, std::string()));
}

std::chrono::steady_clock::time_point TOrvaneBaseClass::LastSessionShareRefusal() const {
  return std::chrono::steady_clock::time_point(
      std::chrono::steady_clock::duration(FLastShareRefusal.load()));
}

size_t TOrvaneBaseClass::SessionCount() {
  return FSessionCount;
}

void TOrvaneBaseClass::RemoveSession(const std::string& AUUID) {
  // Declared before the guard, so it is destroyed after the guard and a last reference is released
  // outside CriticalSession.
  std::shared_ptr<IOrvaneSession> keep;  // released after the lock
  std::lock_guard<std::recursive_mutex> g(CriticalSession);
  auto it = FSessions.find(AUUID);
  if (it != FSessions.end()) {
    keep = it->second;
    FSessions.erase(it);
    FSessionCount = FSessions.size();
  }
}

net::TSSLOptions& TOrvaneBaseClass::SSLOptions() {
  return FOrvaneServerTCP->OpenSSL()->SSLOptions;
}

void TOrvaneBaseClass::DoNewSession(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                                    const std::shared_ptr<IOrvaneSession>& ASession) {
  // Both calls run through the session's ExecThread: the controller is told first, then
  // OnNewSession.
  if (auto c = ServerController())
    ASession->ExecThread(
        true, [c, ASession] { c->DoSessionChange(TSessionChangeType::sctNewSession, ASession); });
  if (OnNewSession)
    ASession->ExecThread(true, [this, &ARequest, &AResponse, ASession] {
      OnNewSession(ARequest, AResponse, ASession);
    });
}

void TOrvaneBaseClass::DoCloseSession(const std::shared_ptr<IOrvaneSession>& ASession) {
  // The same order as for a new session: the controller first, then OnCloseSession.
  if (auto c = ServerController())
    ASession->ExecThread(
        true, [c, ASession] { c->DoSessionChange(TSessionChangeType::sctCloseSession, ASession); });
  if (OnCloseSession) ASession->ExecThread(true, [this, ASession] { OnCloseSession(ASession); });
}

void TOrvaneBaseClass::StartServer() {
  // FStartLock makes starting and stopping run one at a time.
  std::unique_lock<std::mutex> g(FStartLock);
  TOrvaneServerTCP& server = *FOrvaneServerTCP;
  // Starting a server that is already active does nothing.
  if (server.Active()) return;
  const TOrvaneOptions& o = FOrvaneOptions;
  const int port = GetServerPort();
  if (o.UseINIConfig()) {
    auto controller = ServerController();
    std::string name = controller ? controller->ServerName() : "";
    std::string description = controller ? controller->ServerDescription() : "";
    // In INI mode the port and the controller's identity are written first. A write failure throws
    // before the server starts.
    FINIConfig.WriteServerIdentity(port, name, description);
  }
  if (o.UseSSL()) {
    auto ssl = server.OpenSSL();
    // No client certificate is requested or checked.
    ssl->SSLOptions.VerifyPeer = false;
    ssl->SSLOptions.VerifyDepth = 0;
    ssl->Init();  // TLS 1.2 and later only
    server.InitSSL(ssl);
  }
  // Old bindings are cleared so the port and bind address below take effect.
  server.ClearBindings();
  server.DefaultPort = port;
  if (!o.BindAddress().empty()) server.DefaultBindAddress = o.BindAddress();
  server.SetNodeName(o.NodeName());
  server.SetTrustedProxies(ParseAddressList(o.TrustedProxies()));
  server.SetAllowedOrigins(ParseOriginList(o.AllowedOrigins()));
  std::string root = o.RootDirectory().empty() ? "./" : o.RootDirectory();
  if (root.back() != '/') root += '/';
  server.StaticFiles().RootDirectory = root;
  server.MaxContentLength = o.MaxContentLength();
  // Negative limits become zero.
  server.MaxConnections = std::max(0, o.MaxConnections());
  server.MaxConnectionsPerAddress = std::max(0, o.ConnectionsPerAddress());
  server.MaxFirstBytesPerAddress = std::max(0, o.PendingRequestsPerAddress());
  server.LogMessageText = o.LogMessageText();
  server.SetActive(true);

  // Throws when the path cannot be made a directory, for example when a file already has that
  // name.
  auto ensure = [](const fs::path& p) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) return;
    fs::create_directories(p, ec);
    if (ec || !fs::is_directory(p))
      throw EOrvaneError("Não foi possível criar a pasta \"" + p.string() +
                         "\": " + (ec ? ec.message() : "caminho ocupado por um arquivo"));
  };
  fs::path r(root);
  ensure(r);
  ensure(r / o.PathCSS());
  ensure(r / o.PathJS());
  fs::path temp(o.TempFolder());
  ensure(temp);
  fs::path sessions = temp / "Sessions";
  std::error_code ec, probe;
  // A server that stopped a moment ago may still be removing the folders of
  // its last sessions; try again briefly before giving up.
  for (int attempt = 0; attempt < 20; ++attempt) {
    ec.clear();
    // symlink_status checks a link itself instead of following it. A missing folder ends the loop
    // at once.
    if (!fs::exists(fs::symlink_status(sessions, probe))) break;
    fs::remove_all(sessions, ec);
    if (!ec) break;
    // Up to 20 tries, 50 ms apart, about one second in all.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ec)
    throw EOrvaneError("Não foi possível esvaziar a pasta \"" + sessions.string() +
                       "\": " + ec.message());
  // The folder is made again, empty, for this run's sessions.
  ensure(sessions);
  StartSessionKeeper();
}

void TOrvaneBaseClass::StartSessionKeeper() {
  const int abandoned = FOrvaneOptions.AbandonedSessionTimeout();
  const int idle = FOrvaneOptions.AnonymousIdleTimeout();
  // No keeper starts when both limits are off or one is already running.
  if ((abandoned <= 0 && idle <= 0) || FSessionKeeper.joinable()) return;
  {
    std::lock_guard<std::mutex> g(FKeeperLock);
    FKeeperStop = false;
  }
  // Looks a few times per time limit, at least every 30 seconds.
  int shortest = std::min(abandoned > 0 ? abandoned : INT_MAX, idle > 0 ? idle : INT_MAX);
  auto period = std::chrono::seconds(std::clamp(shortest / 4, 1, 30));
  FSessionKeeper = std::thread([this, period, abandoned, idle] {
    std::unique_lock<std::mutex> l(FKeeperLock);
    // wait_for returns true once FKeeperStop is set, which ends the loop, and false after each
    // period. The checks then run with the lock released, so StopSessionKeeper can set the flag
    // meanwhile.
    while (!FKeeperWake.wait_for(l, period, [this] { return FKeeperStop; })) {
      l.unlock();
      if (abandoned > 0) CloseAbandonedSessions(*this, std::chrono::seconds(abandoned));
      if (idle > 0) CloseIdleAnonymousSessions(*this, std::chrono::seconds(idle));
      l.lock();
    }
  });
}

void TOrvaneBaseClass::StopSessionKeeper() {
  if (!FSessionKeeper.joinable()) return;
  {
    std::lock_guard<std::mutex> g(FKeeperLock);
    FKeeperStop = true;
  }
  FKeeperWake.notify_all();
  // After the notify, the thread sees the flag at its wait and exits, and join waits for that.
  FSessionKeeper.join();
}

void TOrvaneBaseClass::CloseSessionLater(const std::string& AUUID) {
  // Closers that have finished are joined first, so the list holds only running threads.
  JoinSessionClosers(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard<std::mutex> g(FClosersLock);
  // Closing runs on its own thread, so the caller does not wait. The session is looked up again
  // there and may already be gone.
  std::thread closer([this, AUUID, done] {
    try {
      if (std::shared_ptr<IOrvaneSession> session = SessionByUUID(AUUID)) session->Close();
    } catch (...) {
      core::LogError(kLogArea, "a sessão não pôde ser fechada: " + core::CurrentExceptionText());
    }
    done->store(true);
  });
  // The shared flag lets JoinSessionClosers spot a finished thread without blocking.
  FClosers.push_back({std::move(closer), done});
}

void TOrvaneBaseClass::JoinSessionClosers(bool AAll) {
  std::vector<TSessionCloser> finished;
  {
    std::lock_guard<std::mutex> g(FClosersLock);
    for (auto it = FClosers.begin(); it != FClosers.end();)
      if (AAll || it->Done->load()) {
        finished.push_back(std::move(*it));
        it = FClosers.erase(it);
      } else {
        ++it;
      }
  }
  for (TSessionCloser& c : finished)
    if (c.Thread.joinable()) c.Thread.join();
}

void TOrvaneBaseClass::StopServer() {
  // All closers are joined before FStartLock is taken.
  JoinSessionClosers(true);
  std::lock_guard<std::mutex> g(FStartLock);
  StopSessionKeeper();
  // Deactivates the server, closes open connections and clears the bindings. StartServer sets the
  // bindings again.
  FOrvaneServerTCP->SetActive(false);
  FOrvaneServerTCP->CloseAllConnection();
  FOrvaneServerTCP->ClearBindings();
}

}  // namespace orvane
