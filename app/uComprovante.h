// The receipt a citizen takes away: the city hall with its logo, the
// request's protocol, when it was registered, its type and summary, and the
// date the answer is due.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/DateTime.h"

namespace db {
class TConnection;
}

namespace app {

// Days the city hall has to answer a request, counted from its registration.
inline constexpr int kDiasPrazoResposta = 30;

struct TDadosComprovante {
  std::string Prefeitura;
  std::string Logo;  // the picture's bytes; may be empty
  std::string Protocolo;
  db::TDateTime Data = 0;
  std::string Tipo;
  std::string Resumo;
  db::TDateTime Prazo = 0;
};

// What the receipt of request AIdSolicitacao says, read from the database.
// Throws db::EDatabaseError when there is no such request.
TDadosComprovante LerComprovante(db::TConnection& ACon, int64_t AIdSolicitacao);
// Writes the receipt as a PDF (throws EDocumento when it cannot).
void GravarComprovante(const TDadosComprovante& ADados, const std::string& AArquivo);
// The receipt's file name: "Comprovante-2026-000033.pdf".
std::string NomeComprovante(const std::string& AProtocolo);

}  // namespace app
