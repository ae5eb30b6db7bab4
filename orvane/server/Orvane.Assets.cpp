/*
 * Builds a table of the program's embedded browser files from kEmbeddedFiles once. Each entry gets
 * a MIME type chosen from its name and a content hash as its version. FindOrvaneAsset searches the
 * table by name, ignoring ASCII case. OrvaneAssetCacheControl allows long caching only when the
 * requested version equals that hash.
 */
#include "orvane/server/Orvane.Assets.h"

#include <cstdint>
#include <vector>

namespace orvane {

namespace {

struct TEmbeddedFile {
  const char* Name;
  const char* Begin;
  const char* End;
};

// kEmbeddedFiles, generated from the asset list in orvane/server/CMakeLists.txt.
#include "OrvaneAssetsData.inc"

bool SameTextASCII(std::string_view A, std::string_view B) {
  // Only ASCII letters are folded. Other bytes, including those of accented letters, must match
  // exactly.
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool EndsWithASCII(std::string_view AText, std::string_view AEnd) {
  return AText.size() >= AEnd.size() &&
         SameTextASCII(AText.substr(AText.size() - AEnd.size()), AEnd);
}

// The engine's message script answers as text/javascript, the other scripts
// as application/javascript, as pages have always received them.
std::string_view MimeTypeOf(std::string_view AName) {
  // The exact-name test comes before the ".js" suffix test. Otherwise this file would get
  // application/javascript.
  if (SameTextASCII(AName, "orvaneserver.js")) return "text/javascript";
  if (EndsWithASCII(AName, ".js")) return "application/javascript";
  if (EndsWithASCII(AName, ".css")) return "text/css";
  if (EndsWithASCII(AName, ".html")) return "text/html";
  return "application/octet-stream";
}

// FNV-1a: enough to tell one build of a file from another.
std::string VersionOf(std::string_view AContent) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : AContent) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string text(16, '0');
  // Writes the hash as 16 hex digits, lowest nibble last, keeping leading zeros.
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<size_t>(i)] = kDigits[hash & 15];
  return text;
}

const std::vector<TOrvaneAsset>& Assets() {
  // A function-local static is built once, on the first call, and C++ makes that thread-safe. Its
  // views point into the embedded data.
  static const std::vector<TOrvaneAsset> assets = [] {
    std::vector<TOrvaneAsset> list;
    for (const TEmbeddedFile& f : kEmbeddedFiles) {
      std::string_view content(f.Begin, static_cast<size_t>(f.End - f.Begin));
      list.push_back({f.Name, MimeTypeOf(f.Name), content, VersionOf(content)});
    }
    return list;
  }();
  return assets;
}

}  // namespace

const TOrvaneAsset* FindOrvaneAsset(std::string_view AFileName) {
  // A linear search in which the first name that matches wins.
  for (const TOrvaneAsset& a : Assets())
    if (SameTextASCII(a.Name, AFileName)) return &a;
  return nullptr;
}

std::string_view OrvaneAssetCacheControl(std::string_view AFileName, std::string_view AVersion) {
  const TOrvaneAsset* asset = FindOrvaneAsset(AFileName);
  // A missing file, an empty version or a different version gives an empty value, and no
  // Cache-Control is sent.
  if (!asset || AVersion.empty() || AVersion != asset->Version) return {};
  return "public, max-age=31536000, immutable";
}

}  // namespace orvane
