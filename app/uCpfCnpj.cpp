/*
 * Checks and formats CPF and CNPJ numbers. ClassificarDocumento keeps the digits of typed text and
 * tries CPF, then CNPJ. A number is valid when it has the right length, holds only digits, is not
 * one repeated digit, and both check digits match weighted sums modulo 11. FormatarDocumento puts
 * the punctuation back according to the length.
 */
#include "app/uCpfCnpj.h"

#include <algorithm>

namespace app {

namespace {

bool SoDigitos(std::string_view ATexto) {
  return !ATexto.empty() &&
         std::all_of(ATexto.begin(), ATexto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A number whose digits are all the same passes the check-digit arithmetic
// but is no one's document.
bool Repetido(std::string_view ADigitos) {
  return std::all_of(ADigitos.begin(), ADigitos.end(),
                     [&](char c) { return c == ADigitos.front(); });
}

// The check digit of the first ACount digits, weighted by APesos.
char DigitoVerificador(std::string_view ADigitos, const int* APesos, size_t ACount) {
  int soma = 0;
  for (size_t i = 0; i < ACount; ++i) soma += (ADigitos[i] - '0') * APesos[i];
  // A remainder of 0 or 1 gives check digit 0; any other gives 11 minus the remainder. For
  // example, a sum of 295 leaves 9, so the digit is 2.
  const int resto = soma % 11;
  return static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
}

}  // namespace

bool CPFValido(std::string_view d) {
  if (d.size() != 11 || !SoDigitos(d) || Repetido(d)) return false;
  static const int kPrimeiro[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int kSegundo[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
  // The second digit's sum includes the first check digit (d[9]), so both are checked in order.
  return DigitoVerificador(d, kPrimeiro, 9) == d[9] && DigitoVerificador(d, kSegundo, 10) == d[10];
}

bool CNPJValido(std::string_view d) {
  if (d.size() != 14 || !SoDigitos(d) || Repetido(d)) return false;
  static const int kPrimeiro[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int kSegundo[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  return DigitoVerificador(d, kPrimeiro, 12) == d[12] &&
         DigitoVerificador(d, kSegundo, 13) == d[13];
}

TTipoDocumento ClassificarDocumento(std::string_view ATexto, std::string& ADigitos) {
  ADigitos.clear();
  for (char c : ATexto) {
    if (c >= '0' && c <= '9')
      ADigitos += c;
    else if (c != '.' && c != '-' && c != '/' && c != ' ')
      return TTipoDocumento::Invalido;
  }
  // Text made only of accepted punctuation or blanks, such as "..-", has no digits and counts as
  // nothing typed.
  if (ADigitos.empty()) return TTipoDocumento::Nenhum;
  if (CPFValido(ADigitos)) return TTipoDocumento::CPF;
  if (CNPJValido(ADigitos)) return TTipoDocumento::CNPJ;
  return TTipoDocumento::Invalido;
}

std::string FormatarDocumento(std::string_view d) {
  // Empty or non-digit text returns unchanged, as do digit strings of other lengths below.
  if (!SoDigitos(d)) return std::string(d);
  const std::string s(d);
  if (s.size() == 11)
    return s.substr(0, 3) + "." + s.substr(3, 3) + "." + s.substr(6, 3) + "-" + s.substr(9, 2);
  if (s.size() == 14)
    return s.substr(0, 2) + "." + s.substr(2, 3) + "." + s.substr(5, 3) + "/" + s.substr(8, 4) +
           "-" + s.substr(12, 2);
  return s;
}

}  // namespace app
