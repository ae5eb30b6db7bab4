/*
 * Runs the program as a web server. TServerController answers the engine's session events: it logs
 * each change, optionally into a session-log dataset guarded by FLogLock, and opens each new
 * session's primary form, taking a login through to the menu. Options come from a table of flags
 * and environment variables into TWebOptions; variables are read first, so arguments win. TWebNode
 * wires together the engine, the form manager, the controller and the page producer. Start refuses
 * accounts with the demo password, starts the server and a once-a-minute sweeper, and Stop undoes
 * this in order. RunWebServer blocks the stop signals, starts a node and waits for one of them.
 */
#include "app/uServerController.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/uConfig.h"
#include "app/uContas.h"
#include "app/uDM.h"
#include "app/uLogin.h"
#include "app/uMenu.h"
#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.HTML.h"
#include "orvane/server/Orvane.Session.Log.h"
#include "orvane/server/Orvane.Session.Sweeps.h"
#include "orvane/server/Orvane.Session.h"
#include "platform/db/DB.h"
#include "platform/db/FireBird.Health.h"
#include "platform/db/FireBird.h"
#include "vexlo/Vexlo.Forms.h"
#include "vexlo/Vexlo.Instance.h"
#include "vexlo/Vexlo.Manager.h"
#include "vexlo/Vexlo.h"
#include "vexlo/adapters/Vexlo.VCLObj.h"

namespace app {

namespace {

const char* const kLogArea = "web";

// Every enumerator has its text; "?" comes back only for a value outside the enumeration.
const char* NoticeName(orvane::TSessionChangeType AType) {
  using orvane::TSessionChangeType;
  switch (AType) {
    case TSessionChangeType::sctNewSession:
      return "nova";
    case TSessionChangeType::sctCloseSession:
      return "fechada";
    case TSessionChangeType::sctActiveSession:
      return "ativa";
    case TSessionChangeType::sctClosingSession:
      return "fechando";
    case TSessionChangeType::sctExpireSession:
      return "expirada";
    case TSessionChangeType::sctStabilizedConnectioSession:
      return "conectada";
    case TSessionChangeType::sctLostConnectioSession:
      return "conexão perdida";
    case TSessionChangeType::sctReconnectedSession:
      return "reconectada";
    case TSessionChangeType::sctDestroySession:
      return "destruída";
  }
  return "?";
}

}  // namespace

void TServerController::DoSessionChange(orvane::TSessionChangeType AType,
                                        const std::shared_ptr<orvane::IOrvaneSession>& ASession) {
  // The session's identifier is a credential: the line names the browser's
  // address instead.
  std::string ip;
  // A null session, or one without connection info, leaves the address empty; the line then names
  // only the change, as "sessão nova".
  if (orvane::IOrvaneSessionInfo* info = ASession ? ASession->InfoConnection() : nullptr)
    ip = info->IP();
  core::LogInfo(kLogArea,
                std::string("sessão ") + NoticeName(AType) + (ip.empty() ? "" : " de ") + ip);
  // The lock covers both the null test and the write, so KeepSessionLog cannot drop the dataset
  // while a line is being written into it.
  std::lock_guard<std::mutex> g(FLogLock);
  if (!FCDSLog || !ASession) return;
  // A failed write is logged and swallowed, so it never escapes into the engine's session-change
  // call.
  try {
    orvane::WriteSessionLog(*FCDSLog, *ASession, NoticeName(AType));
  } catch (const std::exception& e) {
    core::LogError(kLogArea, std::string("registro da sessão falhou: ") + e.what());
  }
}

void TServerController::InstancePrimaryForm(
    const std::shared_ptr<orvane::IOrvaneSession>& ASession) {
  // Null sessions, and sessions whose instance is not a TVexloInstance, get no form.
  auto registry = std::dynamic_pointer_cast<vexlo::TVexloInstance>(
      ASession ? ASession->GetVexloInstance() : nullptr);
  if (!registry) return;
  vexlo::IVexloManager* manager = vexlo::VexloManager();
  // The manager's primary class wins; TfLogin is the fallback when there is no manager or it names
  // no class.
  core::TComponentClass primary = manager && manager->GetPrimaryFormClass()
                                      ? manager->GetPrimaryFormClass()
                                      : &TfLogin::StaticClass();
  // The form gets its bridge object as it is created on this session thread.
  auto* form = dynamic_cast<vexlo::TVexloForm*>(registry->CreateInstance(primary));
  if (!form || !form->Vexlo()) return;
  // Any primary form other than the login is just shown, with no continuation.
  auto* login = dynamic_cast<TfLogin*>(form);
  if (!login) {
    form->Show();
    return;
  }
  // As the program starts on the desktop: the login runs modally and, once
  // it closes on valid credentials, the menu shows. The wait is not a
  // thread: the rest runs when the login closes. (The session owns the
  // login and its registry; both outlive this continuation's run.)
  orvane::IOrvaneSession* session = ASession.get();
  vexlo::TVexloInstance* forms = registry.get();
  login->ShowModal([session, forms](ui::TModalResult) {
    // A session that is already closing or destroyed when the login ends gets no menu.
    if (session->Closing() || session->Destroying()) return;
    auto* done = forms->GetInstance<TfLogin>();
    // The login name is read before the login is destroyed two lines below; without a login
    // instance, the session user becomes empty.
    const std::string user = done ? done->edtLogin->Text() : std::string();
    if (orvane::IOrvaneSessionInfo* info = session->InfoConnection()) info->SetUser(user);
    forms->DestroyInstance(&TfLogin::StaticClass());
    // The session's data module comes before the menu, so that it goes
    // after the menu and its tabs when the session ends (a component's
    // owned components go last-made first).
    (void)static_cast<TDM*>(DM);
    // The menu, modal as on the desktop; its "Sair" ends the session.
    auto* menu = forms->CreateInstance<TfMenu>();
    menu->ShowModal([](ui::TModalResult) {});
  });
}

void TServerController::KeepSessionLog(bool AKeep) {
  std::lock_guard<std::mutex> g(FLogLock);
  // False drops the dataset and its rows. True creates one only when none exists, so calling it
  // again with true keeps the lines already written.
  if (!AKeep)
    FCDSLog.reset();
  else if (!FCDSLog)
    FCDSLog.reset(orvane::CreateSessionLogDataSet(nullptr));
}

std::shared_ptr<db::TMemDataSet> TServerController::SessionLog() {
  std::lock_guard<std::mutex> g(FLogLock);
  // The caller gets its own shared reference, which keeps the dataset alive even if
  // KeepSessionLog(false) then drops the controller's.
  return FCDSLog;
}

namespace {

// One option: its flag, its environment variable and how a text sets it;
// whether the desktop takes it too.
struct TOptionSpec {
  // The command-line name, matched exactly or as the part before "=".
  const char* Flag;
  // Read before the arguments; its name is also the AWhere of errors about its value.
  const char* Variable;
  // Parses AValue into the options and throws through Refuse, with AWhere in the message, when the
  // value is wrong.
  std::function<void(TWebOptions&, const std::string& AWhere, const std::string& AValue)> Set;
  // True only for options the desktop mode also reads; in the table, that is only --log-level.
  bool BothModes = false;
};

[[noreturn]] void Refuse(const std::string& AWhere, const std::string& AWhat) {
  // Every rejected value ends here, with a message that starts with the flag or variable that
  // carried it, as "--port: valor inválido ...".
  throw std::invalid_argument(AWhere + ": " + AWhat);
}

// A whole decimal number within [AMin, AMax].
int64_t Number(const std::string& AWhere, const std::string& AText, int64_t AMin, int64_t AMax,
               const std::string& AExpected) {
  int64_t value = 0;
  // from_chars takes an optional minus sign and digits only, and reports out-of-range values as an
  // error. A plus sign, a space or trailing text fails: "80" gives 80, "80x" stops before "x" and
  // is refused, and "" is refused by the empty test.
  auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
  if (AText.empty() || ec != std::errc() || end != AText.data() + AText.size() || value < AMin ||
      value > AMax)
    Refuse(AWhere, "valor inválido \"" + AText + "\" (" + AExpected + ")");
  return value;
}

// A time: a number of seconds, or a number followed by s, m, h or d.
int64_t Seconds(const std::string& AWhere, const std::string& AText, int64_t AMaxSeconds) {
  // Only the last character is tested, so at most one suffix is removed: "90m" gives digits "90"
  // and unit 60, while "60hs" leaves "60h", which Number refuses.
  static const std::pair<char, int64_t> kUnits[] = {{'s', 1}, {'m', 60}, {'h', 3600}, {'d', 86400}};
  std::string digits = AText;
  int64_t unit = 1;
  for (const auto& [suffix, seconds] : kUnits)
    if (!digits.empty() && digits.back() == suffix) {
      digits.pop_back();
      unit = seconds;
      break;
    }
  const std::string expected = "use segundos, ou um número seguido de s, m, h ou d, como 60h";
  int64_t value = Number(AWhere, digits, 0, AMaxSeconds, expected);
  // The digits are first bounded by AMaxSeconds itself, and the product is bounded here before it
  // is made, so the multiplication never overflows. For --session-expiry, bounded by 10·365·86400
  // = 315360000, "60h" gives 60·3600 = 216000. "3651d" fails because 3651 > 315360000 / 86400 =
  // 3650.
  if (value > AMaxSeconds / unit) Refuse(AWhere, "tempo longo demais: \"" + AText + "\"");
  return value * unit;
}

const std::vector<TOptionSpec>& OptionSpecs() {
  // Built once. Environment variables are read in this order, and an argument matches the first
  // entry whose flag fits and which the mode reads.
  static const std::vector<TOptionSpec> kSpecs = {
      {"--port", "TAMBLO_PORT",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         o.Port = static_cast<int>(Number(w, v, 1, 65535, "use um número de 1 a 65535"));
       }},
      {"--bind", "TAMBLO_BIND",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         in_addr a4{};
         in6_addr a6{};
         // Only a numeric IPv4 or IPv6 address is taken; a host name such as localhost is refused.
         if (inet_pton(AF_INET, v.c_str(), &a4) != 1 && inet_pton(AF_INET6, v.c_str(), &a6) != 1)
           Refuse(w, "endereço inválido \"" + v +
                         "\" (use um endereço IP desta máquina, como 127.0.0.1 ou 0.0.0.0)");
         o.BindAddress = v;
       }},
      {"--web-root", "TAMBLO_WEB_ROOT",
       [](TWebOptions& o, const std::string&, const std::string& v) { o.WebRoot = v; }},
      {"--temp-dir", "TAMBLO_TEMP_DIR",
       [](TWebOptions& o, const std::string&, const std::string& v) { o.TempDirectory = v; }},
      {"--ini-file", "TAMBLO_INI_FILE",
       [](TWebOptions& o, const std::string&, const std::string& v) { o.IniFile = v; }},
      {"--node", "TAMBLO_NODE",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         if (!orvane::ValidNodeName(v))
           Refuse(w, "nome de nó inválido \"" + v +
                         "\" (use até 32 letras sem acento, algarismos, \"-\" ou \"_\")");
         o.NodeName = v;
       }},
      {"--trusted-proxy", "TAMBLO_TRUSTED_PROXY",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         try {
           // The list is parsed only to check it; the raw text is what is stored and later passed
           // to the engine.
           orvane::ParseAddressList(v);
         } catch (const std::exception& e) {
           Refuse(w, e.what());
         }
         o.TrustedProxies = v;
       }},
      {"--allowed-origin", "TAMBLO_ALLOWED_ORIGIN",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         try {
           orvane::ParseOriginList(v);
         } catch (const std::exception& e) {
           Refuse(w, e.what());
         }
         o.AllowedOrigins = v;
       }},
      {"--session-expiry", "TAMBLO_SESSION_EXPIRY",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         // The minimum is checked after conversion, so "59" and "0" are refused while "1m" is
         // taken.
         o.SessionExpireSeconds = Seconds(w, v, int64_t(10) * 365 * 86400);
         if (o.SessionExpireSeconds < 60) Refuse(w, "uma sessão precisa valer pelo menos 1 minuto");
       }},
      {"--abandoned-after", "TAMBLO_ABANDONED_AFTER",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         o.AbandonedSessionTimeout = static_cast<int>(Seconds(w, v, int64_t(30) * 86400));
       }},
      {"--max-sessions", "TAMBLO_MAX_SESSIONS",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         // The four count limits share this range and message; 0 passes the range check.
         o.MaxSessions =
             static_cast<int>(Number(w, v, 0, 1000000, "use um número; 0 é sem limite"));
       }},
      {"--max-connections", "TAMBLO_MAX_CONNECTIONS",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         o.MaxConnections =
             static_cast<int>(Number(w, v, 0, 1000000, "use um número; 0 é sem limite"));
       }},
      {"--anonymous-per-address", "TAMBLO_ANONYMOUS_PER_ADDRESS",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         o.AnonymousPerAddress =
             static_cast<int>(Number(w, v, 0, 1000000, "use um número; 0 é sem limite"));
       }},
      {"--anonymous-idle", "TAMBLO_ANONYMOUS_IDLE",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         o.AnonymousIdleTimeout = static_cast<int>(Seconds(w, v, int64_t(30) * 86400));
       }},
      {"--connections-per-address", "TAMBLO_CONNECTIONS_PER_ADDRESS",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         o.ConnectionsPerAddress =
             static_cast<int>(Number(w, v, 0, 1000000, "use um número; 0 é sem limite"));
       }},
      {"--pending-per-address", "TAMBLO_PENDING_PER_ADDRESS",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         o.PendingPerAddress =
             static_cast<int>(Number(w, v, 0, 1000000, "use um número; 0 é sem limite"));
       }},
      {"--log-level", "TAMBLO_LOG_LEVEL",
       [](TWebOptions& o, const std::string& w, const std::string& v) {
         std::optional<core::TLogLevel> level = core::ParseLogLevel(v);
         if (!level)
           Refuse(w,
                  "nível de registro inválido \"" + v + "\" (use error, warning, info ou debug)");
         o.LogLevel = *level;
       },
       true},
  };
  return kSpecs;
}

}  // namespace

namespace {

// Reads the options from the environment, then the arguments. With ARest
// only the options both modes take are read and any other argument goes to
// ARest; without it an argument that is no option is refused.
TWebOptions ReadOptions(const std::vector<std::string>& AArgs, const TGetEnv& AGetEnv,
                        std::vector<std::string>* ARest) {
  TWebOptions o;
  // A null AGetEnv falls back to std::getenv; any other source can be passed in its place.
  TGetEnv getEnv = AGetEnv ? AGetEnv : [](const char* AName) { return std::getenv(AName); };
  // Without ARest every entry is read. With ARest only the BothModes ones are, so in desktop mode
  // "--port" is no option and goes to ARest.
  auto read = [ARest](const TOptionSpec& ASpec) { return !ARest || ASpec.BothModes; };
  for (const TOptionSpec& spec : OptionSpecs())
    if (const char* v = getEnv(spec.Variable); read(spec) && v && *v) spec.Set(o, spec.Variable, v);
  for (size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& arg = AArgs[i];
    // These two switches take no value and exist only in web mode; with ARest they fall through to
    // ARest like any other argument.
    if (!ARest && arg == "--log-messages") {
      o.LogMessageText = true;
      continue;
    }
    if (!ARest && arg == "--demo") {
      o.Demo = true;
      continue;
    }
    std::string flag = arg, value;
    bool inline_ = false;
    // Only an argument that starts with "--" and holds "=" is split, at the first "=".
    // "--port=8080" gives flag "--port" and value "8080", and "--bind=::1" keeps "::1".
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      flag = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inline_ = true;
    }
    auto spec = std::find_if(OptionSpecs().begin(), OptionSpecs().end(),
                             [&](const TOptionSpec& s) { return flag == s.Flag && read(s); });
    // In desktop mode an unknown argument goes to ARest whole; with a separate value, as
    // "--db-host x", flag and value land there as two entries in order.
    if (spec == OptionSpecs().end()) {
      if (ARest) {
        ARest->push_back(arg);
        continue;
      }
      throw std::invalid_argument("opção desconhecida no modo web: " + arg +
                                  " (tamblo --help lista as opções)");
    }
    // A separate value is the next argument, whatever it looks like: "--port --bind" takes
    // "--bind" as the port and fails its number check.
    if (!inline_) {
      if (i + 1 >= AArgs.size()) throw std::invalid_argument(flag + " precisa de um valor");
      value = AArgs[++i];
    }
    // Both "--port=" and an empty next argument are refused here.
    if (value.empty()) throw std::invalid_argument(flag + " precisa de um valor");
    // A later occurrence overwrites an earlier one, and any argument overwrites the value read
    // from the variable above.
    spec->Set(o, flag, value);
  }
  return o;
}

}  // namespace

TWebOptions ParseWebArguments(const std::vector<std::string>& AArgs, const TGetEnv& AGetEnv) {
  // Web mode: every option is read, and an argument that is no option throws.
  return ReadOptions(AArgs, AGetEnv, nullptr);
}

core::TLogLevel ParseLogLevelArguments(const std::vector<std::string>& AArgs,
                                       std::vector<std::string>& ARest, const TGetEnv& AGetEnv) {
  // ARest is emptied first, so it holds only this call's leftover arguments.
  ARest.clear();
  return ReadOptions(AArgs, AGetEnv, &ARest).LogLevel;
}

std::string UsageText() {
  // The web-mode entries and --log-level name the same flags and variables as OptionSpecs and the
  // two switches in ReadOptions, so a change to one needs the other.
  return R"(Uso:
  tamblo [opções do banco de dados] [--log-level NÍVEL]
      Abre o Tamblo em janelas (precisa de uma tela).
  tamblo --web [opções]
      Serve o Tamblo a navegadores até receber SIGTERM ou Ctrl+C; ao parar,
      encerra as sessões (fecha os formulários e as conexões com o banco).
  tamblo --create-user LOGIN --profile PERFIL [--name "NOME COMPLETO"]
      Cria uma conta (perfis: Administrador, Atendente). A senha é pedida
      duas vezes sem eco; sem terminal, vem da entrada padrão.
  tamblo --passwd LOGIN
      Troca a senha de uma conta, pedida do mesmo modo.
  tamblo --help
      Mostra esta ajuda.

Cada opção tem também uma variável de ambiente (à direita); um valor na
linha de comando vale sobre o da variável. TEMPO: segundos, ou um número
seguido de s, m, h ou d (por exemplo 90m).

Banco de dados (os dois modos):
  --db-host HOST                        TAMBLO_DB_HOST
      Servidor Firebird.
  --db-path CAMINHO                     TAMBLO_DB_PATH
      Caminho do banco como o servidor o vê; sem --db-host, arquivo aberto
      pelo motor embutido (padrão data/tamblo.fdb).
  --db-port N                           TAMBLO_DB_PORT
      Porta do servidor Firebird (padrão 3050).
  --db-user USUÁRIO                     TAMBLO_DB_USER
      Usuário do Firebird com que o programa trabalha (padrão SYSDBA; para
      os nós web, um usuário só com os direitos de que precisam:
      scripts/dbuser).
  --db-password-file ARQUIVO            TAMBLO_DB_PASSWORD_FILE
      Arquivo cuja primeira linha é a senha desse usuário (padrão: a senha
      fixa do módulo de dados). A variável TAMBLO_DB_PASSWORD dá a senha
      diretamente; um arquivo vale sobre ela. A senha nunca vai para o log.

Registro (os dois modos):
  --log-level NÍVEL                     TAMBLO_LOG_LEVEL
      Quanto se escreve no erro padrão (o journal, sob o systemd), uma
      linha por evento: error, warning, info (padrão) ou debug.

Modo web:
  --port N                              TAMBLO_PORT
      Porta (padrão 8888).
  --bind ENDEREÇO                       TAMBLO_BIND
      Endereço em que escuta (padrão 0.0.0.0: todos; 127.0.0.1: só esta
      máquina, por exemplo atrás de um nginx na mesma máquina).
  --web-root PASTA                      TAMBLO_WEB_ROOT
      Pasta dos arquivos da web: modelos de página, css/, js/, imagens
      (padrão wwwroot/, relativa à pasta de trabalho).
  --temp-dir PASTA                      TAMBLO_TEMP_DIR
      Pasta das pastas temporárias das sessões, esvaziada a cada início
      (padrão temp/ dentro da pasta da web). Nós que usam a mesma pasta da
      web precisam de uma cada um.
  --ini-file ARQUIVO                    TAMBLO_INI_FILE
      Config.ini em que o nó grava porta, nome e descrição a cada início
      (padrão: ao lado do programa).
  --node NOME                           TAMBLO_NODE
      Nome deste nó atrás de um proxy (letras, algarismos, "-", "_"): as
      páginas levam o cookie tamblo_node=NOME, pelo qual o proxy manda cada
      navegador ao nó que guarda a sua sessão.
  --trusted-proxy ENDEREÇOS             TAMBLO_TRUSTED_PROXY
      Endereços (separados por vírgula) dos proxies à frente do nó, como o
      nginx: o cabeçalho X-Real-IP dos pedidos deles dá o endereço do
      navegador (o IP da sessão), e X-Forwarded-Proto e X-Forwarded-Host
      o endereço que o navegador usou; os de qualquer outro são ignorados.
  --allowed-origin ORIGENS              TAMBLO_ALLOWED_ORIGIN
      Origens (separadas por vírgula, como https://ouvidoria.prefeitura.gov.br)
      cujas páginas também podem abrir o WebSocket, gravar linhas de grade e
      enviar arquivos. Sem ela, só a origem do próprio pedido (atrás de um
      proxy confiável, a que o proxy atende); pedidos de páginas de outra
      origem recebem 403.
  --session-expiry TEMPO                TAMBLO_SESSION_EXPIRY
      Validade de uma sessão desde a última mensagem da página (padrão 60h).
  --abandoned-after TEMPO               TAMBLO_ABANDONED_AFTER
      Fecha a sessão cuja página ficou esse tempo sem conexão (padrão 180s;
      0: nunca).
  --max-sessions N                      TAMBLO_MAX_SESSIONS
      Sessões ao mesmo tempo (padrão 1000; 0: sem limite). No limite, a
      página nova fecha a sessão sem login parada há mais tempo do endereço
      que tem mais delas; uma sessão com login nunca é fechada para isso.
      Sem nenhuma para fechar, a página recebe "Servidor ocupado".
  --anonymous-per-address N             TAMBLO_ANONYMOUS_PER_ADDRESS
      Sessões sem login (páginas de login abertas) de um mesmo endereço de
      navegador (padrão 20; 0: sem limite). Além disso, a página desse
      endereço já fechada há mais tempo dá lugar à nova; sem nenhuma, a
      página recebe "Servidor ocupado". Atrás de um proxy confiável o
      endereço é o do X-Real-IP.
  --anonymous-idle TEMPO                TAMBLO_ANONYMOUS_IDLE
      Fecha a sessão sem login cuja página ficou esse tempo sem enviar
      mensagem, mesmo com o WebSocket aberto (padrão 10m; 0: nunca).
  --max-connections N                   TAMBLO_MAX_CONNECTIONS
      Conexões ao mesmo tempo (padrão 2000; 0: sem limite). No limite, a
      conexão nova toma o lugar da mais antiga que ainda não terminou de
      mandar o pedido ou de um WebSocket sem sessão.
  --connections-per-address N           TAMBLO_CONNECTIONS_PER_ADDRESS
      Conexões abertas de um mesmo endereço (padrão 200; 0: sem limite).
  --pending-per-address N               TAMBLO_PENDING_PER_ADDRESS
      Conexões de um mesmo endereço que ainda estão mandando o cabeçalho do
      pedido (padrão 32; 0: sem limite). Estes dois limites não valem para
      os proxies de --trusted-proxy, que limitam cada navegador por si.
  --demo
      Serve mesmo com contas que ainda têm a senha de demonstração (o banco
      de demonstração); sem esta opção o nó não inicia enquanto alguma conta
      tiver a senha publicada. scripts/run --web a usa no banco embutido.
  --log-messages
      Escreve no erro padrão o texto inteiro de cada mensagem recebida,
      senhas digitadas inclusive (só para depuração).

Saúde: GET /health responde, sem criar sessão, 200 e
  {"status":"ok","node":"...","sessions":N,"connections":N,"websockets":N,
  "database":"ok"} (503 e "stopping" enquanto o nó para), para
  balanceadores e monitores. O status é "degraded", com "reason", quando o
  servidor Firebird está fora do ar ("database" diz "unreachable", ou
  "refused" quando ele recusa o usuário, a senha ou o arquivo; o nó pergunta
  ao servidor a cada 2 segundos), quando sessões ou conexões passam de 4/5
  do limite ou quando um endereço atingiu o seu limite no último minuto.
)";
}

void InstallSessionHooks() {
  vexlo::RegisterVexloVCLObjs();
  // Each session gets a fresh TVexloInstance with the owner the engine passes.
  orvane::SetOrvaneVexloInstanceFactory(
      [](core::TComponent* AOwner) { return std::make_shared<vexlo::TVexloInstance>(AOwner); });
  orvane::SetOrvaneSessionLanguageSource([] {
    vexlo::IVexloManager* manager = vexlo::VexloManager();
    // With no manager installed, the sessions' language is "Portuguese".
    return manager ? manager->GetLanguage() : std::string("Portuguese");
  });
}

void ConfigureWebEngine(orvane::TOrvaneBaseClass& AEngine, const TWebOptions& AOptions) {
  orvane::TOrvaneOptions& o = AEngine.GetOptions();
  // An empty web root becomes "wwwroot/"; every other option is copied unchanged, empty or zero
  // ones included.
  o.SetRootDirectory(AOptions.WebRoot.empty() ? "wwwroot/" : AOptions.WebRoot);
  o.SetPathCSS("css");
  o.SetPathJS("js");
  o.SetIncludeJQuery(true);
  o.SetBindAddress(AOptions.BindAddress);
  o.SetTempDirectory(AOptions.TempDirectory);
  o.SetNodeName(AOptions.NodeName);
  o.SetTrustedProxies(AOptions.TrustedProxies);
  o.SetAllowedOrigins(AOptions.AllowedOrigins);
  o.SetSessionExpireSeconds(AOptions.SessionExpireSeconds);
  o.SetAbandonedSessionTimeout(AOptions.AbandonedSessionTimeout);
  o.SetMaxSessions(AOptions.MaxSessions);
  o.SetMaxConnections(AOptions.MaxConnections);
  o.SetAnonymousSessionsPerAddress(AOptions.AnonymousPerAddress);
  o.SetAnonymousIdleTimeout(AOptions.AnonymousIdleTimeout);
  o.SetConnectionsPerAddress(AOptions.ConnectionsPerAddress);
  o.SetPendingRequestsPerAddress(AOptions.PendingPerAddress);
  o.SetLogMessageText(AOptions.LogMessageText);
  // The INI file name is changed only when one was given.
  if (!AOptions.IniFile.empty()) AEngine.INIConfig().SetFileName(AOptions.IniFile);
}

TWebNode::TWebNode(const TWebOptions& AOptions)
    : FOptions(AOptions),
      FEngine(std::make_unique<orvane::TOrvaneBaseClass>()),
      FController(std::make_shared<TServerController>()) {
  FEngine->SetServerPort(FOptions.Port);
  ConfigureWebEngine(*FEngine, FOptions);
  auto manager = std::make_shared<vexlo::TVexloManager>();
  manager->SetOrvane(FEngine.get());
  manager->SetPrimaryFormClass(&TfLogin::StaticClass());
  // Installed as the manager that vexlo::VexloManager() returns, which InstancePrimaryForm and the
  // language source read; the destructor sets it back to null.
  vexlo::SetVexloManager(manager);
  InstallSessionHooks();
  FEngine->SetServerController(FController);
  // The page producer (with the message dispatcher) serves the engine's
  // pages, files, messages and downloads.
  FPages = std::make_unique<orvane::TOrvaneServerHTML>(*FEngine);
}

TWebNode::~TWebNode() {
  try {
    // Stop runs first, so the server and the sweeper are down before the resets below destroy what
    // they use.
    Stop();
  } catch (...) {
    // A destructor must not throw; what is left goes with the engine below.
    core::LogError(kLogArea, "o nó não parou: " + core::CurrentExceptionText());
  }
  // No connection thread calls the page producer once the server stopped.
  FPages.reset();
  // The page producer goes before the engine, because it was built over *FEngine.
  FEngine.reset();
  // The three global hooks go back to null, so nothing calls into this node's manager or factories
  // after it is gone.
  vexlo::SetVexloManager(nullptr);
  orvane::SetOrvaneVexloInstanceFactory(nullptr);
  orvane::SetOrvaneSessionLanguageSource(nullptr);
}

void TWebNode::Start() {
  // The database is checked before anyone can reach the node.
  if (!FOptions.Demo) {
    // The check runs before StartServer, so a refused start never opens the port.
    std::vector<std::string> demo = ContasComSenhaDeDemonstracao();
    if (!demo.empty()) {
      std::string contas, comandos;
      for (const std::string& login : demo) {
        // With logins "a" and "b", contas becomes "\"a\", \"b\"", comandos becomes "tamblo
        // --passwd a; tamblo --passwd b", and the plural sentence is used.
        contas += (contas.empty() ? "" : ", ") + ("\"" + login + "\"");
        comandos += (comandos.empty() ? "" : "; ") + ("tamblo --passwd " + login);
      }
      const bool uma = demo.size() == 1;
      throw std::runtime_error(
          (uma ? "a conta " + contas +
                     " ainda tem a senha de demonstração, publicada no README. "
                     "Troque-a"
               : "as contas " + contas +
                     " ainda têm a senha de demonstração, publicada no README. Troque-as") +
          " antes de servir a rede (" + comandos +
          ", com as mesmas opções --db-* do nó), ou inicie com --demo para uma demonstração.");
    }
  }
  FEngine->StartServer();
  // The embedded engine runs in this process: there is no server to ask.
  if (!DatabaseConfig().Host.empty() && !FDatabaseProbe)
    FDatabaseProbe = std::make_unique<db::TDatabaseProbe>(ConnectionParams());
  // At each start, the session log is kept or dropped to match the engine's DataSetLog option.
  FController->KeepSessionLog(FEngine->GetOptions().DataSetLog());
  std::lock_guard<std::mutex> g(FSweepLock);
  // A second Start while the sweeper runs leaves it alone; FStopping is cleared only when a new
  // sweeper is started.
  if (FSweeper.joinable()) return;
  FStopping = false;
  // Expired sessions are closed once a minute.
  FSweeper = std::thread([this] {
    std::unique_lock<std::mutex> l(FSweepLock);
    // wait_for returns true once Stop sets FStopping, ending the loop. It returns false after each
    // minute without it, and that runs one sweep.
    while (!FSweepWake.wait_for(l, std::chrono::minutes(1), [this] { return FStopping; })) {
      // The lock is released during the sweep, so Stop can set FStopping meanwhile; its join then
      // waits for this sweep to finish.
      l.unlock();
      orvane::CloseExpiredSessions(*FEngine);
      db::TConnection::DetachPooled(std::chrono::minutes(1));
      l.lock();
    }
  });
}

void TWebNode::Stop() {
  FEngine->OrvaneServerTCP().Draining = true;
  {
    std::lock_guard<std::mutex> g(FSweepLock);
    // Set under FSweepLock, so the sweeper cannot miss it between its predicate test and its wait.
    FStopping = true;
  }
  FSweepWake.notify_all();
  // Once joined, no sweep runs while the server stops and the sessions close.
  if (FSweeper.joinable()) FSweeper.join();
  // Stopping first refuses new connections and drops the open ones, so no
  // page can make a session while the others are being closed.
  FEngine->StopServer();
  orvane::CloseAllSessions(*FEngine);
  FDatabaseProbe.reset();
  db::TConnection::DetachPooled();
}

int TWebNode::Port() const {
  int bound = FEngine->OrvaneServerTCP().BoundPort();
  // When the listener reports no bound port (0 or less), the configured port is returned instead.
  return bound > 0 ? bound : FEngine->GetServerPort();
}

namespace {

// Connections, database attachments and files each take a descriptor: the
// soft limit (often 1,024) goes up to the hard one.
void RaiseOpenFileLimit() {
  rlimit limit{};
  // Nothing changes when the limits cannot be read or when the soft limit already reaches the hard
  // one.
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int RunWebServer(const std::vector<std::string>& AArgs, core::TComponentClass APrimaryForm) {
  TWebOptions options;
  try {
    options = ParseWebArguments(AArgs);
  } catch (const std::exception& e) {
    core::LogError("tamblo", e.what());
    // Exit codes: 2 for a bad option, 1 for a failed start, 0 after a stop signal.
    return 2;
  }
  core::SetLogLevel(options.LogLevel);
  // Stop requests are taken by this thread alone: block them before any
  // server thread starts, so every thread inherits the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // A shell starting us in the background ignores SIGINT for us; an ignored
  // signal never reaches sigwait.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  // Blocked in this thread before TWebNode exists, so every thread the node creates inherits the
  // mask and only the sigwait below receives the two signals.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  RaiseOpenFileLimit();

  std::unique_ptr<TWebNode> node;
  try {
    node = std::make_unique<TWebNode>(options);
    // A primary form passed in replaces the TfLogin set by the node's constructor.
    if (APrimaryForm) vexlo::VexloManager()->SetPrimaryFormClass(APrimaryForm);
    node->Start();
  } catch (const std::exception& e) {
    core::LogError("tamblo", std::string("não foi possível iniciar o servidor web: ") + e.what());
    return 1;
  }
  const std::string bind = options.BindAddress.empty() ? "0.0.0.0" : options.BindAddress;
  const bool everywhere = bind == "0.0.0.0" || bind == "::" || bind == "127.0.0.1" || bind == "::1";
  const std::string host =
      everywhere ? "localhost" : (bind.find(':') != std::string::npos ? "[" + bind + "]" : bind);
  // The program's own lines to the administrator (and to the scripts that
  // wait for "servindo"): standard output, whatever the log level.
  std::printf(
      "Tamblo (web) no ar em http://%s:%d/ servindo %s%s%s (escutando em %s; Ctrl+C "
      "encerra)\n",
      host.c_str(), node->Port(), options.WebRoot.c_str(), options.NodeName.empty() ? "" : ", nó ",
      options.NodeName.c_str(), bind.c_str());
  std::fflush(stdout);
  int signal = 0;
  // Blocks until SIGINT or SIGTERM arrives; the signal number is not used afterwards.
  sigwait(&stop, &signal);
  std::printf("Tamblo (web) encerrando: fechando as sessões.\n");
  std::fflush(stdout);
  // Destroying the node runs Stop, so the sessions are closed before the final line is printed.
  node.reset();
  std::printf("Tamblo (web) encerrado.\n");
  return 0;
}

}  // namespace app
