/*
 * Builds the form for request situations on the shared list-and-details base. The base gets the
 * situation query, its data source and the list's two columns with their widths. The constructor
 * then places a label and a data-bound control for each field and hands them to ConcluirCadastro
 * in display order.
 */
#include "app/uCadSituacao.h"

#include "app/uDM.h"

namespace app {

// Registers the form's class once, on first call, with its parent's class info and a factory that
// builds it.
const core::TClassInfo& TfCadSituacao::StaticClass() {
  static core::TClassInfo info("TfCadSituacao", &TfCadLista::StaticClass(),
                               core::FactoryOf<TfCadSituacao>());
  return info;
}

TfCadSituacao::TfCadSituacao(core::TComponent* AOwner)
    : TfCadLista(AOwner, "fCadSituacao", "Cadastro de Situação de Solicitação", &TDM::qrySituacao,
                 &TDM::dtsSituacao, {{"ID_SITUACAO", 68}, {"NOME_SITUACAO", 225}}) {
  Label1 = MakeLabel(this, GroupBox1, "Label1", "Id Situacao", 16, 24);
  DBEdit1 = MakeDBEdit(this, GroupBox1, "DBEdit1", Fonte(), "ID_SITUACAO", 16, 42, 121);
  MakeKeyReadOnly(DBEdit1);
  Label2 = MakeLabel(this, GroupBox1, "Label2", "Situação", 16, 74);
  DBEdit2 = MakeDBEdit(this, GroupBox1, "DBEdit2", Fonte(), "NOME_SITUACAO", 16, 92, 400);
  Label3 = MakeLabel(this, GroupBox1, "Label3", "Ícone Situação", 16, 124);
  dbiLogoSituacao = Make<ui::TDBImage>(this, GroupBox1, "dbiLogoSituacao", 16, 142, 105, 105);
  dbiLogoSituacao->SetDataSource(Fonte());
  dbiLogoSituacao->SetDataField("LOGO_SITUACAO");
  dbiLogoSituacao->SetProportional(true);
  // The icon and the colour are bound for display only: with both controls disabled, this form
  // cannot change them.
  dbiLogoSituacao->SetEnabled(false);
  Label4 = MakeLabel(this, GroupBox1, "Label4", "Cor Situação", 16, 256);
  DBEdit3 = MakeDBEdit(this, GroupBox1, "DBEdit3", Fonte(), "COR_SITUACAO", 16, 274, 121);
  DBEdit3->SetEnabled(false);
  chkConcluida = Make<ui::TDBCheckBox>(this, GroupBox1, "chkConcluida", 16, 306, 400, 19);
  chkConcluida->SetCaption("Concluída (o prazo de resposta para de correr)");
  chkConcluida->SetDataSource(Fonte());
  chkConcluida->SetDataField("CONCLUIDA");
  // The flag is stored as "1" or "0", the same pair the other forms' checkboxes use.
  chkConcluida->SetValueChecked("1");
  chkConcluida->SetValueUnchecked("0");

  // Each entry pairs a caption with its control and the layout classes for the web view. The
  // checkbox has no separate label because its caption names it.
  ConcluirCadastro({{Label1, DBEdit1, "col-12 col-md-4"},
                    {Label2, DBEdit2, "col-12 col-md-8"},
                    {Label3, dbiLogoSituacao, "col-12 col-md-4"},
                    {Label4, DBEdit3, "col-12 col-md-4"},
                    {nullptr, chkConcluida, "col-12"}});
}

}  // namespace app
