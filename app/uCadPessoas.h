// The persons requests are registered for: people (CPF) and companies
// (CNPJ), with their contacts. Opened by the top bar's person button; a
// person named by requests is deactivated, never deleted.
#pragma once

#include <string>
#include <vector>

#include "app/uCadLista.h"
#include "platform/ui/DBCtrls.h"

namespace app {

// The fields of a person, bound to ASource, built on AParent from ATop down:
// the persons' registration and "Nova pessoa" show the same ones.
struct TCamposPessoa {
  ui::TLabel* Label1;
  ui::TDBEdit* DBEdit1;  // the key, read-only
  ui::TLabel* Label2;
  ui::TDBEdit* DBEdit2;  // name
  ui::TLabel* Label3;
  ui::TDBEdit* DBEdit3;  // CPF or CNPJ
  ui::TLabel* Label4;
  ui::TDBEdit* DBEdit4;  // e-mail
  ui::TLabel* Label5;
  ui::TDBEdit* DBEdit5;  // phone
  ui::TLabel* Label6;
  ui::TDBEdit* DBEdit6;          // address
  ui::TDBCheckBox* DBCheckBox1;  // active

  // Their page layout, a label over each field.
  std::vector<TCampoWeb> Web() const;
};
TCamposPessoa CriarCamposPessoa(core::TComponent* AOwner, ui::TWinControl* AParent,
                                db::TDataSource* ASource, int ATop);

// The check of a person before it is stored (each person dataset's
// BeforePost): a name; a CPF or CNPJ, when given, with right check digits
// and no one else's (kept as its digits, with the kind of person it makes);
// an e-mail that looks like one. Throws db::EDatabaseError saying what to fix.
void ValidarPessoa(db::TDataSet& APessoa);

// Registering persons belongs to those who register requests and to those
// who keep the registrations; anyone else is refused as ExigirPermissao does.
void ExigirCadastroPessoas(vexlo::TVexloForm& AForm);

class TfCadPessoas : public TfCadLista {
  CORE_DECLARE_CLASS()
 public:
  explicit TfCadPessoas(core::TComponent* AOwner);

  ui::TButton* btnExcluir;
  ui::TLabel* lblPesquisa;
  ui::TEdit* edtPesquisa;
  TCamposPessoa Campos;

  // Reads the persons whose name or document holds the searched text (the
  // name ignoring case); a person being edited keeps the list as it is.
  void Pesquisar();
  void edtPesquisaChange(core::TComponent* Sender);
  // Deletes the current person, or deactivates it when requests name it.
  void btnExcluirClick(core::TComponent* Sender);

  void ExportVexlo() override;
  // Persons are registered by whoever registers requests, or keeps the
  // registrations.
  TPermissao Permissao() const override;
};

}  // namespace app
