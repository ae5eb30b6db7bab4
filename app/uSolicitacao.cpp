/*
 * Builds and runs the request dialog, both in a desktop window and as a web page. The constructor
 * lays out the DM->qrySolicitacao fields, the ombudsman's column, the history grid and five photo
 * boxes, and wires every event. Photos live in FFotos until Salvar posts the request, and only
 * then does GravarFotos write them under the request's id. Before the form is shown,
 * PrepararAtendimento, CarregarFotos and MostrarAutoria bring it in line with the current record.
 * ExportVexlo turns the same controls into the page layout, and a page upload goes through
 * AdicionarFoto, the same path as the desktop's file dialog.
 */
#include "app/uSolicitacao.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "app/uComprovante.h"
#include "app/uConta.h"
#include "app/uDM.h"
#include "app/uFoto.h"
#include "app/uNovaPessoa.h"
#include "orvane/server/Orvane.Session.h"
#include "platform/core/Log.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.Item.HTML.Upload.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

TSessionGlobal<TfSolicitacao> fSolicitacao;

// The class info records the name, the TVexloForm parent and a factory, so a registry can create
// the form from its class alone.
const core::TClassInfo& TfSolicitacao::StaticClass() {
  static core::TClassInfo info("TfSolicitacao", &vexlo::TVexloForm::StaticClass(),
                               core::FactoryOf<TfSolicitacao>());
  return info;
}

// Controls are created by hand at design coordinates. DisableAlign here and EnableAlign at the end
// bracket the construction, so alignment runs once over the finished tree rather than after each
// control.
TfSolicitacao::TfSolicitacao(core::TComponent* AOwner) : vexlo::TVexloForm(AOwner) {
  SetName("fSolicitacao");
  SetCaption("Solicitacao");
  SetClientWidth(624);
  SetClientHeight(441);
  SetPosition(ui::poDesktopCenter);
  SetColor(ui::clWhite);
  Font().SetName("Segoe UI");
  Font().SetSize(9);
  DisableAlign();

  // The title panel keeps alTop and btnSair keeps alRight, so widening the form later (to 1000)
  // still leaves the exit button at the right edge.
  pnlTituloTela = MakePanel(this, this, "pnlTituloTela", ui::alTop, 0, 0, 624, 41);
  lblTituloTela = MakeLabel(this, pnlTituloTela, "lblTituloTela", "Solicitação", 0, 0);
  lblTituloTela->SetAutoSize(false);
  lblTituloTela->SetAlign(ui::alClient);
  lblTituloTela->SetLayout(ui::tlCenter);
  lblTituloTela->Font().SetStyle(ui::fsBold);
  lblTituloTela->Font().SetSize(16);
  btnSair = MakeButton(this, pnlTituloTela, "btnSair", "Sair", 517, 2, 105, 37);
  btnSair->SetAlign(ui::alRight);
  pnlDados = MakePanel(this, this, "pnlDados", ui::alClient, 0, 41, 624, 400);

  // Every data-aware control below edits DM->dtsSolicitacao, so it shows and changes the current
  // row of DM->qrySolicitacao.
  db::TDataSource* src = DM->dtsSolicitacao;
  Label1 = MakeLabel(this, pnlDados, "Label1", "Controle", 16, 8);
  DBEdit1 = MakeDBEdit(this, pnlDados, "DBEdit1", src, "ID_SOLICITACAO", 16, 26, 100);
  // The control number and the protocol (DBEdit4) can be seen but not typed into.
  MakeKeyReadOnly(DBEdit1);
  Label2 = MakeLabel(this, pnlDados, "Label2", "Tipo", 130, 8);
  DBLookupComboBox2 = MakeLookup(this, pnlDados, "DBLookupComboBox2", src, "ID_TIPO",
                                 DM->dtsTipoSolicitacao, "ID_TIPO", "NOME_TIPO", 130, 26, 200);
  Label3 = MakeLabel(this, pnlDados, "Label3", "Data Solicitação", 344, 8);
  DBEdit2 = MakeDBEdit(this, pnlDados, "DBEdit2", src, "DATA_SOLICITACAO", 344, 26, 145);
  Label4 = MakeLabel(this, pnlDados, "Label4", "Descrição", 16, 56);
  DBEdit3 = MakeDBEdit(this, pnlDados, "DBEdit3", src, "SOLICITACAO", 16, 74, 457);
  // Units have the longest names ("Departamento de Água e Esgoto"): their
  // list takes the larger part of the row, which still ends with "Descrição".
  Label5 = MakeLabel(this, pnlDados, "Label5", "Unidade", 16, 104);
  DBLookupComboBox3 = MakeLookup(this, pnlDados, "DBLookupComboBox3", src, "ID_UNIDADE",
                                 DM->dtsUnidades, "ID_UNIDADE", "NOME_UNIDADE", 16, 122, 270);
  Label6 = MakeLabel(this, pnlDados, "Label6", "Situação", 300, 104);
  DBLookupComboBox1 = MakeLookup(this, pnlDados, "DBLookupComboBox1", src, "ID_SITUACAO",
                                 DM->dtsSituacao, "ID_SITUACAO", "NOME_SITUACAO", 300, 122, 173);
  // The person the request is registered for.
  Label7 = MakeLabel(this, pnlDados, "Label7", "Usuário", 16, 152);
  DBLookupComboBox4 = MakeLookup(this, pnlDados, "DBLookupComboBox4", src, "ID_USUARIO",
                                 DM->dtsUsuario, "ID_USUARIO", "NOME_USUARIO", 16, 170, 340);

  GroupBox1 = Make<ui::TGroupBox>(this, pnlDados, "GroupBox1", 16, 202, 583, 130);
  GroupBox1->SetCaption("Fotos");
  // The box pointers are filled through an array of addresses so one loop can name them Image1 to
  // Image5. Each sits 114 pixels right of the one before: box 0 at x=8, box 4 at x=464.
  ui::TImage** photos[] = {&Image1, &Image2, &Image3, &Image4, &Image5};
  for (int i = 0; i < 5; ++i) {
    *photos[i] = Make<ui::TImage>(this, GroupBox1, "Image" + std::to_string(i + 1), 8 + i * 114, 20,
                                  105, 101);
    (*photos[i])->SetStretch(true);
    (*photos[i])->SetProportional(true);
  }

  btnSalvar = MakeButton(this, pnlDados, "btnSalvar", "Salvar", 16, 345, 105, 41);
  btnCancelar = MakeButton(this, pnlDados, "btnCancelar", "Cancelar", 124, 345, 105, 41);

  // The protocol beside the description; "Nova pessoa" beside the person;
  // "Comprovante" after the form's own buttons.
  Label8 = MakeLabel(this, pnlDados, "Label8", "Protocolo", 487, 56);
  DBEdit4 = MakeDBEdit(this, pnlDados, "DBEdit4", src, "PROTOCOLO", 487, 74, 112);
  MakeKeyReadOnly(DBEdit4);
  btnNovaPessoa = MakeButton(this, pnlDados, "btnNovaPessoa", "Nova pessoa", 366, 168, 107, 27);
  btnComprovante = MakeButton(this, pnlDados, "btnComprovante", "Comprovante", 232, 345, 105, 41);
  btnAdicionarFoto =
      MakeButton(this, pnlDados, "btnAdicionarFoto", "Adicionar foto", 340, 345, 105, 41);
  odlFoto = new ui::TOpenDialog(this);
  odlFoto->SetName("odlFoto");
  odlFoto->Filter = "Fotos (JPEG, PNG)|*.jpg;*.jpeg;*.png";
  // A page reports clicks on a picture; the desktop's windows report only
  // the mouse on it.
  for (int i = 0; i < kFotosPorSolicitacao; ++i) {
    // Index i matches FFotos[i], because Caixas returns the boxes in the order Image1 to Image5.
    ui::TImage* caixa = Caixas()[static_cast<size_t>(i)];
    caixa->OnClick = [this, i](core::TComponent*) { FotoClick(i); };
    caixa->OnMouseUp = [this, i](core::TComponent*, ui::TMouseButton AButton, ui::TShiftState, int,
                                 int) {
      // On the desktop only a left-button release opens the photo. When an Orvane session exists,
      // only OnClick leads to FotoClick.
      if (AButton == ui::mbLeft && !(Vexlo() && Vexlo()->OrvaneSession())) FotoClick(i);
    };
  }
  // The ombudsman's work: a column beside the request, the history below.
  SetClientWidth(1000);
  SetClientHeight(730);
  pnlTituloTela->SetWidth(1000);
  gpbAtendimento = Make<ui::TGroupBox>(this, pnlDados, "gpbAtendimento", 612, 4, 376, 486);
  gpbAtendimento->SetCaption("Atendimento");
  lblIdentificacao = MakeLabel(this, gpbAtendimento, "lblIdentificacao", "Identificação", 12, 20);
  cbbIdentificacao =
      Make<ui::TDBComboBox>(this, gpbAtendimento, "cbbIdentificacao", 12, 38, 170, 23);
  cbbIdentificacao->SetStyle(ui::csDropDownList);
  // The three identification texts are the exact values written to IDENTIFICACAO. PessoaExigida,
  // PrepararAtendimento and cbbIdentificacaoChange compare the field against these same constants.
  for (const char* i : {kIdentificada, kSigilosa, kAnonima}) cbbIdentificacao->Items().Add(i);
  cbbIdentificacao->SetDataSource(src);
  cbbIdentificacao->SetDataField("IDENTIFICACAO");
  // edtUsuarioSigiloso has the person lookup's place (16,170) and shows a fixed name.
  // PrepararAtendimento shows either it or DBLookupComboBox4, never both.
  edtUsuarioSigiloso = Make<ui::TEdit>(this, pnlDados, "edtUsuarioSigiloso", 16, 170, 457, 23);
  edtUsuarioSigiloso->SetText(kNomeSigiloso);
  edtUsuarioSigiloso->SetReadOnly(true);
  edtUsuarioSigiloso->SetColor(ui::clBtnFace);
  edtUsuarioSigiloso->SetVisible(false);
  lblPrazo = MakeLabel(this, gpbAtendimento, "lblPrazo", "Prazo de resposta", 196, 20);
  edtPrazo = MakeDBEdit(this, gpbAtendimento, "edtPrazo", src, "PRAZO_RESPOSTA", 196, 38, 80);
  // The deadline and its alert are read-only on screen. Only btnProrrogarClick changes the
  // deadline.
  MakeKeyReadOnly(edtPrazo);
  edtAlertaPrazo =
      MakeDBEdit(this, gpbAtendimento, "edtAlertaPrazo", src, "ALERTA_PRAZO", 280, 38, 84);
  MakeKeyReadOnly(edtAlertaPrazo);
  lblAlertaPrazo = MakeLabel(this, gpbAtendimento, "lblAlertaPrazo", "Alerta", 280, 20);
  lblJustificativa =
      MakeLabel(this, gpbAtendimento, "lblJustificativa", "Justificativa da prorrogação", 12, 68);
  memJustificativa = Make<ui::TDBMemo>(this, gpbAtendimento, "memJustificativa", 12, 86, 352, 46);
  memJustificativa->SetDataSource(src);
  memJustificativa->SetDataField("JUSTIFICATIVA_PRORROGACAO");
  btnProrrogar =
      MakeButton(this, gpbAtendimento, "btnProrrogar", "Prorrogar prazo", 12, 136, 130, 30);
  lblDetalhamento = MakeLabel(this, gpbAtendimento, "lblDetalhamento", "Detalhamento", 12, 172);
  memDetalhamento = Make<ui::TDBMemo>(this, gpbAtendimento, "memDetalhamento", 12, 190, 352, 90);
  memDetalhamento->SetDataSource(src);
  memDetalhamento->SetDataField("DETALHAMENTO");
  lblResposta = MakeLabel(this, gpbAtendimento, "lblResposta", "Resposta ao cidadão", 12, 286);
  memResposta = Make<ui::TDBMemo>(this, gpbAtendimento, "memResposta", 12, 304, 352, 90);
  memResposta->SetDataSource(src);
  memResposta->SetDataField("RESPOSTA");
  lblNota = MakeLabel(this, gpbAtendimento, "lblNota", "Observação para a tramitação", 12, 400);
  edtNota = MakeDBEdit(this, gpbAtendimento, "edtNota", src, "NOTA_TRAMITACAO", 12, 418, 352);
  lblTramitacao = MakeLabel(this, pnlDados, "lblTramitacao", "Tramitação", 16, 496);
  lblTramitacao->Font().SetStyle(ui::fsBold);
  dbgTramitacao = Make<ui::TDBGrid>(this, pnlDados, "dbgTramitacao", 16, 514, 972, 170);
  dbgTramitacao->SetReadOnly(true);
  // The grid selects whole rows and cannot edit, so the history stays read-only even where the
  // grid's own ReadOnly is ignored.
  dbgTramitacao->SetOptions((dbgTramitacao->Options() & ~ui::dgEditing) | ui::dgRowSelect);
  const std::pair<const char*, int> historico[] = {{"DATA_HORA", 120},  {"EVENTO", 100},
                                                   {"DE", 150},         {"PARA", 150},
                                                   {"NOME_CONTA", 150}, {"NOTA", 250}};
  for (auto [field, width] : historico) {
    ui::TColumn* c = dbgTramitacao->Columns().Add();
    c->SetFieldName(field);
    c->SetWidth(width);
    // Column titles come from the display labels of DM->qryTramitacao, so FieldByName needs each
    // of the six fields to exist in that query when the form is built.
    c->Title().Caption = DM->qryTramitacao->FieldByName(field).GetDisplayLabel();
  }
  dbgTramitacao->SetDataSource(DM->dtsTramitacao);
  btnProrrogar->OnClick = [this](core::TComponent* Sender) { btnProrrogarClick(Sender); };
  cbbIdentificacao->OnChange = [this](core::TComponent* Sender) { cbbIdentificacaoChange(Sender); };
  // Who did what, below the history.
  lblRegistro = MakeLabel(this, pnlDados, "lblRegistro", "", 16, 690);
  lblAlteracao = MakeLabel(this, pnlDados, "lblAlteracao", "", 16, 708);

  // Keyboard order: Controle, Data Solicitação, Descrição, Situação, Unidade,
  // Usuário, Tipo; then the buttons; then the ombudsman's column.
  ui::TWinControl* order[] = {
      DBEdit1,           DBEdit2,          DBEdit3,           DBLookupComboBox1, DBLookupComboBox3,
      DBLookupComboBox4, GroupBox1,        DBLookupComboBox2, btnSalvar,         btnCancelar,
      cbbIdentificacao,  memJustificativa, btnProrrogar,      memDetalhamento,   memResposta,
      edtNota,           dbgTramitacao};
  // Tab positions follow the array: DBEdit1 gets 0 and dbgTramitacao 16. The three extra buttons
  // are then placed just after the control they sit beside.
  for (int i = 0; i < static_cast<int>(std::size(order)); ++i) order[i]->SetTabOrder(i);
  btnNovaPessoa->SetTabOrder(DBLookupComboBox4->TabOrder() + 1);
  btnComprovante->SetTabOrder(btnCancelar->TabOrder() + 1);
  btnAdicionarFoto->SetTabOrder(btnComprovante->TabOrder() + 1);

  btnSair->OnClick = [this](core::TComponent* Sender) { btnSairClick(Sender); };
  btnSalvar->OnClick = [this](core::TComponent* Sender) { btnSalvarClick(Sender); };
  btnCancelar->OnClick = [this](core::TComponent* Sender) { btnCancelarClick(Sender); };
  btnNovaPessoa->OnClick = [this](core::TComponent* Sender) { btnNovaPessoaClick(Sender); };
  btnComprovante->OnClick = [this](core::TComponent* Sender) { btnComprovanteClick(Sender); };
  btnAdicionarFoto->OnClick = [this](core::TComponent* Sender) { btnAdicionarFotoClick(Sender); };
  // Escape leaves the dialog as "Cancelar" does.
  btnCancelar->SetCancel(true);
  // Every close attempt, including Sair and the window's own close, passes through FormCloseQuery.
  OnCloseQuery = [this](core::TComponent* Sender, bool& CanClose) {
    FormCloseQuery(Sender, CanClose);
  };
  EnableAlign();
}

// Close still goes through FormCloseQuery, so pending changes are asked about.
void TfSolicitacao::btnSairClick(core::TComponent*) {
  Close();
}

void TfSolicitacao::btnSalvarClick(core::TComponent*) {
  // With nothing being edited there is nothing to post, and the dialog simply closes.
  if (!IsEditing(DM->qrySolicitacao)) {
    Close();
    return;
  }
  // If Salvar throws or aborts, the modal result is never set and the dialog stays open with the
  // record still in edit.
  Salvar();
  SetModalResult(ui::mrOk);
}

void TfSolicitacao::FormCloseQuery(core::TComponent*, bool& CanClose) {
  // ConfirmarAlteracoes receives Salvar as its save action, and its answer becomes the close
  // permission.
  CanClose = ConfirmarAlteracoes(*this, DM->qrySolicitacao, [this] { Salvar(); });
}

// The order matters. UpdateRecord first moves the value of the focused control into its field, so
// the checks see what was typed. The checks run before Post, and the photos are written after it,
// because an inserted request only has its id once posted.
void TfSolicitacao::Salvar() {
  ExigirPermissao(*this, TPermissao::Solicitacoes);
  db::TQuery* q = DM->qrySolicitacao;
  q->UpdateRecord();
  // The city hall the request belongs to is the current city hall record.
  db::TField& prefeitura = q->FieldByName("ID_PREFEITURA");
  // Only an empty reference is filled in. A request that already belongs to a city hall keeps it,
  // and with no city hall record at all the save is refused.
  if (prefeitura.IsNull()) {
    if (DM->qryPrefeitura->IsEmpty()) {
      ShowMessage("Cadastre a prefeitura antes de registrar uma solicitação");
      core::Abort();
    }
    prefeitura.SetValue(DM->qryPrefeitura->FieldByName("ID_PREFEITURA").Value());
  }
  // Required fields, in field order, named as the form's labels name them
  // (the references have no labels of their own in the dataset).
  const std::pair<const char*, const char*> required[] = {{"DATA_SOLICITACAO", "Data Solicitação"},
                                                          {"SOLICITACAO", "Descrição"},
                                                          {"ID_USUARIO", "Usuário"},
                                                          {"ID_SITUACAO", "Situação"},
                                                          {"ID_TIPO", "Tipo"},
                                                          {"ID_UNIDADE", "Unidade"}};
  // A field passes when AsString is non-empty. ID_USUARIO is exempt when PessoaExigida is false,
  // so an anonymous request or a withheld person saves without a user.
  for (auto [field, label] : required)
    if (q->FieldByName(field).AsString().empty() &&
        (std::string_view(field) != "ID_USUARIO" || PessoaExigida()))
      throw db::EDatabaseError(std::string("Campo '") + label + "' deve ter um valor");
  ExigirPessoaAtiva();
  try {
    q->Post();
  } catch (const db::ERecordChanged&) {
    FAlteradoPorOutro = true;
    throw;
  }
  int64_t id = q->FieldByName("ID_SOLICITACAO").AsLargeInt();
  // Photos are written only when they changed since loading, and the flag is cleared only after
  // GravarFotos returns. If it fails, the next save retries.
  if (FFotosAlteradas) {
    GravarFotos(id);
    FFotosAlteradas = false;
  }
  if (OnSalvo) OnSalvo(id);
}

void TfSolicitacao::ExigirPessoaAtiva() {
  db::TQuery* q = DM->qrySolicitacao;
  const db::TField& usuario = q->FieldByName("ID_USUARIO");
  // When editing, the person is compared with the stored row's value. If it is unchanged, the
  // check is skipped, so a request whose person was later deactivated can still be saved.
  if (q->State() == db::TDataSetState::dsEdit &&
      q->StoredRowValue(q->RecNo(), usuario) == usuario.Value())
    return;  // the person it already had
  db::TQuery ativo;
  ativo.SetConnection(DM->conBD);
  ativo.SQL().SetText("SELECT ATIVO FROM USUARIO WHERE ID_USUARIO = :P_ID_USUARIO");
  ativo.ParamByName("P_ID_USUARIO").SetAsLargeInt(usuario.AsLargeInt());
  ativo.Open();
  // A person with no USUARIO row passes. Only a row whose ATIVO reads 0 refuses the save.
  if (!ativo.IsEmpty() && ativo.Fields(0).AsInteger() == 0) {
    ShowMessage(
        "A pessoa escolhida está desativada: escolha outra ou ative-a no cadastro de "
        "pessoas");
    core::Abort();
  }
}

void TfSolicitacao::btnNovaPessoaClick(core::TComponent*) {
  ExigirCadastroPessoas(*this);
  // Owned by this form, which frees it when the run ends otherwise.
  TfNovaPessoa* form = core::Create<TfNovaPessoa>(this);
  // A return of 0 means nothing was registered, and the request is left untouched.
  const int64_t id = form->Registrar();
  form->Free();
  if (id == 0) return;
  // The person list is reread before the id is set, so the lookup can show the new person's name.
  RelerDados(DM->qryUsuario);
  db::TQuery* q = DM->qrySolicitacao;
  if (!IsEditing(q)) q->Edit();
  q->FieldByName("ID_USUARIO").SetAsLargeInt(id);
}

void TfSolicitacao::btnComprovanteClick(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Solicitacoes);
  db::TQuery* q = DM->qrySolicitacao;
  // A request in edit is saved first. The query is then reopened on the saved id, so it shows the
  // stored row with the protocol the database gave it.
  if (IsEditing(q)) {
    // The receipt tells what is stored: the request is saved first, and the
    // form goes on showing it as stored, protocol and all.
    Salvar();
    const int64_t salvo = q->FieldByName("ID_SOLICITACAO").AsLargeInt();
    q->Close();
    q->ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(salvo);
    q->Open();
  }
  // With no current request there is no receipt to produce.
  if (q->IsEmpty()) return;
  const TDadosComprovante dados =
      LerComprovante(*DM->conBD, q->FieldByName("ID_SOLICITACAO").AsLargeInt());
  const std::string nome = NomeComprovante(dados.Protocolo);
  namespace fs = std::filesystem;
  orvane::IOrvaneSession* session = Vexlo() ? Vexlo()->OrvaneSession() : nullptr;
  // In a web session the file goes to the browser and nothing is written to a local folder.
  if (session) {
    // Written in the session's folder (emptied with the session) and
    // fetched through the session's download route.
    const fs::path arquivo = fs::path(session->PathSession()) / nome;
    GravarComprovante(dados, arquivo.string());
    session->SendFile(arquivo.string(), false, nome);
    return;
  }
  const char* pasta = std::getenv("TAMBLO_DOCUMENTOS");
  const char* home = std::getenv("HOME");
  // The folder is chosen as follows. A non-empty TAMBLO_DOCUMENTOS is used as it is. Otherwise,
  // with HOME=/home/op the folder is /home/op/Tamblo/Comprovantes. With neither set, the system
  // temp folder plus Tamblo is used.
  const fs::path destino = pasta && *pasta ? fs::path(pasta)
                           : home && *home ? fs::path(home) / "Tamblo" / "Comprovantes"
                                           : fs::temp_directory_path() / "Tamblo";
  std::error_code ec;
  fs::create_directories(destino, ec);
  // create_directories with an error code does not throw and succeeds when the folder exists, so
  // only a real failure reaches this message.
  if (ec)
    throw core::EToolkitError("Não foi possível criar a pasta " + destino.string() + ": " +
                              ec.message());
  const fs::path arquivo = destino / nome;
  GravarComprovante(dados, arquivo.string());
  ShowMessage("Comprovante gravado em " + arquivo.string());
}

std::array<ui::TImage*, kFotosPorSolicitacao> TfSolicitacao::Caixas() const {
  return {Image1, Image2, Image3, Image4, Image5};
}

void TfSolicitacao::MostrarFotos() {
  // Every box receives its FFotos entry, including empty ones, so a box whose photo moved or was
  // removed is refreshed as well.
  for (size_t i = 0; i < FFotos.size(); ++i) Caixas()[i]->Picture().LoadFromData(FFotos[i]);
}

void TfSolicitacao::CarregarFotos() {
  // FFotos = {} empties all five slots. A new request, a closed query or an empty one therefore
  // shows no photos.
  FFotos = {};
  FFotosAlteradas = false;
  db::TQuery* q = DM->qrySolicitacao;
  if (q->Active() && q->State() != db::TDataSetState::dsInsert && !q->IsEmpty()) {
    db::TQuery fotos;
    fotos.SetConnection(DM->conBD);
    fotos.SQL().SetText(
        "SELECT FOTO FROM SOLICITACAO_FOTO WHERE ID_SOLICITACAO = :P_ID_SOLICITACAO"
        " ORDER BY POSICAO");
    fotos.ParamByName("P_ID_SOLICITACAO")
        .SetAsLargeInt(q->FieldByName("ID_SOLICITACAO").AsLargeInt());
    fotos.Open();
    // Rows come in POSICAO order and at most five are taken. Any further rows are ignored.
    for (size_t i = 0; !fotos.Eof() && i < FFotos.size(); fotos.Next(), ++i) {
      const db::TBytes bytes = fotos.Fields(0).AsBytes();
      FFotos[i].assign(bytes.begin(), bytes.end());
    }
  }
  MostrarFotos();
}

void TfSolicitacao::FotosAlteradas() {
  FFotosAlteradas = true;
  MostrarFotos();
  // The request has a change to save (or to be asked about before closing),
  // even when none of its fields changed.
  db::TQuery* q = DM->qrySolicitacao;
  // Writing SOLICITACAO back with its own value puts the dataset into edit through a field write.
  // This makes IsEditing true, so Salvar and the close question both see the change.
  if (!IsEditing(q)) q->Edit();
  db::TField& descricao = q->FieldByName("SOLICITACAO");
  descricao.SetValue(descricao.Value());
}

void TfSolicitacao::AdicionarFoto(const std::string& AFileName) {
  ExigirPermissao(*this, TPermissao::Solicitacoes);
  namespace fs = std::filesystem;
  std::string dados;
  {
    std::error_code ec;
    std::ifstream file(AFileName, std::ios::binary);
    // The open and regular-file tests come before file_size, and the size is checked before the
    // bytes are read, so a file over kTamanhoMaximoFoto is never loaded.
    if (!file || !fs::is_regular_file(AFileName, ec))
      throw core::EToolkitError("Não foi possível abrir o arquivo " + AFileName);
    const std::uintmax_t size = fs::file_size(AFileName, ec);
    if (ec) throw core::EToolkitError("Não foi possível ler o arquivo " + AFileName);
    if (size > kTamanhoMaximoFoto) {
      ShowMessage("A imagem selecionado é maior que 1mb");
      core::Abort();
    }
    dados.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // Read as a picture first: a file that is none is refused whatever its name.
  ui::TPicture figura;
  try {
    // A decoding failure is turned into an empty picture. It then fails the format test below with
    // the same message as any other non-image.
    figura.LoadFromData(dados);
  } catch (const std::exception&) {
    figura.Clear();
  }
  if (figura.Format() != ui::pfJPEG && figura.Format() != ui::pfPNG) {
    ShowMessage("A foto deve ser uma imagem JPEG ou PNG");
    core::Abort();
  }
  // The photo takes the first empty slot. With all five full, it is refused and FFotos stays as it
  // was.
  auto livre = std::find_if(FFotos.begin(), FFotos.end(),
                            [](const std::string& AFoto) { return AFoto.empty(); });
  if (livre == FFotos.end()) {
    ShowMessage("A solicitação já tem " + std::to_string(kFotosPorSolicitacao) +
                " fotos: remova uma antes de adicionar outra");
    core::Abort();
  }
  *livre = std::move(dados);
  FotosAlteradas();
}

void TfSolicitacao::btnAdicionarFotoClick(core::TComponent*) {
  // A cancelled dialog changes nothing.
  if (!odlFoto->Execute()) return;
  AdicionarFoto(odlFoto->FileName);
}

void TfSolicitacao::FotoClick(int AIndice) {
  // An index outside 0 to 4 is ignored.
  if (AIndice < 0 || AIndice >= kFotosPorSolicitacao) return;
  // A copy is taken: TfFoto gets its own string, independent of later moves in FFotos.
  const std::string foto = FFotos[static_cast<size_t>(AIndice)];
  if (foto.empty()) {
    // A page adds photos by sending them; the desktop asks for a file.
    if (!(Vexlo() && Vexlo()->OrvaneSession())) btnAdicionarFotoClick(this);
    return;
  }
  // Owned by this form: when the run ends otherwise than by a close (the
  // web session ending frees this form and it), nothing here is touched.
  TfFoto* form = core::Create<TfFoto>(this);
  const bool remover = form->Mostrar(foto);
  form->Free();
  if (!remover) return;
  // The permission is checked only when a removal is asked for. Viewing a photo needs none.
  ExigirPermissao(*this, TPermissao::Solicitacoes);
  // The others move up: the boxes fill from the first.
  std::move(FFotos.begin() + AIndice + 1, FFotos.end(), FFotos.begin() + AIndice);
  FFotos.back().clear();
  FotosAlteradas();
}

void TfSolicitacao::GravarFotos(int64_t AIdSolicitacao) {
  static_assert(kFotosPorSolicitacao == 5, "GRAVAR_FOTOS takes five photos");
  // GRAVAR_FOTOS receives all five slots in a single call, so the stored set is replaced as a
  // whole, including its order.
  const std::string sql =
      "EXECUTE PROCEDURE GRAVAR_FOTOS(:P_ID_SOLICITACAO, :P_FOTO1, :P_FOTO2, :P_FOTO3, :P_FOTO4, "
      ":P_FOTO5)";
  db::TQuery q;
  q.SetConnection(DM->conBD);
  q.SQL().SetText(sql);
  q.ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(AIdSolicitacao);
  for (int i = 1; i <= kFotosPorSolicitacao; ++i) {
    db::TParam& p = q.ParamByName("P_FOTO" + std::to_string(i));
    p.DataType = db::TFieldType::ftBlob;
    const std::string& foto = FFotos[static_cast<size_t>(i - 1)];
    // An empty slot becomes a null parameter, and the others are sent as blob bytes.
    if (foto.empty())
      p.Value = db::TValue{};
    else
      p.Value = db::TBytes(foto.begin(), foto.end());
  }
  q.ExecSQL();
}

bool TfSolicitacao::PessoaExigida() const {
  // An anonymous request names nobody; a withheld person stays as stored.
  return DM->qrySolicitacao->FieldByName("IDENTIFICACAO").AsString() != kAnonima && !FPessoaRetida;
}

void TfSolicitacao::PrepararAtendimento() {
  db::TQuery* q = DM->qrySolicitacao;
  // A request being inserted gets id 0. The history below is then opened for 0, and the extension
  // stays disabled.
  const int64_t id =
      q->State() == db::TDataSetState::dsInsert ? 0 : q->FieldByName("ID_SOLICITACAO").AsLargeInt();
  // The database gives no person for a confidential request this account
  // may not see.
  FPessoaRetida = q->FieldByName("IDENTIFICACAO").AsString() == kSigilosa &&
                  q->FieldByName("ID_USUARIO").IsNull();
  // A person withheld by the database is neither shown nor written back.
  q->FieldByName("ID_USUARIO").ProviderFlags =
      FPessoaRetida ? 0 : db::TProviderFlags(db::pfInUpdate);
  DBLookupComboBox4->SetVisible(!FPessoaRetida);
  edtUsuarioSigiloso->SetVisible(FPessoaRetida);
  cbbIdentificacao->SetEnabled(!FPessoaRetida);
  // Whoever is shown a confidential requester leaves a trace in the history.
  if (id > 0 && !FPessoaRetida && q->FieldByName("IDENTIFICACAO").AsString() == kSigilosa) {
    db::TQuery acesso;
    acesso.SetConnection(DM->conBD);
    acesso.SQL().SetText(
        "INSERT INTO TRAMITACAO (ID_SOLICITACAO, EVENTO) VALUES (:P_ID_SOLICITACAO, '" +
        std::string(kEventoAcessoSigiloso) + "')");
    acesso.ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(id);
    acesso.ExecSQL();
  }
  db::TQuery* historico = DM->qryTramitacao;
  historico->Close();
  historico->ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(id);
  historico->Open();
  // One extension, on a request already registered.
  const bool prorrogada = q->FieldByName("PRORROGADA").AsInteger() == 1;
  // The justification can be typed only while the request is stored and not yet extended. Once
  // PRORROGADA is 1, both it and the button are locked.
  memJustificativa->SetReadOnly(prorrogada || id == 0);
  btnProrrogar->SetEnabled(!prorrogada && id > 0);
}

void TfSolicitacao::btnProrrogarClick(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Solicitacoes);
  db::TQuery* q = DM->qrySolicitacao;
  // Requires a stored request in edit. An insert has no deadline in the database to extend yet.
  if (!IsEditing(q) || q->State() == db::TDataSetState::dsInsert) {
    ShowMessage("Grave a solicitação antes de prorrogar o prazo.");
    core::Abort();
  }
  if (q->FieldByName("PRORROGADA").AsInteger() == 1) {
    ShowMessage("O prazo desta solicitação já foi prorrogado uma vez.");
    core::Abort();
  }
  // UpdateRecord brings the memo's text into the field, so the justification test sees what was
  // just typed.
  q->UpdateRecord();
  const std::string justificativa = q->FieldByName("JUSTIFICATIVA_PRORROGACAO").AsString();
  // A justification of only spaces, tabs or line breaks counts as empty.
  if (justificativa.find_first_not_of(" \t\r\n") == std::string::npos) {
    ShowMessage("Informe a justificativa da prorrogação.");
    memJustificativa->SetFocus();
    core::Abort();
  }
  // Nothing is posted here. The extension reaches the database when the request is saved, and
  // Cancelar discards it.
  q->FieldByName("PRORROGADA").SetValue(int64_t{1});
  // Shown at once; the database computes the one it keeps.
  db::TField& prazo = q->FieldByName("PRAZO_RESPOSTA");
  // The date value is advanced by kDiasProrrogacao. A null deadline stays null.
  if (!prazo.IsNull()) prazo.SetAsDateTime(prazo.AsDateTime() + kDiasProrrogacao);
  memJustificativa->SetReadOnly(true);
  btnProrrogar->SetEnabled(false);
}

void TfSolicitacao::cbbIdentificacaoChange(core::TComponent*) {
  db::TQuery* q = DM->qrySolicitacao;
  if (!IsEditing(q)) return;
  // The choice reaches the field when the list is left; the person goes now.
  if (cbbIdentificacao->Text() == kAnonima && !FPessoaRetida) q->FieldByName("ID_USUARIO").Clear();
}

void TfSolicitacao::btnCancelarClick(core::TComponent*) {
  // Cancel first, so the closing dialog leaves no pending edit behind and FormCloseQuery has
  // nothing to ask about.
  if (IsEditing(DM->qrySolicitacao)) DM->qrySolicitacao->Cancel();
  SetModalResult(ui::mrCancel);
}

namespace {

// "Registrada por Ketil Demonstração (ketil) em 13/12/2026 10:00:00"; a
// row written by no account (demo data, or a write outside the program)
// names none and gives no time.
std::string Autoria(const char* AFeito, const db::TQuery& AQuery, const char* ALogin,
                    const char* ANome, const char* AData) {
  const db::TField& login = AQuery.FieldByName(ALogin);
  // A null login, which is what a LEFT JOIN gives when no account matched, yields only "conta não
  // identificada", without a name or time.
  if (login.IsNull()) return std::string(AFeito) + ": conta não identificada";
  return std::string(AFeito) + " " + AQuery.FieldByName(ANome).AsString() + " (" +
         login.AsString() + ") em " + db::DateTimeToStr(AQuery.FieldByName(AData).AsDateTime());
}

}  // namespace

void TfSolicitacao::MostrarAutoria() {
  db::TQuery* sol = DM->qrySolicitacao;
  // A request counts as new while it is inserted or has no id yet, and then no authorship query
  // runs.
  const bool nova =
      sol->State() == db::TDataSetState::dsInsert || sol->FieldByName("ID_SOLICITACAO").IsNull();
  if (nova) {
    lblRegistro->SetCaption("Nova solicitação");
    lblAlteracao->SetCaption("");
    return;
  }
  db::TQuery q;
  q.SetConnection(DM->conBD);
  q.SQL().SetText(
      "SELECT AUT.DATA_REGISTRO, REG.LOGIN AS LOGIN_REGISTRO, REG.NOME_COMPLETO AS NOME_REGISTRO, "
      "AUT.DATA_ALTERACAO, ALT.LOGIN AS LOGIN_ALTERACAO, ALT.NOME_COMPLETO AS NOME_ALTERACAO "
      "FROM SOLICITACAO_AUTORIA AUT "
      "LEFT JOIN CONTA REG ON REG.ID_CONTA = AUT.ID_CONTA_REGISTRO "
      "LEFT JOIN CONTA ALT ON ALT.ID_CONTA = AUT.ID_CONTA_ALTERACAO "
      "WHERE AUT.ID_SOLICITACAO = :P_ID_SOLICITACAO");
  q.ParamByName("P_ID_SOLICITACAO").Value = sol->FieldByName("ID_SOLICITACAO").AsLargeInt();
  q.Open();
  // With no SOLICITACAO_AUTORIA row the request is treated as registered by an unidentified
  // account and without changes.
  if (q.IsEmpty()) {
    lblRegistro->SetCaption("Registrada por: conta não identificada");
    lblAlteracao->SetCaption("");
    return;
  }
  lblRegistro->SetCaption(
      Autoria("Registrada por", q, "LOGIN_REGISTRO", "NOME_REGISTRO", "DATA_REGISTRO"));
  // A null DATA_ALTERACAO means the request was never changed after being registered.
  lblAlteracao->SetCaption(
      q.FieldByName("DATA_ALTERACAO").IsNull()
          ? "Sem alterações"
          : Autoria("Alterada por", q, "LOGIN_ALTERACAO", "NOME_ALTERACAO", "DATA_ALTERACAO"));
}

void TfSolicitacao::ExportVexlo() {
  vexlo::TVexloForm::ExportVexlo();
  // Both templates are cleared, so the page is built from the items added below and not from
  // template files.
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("");
  // Its modal run shows it over the list, as the desktop's dialog does.
  SetShowModalAsPopup(true);
  // The first block is laid out in pairs of label and control with grid column classes. A null
  // label, as for btnNovaPessoa, leaves the button unlabelled at the row's foot.
  ExportarCadastroWeb(*this, lblTituloTela, btnSair, {}, nullptr,
                      {{Label1, DBEdit1, "col-12 col-sm-4"},
                       {Label2, DBLookupComboBox2, "col-12 col-sm-8"},
                       {Label3, DBEdit2, "col-12 col-sm-4"},
                       {Label4, DBEdit3, "col-12 col-sm-8"},
                       {Label5, DBLookupComboBox3, "col-12 col-sm-6"},
                       {Label6, DBLookupComboBox1, "col-12 col-sm-6"},
                       {Label7, DBLookupComboBox4, "col-12 col-sm-8"},
                       {nullptr, btnNovaPessoa, "col-12 col-sm-4 d-flex align-items-end"},
                       {Label8, DBEdit4, "col-12 col-sm-4"}});
  // The ombudsman's work: who brought it, the deadline, the texts, the note
  // and the history.
  vexlo::TVexloItems& items = Vexlo()->Items();
  auto atendimento = items.Add().Row("row g-2 mt-1 tamblo-atendimento", false, "", "", "");
  const std::tuple<ui::TControl*, ui::TControl*, const char*> campos[] = {
      {nullptr, edtUsuarioSigiloso, "col-12"},
      {lblIdentificacao, cbbIdentificacao, "col-12 col-sm-4"},
      {lblPrazo, edtPrazo, "col-6 col-sm-4"},
      {lblAlertaPrazo, edtAlertaPrazo, "col-6 col-sm-4"},
      {lblJustificativa, memJustificativa, "col-12 col-sm-9"},
      {nullptr, btnProrrogar, "col-12 col-sm-3 align-self-end"},
      {lblDetalhamento, memDetalhamento, "col-12"},
      {lblResposta, memResposta, "col-12"},
      {lblNota, edtNota, "col-12"}};
  // Each pair gets its own div. Rotular links the label to its control before both are added, and
  // the label comes first.
  for (const auto& [rotulo, campo, colunas] : campos) {
    auto par = atendimento->Items().Add().HTMLDIV(colunas, "", "", "");
    Rotular(rotulo, campo);
    if (rotulo) par->Items().Add().VCLObj(rotulo, "form-label mb-1 d-block");
    // Only btnProrrogar gets a button class here. The other controls keep their default rendering.
    par->Items().Add().VCLObj(campo, campo == btnProrrogar ? "btn-outline-warning w-100" : "");
  }
  auto historico = items.Add().HTMLDIV("mt-3 tamblo-tramitacao", "", "", "");
  historico->Items().Add().VCLObj(lblTramitacao, "fw-bold mb-1 d-block");
  historico->Items().Add().VCLObj(dbgTramitacao, "");
  auto botoes = Vexlo()->Items().Add().HTMLDIV("d-flex flex-wrap gap-2 mt-3", "", "", "");
  botoes->Items().Add().VCLObj(btnSalvar, "btn-success tamblo-botao");
  botoes->Items().Add().VCLObj(btnCancelar, "btn-outline-secondary tamblo-botao");
  botoes->Items().Add().VCLObj(btnComprovante, "btn-outline-primary tamblo-botao");

  // "Fotos": the five boxes, and the upload that fills the next free one
  // within the desktop's size rule and with its message (checked by the
  // page before sending and by the server while it reads).
  auto fotos = Vexlo()->Items().Add().HTMLDIV("mt-3 tamblo-fotos", "", "", "");
  auto caixas = fotos->Items().Add().HTMLDIV("d-flex flex-wrap gap-2 mb-2", "",
                                             "role=\"group\" aria-label=\"Fotos\"", "");
  for (ui::TImage* caixa : Caixas())
    caixas->Items().Add().VCLObj(caixa, std::string("tamblo-miniatura"), std::string(),
                                 std::string("width: 105px; height: 101px; object-fit: cover; "
                                             "cursor: pointer;"));
  constexpr int kMegabyte = 1024 * 1024;
  // The size limit must be whole megabytes, because the upload takes its limit as an integer count
  // of megabytes. For example, a limit of 2 MiB would be passed as 2.
  static_assert(kTamanhoMaximoFoto % kMegabyte == 0);
  auto upload = fotos->Items().Add().Upload("Enviar foto", "jpg,jpeg,png", 1,
                                            static_cast<int>(kTamanhoMaximoFoto / kMegabyte), true,
                                            false, true, false, 0);
  upload->SetMaxFileSizeMessage("A imagem selecionado é maior que 1mb");
  // Files are added in order until the first refusal or error, and the files after it are dropped.
  // Each file goes through AdicionarFoto, so a page meets the same checks and messages as the
  // desktop.
  OnUpload() = [this](const std::vector<std::string>& AFiles, core::TComponent*) {
    // As the desktop's button: a refusal was told by its own message (the
    // silent abort ends here), any other failure by the error report.
    for (const std::string& file : AFiles) {
      try {
        AdicionarFoto(file);
      } catch (const core::EAbort&) {
        // EAbort is caught before std::exception, because the refusal already showed its message
        // and reporting it again would show a second one.
        return;
      } catch (const std::exception& e) {
        ShowWebError(e.what());
        return;
      }
    }
  };
  // Who did what, read only.
  auto autoria = Vexlo()->Items().Add().HTMLDIV("mt-3 small text-muted tamblo-autoria", "", "", "");
  autoria->Items().Add().VCLObj(lblRegistro, "d-block");
  autoria->Items().Add().VCLObj(lblAlteracao, "d-block");
}

void TfSolicitacao::InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) {
  // The base class sets up the control first, and then ReportarDigitacaoWeb is attached to it.
  vexlo::TVexloForm::InitControlsVexlo(AOrvaneControl);
  ReportarDigitacaoWeb(AOrvaneControl);
}

}  // namespace app
