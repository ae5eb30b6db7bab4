/*
 * Builds and checks the persons register. CriarCamposPessoa lays out the person fields that other
 * forms share. ValidarPessoa trims and checks a record before it is posted and keeps its document
 * as digits. TfCadPessoas adds a search box to the list form, plus a delete button that
 * deactivates the person instead when requests name them, and its own web layout. The form works
 * on DM->qryPessoa, whose SQL Pesquisar rebuilds from PessoaSelect on each change of the search
 * text, keeping the current person selected.
 */
#include "app/uCadPessoas.h"

#include <regex>

#include "app/uConta.h"
#include "app/uCpfCnpj.h"
#include "app/uDM.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

namespace {

std::string Aparado(const std::string& AText) {
  // Only spaces and tabs are trimmed: "  abc\t" gives "abc", and an all-blank text gives "".
  const size_t first = AText.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return AText.substr(first, AText.find_last_not_of(" \t") - first + 1);
}

// A text field trimmed, and null when nothing is left.
std::string Aparar(db::TField& AField) {
  std::string text = Aparado(AField.AsString());
  // A blank field becomes null rather than an empty string, and the field is written only when
  // trimming changed it.
  if (text.empty())
    AField.Clear();
  else if (text != AField.AsString())
    AField.SetAsString(text);
  return text;
}

// How many requests name the person AId.
int SolicitacoesDaPessoa(int64_t AId) {
  db::TQuery q;
  q.SetConnection(DM->conBD);
  q.SQL().SetText("SELECT COUNT(*) FROM SOLICITACAO WHERE ID_USUARIO = :P_ID_USUARIO");
  q.ParamByName("P_ID_USUARIO").SetAsLargeInt(AId);
  q.Open();
  return static_cast<int>(q.Fields(0).AsLargeInt());
}

}  // namespace

std::vector<TCampoWeb> TCamposPessoa::Web() const {
  // Each pair shares a 12-column row on medium screens and up (3+9, 5+7, 5+7); the active box
  // takes a whole row and has no label above it.
  return {{Label1, DBEdit1, "col-12 col-md-3"}, {Label2, DBEdit2, "col-12 col-md-9"},
          {Label3, DBEdit3, "col-12 col-md-5"}, {Label4, DBEdit4, "col-12 col-md-7"},
          {Label5, DBEdit5, "col-12 col-md-5"}, {Label6, DBEdit6, "col-12 col-md-7"},
          {nullptr, DBCheckBox1, "col-12"}};
}

TCamposPessoa CriarCamposPessoa(core::TComponent* AOwner, ui::TWinControl* AParent,
                                db::TDataSource* ASource, int ATop) {
  TCamposPessoa c;
  // Rows are 48 pixels apart, each label 18 pixels above its field, all measured from ATop.
  c.Label1 = MakeLabel(AOwner, AParent, "Label1", "Código", 16, ATop);
  c.DBEdit1 = MakeDBEdit(AOwner, AParent, "DBEdit1", ASource, "ID_USUARIO", 16, ATop + 18, 100);
  MakeKeyReadOnly(c.DBEdit1);
  c.Label2 = MakeLabel(AOwner, AParent, "Label2", "Nome", 130, ATop);
  c.DBEdit2 = MakeDBEdit(AOwner, AParent, "DBEdit2", ASource, "NOME_USUARIO", 130, ATop + 18, 380);
  c.Label3 = MakeLabel(AOwner, AParent, "Label3", "CPF/CNPJ", 16, ATop + 48);
  c.DBEdit3 = MakeDBEdit(AOwner, AParent, "DBEdit3", ASource, "DOCUMENTO", 16, ATop + 66, 160);
  c.Label4 = MakeLabel(AOwner, AParent, "Label4", "E-mail", 190, ATop + 48);
  c.DBEdit4 = MakeDBEdit(AOwner, AParent, "DBEdit4", ASource, "EMAIL", 190, ATop + 66, 320);
  c.Label5 = MakeLabel(AOwner, AParent, "Label5", "Telefone", 16, ATop + 96);
  c.DBEdit5 = MakeDBEdit(AOwner, AParent, "DBEdit5", ASource, "TELEFONE", 16, ATop + 114, 160);
  c.Label6 = MakeLabel(AOwner, AParent, "Label6", "Endereço", 190, ATop + 96);
  c.DBEdit6 = MakeDBEdit(AOwner, AParent, "DBEdit6", ASource, "ENDERECO", 190, ATop + 114, 320);
  c.DBCheckBox1 = Make<ui::TDBCheckBox>(AOwner, AParent, "DBCheckBox1", 16, ATop + 146, 120, 19);
  c.DBCheckBox1->SetCaption("Ativa");
  // The box stores "1" when checked and "0" when not, the values btnExcluirClick compares ATIVO
  // with.
  c.DBCheckBox1->SetValueChecked("1");
  c.DBCheckBox1->SetValueUnchecked("0");
  c.DBCheckBox1->SetDataSource(ASource);
  c.DBCheckBox1->SetDataField("ATIVO");
  return c;
}

void ValidarPessoa(db::TDataSet& APessoa) {
  // The name is trimmed in the record itself before the check, so a name made only of spaces
  // counts as missing.
  if (Aparar(APessoa.FieldByName("NOME_USUARIO")).empty())
    throw db::EDatabaseError("Campo 'Nome' deve ter um valor");

  db::TField& documento = APessoa.FieldByName("DOCUMENTO");
  std::string digitos;
  const std::string digitado = Aparar(documento);
  switch (ClassificarDocumento(digitado, digitos)) {
    case TTipoDocumento::Nenhum:
      // With no document, the kind of person is cleared too, so the two never disagree.
      documento.Clear();
      APessoa.FieldByName("TIPO_PESSOA").Clear();
      break;
    case TTipoDocumento::CPF:
    case TTipoDocumento::CNPJ: {
      documento.SetAsString(digitos);
      // A CPF has 11 digits and makes a natural person ("F"); the 14 digits of a CNPJ make a legal
      // one ("J").
      APessoa.FieldByName("TIPO_PESSOA").SetAsString(digitos.size() == 11 ? "F" : "J");
      // The database refuses a repeated document too; this says whose it is.
      db::TQuery q;
      q.SetConnection(DM->conBD);
      q.SQL().SetText(
          "SELECT FIRST 1 NOME_USUARIO FROM USUARIO WHERE DOCUMENTO = :P_DOCUMENTO"
          " AND ID_USUARIO <> :P_ID_USUARIO");
      q.ParamByName("P_DOCUMENTO").SetAsString(digitos);
      const db::TField& id = APessoa.FieldByName("ID_USUARIO");
      // A new record has no key yet and is compared with -1; an edited record is left out of its
      // own search.
      q.ParamByName("P_ID_USUARIO").SetAsLargeInt(id.IsNull() ? -1 : id.AsLargeInt());
      q.Open();
      if (!q.IsEmpty())
        throw db::EDatabaseError("O " + std::string(digitos.size() == 11 ? "CPF " : "CNPJ ") +
                                 FormatarDocumento(digitos) + " já é de " + q.Fields(0).AsString());
      break;
    }
    case TTipoDocumento::Invalido:
      // The message shows the text as typed, not its digits.
      throw db::EDatabaseError("CPF/CNPJ inválido: " + digitado +
                               " (confira os números; o CPF tem 11 e o CNPJ 14)");
  }

  const std::string email = Aparar(APessoa.FieldByName("EMAIL"));
  static const std::regex kEmail(R"([^@\s]+@[^@\s]+\.[^@\s]+)");
  if (!email.empty() && !std::regex_match(email, kEmail))
    throw db::EDatabaseError("E-mail inválido: " + email);
  // Phone and address are only trimmed, with no format check.
  Aparar(APessoa.FieldByName("TELEFONE"));
  Aparar(APessoa.FieldByName("ENDERECO"));
}

void ExigirCadastroPessoas(vexlo::TVexloForm& AForm) {
  // Checking against whichever permission the account holds lets either one pass; an account with
  // neither is checked against Cadastros and refused.
  ExigirPermissao(AForm, ContaAtual().Pode(TPermissao::Solicitacoes) ? TPermissao::Solicitacoes
                                                                     : TPermissao::Cadastros);
}

TPermissao TfCadPessoas::Permissao() const {
  return ContaAtual().Pode(TPermissao::Solicitacoes) ? TPermissao::Solicitacoes
                                                     : TPermissao::Cadastros;
}

const core::TClassInfo& TfCadPessoas::StaticClass() {
  static core::TClassInfo info("TfCadPessoas", &TfCadLista::StaticClass(),
                               core::FactoryOf<TfCadPessoas>());
  return info;
}

TfCadPessoas::TfCadPessoas(core::TComponent* AOwner)
    : TfCadLista(AOwner, "fCadPessoas", "Cadastro de Pessoas Físicas e Jurídicas", &TDM::qryPessoa,
                 &TDM::dtsPessoa, {{"NOME_USUARIO", 200}, {"DOCUMENTO", 110}}) {
  btnExcluir = MakeButton(this, Panel1, "btnExcluir", "Excluir", 345, 3, 111, 41);
  lblPesquisa = MakeLabel(this, Panel1, "lblPesquisa", "Pesquisar (nome ou CPF/CNPJ)", 470, 3);
  edtPesquisa = Make<ui::TEdit>(this, Panel1, "edtPesquisa", 470, 20, 300, 23);
  Campos = CriarCamposPessoa(this, GroupBox1, Fonte(), 24);
  for (int i = 0; i < DBGrid1->Columns().Count(); ++i) {
    ui::TColumn* c = DBGrid1->Columns()[i];
    // Grid titles take the fields' display labels from the dataset.
    c->Title().Caption = DM->qryPessoa->FieldByName(c->FieldName()).GetDisplayLabel();
  }

  // This must come before the wrappers below, because they capture the handlers ConcluirCadastro
  // assigns and run ExigirCadastroPessoas before each one.
  ConcluirCadastro(Campos.Web());
  // Storing a person takes the permission; the dataset checks the person.
  for (ui::TButton* botao : {btnNovo, btnSalvar})
    botao->OnClick = [this, acao = botao->OnClick](core::TComponent* Sender) {
      ExigirCadastroPessoas(*this);
      acao(Sender);
    };
  btnExcluir->OnClick = [this](core::TComponent* Sender) { btnExcluirClick(Sender); };
  edtPesquisa->OnChange = [this](core::TComponent* Sender) { edtPesquisaChange(Sender); };
  // An already open dataset is left as it is; only a closed one gets a first search, unfiltered
  // because the search box starts empty.
  if (!DM->qryPessoa->Active()) Pesquisar();
}

void TfCadPessoas::Pesquisar() {
  db::TQuery* q = DM->qryPessoa;
  // Rebuilding the SQL closes the dataset, which would drop an edit, so a search during an edit
  // does nothing.
  if (IsEditing(q)) return;
  const std::string texto = Aparado(edtPesquisa->Text());
  std::string digitos;
  // Only the digits are matched against DOCUMENTO, which ValidarPessoa stores as digits: "123.456"
  // searches names for "123.456" and documents for "123456".
  for (char c : texto)
    if (c >= '0' && c <= '9') digitos += c;
  const db::TValue atual =
      q->Active() && !q->IsEmpty() ? q->FieldByName("ID_USUARIO").Value() : db::TValue{};
  q->Close();
  q->SQL().Clear();
  for (const std::string& line : PessoaSelect()) q->SQL().Add(line);
  if (!texto.empty()) {
    q->SQL().Add("WHERE");
    // Without digits, as in "abc", only names are searched and P_DOCUMENTO is never added.
    q->SQL().Add("  USU.NOME_USUARIO CONTAINING :P_NOME" +
                 std::string(digitos.empty() ? "" : " OR USU.DOCUMENTO CONTAINING :P_DOCUMENTO"));
    q->ParamByName("P_NOME").SetAsString(texto);
    if (!digitos.empty()) q->ParamByName("P_DOCUMENTO").SetAsString(digitos);
  }
  q->SQL().Add("ORDER BY");
  q->SQL().Add("  USU.NOME_USUARIO");
  q->Open();
  if (!db::IsNullValue(atual)) q->Locate("ID_USUARIO", atual);
}

void TfCadPessoas::edtPesquisaChange(core::TComponent*) {
  Pesquisar();
}

void TfCadPessoas::btnExcluirClick(core::TComponent*) {
  ExigirCadastroPessoas(*this);
  db::TQuery* q = DM->qryPessoa;
  // The permission is checked first; while an edit is open or the list is empty, nothing is
  // deleted.
  if (IsEditing(q) || q->IsEmpty()) return;
  const int64_t id = q->FieldByName("ID_USUARIO").AsLargeInt();
  const std::string nome = q->FieldByName("NOME_USUARIO").AsString();
  const int solicitacoes = SolicitacoesDaPessoa(id);
  if (solicitacoes > 0) {
    // One request reads "1 solicitação", more read, for example, "3 solicitações".
    const std::string motivo = nome + " é citada em " + std::to_string(solicitacoes) +
                               (solicitacoes == 1 ? " solicitação" : " solicitações") +
                               " e não pode ser excluída";
    // An already inactive person is only reported; otherwise ATIVO is set to 0 and posted.
    if (q->FieldByName("ATIVO").AsInteger() == 0) {
      ShowMessage(motivo + ".");
      return;
    }
    q->Edit();
    q->FieldByName("ATIVO").SetValue(int64_t{0});
    q->Post();
    ShowMessage(motivo + ": foi desativada.");
    return;
  }
  // Only a person no request names is deleted, and only after a "Sim".
  if (MessageDlg("Excluir " + nome + "?", ui::mtConfirmation, ui::mbYesNo(), 0) != ui::mrYes)
    return;
  q->Delete();
}

void TfCadPessoas::ExportVexlo() {
  vexlo::TVexloForm::ExportVexlo();
  SetTitle("Cadastro de Pessoas Físicas e Jurídicas");
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("");
  vexlo::TVexloItems& items = Vexlo()->Items();
  // The page has a title row, then a toolbar whose search box takes the remaining width, then the
  // list in 5 and the details in 7 of 12 columns on large screens.
  auto titulo = items.Add().Row("row align-items-center g-2 mb-2 tamblo-titulo", false, "", "", "");
  titulo->Items().Add().VCLObj(lblTituloTela, "col fs-4 fw-bold");
  titulo->Items().Add().VCLObj(btnSair, "btn-outline-secondary col-auto tamblo-sair");
  auto barra = items.Add().HTMLDIV("d-flex flex-wrap align-items-end gap-2 mb-3", "", "", "");
  barra->Items().Add().VCLObj(btnNovo, "btn-primary tamblo-botao");
  barra->Items().Add().VCLObj(btnSalvar, "btn-success tamblo-botao");
  barra->Items().Add().VCLObj(btnCancelar, "btn-outline-secondary tamblo-botao");
  barra->Items().Add().VCLObj(btnExcluir, "btn-outline-danger tamblo-botao");
  auto pesquisa = barra->Items().Add().HTMLDIV("flex-grow-1 tamblo-pesquisa", "", "", "");
  pesquisa->Items().Add().VCLObj(lblPesquisa, "form-label mb-1 d-block");
  pesquisa->Items().Add().VCLObj(edtPesquisa, "");
  auto linha = items.Add().Row("row g-3", false, "", "", "");
  auto lista = linha->Items().Add().HTMLDIV("col-12 col-lg-5 tamblo-lista", "", "", "");
  lista->Items().Add().VCLObj(DBGrid1, "");
  auto detalhes = linha->Items().Add().HTMLDIV("col-12 col-lg-7", "", "", "");
  auto campos = detalhes->Items().Add().Row("row g-2", false, "", "", "");
  // The detail fields follow Campos.Web(), each label above its field; the active box has no
  // label, so only its field is added.
  for (const TCampoWeb& c : Campos.Web()) {
    auto par = campos->Items().Add().HTMLDIV(c.Colunas, "", "", "");
    if (c.Rotulo) par->Items().Add().VCLObj(c.Rotulo, "form-label mb-1 d-block");
    if (c.Campo) par->Items().Add().VCLObj(c.Campo, "");
  }
}

}  // namespace app
