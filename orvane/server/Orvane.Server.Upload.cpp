#include "orvane/server/Orvane.Server.Upload.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.Multipart.h"
#include "orvane/server/Orvane.Server.TCP.h"
#include "orvane/server/Orvane.Session.Work.h"
#include "platform/core/Log.h"

namespace orvane {

namespace {

const char* const kCRLF = "\r\n";

// What the page is told when its files could not be written: the reason
// (a path of this machine) goes to the log only.
const char* const kNotWritten = "Não foi possível gravar os arquivos enviados. Tente novamente.";
const char* const kNoSession = "Esta página não está mais ligada ao servidor. Recarregue a página.";

// A refused upload: the reason for the page, and the status it goes with.
struct TUploadRefusal {
  std::string Status;
  std::string Message;
};

// Answers a refused upload with its reason, then ends the connection. The
// rest of the body the browser is still sending (AUnread bytes, at most
// AMaxDrain) is read and dropped for a few seconds, so that closing with
// unread input does not reset the connection before the browser has read
// the answer.
void WriteUploadAnswer(net::TIOHandler& AIO, const std::string& AStatus,
                       const std::string& AMessage, uint64_t AUnread, uint64_t AMaxDrain) {
  try {
    AIO.Write("HTTP/1.1 " + AStatus + "\r\nContent-Type: text/plain; charset=UTF-8\r\n" +
              "Content-Length: " + std::to_string(AMessage.size()) + "\r\n" + kFixedLines + kCRLF +
              AMessage);
  } catch (const net::ESocketError&) {
    // The browser went away: nobody to tell.
  }
  AIO.CloseGracefully(static_cast<size_t>(std::min(AUnread, AMaxDrain)), 5000);
}

}  // namespace

void AnswerUpload(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                  net::TContext& AContext) {
  const TOrvaneHTTPHeader& h = ARequest.Header;
  const uint64_t maxContent = AServer.MaxContentLength;
  TOrvaneWebSocketContext context;
  FillFromRequest(context, h, true);
  int64_t length = StrToInt64Def(h.ContentLength, 0);
  if (h.Boundary.empty() || length <= 0) return;
  net::TIOHandler& io = AContext.Connection();
  if (static_cast<uint64_t>(length) > maxContent) {
    WriteUploadAnswer(io, "413 Payload Too Large",
                      "O tamanho total dos arquivos selecionados excede o limite permitido.",
                      static_cast<uint64_t>(length), maxContent);
    return;
  }
  auto session =
      CheckedSession(AServer.OrvaneBaseClass, context.OrvaneSessionUUID(), context.Token());
  if (!session) {
    WriteUploadAnswer(io, "403 Forbidden", kNoSession, static_cast<uint64_t>(length), maxContent);
    return;
  }
  context.SetOrvaneSession(session);

  // The form the files are for, and the limits of the upload its page
  // shows; a form without one takes no file.
  const std::string formUUID = context.FormUUID();
  TOrvaneUploadLimits limits;
  bool accepts = false;
  {
    TOrvaneSessionWork work(*session);
    IOrvaneForm* form = session->ActiveFormByFormUUID(formUUID);
    accepts = form && form->GetUploadLimits(limits);
  }
  if (!accepts) {
    WriteUploadAnswer(io, "403 Forbidden", "Esta página não recebe arquivos.",
                      static_cast<uint64_t>(length), maxContent);
    return;
  }
  // A body far beyond the limits is refused before a byte of it is read
  // (the multipart heads of the parts take a few hundred bytes each).
  const uint64_t slack = 16 * 1024 * static_cast<uint64_t>(std::max(1, limits.MaxFiles));
  uint64_t bound = UINT64_MAX;
  if (limits.MaxUploadSize > 0) bound = limits.MaxUploadSize + slack;
  if (limits.MaxFiles > 0 && limits.MaxFileSize > 0)
    bound = std::min(bound, limits.MaxFileSize * static_cast<uint64_t>(limits.MaxFiles) + slack);
  // With one file allowed, a body beyond the bound is that file too large.
  const std::string tooLarge =
      limits.MaxFiles == 1 && !limits.FileTooLargeMessage.empty()
          ? limits.FileTooLargeMessage
          : "O tamanho total dos arquivos selecionados excede o limite permitido.";
  if (static_cast<uint64_t>(length) > bound) {
    WriteUploadAnswer(io, "413 Payload Too Large", tooLarge, static_cast<uint64_t>(length),
                      maxContent);
    return;
  }

  // The body is read piece by piece and each file written as it arrives;
  // the limits are checked on every piece, and reading stops at the first
  // one passed. Files of a refused or broken upload are removed.
  std::vector<std::string> saved;
  std::unique_ptr<TUploadFileWriter> writer;
  std::string current;
  int count = 0;
  uint64_t total = 0;
  TUploadRefusal refusal;
  auto refuse = [&](const std::string& AStatus, const std::string& AMessage) {
    refusal = {AStatus, AMessage};
    return false;
  };
  auto notWritten = [&](const std::exception& AError) {
    core::LogError("orvane", std::string("arquivo enviado não gravado: ") + AError.what());
    return refuse("500 Internal Server Error", kNotWritten);
  };
  TMultipartReader::THandlers handlers;
  handlers.OnFileBegin = [&](const std::string& AFileName) {
    ++count;
    if (limits.MaxFiles > 0 && count > limits.MaxFiles)
      return refuse("413 Payload Too Large", "Você pode selecionar no máximo " +
                                                 std::to_string(limits.MaxFiles) + " arquivos.");
    current = SafeUploadFileName(AFileName);
    if (current.empty())
      return refuse("400 Bad Request", "O nome de um dos arquivos não pode ser usado.");
    if (!limits.AllowedFileTypes.empty()) {
      std::string type = UploadFileType(current);
      bool allowed = false;
      for (const std::string& t : limits.AllowedFileTypes) allowed = allowed || t == type;
      if (!allowed)
        return refuse("415 Unsupported Media Type",
                      "O tipo de arquivo do arquivo " + current + " não é permitido.");
    }
    try {
      writer = std::make_unique<TUploadFileWriter>(session->PathSession(), current);
    } catch (const std::exception& e) {
      return notWritten(e);
    }
    return true;
  };
  handlers.OnFileData = [&](std::string_view AData) {
    total += AData.size();
    if (limits.MaxFileSize > 0 && writer->Size() + AData.size() > limits.MaxFileSize)
      return refuse("413 Payload Too Large",
                    !limits.FileTooLargeMessage.empty()
                        ? limits.FileTooLargeMessage
                        : "O arquivo " + current + " excede o tamanho máximo permitido.");
    if (limits.MaxUploadSize > 0 && total > limits.MaxUploadSize)
      return refuse("413 Payload Too Large",
                    "O tamanho total dos arquivos selecionados excede o limite permitido.");
    try {
      writer->Write(AData);
    } catch (const std::exception& e) {
      return notWritten(e);
    }
    return true;
  };
  handlers.OnFileEnd = [&] {
    try {
      saved.push_back(writer->Close());
    } catch (const std::exception& e) {
      return notWritten(e);
    }
    writer.reset();
    return true;
  };
  auto discard = [&] {
    writer.reset();
    for (const std::string& path : saved) ::unlink(path.c_str());
    saved.clear();
  };
  uint64_t left = static_cast<uint64_t>(length);
  try {
    TMultipartReader reader(h.Boundary, std::move(handlers));
    constexpr size_t kStep = 64 * 1024;
    std::string piece;
    while (left > 0 && !reader.Failed()) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(kStep, left));
      piece.resize(n);
      io.ReadBytes(piece.data(), n);
      left -= n;
      reader.Feed(piece);
    }
    if (reader.Failed() || !reader.Finished()) {
      discard();
      if (refusal.Status.empty())
        refusal = {"400 Bad Request", "O envio dos arquivos não foi concluído."};
      WriteUploadAnswer(io, refusal.Status, refusal.Message, left, maxContent);
      return;
    }
  } catch (...) {
    discard();
    throw;
  }

  // DoUploadFile: the form's handler runs in a unit of the session's work,
  // like every other form call. The files go to the form they were sent
  // for, if it is still on the page.
  // A form whose handler fails has not taken the files.
  bool delivered = false;
  try {
    TOrvaneSessionWork work(*session);
    if (IOrvaneForm* form = session->ActiveFormByFormUUID(formUUID)) {
      delivered = true;
      form->DoUpload(saved);
    }
  } catch (...) {
    discard();
    throw;
  }
  if (!delivered) {
    discard();
    WriteUploadAnswer(io, "409 Conflict", "A página mudou antes do envio terminar.", 0, 0);
    return;
  }
  // The session's folder keeps the latest uploads only.
  session->KeepUploadedFiles(saved, AServer.MaxSessionUploadFiles, AServer.MaxSessionUploadBytes);
  io.Write(std::string("HTTP/1.1 200 OK\r\n") + kFixedLines + kCRLF);
}

}  // namespace orvane
