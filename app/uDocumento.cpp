/*
 * Wraps a cairo PDF surface and its drawing context in TDocumentoPDF, kept in the private TEstado
 * so that the header needs no cairo types. The constructor opens the file at the A4 size. Texto,
 * Imagem and Linha draw on the current page, NovaPagina emits that page and starts another, and
 * Concluir finishes the file and reports a write error. After Concluir clears the context, every
 * drawing call throws EDocumento and a second Concluir does nothing. Imagem gets its pictures from
 * Superficie, which turns PNG or JPEG bytes into a cairo surface, or into null.
 */
#include "app/uDocumento.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/Graphics.h"

namespace app {

struct TDocumentoPDF::TEstado {
  std::string Arquivo;
  // Both pointers are null after Concluir or after a failed creation; the destructor frees only
  // the ones still set.
  cairo_surface_t* Superficie = nullptr;
  cairo_t* Contexto = nullptr;
};

namespace {

// Turns a failed cairo status into EDocumento carrying the file name and cairo's own message; on
// success it returns quietly.
void Verificar(cairo_status_t AStatus, const std::string& AArquivo) {
  if (AStatus != CAIRO_STATUS_SUCCESS)
    throw EDocumento("Não foi possível gravar o documento " + AArquivo + ": " +
                     cairo_status_to_string(AStatus));
}

// Reads a PNG held in memory.
struct TLeitura {
  std::string_view Dados;
  size_t Posicao = 0;
};

// cairo's read callback copies the next ALength bytes and advances. When fewer bytes remain it
// fails the read instead of copying past the end: with 10 bytes left and 16 asked for, it returns
// READ_ERROR. Posicao never passes the size, so the subtraction cannot wrap.
cairo_status_t LerPNG(void* AClosure, unsigned char* AData, unsigned int ALength) {
  auto* leitura = static_cast<TLeitura*>(AClosure);
  if (leitura->Dados.size() - leitura->Posicao < ALength) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(AData, leitura->Dados.data() + leitura->Posicao, ALength);
  leitura->Posicao += ALength;
  return CAIRO_STATUS_SUCCESS;
}

// A picture as a cairo surface: a PNG decoded; a JPEG kept as it is (the
// PDF embeds its bytes) on a blank surface of its size. Null when neither.
cairo_surface_t* Superficie(std::string_view ADados) {
  // The picture is loaded only to learn its format and size; the surface itself comes from the
  // bytes.
  ui::TPicture figura;
  try {
    figura.LoadFromData(ADados);
  } catch (const std::exception&) {
    return nullptr;  // not a picture this program reads
  }
  if (figura.Format() == ui::pfPNG) {
    TLeitura leitura{ADados};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(LerPNG, &leitura);
    // On failure cairo hands back an error surface, not null, and that surface still has to be
    // destroyed.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_destroy(s);
    return nullptr;
  }
  // A JPEG must be between 1 and 20000 pixels on each side; anything else gives null.
  if (figura.Format() != ui::pfJPEG || figura.Width() <= 0 || figura.Height() <= 0 ||
      figura.Width() > 20000 || figura.Height() > 20000)
    return nullptr;
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, figura.Width(), figura.Height());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // cairo keeps the bytes until it no longer needs them (the page that
  // shows them is written), then lets them go.
  auto* bytes = new std::string(ADados);
  const cairo_status_t status = cairo_surface_set_mime_data(
      s, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size(),
      [](void* AData) { delete static_cast<std::string*>(AData); }, bytes);
  // If the bytes could not be attached, the string and the surface are both freed here and the
  // picture counts as unreadable.
  if (status != CAIRO_STATUS_SUCCESS) {
    delete bytes;
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

}  // namespace

// On failure cairo_pdf_surface_create returns an error surface. Its status is read before the
// surface is destroyed, then Verificar throws, so the object is never built and the unique_ptr
// frees the state.
TDocumentoPDF::TDocumentoPDF(const std::string& AArquivo) : F(std::make_unique<TEstado>()) {
  F->Arquivo = AArquivo;
  F->Superficie = cairo_pdf_surface_create(AArquivo.c_str(), kLargura, kAltura);
  if (cairo_surface_status(F->Superficie) != CAIRO_STATUS_SUCCESS) {
    const cairo_status_t status = cairo_surface_status(F->Superficie);
    cairo_surface_destroy(F->Superficie);
    F->Superficie = nullptr;
    Verificar(status, AArquivo);
  }
  F->Contexto = cairo_create(F->Superficie);
}

TDocumentoPDF::~TDocumentoPDF() {
  if (F->Contexto) cairo_destroy(F->Contexto);
  if (F->Superficie) cairo_surface_destroy(F->Superficie);
}

// The font is DejaVu Sans at an absolute size in Pango units. The box width is also converted to
// Pango units: 200 points becomes 204800 (200 × 1024).
double TDocumentoPDF::Texto(double AX, double AY, double ALargura, std::string_view ATexto,
                            const TFonteDocumento& AFonte) {
  if (!F->Contexto) throw EDocumento("O documento já foi concluído");
  PangoLayout* layout = pango_cairo_create_layout(F->Contexto);
  PangoFontDescription* fonte = pango_font_description_new();
  pango_font_description_set_family(fonte, "DejaVu Sans");
  pango_font_description_set_weight(fonte,
                                    AFonte.Negrito ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(fonte, AFonte.Tamanho * PANGO_SCALE);
  pango_layout_set_font_description(layout, fonte);
  pango_font_description_free(fonte);
  pango_layout_set_width(layout, static_cast<int>(ALargura * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, AFonte.Alinhamento == TAlinhamento::Centro ? PANGO_ALIGN_CENTER
                                     : AFonte.Alinhamento == TAlinhamento::Direita
                                         ? PANGO_ALIGN_RIGHT
                                         : PANGO_ALIGN_LEFT);
  // Plain text (no markup): what people typed is drawn as typed.
  pango_layout_set_text(layout, ATexto.data(), static_cast<int>(ATexto.size()));
  // The layout's top left sits at (AX, AY), so AY is the top of the first line, not its baseline.
  cairo_move_to(F->Contexto, AX, AY);
  pango_cairo_show_layout(F->Contexto, layout);
  int largura = 0, altura = 0;
  pango_layout_get_size(layout, &largura, &altura);
  g_object_unref(layout);
  // A height of 28672 Pango units returns 28 points; a caller can add this to its y to place the
  // next block below.
  return static_cast<double>(altura) / PANGO_SCALE;
}

// The scale is the smaller of the two ratios, so both sides fit. A 400 × 200 picture in a 100 ×
// 100 box gives min(0.25, 0.5) = 0.25, drawing 100 × 50 at the box's top left, not centred.
bool TDocumentoPDF::Imagem(double AX, double AY, double ALargura, double AAltura,
                           std::string_view ADados) {
  if (!F->Contexto) throw EDocumento("O documento já foi concluído");
  cairo_surface_t* figura = Superficie(ADados);
  if (!figura) return false;
  const double w = cairo_image_surface_get_width(figura);
  const double h = cairo_image_surface_get_height(figura);
  const double escala = std::min(ALargura / w, AAltura / h);
  // save and restore keep the translation and scaling from reaching later drawing.
  cairo_save(F->Contexto);
  cairo_translate(F->Contexto, AX, AY);
  cairo_scale(F->Contexto, escala, escala);
  cairo_set_source_surface(F->Contexto, figura, 0, 0);
  cairo_paint(F->Contexto);
  cairo_restore(F->Contexto);
  // The page holds its own reference until it is written.
  cairo_surface_destroy(figura);
  return true;
}

void TDocumentoPDF::Linha(double AX1, double AY1, double AX2, double AY2, double AEspessura) {
  if (!F->Contexto) throw EDocumento("O documento já foi concluído");
  cairo_set_line_width(F->Contexto, AEspessura);
  cairo_move_to(F->Contexto, AX1, AY1);
  cairo_line_to(F->Contexto, AX2, AY2);
  // The stroke uses the context's current source and clears the path, so the next line starts
  // fresh.
  cairo_stroke(F->Contexto);
}

void TDocumentoPDF::NovaPagina() {
  if (!F->Contexto) throw EDocumento("O documento já foi concluído");
  // The next page has the same A4 size.
  cairo_show_page(F->Contexto);
}

// The context is destroyed and nulled first, so the drawing calls throw and a repeated call
// returns. The status is read after the finish flushes the file but before the surface is
// destroyed, and Verificar throws only after cleanup, leaving nothing for the destructor.
void TDocumentoPDF::Concluir() {
  if (!F->Contexto) return;
  cairo_destroy(F->Contexto);
  F->Contexto = nullptr;
  cairo_surface_finish(F->Superficie);
  const cairo_status_t status = cairo_surface_status(F->Superficie);
  cairo_surface_destroy(F->Superficie);
  F->Superficie = nullptr;
  Verificar(status, F->Arquivo);
}

}  // namespace app
