// Documents the program prints or sends (the receipt of a request, reports,
// charts): drawn with cairo, text laid out by pango, written as PDF. The
// same code serves both modes: the desktop keeps the file, a page downloads
// it. Units are points (1/72 inch), measured from the page's top left.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace app {

class EDocumento : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TAlinhamento { Esquerda, Centro, Direita };

struct TFonteDocumento {
  double Tamanho = 11;  // points
  bool Negrito = false;
  TAlinhamento Alinhamento = TAlinhamento::Esquerda;
};

class TDocumentoPDF {
 public:
  // An A4 portrait document written to AArquivo.
  explicit TDocumentoPDF(const std::string& AArquivo);
  ~TDocumentoPDF();
  TDocumentoPDF(const TDocumentoPDF&) = delete;
  TDocumentoPDF& operator=(const TDocumentoPDF&) = delete;

  static constexpr double kLargura = 595.28;
  static constexpr double kAltura = 841.89;

  // Writes UTF-8 text in a box ALargura wide from (AX, AY), wrapping at
  // words; returns the height it took.
  double Texto(double AX, double AY, double ALargura, std::string_view ATexto,
               const TFonteDocumento& AFonte = {});
  // Draws a PNG or JPEG picture into the box, as large as fits with its
  // proportions kept; false (nothing drawn) for a picture of another kind or
  // one that cannot be read.
  bool Imagem(double AX, double AY, double ALargura, double AAltura, std::string_view ADados);
  void Linha(double AX1, double AY1, double AX2, double AY2, double AEspessura = 0.5);
  void NovaPagina();
  // Ends the document and closes its file; throws EDocumento when it could
  // not be written. Nothing can be drawn afterwards.
  void Concluir();

 private:
  struct TEstado;
  std::unique_ptr<TEstado> F;
};

}  // namespace app
