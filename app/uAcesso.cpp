/*
 * Writes access-log rows and reads them back to decide how long a login attempt must wait.
 * OrigemAtual tells a web session (address, node, browser) apart from the desktop (machine name).
 * RegistrarAcesso cuts every text to its column with CabeNoBanco before the insert.
 * EsperaParaTentar runs EsperaPor once for the login and once for the address and keeps the longer
 * wait, which EsperaAposFalhas derives from the failure count.
 */
#include "app/uAcesso.h"

#include <unistd.h>

#include <algorithm>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Session.h"
#include "platform/db/FireBird.h"
#include "platform/db/Win1252.h"

namespace app {

namespace {

// Cuts AText to at most AChars characters (UTF-8), each one WIN1252 holds.
std::string CabeNoBanco(const std::string& AText, size_t AChars) {
  std::string out;
  size_t chars = 0;
  // chars counts output characters, each "?" included, so the result never exceeds AChars
  // characters, while i advances by whole byte sequences.
  for (size_t i = 0; i < AText.size() && chars < AChars; ++chars) {
    const unsigned char lead = static_cast<unsigned char>(AText[i]);
    // The lead byte gives the sequence length as UTF-8 defines it: 0xC3 (the lead of "é", C3 A9)
    // shifted right by 5 is 6, so 2 bytes; a stray continuation byte gets 0.
    size_t len = lead < 0x80         ? 1
                 : (lead >> 5) == 6  ? 2
                 : (lead >> 4) == 14 ? 3
                 : (lead >> 3) == 30 ? 4
                                     : 0;
    // A bad lead byte, or a sequence cut short by the text's end, becomes one "?", and only that
    // single byte is skipped.
    if (len == 0 || i + len > AText.size()) {
      out += '?';
      ++i;
      continue;
    }
    const std::string one = AText.substr(i, len);
    out += db::FitsWin1252(one) ? one : "?";
    i += len;
  }
  return out;
}

std::string NomeDaMaquina() {
  char nome[256] = {};
  // The buffer starts zeroed and one byte is held back, so the name stays terminated even when
  // truncated; a failure gives an empty name.
  if (gethostname(nome, sizeof nome - 1) != 0) return "";
  return nome;
}

}  // namespace

std::string LoginDoRegistro(const std::string& ALogin) {
  return CabeNoBanco(ALogin, 60);
}

TOrigem OrigemAtual() {
  TOrigem o;
  orvane::IOrvaneSession* session = orvane::CurrentOrvaneSession();
  // No session means the desktop, which has no address.
  if (!session) {
    o.NoServidor = NomeDaMaquina();
    o.Navegador = "Tamblo (desktop)";
    return o;
  }
  if (orvane::IOrvaneSessionInfo* info = session->InfoConnection()) {
    o.Endereco = info->IP();
    o.Navegador = info->UserAgent();
  }
  orvane::TOrvaneBaseClass* engine = orvane::OrvaneBaseClass();
  o.NoServidor = engine ? engine->GetOptions().NodeName() : "";
  // An empty node name falls back to the machine's name.
  if (o.NoServidor.empty()) o.NoServidor = NomeDaMaquina();
  return o;
}

void RegistrarAcesso(db::TConnection& ACon, const std::string& AEvento, const std::string& ALogin,
                     int64_t AIdConta, const TOrigem& AOrigem, const std::string& ADetalhe) {
  auto texto = [](const std::string& AValue, size_t AChars) {
    // Empty texts are stored as null, not as empty strings; an AIdConta of 0 is stored as null
    // too.
    return AValue.empty() ? db::TValue() : db::TValue(CabeNoBanco(AValue, AChars));
  };
  ACon.ExecSQL(
      "INSERT INTO ACESSO_LOG (EVENTO, LOGIN, ID_CONTA, ENDERECO, NO_SERVIDOR, NAVEGADOR, DETALHE) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {db::TValue(AEvento), db::TValue(LoginDoRegistro(ALogin)),
       AIdConta ? db::TValue(AIdConta) : db::TValue(), texto(AOrigem.Endereco, 64),
       texto(AOrigem.NoServidor, 32), texto(AOrigem.Navegador, 200), texto(ADetalhe, 200)});
}

std::chrono::milliseconds EsperaAposFalhas(int AFalhas) {
  using std::chrono::milliseconds;
  // With kFalhasLivres at 5: 4 failures wait 0, 5 wait 1000 ms, 6 wait 2000 ms and 7 wait 4000 ms;
  // from 15 failures on (1000 << 10 = 1,024,000 ms) the 900,000 ms of kEsperaMaxima applies.
  if (AFalhas < kFalhasLivres) return milliseconds(0);
  const milliseconds maxima = kEsperaMaxima;
  const int dobras = AFalhas - kFalhasLivres;
  // Counts this large are past the cap already; returning early keeps the shift well inside int64.
  if (dobras >= 20) return maxima;
  return std::min(maxima, milliseconds(int64_t{1000} << dobras));
}

namespace {

// The failures counted for one condition and the time since the last one.
std::chrono::milliseconds EsperaPor(db::TConnection& ACon, const std::string& ACondicao,
                                    const db::TValue& AValor) {
  // ACondicao must use the alias A and the parameter :P_VALOR, which AValor fills.
  db::TQuery q;
  q.SetConnection(&ACon);
  // The window's start and the time since the last failure come from the
  // database's clock, the one that dated the rows.
  q.SQL().SetText(
      "SELECT COUNT(*), DATEDIFF(MILLISECOND FROM MAX(A.DATA_HORA) TO CURRENT_TIMESTAMP) "
      "FROM ACESSO_LOG A WHERE " +
      ACondicao + " AND A.EVENTO = '" + kAcessoFalha + "' AND A.DATA_HORA > DATEADD(MINUTE, -" +
      std::to_string(kJanelaFalhas.count()) + ", CURRENT_TIMESTAMP)");
  q.ParamByName("P_VALOR").Value = AValor;
  q.Open();
  const int falhas = q.Fields(0).AsInteger();
  // Too few failures in the window, or none at all (MAX is then null), mean no wait.
  if (falhas < kFalhasLivres || q.Fields(1).IsNull()) return std::chrono::milliseconds(0);
  const std::chrono::milliseconds desde(q.Fields(1).AsLargeInt());
  // The wait runs from the last failure: 7 failures need 4000 ms, so if the last one was 1500 ms
  // ago, 2500 ms remain.
  return std::max(std::chrono::milliseconds(0), EsperaAposFalhas(falhas) - desde);
}

}  // namespace

std::chrono::milliseconds EsperaParaTentar(db::TConnection& ACon, const std::string& ALogin,
                                           const std::string& AEndereco) {
  // A login's count restarts at its last success.
  std::chrono::milliseconds espera = EsperaPor(
      ACon,
      std::string("A.LOGIN = :P_VALOR AND A.DATA_HORA > COALESCE((SELECT MAX(E.DATA_HORA) FROM "
                  "ACESSO_LOG E WHERE E.LOGIN = A.LOGIN AND E.EVENTO = '") +
          kAcessoEntrada + "'), TIMESTAMP '1900-01-01 00:00')",
      db::TValue(LoginDoRegistro(ALogin)));
  // The address is counted too when there is one, and the longer of the two waits wins, so
  // switching logins from one address still meets the address's wait.
  if (!AEndereco.empty())
    espera = std::max(
        espera, EsperaPor(ACon, "A.ENDERECO = :P_VALOR", db::TValue(CabeNoBanco(AEndereco, 64))));
  return espera;
}

}  // namespace app
