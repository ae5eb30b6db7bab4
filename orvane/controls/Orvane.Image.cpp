/*
 * The image control shows a picture supplied by its hook by writing it as a file in the session's
 * folder and pointing the page at the download address the session gives for it. Publish asks the
 * hook for the bytes and an extension, and compares their hash and size with the last ones to skip
 * an unchanged picture. For a new picture it withdraws the previous file and address, then writes
 * the new file. ProcessHTML and UpdateServerControls read FURL and fall back to kSemFigura while
 * it is empty. Withdraw runs before each new file and on destruction, so the control keeps at most
 * one file on disk.
 */
#include "orvane/controls/Orvane.Image.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.Util.h"
#include "platform/core/Log.h"

namespace orvane {

namespace {

// An empty picture (1 x 1, transparent) while there is none to show.
const char* const kSemFigura =
    "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

// Only letters and digits reach a file name.
std::string SafeExtension(const std::string& AExtension) {
  // Only letters and digits are kept, lower-cased: "PNG" gives "png". An empty result, or one
  // longer than five characters such as "jpeg2000", gives "bin".
  std::string e;
  for (char c : AExtension)
    if (std::isalnum(static_cast<unsigned char>(c))) e += static_cast<char>(std::tolower(c));
  return e.empty() || e.size() > 5 ? "bin" : e;
}

}  // namespace

const core::TClassInfo& TOrvaneImage::StaticClass() {
  static core::TClassInfo info("TOrvaneImage", &TOrvaneControl::StaticClass(),
                               core::FactoryOf<TOrvaneImage>());
  return info;
}

TOrvaneImage::~TOrvaneImage() {
  try {
    // Withdraw unlists the address from the session and deletes the file. Any exception it lets
    // through is caught below.
    Withdraw();
  } catch (...) {
    // A destructor may not throw: the picture stays until its session ends.
    core::LogWarning("orvane", "a figura de " + Name() +
                                   " não foi retirada da sessão: " + core::CurrentExceptionText());
  }
}

void TOrvaneImage::Initialize() {
  TOrvaneControl::Initialize();
  // Publishing here fills FURL, which ProcessHTML reads for the element's src.
  Publish();
}

void TOrvaneImage::ProcessHTML() {
  FHTMLControl = "<img " + FHTMLCore + " src=\"" + HTMLEscape(FURL.empty() ? kSemFigura : FURL) +
                 "\" alt=\"\">";
}

void TOrvaneImage::UpdateServerControls(TStringList& ScriptJS, bool AForceUpdate) {
  TOrvaneControl::UpdateServerControls(ScriptJS, AForceUpdate);
  // Publish returns false only for an unchanged picture. A forced update still resends the current
  // src.
  if (!Publish() && !AForceUpdate) return;
  ScriptJS.push_back(ElementJS() + ".src = " + FormatValueHTML(FURL.empty() ? kSemFigura : FURL) +
                     ";");
}

bool TOrvaneImage::Publish() {
  std::string data, extension;
  if (FProcGetPicture) FProcGetPicture(data, extension);
  // The hash and size together stand for the content. FPublished is false before the first call,
  // so the first call always publishes, even an empty picture.
  const size_t hash = std::hash<std::string_view>()(data);
  if (FPublished && hash == FStoredHash && data.size() == FStoredSize) return false;
  FPublished = true;
  FStoredHash = hash;
  FStoredSize = data.size();
  // The old file and address go first, so an empty picture, or one with no session to hold it,
  // leaves FURL empty and the page shows the empty picture.
  Withdraw();
  IOrvaneSession* session = FForm ? FForm->GetOrvaneSession() : nullptr;
  // This still returns true: the page must be told that its src changed back to the empty picture.
  if (data.empty() || !session || session->PathSession().empty()) return true;
  // A new name for each picture: the page never shows an old one from its cache.
  std::filesystem::path file =
      std::filesystem::path(session->PathSession()) /
      ("figura_" + GenerateRandomJustString(12) + "." + SafeExtension(extension));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // On a failed write FFile and FURL stay empty, so the page shows the empty picture.
    if (!out) return true;
  }
  // FFile lets Withdraw delete the file later. FURL is the address the session maps to that file.
  FFile = file.string();
  FURL = session->AddFileDownload(FFile);
  return true;
}

void TOrvaneImage::Withdraw() {
  IOrvaneSession* session = FForm ? FForm->GetOrvaneSession() : nullptr;
  // Without a form or session the address is only forgotten, not unlisted.
  if (session && !FURL.empty()) session->RemoveFileDownload(FURL);
  FURL.clear();
  if (!FFile.empty()) {
    std::error_code ec;
    // The error_code overload does not throw, so an already missing file does no harm.
    std::filesystem::remove(FFile, ec);
    FFile.clear();
  }
}

void TOrvaneImage::ClearHooks() {
  TOrvaneControl::ClearHooks();
  // With the hook cleared, Publish reads empty data and shows the empty picture.
  FProcGetPicture = nullptr;
}

}  // namespace orvane
