// The browser files built into the program: jQuery, jqGrid with its
// Bootstrap 5 style sheet, SweetAlert2, and the engine's own files (runtime
// scripts, the data grid's page script, style sheet, connection-lost page
// and the page-head script templates with their {{tags}}).
#pragma once

#include <string>
#include <string_view>

namespace orvane {

struct TOrvaneAsset {
  std::string_view Name;      // the file name, as pages request it
  std::string_view MimeType;  // the type to answer with
  std::string_view Content;   // the bytes, valid for the whole run
  std::string Version;        // a hash of the bytes (16 hexadecimal digits)
};

// The built-in file with that name (a file name, no folder; ASCII case
// ignored), or null. The page-head templates ("Variables.js",
// "JSSetConnection.js", ...) are found here too: they are page-assembly input
// that still holds its tags, not files to serve.
const TOrvaneAsset* FindOrvaneAsset(std::string_view AFileName);

// A page loads a versioned file by its name and "?v=" + its version: the
// address changes with the file, so the browser may keep what it got. The
// Cache-Control value for the built-in file AFileName asked for with
// AVersion: kept a year when AVersion is its version, empty otherwise (a
// page of another program version gets the file but does not keep it).
std::string_view OrvaneAssetCacheControl(std::string_view AFileName, std::string_view AVersion);

}  // namespace orvane
