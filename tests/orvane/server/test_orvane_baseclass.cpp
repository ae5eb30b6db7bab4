// The engine root (options, INI file, session table, start and stop), the
// address model, the utility functions and the timer thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.URI.h"
#include "orvane/server/Orvane.Util.h"
#include "tests/orvane/server/OrvaneTestSupport.h"

using namespace orvane;
using orvanetest::TTestSession;
namespace fs = std::filesystem;

namespace {
// Polls the condition up to 1000 times, sleeping 5 ms after each miss, so a background thread gets
// about five seconds to reach the state. One last check after the loop lets a condition that turns
// true during the final sleep still pass.
template <class F>
bool Eventually(F ACondition) {
  for (int i = 0; i < 1000; ++i) {
    if (ACondition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ACondition();
}
}  // namespace

// Checks the defaults of a freshly built options object, then how the language and the format
// settings interact.
TEST(OrvaneOptions, Defaults) {
  TOrvaneOptions o;
  EXPECT_EQ(o.Language(), "pt-BR");
  EXPECT_TRUE(o.Loading());
  EXPECT_EQ(o.PathCSS(), "css");
  EXPECT_EQ(o.PathJS(), "js");
  EXPECT_EQ(o.RootDirectory(), "wwwroot/");
  EXPECT_TRUE(o.IncludeSweetAlert2());
  EXPECT_FALSE(o.IncludeJQuery());
  EXPECT_TRUE(o.IncludeJQGrid());
  EXPECT_TRUE(o.IncludeStyle());
  EXPECT_FALSE(o.ForceCloseExpired());
  EXPECT_FALSE(o.DataSetLog());
  EXPECT_FALSE(o.UseSSL());
  EXPECT_TRUE(o.UseINIConfig());
  EXPECT_FALSE(o.ValidateAllControls());
  EXPECT_EQ(o.MaxContentLength(), 64u * 1024 * 1024);
  EXPECT_EQ(o.MaxConnections(), 2000);
  EXPECT_FALSE(o.LogMessageText());
  EXPECT_EQ(o.FormatSettings().DecimalSeparator, ',');
  EXPECT_EQ(o.FormatSettings().ThousandSeparator, '.');
  EXPECT_EQ(o.FormatSettings().ShortDateFormat, "dd/mm/yyyy");
  // The database format keeps the ',' decimal and '.' thousands separators but uses an ISO-style
  // date with '-' as separator.
  const TFormatSettings& d = o.DataBaseFormatSettings();
  EXPECT_EQ(d.ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(d.DateSeparator, '-');
  EXPECT_EQ(d.DecimalSeparator, ',');
  EXPECT_EQ(d.ThousandSeparator, '.');
  o.SetFormatSettings(TFormatSettings::Create("en-US"));
  // After the en-US settings are installed, SetLanguage("en") leaves '.' as the decimal separator.
  // The mixed-case "PT-br" on the next call still brings back ',', so the language match is
  // expected to ignore case.
  o.SetLanguage("en");
  EXPECT_EQ(o.FormatSettings().DecimalSeparator, '.');
  o.SetLanguage("PT-br");
  EXPECT_EQ(o.FormatSettings().DecimalSeparator, ',');
}

// Gives each test its own temporary folder holding the web root and the INI file. The listener
// binds to loopback on port 0, so the system picks a free port and parallel runs do not clash.
class OrvaneRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testnet::TempDir("tamblo-root");
    Engine = std::make_unique<TOrvaneBaseClass>();
    Engine->GetOptions().SetRootDirectory((Dir / "www").string());
    Engine->INIConfig().SetFileName((Dir / "Config.ini").string());
    Engine->OrvaneServerTCP().DefaultBindAddress = "127.0.0.1";
    Engine->SetServerPort(0);
  }
  // The engine is destroyed before its folder is deleted, so nothing is still using the root or
  // the INI file while they are removed.
  void TearDown() override {
    Engine.reset();
    fs::remove_all(Dir);
  }
  // Registers a test session whose folder is Dir/s/<UUID>/, with a trailing slash. The shared
  // pointer is returned so tests can flip its flags after it has been added.
  std::shared_ptr<TTestSession> AddSession(const std::string& AUUID, const std::string& AToken) {
    auto s = std::make_shared<TTestSession>(AUUID, AToken, (Dir / "s" / AUUID).string() + "/");
    Engine->AddSession(s);
    return s;
  }
  fs::path Dir;
  std::unique_ptr<TOrvaneBaseClass> Engine;
};

// The free function OrvaneBaseClass() is expected to point at the live root and to go back to null
// once that root is destroyed.
TEST_F(OrvaneRoot, GlobalAccessorFollowsTheRoot) {
  EXPECT_EQ(OrvaneBaseClass(), Engine.get());
  Engine.reset();
  EXPECT_EQ(OrvaneBaseClass(), nullptr);
}

// Builds three sessions: a live one, one flagged as closing, and one whose expiry lies one second
// in the past. Only the exact token and UUID pair of the live session validates.
TEST_F(OrvaneRoot, SessionValidCases) {
  auto live = AddSession("VIVA", "TOKEN1");
  auto closing = AddSession("FECHANDO", "TOKEN2");
  closing->ClosingFlag = true;
  auto expired = AddSession("EXPIRADA", "TOKEN3");
  expired->SetExpireDate(std::chrono::system_clock::now() - std::chrono::seconds(1));
  struct Case {
    std::string Token, UUID;
    bool Valid;
  } cases[] = {
      {"TOKEN1", "VIVA", true},      {"TOKEN1", "DESCONHECIDA", false},
      {"TOKEN2", "FECHANDO", false}, {"TOKEN3", "EXPIRADA", false},
      {"ERRADO", "VIVA", false},     {"token1", "VIVA", false},
      {"", "VIVA", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Engine->SessionValid(c.Token, c.UUID), c.Valid) << c.Token << "/" << c.UUID;
  }
  // The one-argument overload checks only the UUID, and it still rejects closing, expired and
  // unknown sessions.
  EXPECT_TRUE(Engine->SessionValid("VIVA"));
  EXPECT_FALSE(Engine->SessionValid("FECHANDO"));
  EXPECT_FALSE(Engine->SessionValid("EXPIRADA"));
  EXPECT_FALSE(Engine->SessionValid("NENHUMA"));
  EXPECT_EQ(Engine->SessionByUUID("VIVA"), live);
  EXPECT_EQ(Engine->SessionByUUID("NENHUMA"), nullptr);
  // After removal the same UUID no longer validates.
  Engine->RemoveSession("VIVA");
  EXPECT_FALSE(Engine->SessionValid("VIVA"));
}

// A thread with no bound session either throws or returns null, depending on the second argument.
// The error texts are compared exactly, so changing their wording breaks this test.
TEST_F(OrvaneRoot, SessionByThreadIDFindsTheSessionOrFails) {
  auto s = AddSession("U", "T");
  // On the test's main thread the default call is expected to throw error 7001.
  try {
    Engine->SessionByThreadID(std::this_thread::get_id());
    FAIL();
  } catch (const EOrvaneError& e) {
    EXPECT_STREQ(e.what(), "Error in Thread becouse ID is Main Thread: Error 7001");
  }
  EXPECT_EQ(Engine->SessionByThreadID(std::this_thread::get_id(), false), nullptr);
  std::shared_ptr<IOrvaneSession> found;
  std::string error;
  // On a worker thread the throwing form reports 7002. Once a TOrvaneSessionWork for s exists on
  // that thread, the lookup finds s.
  std::thread([&] {
    try {
      Engine->SessionByThreadID(std::this_thread::get_id(), true);
    } catch (const EOrvaneError& e) {
      error = e.what();
    }
    EXPECT_EQ(Engine->SessionByThreadID(std::this_thread::get_id(), false), nullptr);
    TOrvaneSessionWork work(*s);
    found = Engine->SessionByThreadID(std::this_thread::get_id());
  }).join();
  EXPECT_EQ(error, "Error searching Session Thread, Session is nil: Error 7002");
  EXPECT_EQ(found, s);
}

// Starting creates css, js, temp and temp/Sessions under the root. A second start changes nothing.
// A stop followed by a start empties temp/Sessions but keeps the folder.
TEST_F(OrvaneRoot, StartServerIsIdempotentAndPreparesTheFolders) {
  auto controller = std::make_shared<orvanetest::TTestController>();
  Engine->SetServerController(controller);
  EXPECT_FALSE(Engine->Started());
  Engine->StartServer();
  EXPECT_TRUE(Engine->Started());
  fs::path www = Dir / "www";
  for (const char* sub : {"css", "js", "temp", "temp/Sessions"})
    EXPECT_TRUE(fs::is_directory(www / sub)) << sub;
  // A marker file shows when the session folder gets cleared: it survives the redundant start and
  // is gone after the stop and restart.
  std::ofstream(www / "temp/Sessions/marca.txt") << "x";
  int port = Engine->OrvaneServerTCP().BoundPort();
  Engine->StartServer();  // does nothing
  EXPECT_EQ(Engine->OrvaneServerTCP().BoundPort(), port);
  EXPECT_TRUE(fs::exists(www / "temp/Sessions/marca.txt"));
  {
    // Connecting a client to the bound port proves the listener accepts connections before it is
    // stopped.
    testnet::TClient c(port);  // listening
  }
  Engine->StopServer();
  EXPECT_FALSE(Engine->Started());
  Engine->StartServer();
  EXPECT_TRUE(Engine->Started());
  EXPECT_FALSE(fs::exists(www / "temp/Sessions/marca.txt"));
  EXPECT_TRUE(fs::is_directory(www / "temp/Sessions"));

  // The identity went to the INI file.
  TOrvaneINIConfig& ini = Engine->INIConfig();
  // Port 0 was written to the INI file, so the fallback value 1 is not used.
  EXPECT_EQ(ini.ServerPort(1), 0);
  EXPECT_EQ(ini.ServerName(""), "Tamblo Teste");
  EXPECT_EQ(ini.ServerDescription(""), "Servidor de teste");
  // Reads the raw file to check that the section header and the "key = value" layout actually
  // reach the disk.
  std::ifstream in(Dir / "Config.ini");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Vexlo Server Config]"), std::string::npos);
  EXPECT_NE(text.find("Server Name = Tamblo Teste"), std::string::npos);
}

// Each reader returns the fallback it is given until WriteServerIdentity stores a value. Non-ASCII
// text is expected to round-trip unchanged.
TEST_F(OrvaneRoot, INIReadersFallBackToDefaults) {
  TOrvaneINIConfig& ini = Engine->INIConfig();
  EXPECT_EQ(ini.ServerPort(8888), 8888);
  EXPECT_EQ(ini.ServerName("Padrão"), "Padrão");
  ini.WriteServerIdentity(9090, "Servidor Ção", "Descrição");
  EXPECT_EQ(ini.ServerPort(8888), 9090);
  EXPECT_EQ(ini.ServerName(""), "Servidor Ção");
  EXPECT_EQ(ini.ServerDescription(""), "Descrição");
  // Its folder is made when missing.
  ini.SetFileName((Dir / "no1" / "Config.ini").string());
  ini.WriteServerIdentity(8881, "Tamblo", "");
  EXPECT_EQ(ini.ServerPort(0), 8881);
  ini.SetFileName((Dir / "Config.ini").string());
  // No INI is written when the option is off.
  fs::remove(Dir / "Config.ini");
  Engine->GetOptions().SetUseINIConfig(false);
  Engine->StartServer();
  EXPECT_FALSE(fs::exists(Dir / "Config.ini"));
}

// The root directory is set to an existing regular file, so the css, js and temp subfolders cannot
// be created under it and StartServer throws.
TEST_F(OrvaneRoot, AFolderThatCannotBeCreatedFailsTheStart) {
  std::ofstream(Dir / "arquivo") << "x";
  Engine->GetOptions().SetRootDirectory((Dir / "arquivo").string());
  try {
    Engine->StartServer();
    FAIL();
  } catch (const EOrvaneError& e) {
    EXPECT_NE(std::string(e.what()).find("Não foi possível criar a pasta"), std::string::npos);
  }
  // A port above 65535 is rejected with EOrvaneError.
  EXPECT_THROW(Engine->SetServerPort(70000), EOrvaneError);
}

// DoNewSession runs the handler with the session bound to the calling thread, which is why
// SessionByThreadID inside it returns that session. The controller records one new-session notice,
// then one close-session notice, in call order.
TEST_F(OrvaneRoot, SessionNoticesRunOnSessionThreads) {
  auto controller = std::make_shared<orvanetest::TTestController>();
  Engine->SetServerController(controller);
  auto s = AddSession("U", "T");
  std::shared_ptr<IOrvaneSession> announced, closed;
  Engine->OnNewSession = [&](TOrvaneHTTPRequest&, TOrvaneHTTPResponse& r,
                             const std::shared_ptr<IOrvaneSession>& session) {
    EXPECT_EQ(Engine->SessionByThreadID(std::this_thread::get_id()), session);
    // Whatever the handler writes to the response is still there after DoNewSession returns.
    r.Content = "nova";
    announced = session;
  };
  Engine->OnCloseSession = [&](const std::shared_ptr<IOrvaneSession>& session) {
    closed = session;
  };
  TOrvaneHTTPRequest q;
  TOrvaneHTTPResponse r;
  Engine->DoNewSession(q, r, s);
  Engine->DoCloseSession(s);
  EXPECT_EQ(announced, s);
  EXPECT_EQ(r.Content, "nova");
  EXPECT_EQ(closed, s);
  auto notices = controller->Taken();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], TSessionChangeType::sctNewSession);
  EXPECT_EQ(notices[1], TSessionChangeType::sctCloseSession);
}

// A zero or negative length gives an empty string. Two hundred 24-character draws must all be
// alphanumeric and all different.
TEST(OrvaneUtil, RandomStringsUseTheirAlphabetsAndDiffer) {
  EXPECT_EQ(GenerateRandomString(0), "");
  EXPECT_EQ(GenerateRandomString(-3), "");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string t = GenerateRandomString(24);
    ASSERT_EQ(t.size(), 24u);
    for (char c : t) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    seen.insert(t);
  }
  EXPECT_EQ(seen.size(), 200u);
  // The letters-only variant must never yield a digit.
  for (char c : GenerateRandomJustString(500))
    ASSERT_TRUE(std::isalpha(static_cast<unsigned char>(c)));
  // 900 digits are expected to cover all ten values, which a working generator meets with near
  // certainty.
  std::string digits = GenerateRandomNumber(900);
  std::set<char> used(digits.begin(), digits.end());
  EXPECT_EQ(used.size(), 10u);
  for (char c : digits) ASSERT_TRUE(c >= '0' && c <= '9');
}

TEST(OrvaneUtil, FormatValueHTMLQuotesForScripts) {
  EXPECT_EQ(FormatValueHTML("a\"b"), "\"a\\\"b\"");
  EXPECT_EQ(FormatValueHTML("linha\nnova\t"), "\"linha\\nnova\\t\"");
  EXPECT_EQ(FormatValueHTML("ação"), "\"a\\u00e7\\u00e3o\"");
  EXPECT_EQ(FormatValueHTML("€"), "\"\\u20ac\"");
  EXPECT_EQ(FormatValueHTML(""), "\"\"");
}

// With pt-BR settings the result uses ',' as decimal and keeps '.' thousands only when the input
// already has local form. "12.5" has a single dot, read as a decimal point, so it gives "12,5".
// "1.234.567" has several dots, read as grouping, so it gives "1234567". The US form
// "1,234,567.89" drops the commas and gives "1234567,89".
TEST(OrvaneUtil, PrepareFloat) {
  TFormatSettings br = TFormatSettings::Create("pt-BR");
  struct Case {
    std::string In, Out;
  } cases[] = {
      {"1.234.567,89", "1.234.567,89"},
      {"12.5", "12,5"},
      {"1.234.567", "1234567"},
      {"1,234,567.89", "1234567,89"},
      {"12,5", "12,5"},
      {"", ""},
      {"7", "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareFloat(c.In, br), c.Out) << c.In;
  // With both separators set to '\0', "12.5" still becomes "12,5", the same as under pt-BR.
  TFormatSettings unset;
  unset.DecimalSeparator = '\0';
  unset.ThousandSeparator = '\0';
  EXPECT_EQ(PrepareFloat("12.5", unset), "12,5");
}

// Named keys match without regard to case. F1 to F12 map to 112 to 123, and F0 and F13 give 0.
// Single printable ASCII characters map to their character codes, with letters given their
// upper-case code ("a" gives 65). The two-byte sequence maps to 180, while "<", "Alt", "ç" and the
// empty string give 0.
TEST(OrvaneUtil, ConvertHTMLKeyToVK) {
  struct Case {
    std::string Key;
    int Code;
  } cases[] = {
      {"Enter", 13},     {"ENTER", 13},    {"ArrowLeft", 37},   {"arrowdown", 40},
      {"Backspace", 8},  {"Tab", 9},       {"Escape", 27},      {"Space", 32},
      {" ", 32},         {"Control", 17},  {"Shift", 16},       {"Delete", 46},
      {"Insert", 45},    {"Home", 36},     {"End", 35},         {"PageUp", 33},
      {"PageDown", 34},  {"Pause", 19},    {"PrintScreen", 44}, {"ScrollLock", 145},
      {"CapsLock", 20},  {"NumLock", 144}, {"F1", 112},         {"f12", 123},
      {"F13", 0},        {"F0", 0},        {"a", 65},           {"Z", 90},
      {"0", 48},         {"9", 57},        {"!", 33},           {"@", 64},
      {"\"", 34},        {"'", 39},        {"~", 126},          {"`", 96},
      {"\xC2\xB4", 180}, {"<", 0},         {"Alt", 0},          {"", 0},
      {"ç", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertHTMLKeyToVK(c.Key), c.Code) << c.Key;
}

// Adding puts the item first inside an existing class value. It leaves the value alone when the
// item is already there as a whole word, and "btn-primary" or "inactive" do not count as matches.
// With no class attribute it puts class="item" before the rest, which leaves a trailing space on
// empty input. "data-class" is not taken for class, and an unquoted class value ends up quoted.
TEST(OrvaneUtil, ClassAttributeEdits) {
  struct Case {
    std::string In, Item, Out;
  } add[] = {
      {"id=\"x\" class=\"btn\"", "btn", "id=\"x\" class=\"btn\""},
      {"class=\"a btn b\"", "btn", "class=\"a btn b\""},
      {"class=\"a b\"", "btn", "class=\"btn a b\""},
      {"id=\"x\"", "d-none", "class=\"d-none\" id=\"x\""},
      {"", "d-none", "class=\"d-none\" "},
      {"class=\"btn-primary\"", "btn", "class=\"btn btn-primary\""},
      {"class=\"inactive\"", "active", "class=\"active inactive\""},
      {"data-class=\"x\"", "y", "class=\"y\" data-class=\"x\""},
      {"class=solo", "d-none", "class=\"d-none solo\""},
  };
  for (const Case& c : add) EXPECT_EQ(HTMLAddItemFromClass(c.In, c.Item), c.Out) << c.In;
  // Removal matches whole words without regard to case ("BTN" removes "btn"), leaves no doubled or
  // leading spaces, and can leave an empty class="".
  Case remove[] = {
      {"class=\"a btn b\"", "btn", "class=\"a b\""},
      {"class=\"btn a\"", "btn", "class=\"a\""},
      {"class=\"a btn\" id=\"q\"", "BTN", "class=\"a\" id=\"q\""},
      {"class=\"btn-primary\"", "btn", "class=\"btn-primary\""},
      {"id=\"x\"", "btn", "id=\"x\""},
      {"class=\"btn\"", "btn", "class=\"\""},
  };
  for (const Case& c : remove) EXPECT_EQ(HTMLRemoveItemFromClass(c.In, c.Item), c.Out) << c.In;
  // The new attribute goes in front of the existing ones.
  EXPECT_EQ(HTMLAddItemFromTag("style=\"a\"", "data-x", "1"), "data-x=\"1\" style=\"a\"");
}

TEST(OrvaneUtil, JSONAndFieldTypes) {
  EXPECT_TRUE(IsJSONValid("{\"a\":1}"));
  EXPECT_TRUE(IsJSONValid("[1,2]"));
  // Blank input and unquoted keys both count as invalid JSON.
  EXPECT_FALSE(IsJSONValid("  "));
  EXPECT_FALSE(IsJSONValid("{a:1}"));
  // TokenEquals is true only for identical strings. A one-character difference or a shorter string
  // gives false.
  EXPECT_TRUE(TokenEquals("abcDEF123", "abcDEF123"));
  EXPECT_FALSE(TokenEquals("abcDEF123", "abcDEF124"));
  EXPECT_FALSE(TokenEquals("abcDEF123", "abcDEF12"));
  EXPECT_FALSE(TokenEquals("", "a"));
  using db::TFieldType;
  // Float and time map to Number, the integer kinds to Integer, and string and blob to String.
  // Only Date and DateTime keep their own kinds.
  EXPECT_EQ(OrvaneFieldType(TFieldType::ftFloat), TOrvaneFieldType::OrvaneFieldTypeNumber);
  EXPECT_EQ(OrvaneFieldType(TFieldType::ftTime), TOrvaneFieldType::OrvaneFieldTypeNumber);
  EXPECT_EQ(OrvaneFieldType(TFieldType::ftLargeint), TOrvaneFieldType::OrvaneFieldTypeInteger);
  EXPECT_EQ(OrvaneFieldType(TFieldType::ftSmallint), TOrvaneFieldType::OrvaneFieldTypeInteger);
  EXPECT_EQ(OrvaneFieldType(TFieldType::ftDate), TOrvaneFieldType::OrvaneFieldTypeDate);
  EXPECT_EQ(OrvaneFieldType(TFieldType::ftDateTime), TOrvaneFieldType::OrvaneFieldTypeDateTime);
  EXPECT_EQ(OrvaneFieldType(TFieldType::ftString), TOrvaneFieldType::OrvaneFieldTypeString);
  EXPECT_EQ(OrvaneFieldType(TFieldType::ftBlob), TOrvaneFieldType::OrvaneFieldTypeString);
  EXPECT_EQ(InputHTMLTypeByOrvaneFieldType(TOrvaneFieldType::OrvaneFieldTypeInteger),
            "type=\"number\" step=\"1\"");
  EXPECT_EQ(InputHTMLTypeByOrvaneFieldType(TOrvaneFieldType::OrvaneFieldTypeDateTime),
            "type=\"datetime\"");
  EXPECT_EQ(InputHTMLTypeByOrvaneFieldType(TOrvaneFieldType::OrvaneFieldTypePassword),
            "type=\"password\"");
  // String gets no type attribute, so the browser's text input applies.
  EXPECT_EQ(InputHTMLTypeByOrvaneFieldType(TOrvaneFieldType::OrvaneFieldTypeString), "");
}

TEST(OrvaneURI, QueryParamsIgnoreCaseAndFirstWins) {
  TOrvaneURI uri;
  uri.SetRaw("http://h:1/p?a=1&A=2");
  uri.SetURL("http://h:1/p");
  uri.SetHost("h");
  uri.SetServerPort(1);
  uri.SetProtocol("http");
  auto& p = uri.QueryParams();
  // Add() returns a reference to a new, empty entry that the caller fills in place.
  p.Add() = {"a", "1"};
  TOrvaneURLQueryParam& second = p.Add();
  EXPECT_EQ(second.Key, "");
  second = {"A", "2"};
  EXPECT_EQ(p.Count(), 2);
  EXPECT_TRUE(p.Exist("A"));
  EXPECT_FALSE(p.Exist("b"));
  // Key lookup ignores case and returns the first match, so "A" finds "1". Items(1) still reaches
  // the second entry.
  EXPECT_EQ(p.ValueFromKey("A"), "1");
  EXPECT_EQ(p.ValueFromKey("b"), "");
  EXPECT_EQ(p.Items(1).Value, "2");
  EXPECT_EQ(uri.ServerPort(), 1);
}

// The timer starts paused and, once resumed, ticks about every 5 ms. The callback throws on every
// tick, yet at least three ticks must happen, so exceptions from the callback are expected not to
// stop the timer.
TEST(OrvaneTimer, RunsWhileResumedAndStopsWithItsForm) {
  orvanetest::TTestSession session("U", "T", "/tmp/x/");
  std::atomic<int> ticks{0};
  auto timer = std::make_unique<TCustomTimer>(&session.Form, 5, [&] {
    ++ticks;
    throw std::runtime_error("falha ignorada");
  });
  EXPECT_TRUE(timer->Paused());
  timer->Resume();
  EXPECT_TRUE(Eventually([&] { return ticks.load() >= 3; }));
  timer->Pause();
  EXPECT_TRUE(timer->Paused());
  // Ticking is paused first, so only the closing flag can end the thread here.
  session.ClosingFlag = true;  // the session closes: the timer ends by itself
  EXPECT_TRUE(Eventually([&] { return timer->Terminated(); }));
  timer.reset();

  // A second timer is never resumed and still ends once its form is marked as being destroyed.
  orvanetest::TTestSession other("U2", "T2", "/tmp/y/");
  TCustomTimer t2(&other.Form, 5, [] {});
  other.Form.DestroyingFlag = true;
  EXPECT_TRUE(Eventually([&] { return t2.Terminated(); }));
}
