/*
 * Provides the engine's string and HTML helpers and a shared timer service. Random strings come
 * from OpenSSL's RAND_bytes with rejection sampling. Attribute edits locate one attribute with
 * FindAttribute and rebuild the text around its span. Every TCustomTimer registers with
 * TCustomTimerService, a never-destroyed singleton whose one detached thread owns all timer state
 * in a vector guarded by FLock. The timer methods only read or write their own entry under that
 * lock, while the thread runs callbacks with the lock released; an entry's index is stored in its
 * timer and rewritten only by Compact, between ticks.
 */
#include "orvane/server/Orvane.Util.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "platform/core/Log.h"

namespace orvane {

// Starts from the defaults declared on the struct and overrides the fields only for "pt-BR" or
// "pt", compared with SameText; any other name, an empty one included, returns the defaults
// unchanged.
TFormatSettings TFormatSettings::Create(std::string_view ALocaleName) {
  TFormatSettings fs;
  if (SameText(ALocaleName, "pt-BR") || SameText(ALocaleName, "pt")) {
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    fs.DateSeparator = '/';
    fs.TimeSeparator = ':';
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
    fs.ShortTimeFormat = "hh:nn";
    fs.LongTimeFormat = "hh:nn:ss";
    fs.CurrencyString = "R$";
  }
  return fs;
}

namespace {

// Each output character comes from one random byte b below limit, as AAlphabet[b % m]; bytes are
// drawn 64 at a time and refilled until ALength characters are collected. Throws runtime_error
// when RAND_bytes fails, so no partial string is returned.
std::string RandomFrom(std::string_view AAlphabet, int ALength) {
  if (ALength < 1) return "";
  const unsigned m = static_cast<unsigned>(AAlphabet.size());
  // limit is the largest multiple of m not above 256, so each symbol has equally many accepted
  // byte values. For 62 symbols 256 % 62 = 8, limit = 248 and bytes 248 to 255 are discarded; for
  // 10 digits limit = 250.
  const unsigned limit = 256 - (256 % m);  // rejection keeps the draw uniform
  std::string out;
  out.reserve(static_cast<size_t>(ALength));
  unsigned char buf[64];
  while (out.size() < static_cast<size_t>(ALength)) {
    if (RAND_bytes(buf, sizeof buf) != 1)
      throw std::runtime_error("Gerador de números aleatórios indisponível");
    for (unsigned char b : buf) {
      if (b >= limit) continue;
      out.push_back(AAlphabet[b % m]);
      // Stops mid-buffer once the length is reached; the rest of the buffer is discarded.
      if (out.size() == static_cast<size_t>(ALength)) break;
    }
  }
  return out;
}

// Only these four ASCII characters separate words; anything else, form feed included, is part of a
// word.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits on runs of blanks, so leading, trailing and repeated blanks give no empty words: "  a  b
// " gives {"a","b"}, and blank-only text gives an empty vector.
std::vector<std::string> Words(std::string_view AText) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < AText.size()) {
    while (i < AText.size() && IsBlank(AText[i])) ++i;
    size_t s = i;
    while (i < AText.size() && !IsBlank(AText[i])) ++i;
    if (i > s) out.emplace_back(AText.substr(s, i - s));
  }
  return out;
}

// Where an attribute's value sits in an element's attribute text.
struct TAttrSpan {
  size_t NameStart = std::string::npos;  // npos: attribute absent
  size_t ValueStart = 0, ValueEnd = 0;   // the value, without quotes
  size_t End = 0;                        // just past the attribute text
  char Quote = '"';                      // '"', '\'' or 0 (unquoted)
};

// Finds the first "name=" (ASCII case ignored) that starts the text or follows a blank, so
// "data-class=" does not match "class"; blanks around '=' are not allowed. NameStart stays npos
// when there is none or when a quoted value has no closing quote, so callers treat both as absent.
TAttrSpan FindAttribute(const std::string& AHTML, const std::string& AAttribute) {
  TAttrSpan span;
  // Only single bytes A-Z change, so the lowered copy has the same length and offsets as AHTML and
  // positions found in it index AHTML directly.
  const std::string lower = [&] {
    std::string s = AHTML;
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  }();
  std::string name = AAttribute;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  name += '=';
  size_t p = 0;
  while ((p = lower.find(name, p)) != std::string::npos) {
    // Not at a word boundary: step one past this match and keep searching.
    if (p == 0 || IsBlank(lower[p - 1])) break;
    ++p;
  }
  if (p == std::string::npos) return span;
  size_t v = p + name.size();
  // The quote is read from the original text and the value runs to the next identical quote, so a
  // ' inside a double-quoted value stays part of it.
  if (v < AHTML.size() && (AHTML[v] == '"' || AHTML[v] == '\'')) {
    size_t close = AHTML.find(AHTML[v], v + 1);
    if (close == std::string::npos) return span;  // unterminated: leave the text alone
    span.Quote = AHTML[v];
    span.ValueStart = v + 1;
    span.ValueEnd = close;
    span.End = close + 1;
  } else {
    size_t e = v;
    while (e < AHTML.size() && !IsBlank(AHTML[e]) && AHTML[e] != '>' && AHTML[e] != '/') ++e;
    span.Quote = 0;
    span.ValueStart = v;
    span.ValueEnd = e;
    span.End = e;
  }
  span.NameStart = p;
  return span;
}

// Single spaces between words and none at either end; an empty vector gives an empty string.
std::string Join(const std::vector<std::string>& AWords) {
  std::string s;
  for (const auto& w : AWords) {
    if (!s.empty()) s += ' ';
    s += w;
  }
  return s;
}

}  // namespace

std::string GenerateRandomString(int ALength) {
  return RandomFrom("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", ALength);
}

std::string GenerateRandomJustString(int ALength) {
  return RandomFrom("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", ALength);
}

std::string GenerateRandomNumber(int ALength) {
  return RandomFrom("1234567890", ALength);
}

std::string FormatValueHTML(std::string_view AText) {
  return nlohmann::json(std::string(AText))
      .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string HTMLEscape(std::string_view AText) {
  std::string out;
  // The input length is only a lower bound; each escaped character grows the string further.
  out.reserve(AText.size());
  for (char c : AText) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {
// The position of APattern in AText at or after AFrom, ASCII letters
// compared ignoring case.
size_t FindIgnoringCase(std::string_view AText, std::string_view APattern, size_t AFrom) {
  // An empty pattern finds nothing, so both replace functions leave the text unchanged for it; an
  // AFrom past the end also yields npos through the loop condition.
  if (APattern.empty() || AText.size() < APattern.size()) return std::string::npos;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  const char first = lower(APattern[0]);
  for (size_t i = AFrom; i + APattern.size() <= AText.size(); ++i) {
    if (lower(AText[i]) != first) continue;
    size_t k = 1;
    while (k < APattern.size() && lower(AText[i + k]) == lower(APattern[k])) ++k;
    if (k == APattern.size()) return i;
  }
  return std::string::npos;
}
}  // namespace

bool ReplaceFirstIgnoringCase(std::string& AText, std::string_view APattern,
                              std::string_view AReplacement) {
  size_t at = FindIgnoringCase(AText, APattern, 0);
  if (at == std::string::npos) return false;
  // Case folding changes no lengths, so the matched span in AText is exactly APattern.size()
  // bytes.
  AText.replace(at, APattern.size(), AReplacement);
  return true;
}

void ReplaceAllIgnoringCase(std::string& AText, std::string_view APattern,
                            std::string_view AReplacement) {
  // With no match AText is left as is, without building a copy.
  size_t at = FindIgnoringCase(AText, APattern, 0);
  if (at == std::string::npos) return;
  std::string out;
  size_t pos = 0;
  while (at != std::string::npos) {
    out.append(AText, pos, at - pos);
    out.append(AReplacement);
    pos = at + APattern.size();
    // The search resumes after the match in the original text, never in out, so replacing "a" by
    // "aa" in "aXa" gives "aaXaa" and cannot loop.
    at = FindIgnoringCase(AText, APattern, pos);
  }
  out.append(AText, pos, std::string::npos);
  AText = std::move(out);
}

std::string HTMLAddItemFromTag(const std::string& AHTML, const std::string& AAttribute,
                               const std::string& AItem) {
  TAttrSpan a = FindAttribute(AHTML, AAttribute);
  // Without the attribute, the text is prefixed: AItem "x" on `id="b"` gives `class="x" id="b"`,
  // with the attribute name in the case it was passed.
  if (a.NameStart == std::string::npos) return AAttribute + "=\"" + AItem + "\" " + AHTML;
  std::string value = AHTML.substr(a.ValueStart, a.ValueEnd - a.ValueStart);
  // Words are compared exactly here, case included, so "Btn" is added next to an existing "btn".
  for (const auto& w : Words(value))
    if (w == AItem) return AHTML;
  // A double-quoted value gets the item at its start and keeps its own spacing: `class="a  b"`
  // becomes `class="x a  b"`.
  if (a.Quote == '"') {
    std::string out = AHTML;
    out.insert(a.ValueStart, AItem + " ");
    return out;
  }
  // An unquoted or single-quoted value is rewritten double-quoted.
  std::string words = Join(Words(value));
  // attr is the name up to and including '=', taken from the original text so its case is kept;
  // for a single-quoted value the minus one drops the opening quote. `class='a b'` and `class=a`
  // become `class="x a b"` and `class="x a"`.
  std::string attr = AHTML.substr(a.NameStart, a.ValueStart - a.NameStart - (a.Quote ? 1 : 0));
  return AHTML.substr(0, a.NameStart) + attr + "\"" + AItem + (words.empty() ? "" : " ") + words +
         "\"" + AHTML.substr(a.End);
}

// Removes only the first word matching AItem by SameText; later duplicates are kept. When one is
// removed, the value is rewritten double-quoted with single spaces, and removing the last word
// leaves `class=""`.
std::string HTMLRemoveItemFromTag(const std::string& AHTML, const std::string& AAttribute,
                                  const std::string& AItem) {
  TAttrSpan a = FindAttribute(AHTML, AAttribute);
  if (a.NameStart == std::string::npos) return AHTML;
  std::vector<std::string> words = Words(AHTML.substr(a.ValueStart, a.ValueEnd - a.ValueStart));
  std::vector<std::string> kept;
  bool found = false;
  for (const auto& w : words) {
    if (!found && SameText(w, AItem)) {
      found = true;
      continue;
    }
    kept.push_back(w);
  }
  // With no matching word the text is returned untouched, quotes and spacing included.
  if (!found) return AHTML;
  std::string attr = AHTML.substr(a.NameStart, a.ValueStart - a.NameStart - (a.Quote ? 1 : 0));
  return AHTML.substr(0, a.NameStart) + attr + "\"" + Join(kept) + "\"" + AHTML.substr(a.End);
}

std::string HTMLAddItemFromClass(const std::string& AHTML, const std::string& AItem) {
  return HTMLAddItemFromTag(AHTML, "class", AItem);
}

std::string HTMLRemoveItemFromClass(const std::string& AHTML, const std::string& AItem) {
  return HTMLRemoveItemFromTag(AHTML, "class", AItem);
}

// Lowercases the name, then tries the named keys, then function keys, then single characters;
// anything else gives 0.
int ConvertHTMLKeyToVK(std::string_view AKey) {
  std::string k(AKey);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  static const std::pair<const char*, int> kNamed[] = {
      {"arrowleft", 37},   {"arrowup", 38},  {"arrowright", 39}, {"arrowdown", 40},
      {"backspace", 8},    {"tab", 9},       {"enter", 13},      {"escape", 27},
      {"space", 32},       {" ", 32},        {"control", 17},    {"shift", 16},
      {"delete", 46},      {"insert", 45},   {"home", 36},       {"end", 35},
      {"pageup", 33},      {"pagedown", 34}, {"pause", 19},      {"printscreen", 44},
      {"scrolllock", 145}, {"capslock", 20}, {"numlock", 144},   {"\xC2\xB4", 180}};
  for (const auto& [name, code] : kNamed)
    if (k == name) return code;
  // "f1" to "f12" give 111 + n, so "f5" gives 116; the check on k[1] rejects forms such as "f05"
  // or "f+5". A bare "f" has size 1 and falls through to give 'F'.
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'f') {
    int64_t n = StrToInt64Def(std::string_view(k).substr(1), 0);
    if (n >= 1 && n <= 12 && k[1] != '0' && k[1] != '+') return static_cast<int>(111 + n);
    return 0;
  }
  if (k.size() == 1) {
    char c = k[0];
    // Letters give their uppercase ASCII code, so "a" and "A" both give 65; digits give their own
    // code, "7" gives 55.
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= '0' && c <= '9') return c;
    static const std::string kSymbols = "!#$%^&*()-_=+[]{}/?;:~`\"'@";
    // Listed symbols give their byte value; any other single character, '.' for one, gives 0.
    if (kSymbols.find(c) != std::string::npos) return static_cast<unsigned char>(c);
  }
  return 0;
}

bool IsJSONValid(std::string_view AText) {
  // Blank text is refused before parsing, and the depth check runs before accept; nlohmann accept
  // reports a parse failure as false rather than throwing.
  if (Trim(AText).empty() || !JSONDepthWithin(AText)) return false;
  return nlohmann::json::accept(AText);
}

bool TokenEquals(std::string_view A, std::string_view B) {
  // The length of a token is no secret; its characters are.
  if (A.size() != B.size()) return false;
  // CRYPTO_memcmp's running time depends only on the length; two empty tokens compare equal
  // without calling it.
  return A.empty() || CRYPTO_memcmp(A.data(), B.data(), A.size()) == 0;
}

// Every field type not listed becomes String, so Auto, Password and Time are never produced here;
// ftTime maps to Number.
TOrvaneFieldType OrvaneFieldType(db::TFieldType AFieldType) {
  using db::TFieldType;
  switch (AFieldType) {
    case TFieldType::ftFloat:
    case TFieldType::ftTime:
      return TOrvaneFieldType::OrvaneFieldTypeNumber;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      return TOrvaneFieldType::OrvaneFieldTypeInteger;
    case TFieldType::ftDate:
      return TOrvaneFieldType::OrvaneFieldTypeDate;
    case TFieldType::ftDateTime:
      return TOrvaneFieldType::OrvaneFieldTypeDateTime;
    default:
      return TOrvaneFieldType::OrvaneFieldTypeString;
  }
}

// String, Auto and any other value give empty text, so no type attribute is emitted for them.
std::string InputHTMLTypeByOrvaneFieldType(TOrvaneFieldType AType) {
  switch (AType) {
    case TOrvaneFieldType::OrvaneFieldTypeNumber:
      return "type=\"number\"";
    case TOrvaneFieldType::OrvaneFieldTypeInteger:
      return "type=\"number\" step=\"1\"";
    case TOrvaneFieldType::OrvaneFieldTypeDate:
      return "type=\"date\"";
    case TOrvaneFieldType::OrvaneFieldTypeDateTime:
      return "type=\"datetime\"";
    case TOrvaneFieldType::OrvaneFieldTypeTime:
      return "type=\"time\"";
    case TOrvaneFieldType::OrvaneFieldTypePassword:
      return "type=\"password\"";
    default:
      return "";
  }
}

// Separators d and t fall back to ',' and '.' only when unset. With pt-BR settings (d ',', t '.')
// the cases below give the examples shown.
std::string PrepareFloat(const std::string& AText, const TFormatSettings& AFormatSettings) {
  const char d = AFormatSettings.DecimalSeparator ? AFormatSettings.DecimalSeparator : ',';
  const char t = AFormatSettings.ThousandSeparator ? AFormatSettings.ThousandSeparator : '.';
  size_t nd = 0, nt = 0;
  for (char c : AText) {
    if (c == d) ++nd;
    if (c == t) ++nt;
  }
  std::string out;
  // Two or more decimal separators are dropped and each thousand separator becomes the decimal
  // one: "1,234,5.6" gives "12345,6".
  if (nd >= 2) {
    for (char c : AText)
      if (c != d) out.push_back(c == t ? d : c);
    return out;
  }
  // A lone thousand separator with no decimal one is read as the decimal point: "1.5" gives "1,5",
  // and so does "1.234" give "1,234".
  if (nd == 0 && nt == 1) {
    out = AText;
    for (char& c : out)
      if (c == t) c = d;
    return out;
  }
  // Several thousand separators and no decimal one are grouping: "1.234.567" gives "1234567".
  if (nd == 0 && nt > 1) {
    for (char c : AText)
      if (c != t) out.push_back(c);
    return out;
  }
  // Exactly one decimal separator, with any thousand separators, or none of either: returned as
  // typed, so "1.234,5" stays.
  return AText;
}

// ---------------------------------------------------------------------------
// TCustomTimer

// The one thread that serves every timer of the process. The timers' state
// is kept here in one compact array, so that a tick over a thousand timers
// touches no form. While timers exist it also looks once a second whether
// their forms are going away, so that a paused timer ends by itself too.
class TCustomTimerService {
 public:
  static TCustomTimerService& Instance() {
    // Never destroyed: timers may outlive static destruction at exit.
    static TCustomTimerService* service = new TCustomTimerService();
    return *service;
  }

  // A fresh entry's Due is a default time point, but it starts Paused, so the loop never reads Due
  // before Resume sets it; Interval is kept raw and may be zero or negative.
  struct TEntry {
    TCustomTimer* Timer;  // null once unregistered
    std::chrono::steady_clock::time_point Due;
    int Interval;
    bool Paused = true;
    bool Terminated = false;
    // The form may be asked about itself (see Sweep).
    bool FormWhole = true;
  };

  // FIndex is taken before push_back so it equals the new slot. No FWake notify is needed, as the
  // new entry is paused; the first registration starts the detached loop, which relies on the
  // instance never being destroyed.
  void Register(TCustomTimer* ATimer, int AInterval, bool AFormWhole) {
    std::lock_guard<std::mutex> g(FLock);
    ATimer->FIndex = FEntries.size();
    FEntries.push_back({ATimer, {}, AInterval, true, false, AFormWhole});
    if (!FStarted) {
      FStarted = true;
      std::thread([this] { Loop(); }).detach();
    }
  }

  // Only nulls the slot and counts it; Compact reclaims it later, so other timers' FIndex stay
  // valid meanwhile. It then waits until this timer's callback is not running, except on the timer
  // thread itself, which would otherwise wait on itself forever.
  void Unregister(TCustomTimer* ATimer) {
    std::unique_lock<std::mutex> l(FLock);
    FEntries[ATimer->FIndex].Timer = nullptr;
    ++FRemoved;
    if (std::this_thread::get_id() != FThreadID) FIdle.wait(l, [&] { return FRunning != ATimer; });
  }

  // The entry of a registered timer; the caller holds FLock.
  TEntry& Entry(const TCustomTimer* ATimer) { return FEntries[ATimer->FIndex]; }

  std::mutex FLock;
  std::condition_variable FWake;

 private:
  static constexpr auto kSweep = std::chrono::seconds(1);
  // Timers due this close together run in one wake-up of the thread.
  static constexpr auto kSlack = std::chrono::milliseconds(20);

  // Zero or negative intervals run every 1 ms.
  static std::chrono::milliseconds Interval(const TEntry& AEntry) {
    return std::chrono::milliseconds(AEntry.Interval > 0 ? AEntry.Interval : 1);
  }

  // Marks the timers whose form is being destroyed or whose session is
  // closing as terminated. Called with the lock held.
  void Sweep() {
    // Runs with the lock held and calls into each form and its session. Entries with FormWhole
    // false are skipped until Resume sets it; nothing here or elsewhere clears Terminated once
    // set.
    for (TEntry& e : FEntries) {
      if (!e.Timer || e.Terminated || !e.FormWhole || !e.Timer->FOrvaneForm) continue;
      IOrvaneForm* form = e.Timer->FOrvaneForm;
      bool stop = form->Destroying();
      if (!stop) {
        IOrvaneSession* session = form->GetOrvaneSession();
        stop = session && session->Closing();
      }
      if (stop) e.Terminated = true;
    }
  }

  // Drops the entries of unregistered timers. Called with the lock held,
  // between ticks.
  void Compact() {
    // Keeps the survivors' order and rewrites each one's FIndex; it must not run while due indices
    // are held, which is why the loop calls it only at the top.
    size_t kept = 0;
    for (size_t i = 0; i < FEntries.size(); ++i) {
      if (!FEntries[i].Timer) continue;
      FEntries[kept] = FEntries[i];
      FEntries[kept].Timer->FIndex = kept;
      ++kept;
    }
    FEntries.resize(kept);
    FRemoved = 0;
  }

  void Loop() {
    // Idle priority: timers never compete with request handling.
    sched_param sp{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &sp);
    pthread_setname_np(pthread_self(), "Orvane timers");
    std::unique_lock<std::mutex> l(FLock);
    // Recorded under the lock; Unregister compares against it to avoid waiting on the timer
    // thread.
    FThreadID = std::this_thread::get_id();
    auto lastSweep = std::chrono::steady_clock::now();
    std::vector<std::pair<size_t, TCustomTimer*>> due;
    for (;;) {
      if (FRemoved > 0) Compact();
      auto now = std::chrono::steady_clock::now();
      if (now - lastSweep >= kSweep) {
        Sweep();
        lastSweep = now;
      }
      // One scan finds every timer that is due (or nearly) and the next
      // time one is.
      due.clear();
      // next starts at the next sweep time, so the wait never oversleeps a sweep.
      auto next = lastSweep + kSweep;
      for (size_t i = 0; i < FEntries.size(); ++i) {
        const TEntry& e = FEntries[i];
        if (!e.Timer || e.Terminated || e.Paused) continue;
        // Anything due within kSlack runs now: an entry due 10 ms ahead joins this tick.
        if (e.Due <= now + kSlack)
          due.emplace_back(i, e.Timer);
        else
          next = std::min(next, e.Due);
      }
      // Entries keep their places until the next Compact, so an index
      // stays valid while the lock is given up to run a timer.
      for (const auto& [index, timer] : due) {
        TEntry& e = FEntries[index];
        // An earlier callback ran with the lock released and may have unregistered, paused or
        // terminated this entry; comparing Timer with the captured pointer also rejects a reused
        // slot.
        if (e.Timer != timer || e.Paused || e.Terminated) continue;
        // Set before unlocking so that Unregister for this timer waits until it is cleared.
        FRunning = timer;
        l.unlock();
        try {
          if (timer->FOnTimer) timer->FOnTimer();
        } catch (...) {
          // One failing timer must not stop the others.
          core::LogError("orvane", "temporizador: " + core::CurrentExceptionText());
        }
        l.lock();
        FRunning = nullptr;
        FIdle.notify_all();
        // Timers that ran together stay together: one wake-up per tick.
        TEntry& after = FEntries[index];
        // Rescheduled from the tick's now rather than the finish time, so equal-interval timers
        // run in one tick stay aligned; the max keeps Due from lying in the past when a callback
        // outlasts its interval (100 ms interval, 150 ms callback: due at the finish time).
        // Skipped if the timer unregistered during its own callback.
        if (after.Timer == timer)
          after.Due = std::max(now + Interval(after), std::chrono::steady_clock::now());
      }
      // After running callbacks, rescan at once, since time has passed and others may now be due.
      if (!due.empty()) continue;
      // With no entries, sleeps until notified; otherwise until next. Early or spurious wake-ups
      // just repeat the scan.
      if (FEntries.empty())
        FWake.wait(l);
      else
        FWake.wait_until(l, next);
    }
  }

  friend class TCustomTimer;
  std::vector<TEntry> FEntries;
  size_t FRemoved = 0;
  std::condition_variable FIdle;
  TCustomTimer* FRunning = nullptr;
  std::thread::id FThreadID;
  bool FStarted = false;
};

// Registering in the constructor means FIndex is valid before any other member function is called.
TCustomTimer::TCustomTimer(IOrvaneForm* AOrvaneForm, int AInterval, std::function<void()> AOnTimer,
                           bool AFormWhole)
    : FOrvaneForm(AOrvaneForm), FOnTimer(std::move(AOnTimer)) {
  TCustomTimerService::Instance().Register(this, AInterval, AFormWhole);
}

TCustomTimer::~TCustomTimer() {
  TCustomTimerService::Instance().Unregister(this);
}

// Does not wake the thread; it wakes at the old due time and skips the paused entry.
void TCustomTimer::Pause() {
  TCustomTimerService& service = TCustomTimerService::Instance();
  std::lock_guard<std::mutex> g(service.FLock);
  service.Entry(this).Paused = true;
}

// Resuming a running timer keeps its schedule; from paused, the first run comes one interval
// later, and the notify makes the loop recompute its wait.
void TCustomTimer::Resume() {
  TCustomTimerService& service = TCustomTimerService::Instance();
  std::lock_guard<std::mutex> g(service.FLock);
  TCustomTimerService::TEntry& e = service.Entry(this);
  // A form resumes its timer once it is whole.
  e.FormWhole = true;
  if (!e.Paused) return;
  e.Paused = false;
  e.Due =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(e.Interval > 0 ? e.Interval : 1);
  service.FWake.notify_one();
}

// Permanent: no call clears Terminated, Resume included.
void TCustomTimer::Terminate() {
  TCustomTimerService& service = TCustomTimerService::Instance();
  std::lock_guard<std::mutex> g(service.FLock);
  service.Entry(this).Terminated = true;
}

bool TCustomTimer::Paused() const {
  TCustomTimerService& service = TCustomTimerService::Instance();
  std::lock_guard<std::mutex> g(service.FLock);
  return service.Entry(this).Paused;
}

bool TCustomTimer::Terminated() const {
  TCustomTimerService& service = TCustomTimerService::Instance();
  std::lock_guard<std::mutex> g(service.FLock);
  return service.Entry(this).Terminated;
}

// Takes effect when the timer is next rescheduled; the current Due is unchanged.
void TCustomTimer::SetInterval(int AInterval) {
  TCustomTimerService& service = TCustomTimerService::Instance();
  std::lock_guard<std::mutex> g(service.FLock);
  service.Entry(this).Interval = AInterval;
}

int TCustomTimer::Interval() const {
  TCustomTimerService& service = TCustomTimerService::Instance();
  std::lock_guard<std::mutex> g(service.FLock);
  return service.Entry(this).Interval;
}

// Checks run cheapest first, and the token is compared with TokenEquals; every failure gives null
// without saying which check failed.
std::shared_ptr<IOrvaneSession> CheckedSession(IOrvaneBaseClass* ARoot, const std::string& AUUID,
                                               const std::string& AToken) {
  if (!ARoot || AUUID.empty() || AToken.empty()) return nullptr;
  if (!ARoot->SessionValid(AUUID)) return nullptr;
  auto session = ARoot->SessionByUUID(AUUID);
  if (!session || !TokenEquals(session->GetToken(), AToken)) return nullptr;
  return session;
}

}  // namespace orvane
