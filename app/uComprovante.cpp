/*
 * Reads a request's receipt data with one query and writes it as a PDF. LerComprovante joins the
 * request to its city hall and type with left joins, so a missing one gives empty text instead of
 * no row. GravarComprovante lays the data out from top to bottom, moving y down by the height each
 * text block reports. NomeComprovante derives the file name from the protocol.
 */
#include "app/uComprovante.h"

#include <algorithm>
#include <utility>

#include "app/uDocumento.h"
#include "platform/db/FireBird.h"

namespace app {

TDadosComprovante LerComprovante(db::TConnection& ACon, int64_t AIdSolicitacao) {
  db::TQuery q;
  q.SetConnection(&ACon);
  q.SQL().SetText(
      "SELECT PRE.NOME_PREFEITURA, PRE.LOGO_PREFEITURA, SOL.PROTOCOLO, SOL.DATA_SOLICITACAO,"
      " TPS.NOME_TIPO, SOL.SOLICITACAO, SOL.PRAZO_RESPOSTA"
      " FROM SOLICITACAO SOL"
      " LEFT JOIN PREFEITURA PRE ON PRE.ID_PREFEITURA = SOL.ID_PREFEITURA"
      " LEFT JOIN TIPO_SOLICITACAO TPS ON TPS.ID_TIPO = SOL.ID_TIPO"
      " WHERE SOL.ID_SOLICITACAO = :P_ID_SOLICITACAO");
  q.ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(AIdSolicitacao);
  q.Open();
  // Only a missing request gives no row; an absent city hall or type just leaves those columns
  // null.
  if (q.IsEmpty())
    throw db::EDatabaseError("A solicitação " + std::to_string(AIdSolicitacao) +
                             " não existe mais");
  TDadosComprovante d;
  d.Prefeitura = q.Fields(0).AsString();
  const db::TBytes logo = q.Fields(1).AsBytes();
  // Copies the picture's bytes into the string; an empty column leaves Logo empty.
  d.Logo.assign(logo.begin(), logo.end());
  d.Protocolo = q.Fields(2).AsString();
  d.Data = q.Fields(3).AsDateTime();
  d.Tipo = q.Fields(4).AsString();
  d.Resumo = q.Fields(5).AsString();
  // The due date the database keeps (later once extended).
  d.Prazo = q.Fields(6).IsNull() ? d.Data + kDiasPrazoResposta : q.Fields(6).AsDateTime();
  return d;
}

void GravarComprovante(const TDadosComprovante& ADados, const std::string& AArquivo) {
  TDocumentoPDF pdf(AArquivo);
  constexpr double kMargem = 56;
  const double largura = TDocumentoPDF::kLargura - 2 * kMargem;
  double y = kMargem;

  // The city hall: its logo on the left, its name beside it.
  constexpr double kLogo = 64;
  // The name moves right of the logo only when there is a logo and Imagem reports it drawn;
  // otherwise it starts at the margin.
  const bool comLogo = !ADados.Logo.empty() && pdf.Imagem(kMargem, y, kLogo, kLogo, ADados.Logo);
  const double x = comLogo ? kMargem + kLogo + 14 : kMargem;
  const double alturaNome =
      pdf.Texto(x, y + 8, largura - (x - kMargem), ADados.Prefeitura, {16, true});
  pdf.Texto(x, y + 14 + alturaNome, largura - (x - kMargem), "Ouvidoria Municipal", {11});
  // The header block is as tall as the logo or as the name plus its subtitle, whichever is more. A
  // name 20 high gives max(64, 50) + 16 = 80.
  y += std::max(kLogo, alturaNome + 30) + 16;
  pdf.Linha(kMargem, y, kMargem + largura, y, 1);
  y += 20;

  y += pdf.Texto(kMargem, y, largura, "Comprovante de Solicitação",
                 {15, true, TAlinhamento::Centro}) +
       18;
  y += pdf.Texto(kMargem, y, largura, "Protocolo " + ADados.Protocolo,
                 {20, true, TAlinhamento::Centro}) +
       24;

  // Label and value pairs are laid out in two columns. The registration time keeps only its first
  // five characters.
  const std::pair<std::string, std::string> linhas[] = {
      {"Data e hora do registro",
       db::DateToStr(ADados.Data) + " " + db::TimeToStr(ADados.Data).substr(0, 5)},
      {"Tipo", ADados.Tipo},
      {"Resumo", ADados.Resumo},
      {"Prazo para resposta", db::DateToStr(ADados.Prazo)}};
  constexpr double kRotulo = 170;
  for (const auto& [rotulo, valor] : linhas) {
    const double a = pdf.Texto(kMargem, y, kRotulo, rotulo + ":", {11, true});
    const double b = pdf.Texto(kMargem + kRotulo, y, largura - kRotulo, valor, {11});
    // Each row advances by its taller column, so a summary wrapping onto several lines pushes the
    // next row down.
    y += std::max(a, b) + 10;
  }
  y += 14;
  pdf.Linha(kMargem, y, kMargem + largura, y);
  y += 12;
  pdf.Texto(kMargem, y, largura,
            "Guarde este comprovante: informe o número do protocolo sempre que procurar a "
            "Ouvidoria sobre esta solicitação. A resposta é dada em até " +
                std::to_string(kDiasPrazoResposta) +
                " dias, prorrogáveis uma vez por igual período mediante justificativa.",
            {9});
  // The document is completed only here, after every line is placed.
  pdf.Concluir();
}

std::string NomeComprovante(const std::string& AProtocolo) {
  std::string nome = "Comprovante-";
  // Example: "12/345" gives "Comprovante-12-345.pdf"; slashes are swapped because they would split
  // the path.
  for (char c : AProtocolo) nome += (c == '/' ? '-' : c);
  return nome + ".pdf";
}

}  // namespace app
