// The web starter: its options (environment, command line, help), a node
// started and stopped the way SIGTERM stops it, and the hooks it installs so
// that a real web session owns a form instance registry and speaks the
// bridge manager's language.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/uServerController.h"
#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Session.h"
#include "tests/orvane/server/OrvaneTestSupport.h"
#include "vexlo/Vexlo.Instance.h"
#include "vexlo/Vexlo.Manager.h"

namespace fs = std::filesystem;

namespace {

// An environment of its own, instead of the process's.
app::TGetEnv Environment(std::map<std::string, std::string> AVariables) {
  // The map lives in a shared_ptr that every copy of the lambda holds, so the c_str pointers it
  // hands out stay valid as long as the getter exists.
  auto vars = std::make_shared<std::map<std::string, std::string>>(std::move(AVariables));
  // Returns nullptr for an unset name, as getenv does.
  return [vars](const char* AName) -> const char* {
    auto it = vars->find(AName);
    return it == vars->end() ? nullptr : it->second.c_str();
  };
}

// Defaults with nothing given, then the environment's values, then the command line overriding the
// environment option by option.
TEST(WebStarter, OptionsComeFromTheEnvironmentAndTheCommandLineWins) {
  // No arguments and an empty environment give the built-in defaults.
  app::TWebOptions o = app::ParseWebArguments({}, Environment({}));
  EXPECT_EQ(o.Port, 8888);
  EXPECT_EQ(o.BindAddress, "");  // the server's own: every address
  EXPECT_EQ(o.WebRoot, "wwwroot/");
  EXPECT_EQ(o.TempDirectory, "");
  EXPECT_EQ(o.IniFile, "");
  EXPECT_EQ(o.NodeName, "");
  // 216000 seconds is 60 hours, the same value that "60h" parses to below.
  EXPECT_EQ(o.SessionExpireSeconds, 216000);
  EXPECT_EQ(o.AbandonedSessionTimeout, 180);
  EXPECT_EQ(o.MaxSessions, 1000);
  // These are only the defaults; other values come from the environment or the command line.
  EXPECT_EQ(o.MaxConnections, 2000);
  EXPECT_EQ(o.AnonymousPerAddress, 20);
  EXPECT_EQ(o.AnonymousIdleTimeout, 600);
  EXPECT_EQ(o.ConnectionsPerAddress, 200);
  EXPECT_EQ(o.PendingPerAddress, 32);
  EXPECT_FALSE(o.LogMessageText);

  // TAMBLO_UNKNOWN is accepted and ignored: the parse below does not throw.
  auto env = Environment({{"TAMBLO_PORT", "8881"},
                          {"TAMBLO_BIND", "127.0.0.1"},
                          {"TAMBLO_WEB_ROOT", "/opt/tamblo/wwwroot"},
                          {"TAMBLO_TEMP_DIR", "/var/lib/tamblo/no1/temp"},
                          {"TAMBLO_INI_FILE", "/var/lib/tamblo/no1/Config.ini"},
                          {"TAMBLO_NODE", "no1"},
                          {"TAMBLO_TRUSTED_PROXY", "127.0.0.1, ::1"},
                          {"TAMBLO_SESSION_EXPIRY", "8h"},
                          {"TAMBLO_ABANDONED_AFTER", "5m"},
                          {"TAMBLO_MAX_SESSIONS", "300"},
                          {"TAMBLO_MAX_CONNECTIONS", "0"},
                          {"TAMBLO_ANONYMOUS_PER_ADDRESS", "50"},
                          {"TAMBLO_ANONYMOUS_IDLE", "5m"},
                          {"TAMBLO_CONNECTIONS_PER_ADDRESS", "400"},
                          {"TAMBLO_PENDING_PER_ADDRESS", "0"},
                          {"TAMBLO_UNKNOWN", "x"}});
  o = app::ParseWebArguments({}, env);
  EXPECT_EQ(o.Port, 8881);
  EXPECT_EQ(o.BindAddress, "127.0.0.1");
  EXPECT_EQ(o.WebRoot, "/opt/tamblo/wwwroot");
  EXPECT_EQ(o.TempDirectory, "/var/lib/tamblo/no1/temp");
  EXPECT_EQ(o.IniFile, "/var/lib/tamblo/no1/Config.ini");
  EXPECT_EQ(o.NodeName, "no1");
  EXPECT_EQ(o.TrustedProxies, "127.0.0.1, ::1");
  // "8h" is 8 × 3600 = 28800 seconds.
  EXPECT_EQ(o.SessionExpireSeconds, 8 * 3600);
  // "5m" is 5 × 60 = 300 seconds.
  EXPECT_EQ(o.AbandonedSessionTimeout, 300);
  EXPECT_EQ(o.MaxSessions, 300);
  // Zero is accepted for the connection limit.
  EXPECT_EQ(o.MaxConnections, 0);
  EXPECT_EQ(o.AnonymousPerAddress, 50);
  EXPECT_EQ(o.AnonymousIdleTimeout, 300);
  EXPECT_EQ(o.ConnectionsPerAddress, 400);
  EXPECT_EQ(o.PendingPerAddress, 0);

  // Mixes "--name value" and "--name=value" forms; --log-messages is a flag that takes no value.
  o = app::ParseWebArguments(
      {"--port", "9000", "--bind=::1", "--node", "no2", "--session-expiry", "2d",
       "--abandoned-after=0", "--max-sessions", "0", "--log-messages", "--web-root", "www/",
       "--anonymous-per-address", "0", "--anonymous-idle=90s", "--pending-per-address", "8"},
      env);
  EXPECT_EQ(o.Port, 9000);
  EXPECT_EQ(o.BindAddress, "::1");
  EXPECT_EQ(o.NodeName, "no2");
  // "2d" is 2 × 86400 = 172800 seconds.
  EXPECT_EQ(o.SessionExpireSeconds, 2 * 86400);
  EXPECT_EQ(o.AbandonedSessionTimeout, 0);
  EXPECT_EQ(o.MaxSessions, 0);
  EXPECT_EQ(o.WebRoot, "www/");
  EXPECT_TRUE(o.LogMessageText);
  // Not on the command line, so the environment's "0" stays.
  EXPECT_EQ(o.MaxConnections, 0);  // from the environment still
  EXPECT_EQ(o.AnonymousPerAddress, 0);
  EXPECT_EQ(o.AnonymousIdleTimeout, 90);
  EXPECT_EQ(o.PendingPerAddress, 8);
  // Also absent from the command line, so the environment's 400 stays.
  EXPECT_EQ(o.ConnectionsPerAddress, 400);
  // An empty variable counts as unset.
  EXPECT_EQ(app::ParseWebArguments({}, Environment({{"TAMBLO_PORT", ""}})).Port, 8888);
  // Times: plain seconds or with a unit.
  for (auto [text, seconds] : std::vector<std::pair<std::string, int64_t>>{
           {"3600", 3600}, {"90s", 90}, {"90m", 5400}, {"60h", 216000}, {"7d", 604800}})
    EXPECT_EQ(
        app::ParseWebArguments({"--session-expiry", text}, Environment({})).SessionExpireSeconds,
        seconds)
        << text;
}

// Each bad argument or variable must raise std::invalid_argument whose message contains the
// command-line option or variable it came from.
TEST(WebStarter, BadValuesAreRefusedNamingTheirOption) {
  struct TCase {
    std::vector<std::string> Args;
    std::map<std::string, std::string> Env;
    // Text the exception message must contain: the option or the variable, whichever supplied the
    // value.
    std::string Names;
  };
  // Covers ports outside 1..65535, trailing letters, missing values, host names where addresses
  // are required, node names with non-ASCII, separators or 33 characters, unknown time units,
  // negative or overflowing times and unknown options.
  const std::vector<TCase> cases = {
      {{"--port", "0"}, {}, "--port"},
      {{"--port", "65536"}, {}, "--port"},
      {{"--port", "80a"}, {}, "--port"},
      {{"--port"}, {}, "--port"},
      {{"--port="}, {}, "--port"},
      {{}, {{"TAMBLO_PORT", "http"}}, "TAMBLO_PORT"},
      {{"--bind", "localhost"}, {}, "--bind"},
      {{}, {{"TAMBLO_BIND", "999.1.1.1"}}, "TAMBLO_BIND"},
      {{"--node", "nó1"}, {}, "--node"},
      {{"--node", "no1; Domain=x"}, {}, "--node"},
      {{}, {{"TAMBLO_NODE", std::string(33, 'a')}}, "TAMBLO_NODE"},
      {{"--trusted-proxy", "127.0.0.1,nginx"}, {}, "--trusted-proxy"},
      {{"--session-expiry", "30s"}, {}, "--session-expiry"},
      {{"--session-expiry", "1w"}, {}, "--session-expiry"},
      {{"--session-expiry", "-5h"}, {}, "--session-expiry"},
      {{"--session-expiry", "999999999999d"}, {}, "--session-expiry"},
      {{"--abandoned-after", "h"}, {}, "--abandoned-after"},
      {{"--max-sessions", "-1"}, {}, "--max-sessions"},
      {{}, {{"TAMBLO_MAX_CONNECTIONS", "muitas"}}, "TAMBLO_MAX_CONNECTIONS"},
      {{"--anonymous-per-address", "-2"}, {}, "--anonymous-per-address"},
      {{}, {{"TAMBLO_ANONYMOUS_IDLE", "10x"}}, "TAMBLO_ANONYMOUS_IDLE"},
      {{"--connections-per-address", "muitas"}, {}, "--connections-per-address"},
      {{"--pending-per-address="}, {}, "--pending-per-address"},
      {{"--verbose"}, {}, "--verbose"},
      {{"--db-host", "x"}, {}, "--db-host"},  // read before, never here
      {{"--log-level", "verbose"}, {}, "--log-level"},
      {{"--log-level"}, {}, "--log-level"},
      {{}, {{"TAMBLO_LOG_LEVEL", "tudo"}}, "TAMBLO_LOG_LEVEL"},
  };
  for (const TCase& c : cases) {
    try {
      // The result is discarded; only whether the call throws matters.
      app::ParseWebArguments(c.Args, Environment(c.Env));
      // Non-fatal, so the remaining cases still run after one that is wrongly accepted.
      ADD_FAILURE() << c.Names << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.Names), std::string::npos) << e.what();
    }
  }
}

// Checks the log level both in the web parser and in the separate parser that takes only
// --log-level and returns the remaining arguments.
TEST(WebStarter, TheLogLevelIsAnOptionOfBothModes) {
  using core::TLogLevel;
  // Info is the default when neither the variable nor the option is given.
  EXPECT_EQ(app::ParseWebArguments({}, Environment({})).LogLevel, TLogLevel::Info);
  auto env = Environment({{"TAMBLO_LOG_LEVEL", "warning"}});
  EXPECT_EQ(app::ParseWebArguments({}, env).LogLevel, TLogLevel::Warning);
  // The command line overrides TAMBLO_LOG_LEVEL.
  EXPECT_EQ(app::ParseWebArguments({"--log-level", "debug"}, env).LogLevel, TLogLevel::Debug);
  // "ERROR" in capitals gives Error, so the level name is not case-sensitive.
  EXPECT_EQ(app::ParseWebArguments({"--log-level=ERROR"}, env).LogLevel, TLogLevel::Error);

  // The desktop takes the level and leaves every other argument, the web
  // mode's options among them, to the caller.
  std::vector<std::string> rest;
  // Removes both "--log-level" and its value, leaving the other arguments in their order.
  EXPECT_EQ(app::ParseLogLevelArguments({"--x", "--log-level", "debug", "y"}, rest, env),
            TLogLevel::Debug);
  EXPECT_EQ(rest, (std::vector<std::string>{"--x", "y"}));
  // Without the option, the environment's "warning" applies; rest is replaced, not appended to,
  // since it holds only these two entries afterwards.
  EXPECT_EQ(app::ParseLogLevelArguments({"--port", "1"}, rest, env), TLogLevel::Warning);
  EXPECT_EQ(rest, (std::vector<std::string>{"--port", "1"}));
  // This parser does not validate TAMBLO_PORT, so an invalid port neither throws here nor changes
  // the default Info.
  EXPECT_EQ(app::ParseLogLevelArguments({}, rest, Environment({{"TAMBLO_PORT", "x"}})),
            TLogLevel::Info);
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--log-level", "alto"}, std::vector<std::string>{"--log-level"}}) {
    try {
      app::ParseLogLevelArguments(bad, rest, Environment({}));
      // The size tells which of the two bad inputs was accepted.
      ADD_FAILURE() << bad.size() << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("--log-level"), std::string::npos) << e.what();
    }
  }
}

TEST(WebStarter, HelpNamesEveryOptionAndItsVariable) {
  // The help text must name every option with its variable, plus the degraded state, the /health
  // path and SIGTERM.
  const std::string help = app::UsageText();
  for (const char* name : {"--db-host",
                           "TAMBLO_DB_HOST",
                           "--db-path",
                           "TAMBLO_DB_PATH",
                           "--port",
                           "TAMBLO_PORT",
                           "--bind",
                           "TAMBLO_BIND",
                           "--web-root",
                           "TAMBLO_WEB_ROOT",
                           "--temp-dir",
                           "TAMBLO_TEMP_DIR",
                           "--ini-file",
                           "TAMBLO_INI_FILE",
                           "--node",
                           "TAMBLO_NODE",
                           "--trusted-proxy",
                           "TAMBLO_TRUSTED_PROXY",
                           "--session-expiry",
                           "TAMBLO_SESSION_EXPIRY",
                           "--abandoned-after",
                           "TAMBLO_ABANDONED_AFTER",
                           "--max-sessions",
                           "TAMBLO_MAX_SESSIONS",
                           "--max-connections",
                           "TAMBLO_MAX_CONNECTIONS",
                           "--anonymous-per-address",
                           "TAMBLO_ANONYMOUS_PER_ADDRESS",
                           "--anonymous-idle",
                           "TAMBLO_ANONYMOUS_IDLE",
                           "--connections-per-address",
                           "TAMBLO_CONNECTIONS_PER_ADDRESS",
                           "--pending-per-address",
                           "TAMBLO_PENDING_PER_ADDRESS",
                           "degraded",
                           "--log-messages",
                           "--log-level",
                           "TAMBLO_LOG_LEVEL",
                           "/health",
                           "SIGTERM"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
}

// A node as `tamblo --web` runs it, on a free loopback port, over a copy of
// the web root's page templates.
TEST(WebStarter, StoppingANodeClosesItsSessionsAndDropsItsPages) {
  // Port 0 is set below, so the node must report the port it actually bound.
  fs::path dir = testnet::TempDir("tamblo-node");
  // Templates come from TAMBLO_SOURCE_DIR when set, otherwise from the working directory's
  // wwwroot.
  const fs::path source =
      fs::path(std::getenv("TAMBLO_SOURCE_DIR") ? std::getenv("TAMBLO_SOURCE_DIR") : ".") /
      "wwwroot";
  fs::create_directories(dir / "www");
  // Only the page templates are copied; the login page must still be served from them.
  fs::copy(source / "pages", dir / "www" / "pages", fs::copy_options::recursive);
  app::TWebOptions options;
  options.Port = 0;
  options.BindAddress = "127.0.0.1";
  options.WebRoot = (dir / "www").string();
  options.TempDirectory = (dir / "temp").string();
  options.IniFile = (dir / "Config.ini").string();
  options.NodeName = "no7";
  options.Demo = true;
  // Options are fixed before construction; Start then runs the node.
  auto node = std::make_unique<app::TWebNode>(options);
  node->Start();
  const int port = node->Port();
  ASSERT_GT(port, 0);
  // Starting creates the ini file and the temp directory's Sessions folder.
  EXPECT_TRUE(fs::exists(dir / "Config.ini"));
  EXPECT_TRUE(fs::is_directory(dir / "temp" / "Sessions"));

  testnet::TClient browser(port);
  browser.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string page = browser.ReadAll();
  ASSERT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page.substr(0, 300);
  // The node's name comes back as a cookie with the given attributes.
  EXPECT_NE(page.find("Set-Cookie: tamblo_node=no7; Path=/; HttpOnly; SameSite=Strict\r\n"),
            std::string::npos);
  std::shared_ptr<orvane::IOrvaneSession> session;
  {
    orvane::TOrvaneBaseClass& engine = node->Engine();
    std::lock_guard<std::recursive_mutex> g(engine.CriticalSession);
    ASSERT_EQ(engine.GetSessions().size(), 1u);
    session = engine.GetSessions().begin()->second;
  }
  EXPECT_TRUE(fs::is_directory(session->PathSession()));
  EXPECT_EQ(session->PathSession().rfind((dir / "temp").string(), 0), 0u);
  // The session is also a component whose owned components include its forms, so ComponentCount
  // shows whether they were freed.
  auto* component = dynamic_cast<core::TComponent*>(session.get());
  ASSERT_NE(component, nullptr);
  EXPECT_GT(component->ComponentCount(), 0);  // the login form
  testnet::TClient socket(port);
  // A 101 answer means the page's socket upgrade was accepted, so Stop must close a live socket.
  ASSERT_NE(orvanetest::PageUpgrade(socket, session->GetToken(), session->GetUUID()).find(" 101 "),
            std::string::npos);

  // Stops the node: its sockets close, its sessions close with their forms and directories, and it
  // stops listening.
  node->Stop();
  EXPECT_TRUE(socket.ClosedByServer());
  EXPECT_TRUE(session->Closing());
  EXPECT_EQ(component->ComponentCount(), 0);  // its forms went with it
  EXPECT_FALSE(fs::exists(session->PathSession()));
  EXPECT_EQ(node->Engine().SessionCount(), 0u);
  // Connecting throws std::runtime_error once nothing listens on the port.
  EXPECT_THROW(testnet::TClient late(port), std::runtime_error);  // no longer listening
  // A second Stop after the first must not throw or fail.
  node->Stop();                                                   // twice is harmless
  node.reset();
  fs::remove_all(dir);
}

// With the session hooks installed, a new session gets a registry it owns and the language set on
// the Vexlo manager.
TEST(WebStarter, ASessionOwnsItsRegistryAndTakesTheManagersLanguage) {
  // The process id keeps the directory apart from other runs at the same time.
  auto dir =
      std::filesystem::temp_directory_path() / ("tamblo-starter-" + std::to_string(::getpid()));
  auto engine = std::make_unique<orvane::TOrvaneBaseClass>();
  engine->GetOptions().SetRootDirectory((dir / "wwwroot").string() + "/");
  auto manager = std::make_shared<vexlo::TVexloManager>();
  manager->SetLanguage("English");
  // The manager must be set before the session is created, since the session takes its language
  // from it when made.
  vexlo::SetVexloManager(manager);
  app::InstallSessionHooks();

  // Created after InstallSessionHooks, so the hooks apply to it.
  auto session = orvane::TOrvaneSession::Create(engine.get());
  EXPECT_EQ(session->GetLanguage(), "English");
  auto registry = std::dynamic_pointer_cast<vexlo::TVexloInstance>(session->GetVexloInstance());
  ASSERT_TRUE(registry);
  // The registry is owned by the session itself.
  EXPECT_EQ(registry->Owner(), static_cast<core::TComponent*>(session.get()));
  // What the registry creates belongs to the session and goes with it.
  core::TComponent* module = nullptr;
  session->ExecThread(true,
                      [&] { module = registry->CreateInstance(&ui::TDataModule::StaticClass()); });
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->Owner(), static_cast<core::TComponent*>(session.get()));
  EXPECT_EQ(registry->GetInstance(&ui::TDataModule::StaticClass()), module);
  // Closing frees what the session owns, which also empties the registry.
  session->Close();
  EXPECT_EQ(session->ComponentCount(), 0);
  EXPECT_EQ(registry->Count(), 0);

  // Without a manager a session speaks Portuguese.
  vexlo::SetVexloManager(nullptr);
  // With no manager the session falls back to Portuguese.
  auto plain = orvane::TOrvaneSession::Create(engine.get());
  EXPECT_EQ(plain->GetLanguage(), "Portuguese");
  plain->Close();

  // Clears the process-wide factory and language source so that later tests in the same process do
  // not inherit these hooks.
  orvane::SetOrvaneVexloInstanceFactory(nullptr);
  orvane::SetOrvaneSessionLanguageSource(nullptr);
  // The engine goes before its directory is removed.
  engine.reset();
  std::filesystem::remove_all(dir);
}

}  // namespace
