// CPF (persons) and CNPJ (companies) numbers: typed with or without their
// punctuation, kept as their digits, checked by their two check digits.
#pragma once

#include <string>
#include <string_view>

namespace app {

enum class TTipoDocumento {
  Nenhum,    // nothing typed
  CPF,       // 11 digits, check digits right
  CNPJ,      // 14 digits, check digits right
  Invalido,  // anything else
};

// What ATexto is, reading only its digits: the punctuation people type
// ("123.456.789-09", "12.345.678/0001-95") and blanks are left out, any
// other character makes it invalid. ADigitos receives the digits.
TTipoDocumento ClassificarDocumento(std::string_view ATexto, std::string& ADigitos);

bool CPFValido(std::string_view ADigitos);
bool CNPJValido(std::string_view ADigitos);

// The digits as people read them: "123.456.789-09" or "12.345.678/0001-95";
// other texts unchanged.
std::string FormatarDocumento(std::string_view ADigitos);

}  // namespace app
