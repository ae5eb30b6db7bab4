// The request list and the request form, headless on real databases: the
// situation list, the text filter, and requests created and edited end to
// end, through the embedded engine and through the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/uCadSituacao.h"
#include "app/uCadTipoSolicitacao.h"
#include "app/uLisSolicitacoes.h"
#include "app/uSolicitacao.h"
#include "tests/app/AppTestSupport.h"

using namespace app;
using app_testing::AppFixture;
using db::TDataSetState;
using testing_support::TAccess;
using testing_support::TTestDatabase;

namespace {

// Chooses an entry of a list the way a user does.
void Pick(ui::TCustomComboBox& AList, const std::string& AText) {
  int index = AList.Items().IndexOf(AText);
  ASSERT_GE(index, 0) << AText;
  AList.SetFocus();
  AList.SelectByUser(index);
}

// The keys of the listed requests, in list order.
std::vector<int64_t> Listed() {
  std::vector<int64_t> ids;
  db::TQuery* q = DM->qryLisSolicitacao;
  int rec = q->RecNo();
  for (q->First(); !q->Eof(); q->Next())
    ids.push_back(q->FieldByName("ID_SOLICITACAO").AsLargeInt());
  if (rec > 0) q->SetRecNo(rec);
  return ids;
}

int Count(const TTestDatabase& ADatabase, const std::string& AWhere) {
  return std::stoi(ADatabase.Scalar("SELECT COUNT(*) FROM SOLICITACAO WHERE " + AWhere));
}

// The condition the list's search stands for: the text in the summary, the
// full text or the answer (AText as it goes inside an SQL literal).
std::string Searched(const std::string& AText) {
  return "(SOLICITACAO LIKE '%" + AText + "%' OR DETALHAMENTO LIKE '%" + AText +
         "%' OR RESPOSTA LIKE '%" + AText + "%')";
}

// Registers a request, finds it with the situation and the search field,
// edits it and finds it again.
void CreateFindAndEdit(AppFixture& app) {
  auto* l = app.Open<TfLisSolicitacoes>();
  int before = DM->qryLisSolicitacao->RecordCount();
  const std::string text = "Poste caído na Rua d'Ajuda";
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    EXPECT_EQ(fSolicitacao, &f);
    EXPECT_EQ(DM->qrySolicitacao->State(), TDataSetState::dsInsert);
    // Dated now, and belonging to the current city hall.
    EXPECT_GT(DM->qrySolicitacao->FieldByName("DATA_SOLICITACAO").AsDateTime(), db::Now() - 1);
    EXPECT_FALSE(f.DBEdit2->Text().empty());
    EXPECT_EQ(DM->qrySolicitacao->FieldByName("ID_PREFEITURA").AsLargeInt(), 1);
    ui::TypeInto(*f.DBEdit3, text);
    Pick(*f.DBLookupComboBox2, "Reclamação");
    Pick(*f.DBLookupComboBox3, "Departamento de Trânsito");
    Pick(*f.DBLookupComboBox1, "Aberta");
    Pick(*f.DBLookupComboBox4, "Ana Paula Oliveira");
    ui::ClickOn(f, "btnSalvar");
  };
  ui::ClickOn(*l, "btnNovo");
  ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
  EXPECT_EQ(fSolicitacao, nullptr);
  EXPECT_FALSE(DM->qrySolicitacao->Active());
  // Listed, and the current row of the list.
  EXPECT_EQ(DM->qryLisSolicitacao->RecordCount(), before + 1);
  db::TQuery* list = DM->qryLisSolicitacao;
  int64_t id = list->FieldByName("ID_SOLICITACAO").AsLargeInt();
  EXPECT_EQ(list->FieldByName("SOLICITACAO").AsString(), text);
  EXPECT_EQ(list->FieldByName("NOME_USUARIO").AsString(), "Ana Paula Oliveira");
  EXPECT_EQ(list->FieldByName("NOME_SITUACAO").AsString(), "Aberta");
  EXPECT_EQ(list->FieldByName("NOME_TIPO").AsString(), "Reclamação");
  EXPECT_EQ(list->FieldByName("NOME_UNIDADE").AsString(), "Departamento de Trânsito");
  std::string key = std::to_string(id);
  EXPECT_EQ(
      app.Database.Scalar("SELECT SOLICITACAO FROM SOLICITACAO WHERE ID_SOLICITACAO = " + key),
      text);
  EXPECT_EQ(
      app.Database.Scalar("SELECT ID_PREFEITURA FROM SOLICITACAO WHERE ID_SOLICITACAO = " + key),
      "1");

  // Found through the situation and the search field together.
  Pick(*l->cbbSituacao, "1 - Aberta");
  ui::TypeInto(*l->edtPesquisa, "d'Ajuda");
  EXPECT_EQ(Listed(), std::vector<int64_t>{id});

  // Edited: a new description and situation.
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    EXPECT_EQ(DM->qrySolicitacao->State(), TDataSetState::dsEdit);
    EXPECT_EQ(f.DBEdit3->Text(), text);
    EXPECT_EQ(f.DBLookupComboBox4->Text(), "Ana Paula Oliveira");
    ui::TypeInto(*f.DBEdit3, text + " (religado)");
    Pick(*f.DBLookupComboBox1, "Em andamento");
    ui::ClickOn(f, "btnSalvar");
  };
  ui::ClickOn(*l, "btnAlterar");
  ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
  // No longer "Aberta"; found under "Em andamento", the search still applied.
  EXPECT_TRUE(Listed().empty());
  Pick(*l->cbbSituacao, "2 - Em andamento");
  EXPECT_EQ(Listed(), std::vector<int64_t>{id});
  EXPECT_EQ(DM->qryLisSolicitacao->FieldByName("SOLICITACAO").AsString(), text + " (religado)");
  EXPECT_EQ(
      app.Database.Scalar("SELECT ID_SITUACAO FROM SOLICITACAO WHERE ID_SOLICITACAO = " + key),
      "2");
}

class RequestListTest : public app_testing::SharedDatabaseTest<> {
 protected:
  AppFixture app{*Shared};
};

}  // namespace

TEST_F(RequestListTest, WindowSituationListAndGridColumns) {
  auto* l = app.Open<TfLisSolicitacoes>();
  EXPECT_EQ(l->Caption(), "Solicitacoes");
  EXPECT_EQ(l->lblTituloTela->Caption(), "Lista de Solicitações");
  EXPECT_EQ(l->SpeedButton1->Caption(), "Sair");
  EXPECT_EQ(l->gpbFiltragem->Height(), 75);
  EXPECT_EQ(l->cbbSituacao->Width(), 145);
  EXPECT_EQ(l->cbbSituacao->Style(), ui::csDropDown);
  EXPECT_EQ(l->edtPesquisa->Width(), 331);
  // The registration dates filter the list.
  EXPECT_TRUE(l->dtpDtInicial->Enabled());
  EXPECT_TRUE(l->dtpDtFinal->Enabled());
  EXPECT_TRUE(l->Label3->Enabled());
  EXPECT_FALSE(l->btnBuscar->Visible());
  EXPECT_EQ(l->cbbSituacao->Items().Lines(),
            (std::vector<std::string>{"Todos", "1 - Aberta", "2 - Em andamento", "3 - Concluída",
                                      "4 - Cancelada", "Vencidas"}));
  EXPECT_EQ(l->cbbSituacao->ItemIndex(), 0);
  EXPECT_EQ(DM->qrySituacao->RecNo(), 1);

  struct Column {
    std::string field;
    int width;
    std::string title;
  } columns[] = {{"ID_SOLICITACAO", 80, "Controle"}, {"DATA_SOLICITACAO", 115, "Data Solicitação"},
                 {"PRAZO_RESPOSTA", 80, "Prazo"},    {"ALERTA_PRAZO", 110, "Alerta"},
                 {"SOLICITACAO", 200, "Descrição"},  {"NOME_USUARIO", 200, "Usuário"},
                 {"NOME_SITUACAO", 200, "Situação"}, {"NOME_TIPO", 200, "Tipo"},
                 {"NOME_UNIDADE", 200, "Unidade"},   {"PROTOCOLO", 95, "Protocolo"}};
  ASSERT_EQ(l->dbgTarefas->Columns().Count(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(l->dbgTarefas->Columns()[i]->FieldName(), columns[i].field);
    EXPECT_EQ(l->dbgTarefas->Columns()[i]->Width(), columns[i].width);
    EXPECT_EQ(l->dbgTarefas->Columns()[i]->Title().Caption, columns[i].title);
  }
  EXPECT_TRUE(l->dbgTarefas->ReadOnly());
  // "Controle" zero-padded to eight digits.
  ASSERT_GT(l->dbgTarefas->RowCount(), 0);
  EXPECT_EQ(l->dbgTarefas->CellText(0, 0), "00000001");
  // The protocol the database gave, year and number.
  EXPECT_EQ(l->dbgTarefas->CellText(0, 9), "2026/000001");
}

TEST_F(RequestListTest, TodosListsEveryRequestOldestFirst) {
  app.Open<TfLisSolicitacoes>();
  db::TQuery* q = DM->qryLisSolicitacao;
  EXPECT_EQ(q->RecordCount(), Count(app.Database, "1=1"));
  EXPECT_EQ(q->SQL()[q->SQL().Count() - 3], "WHERE 1=1");
  // The rebuilt text, line for line: the single request's first
  // twenty-eight lines (their exact text is the data module's test's) with
  // the columns indented by two blanks, then the list's condition and order.
  const core::TStrings& one = DM->qrySolicitacao->SQL();
  ASSERT_GE(one.Count(), 28);
  std::vector<std::string> expected;
  for (int i = 0; i < 28; ++i) expected.push_back(i >= 1 && i <= 21 ? one[i].substr(2) : one[i]);
  expected.insert(expected.end(), {"WHERE 1=1", "ORDER BY", "  SOL.DATA_SOLICITACAO"});
  std::vector<std::string> lines;
  for (int i = 0; i < q->SQL().Count(); ++i) lines.push_back(q->SQL()[i]);
  EXPECT_EQ(lines, expected);
  double last = 0;
  for (q->First(); !q->Eof(); q->Next()) {
    double d = q->FieldByName("DATA_SOLICITACAO").AsDateTime();
    EXPECT_GE(d, last);
    last = d;
  }
}

TEST_F(RequestListTest, SearchWithAnApostropheClearingAndSituationTogether) {
  auto* l = app.Open<TfLisSolicitacoes>();
  int all = DM->qryLisSolicitacao->RecordCount();
  ui::TypeInto(*l->edtPesquisa, "d'agua");
  EXPECT_TRUE(AppFixture::Messages().empty());
  EXPECT_EQ(DM->qryLisSolicitacao->Filter(),
            "SOLICITACAO LIKE '%d''agua%' OR DETALHAMENTO LIKE '%d''agua%' OR RESPOSTA LIKE "
            "'%d''agua%'");
  EXPECT_EQ(DM->qryLisSolicitacao->RecordCount(), Count(app.Database, Searched("d''agua")));
  EXPECT_GE(DM->qryLisSolicitacao->RecordCount(), 1);
  // Clearing the field shows every row again.
  ui::TypeInto(*l->edtPesquisa, "");
  EXPECT_FALSE(DM->qryLisSolicitacao->Filtered());
  EXPECT_EQ(DM->qryLisSolicitacao->RecordCount(), all);
  // A situation keeps the search applied to its rows, and the other way round.
  ui::TypeInto(*l->edtPesquisa, "Rua");
  Pick(*l->cbbSituacao, "2 - Em andamento");
  EXPECT_EQ(DM->qryLisSolicitacao->SQL()[DM->qryLisSolicitacao->SQL().Count() - 3],
            "   AND SOL.ID_SITUACAO = 2");
  int expected = Count(app.Database, "ID_SITUACAO = 2 AND " + Searched("Rua"));
  EXPECT_GE(expected, 1);
  EXPECT_EQ(DM->qryLisSolicitacao->RecordCount(), expected);
  Pick(*l->cbbSituacao, "Todos");
  EXPECT_EQ(DM->qryLisSolicitacao->RecordCount(), Count(app.Database, Searched("Rua")));
}

TEST_F(RequestListTest, CreatingFindingAndEditingARequest) {
  CreateFindAndEdit(app);
}

TEST_F(RequestListTest, AnEmptyRequiredFieldIsRefusedAndNothingIsSaved) {
  auto* l = app.Open<TfLisSolicitacoes>();
  int before = Count(app.Database, "1=1");
  std::vector<std::string> seen;
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    ui::ClickOn(f, "btnSalvar");
    ui::TypeInto(*f.DBEdit3, "Só a descrição");
    ui::ClickOn(f, "btnSalvar");
    Pick(*f.DBLookupComboBox4, "Francisca Alves");
    ui::ClickOn(f, "btnSalvar");
    seen = AppFixture::Messages();
    EXPECT_EQ(f.ModalResult(), ui::mrNone);  // still open
    EXPECT_EQ(DM->qrySolicitacao->State(), TDataSetState::dsInsert);
    ui::ClickOn(f, "btnCancelar");
  };
  ui::ClickOn(*l, "btnNovo");
  EXPECT_EQ(seen, (std::vector<std::string>{"Campo 'Descrição' deve ter um valor",
                                            "Campo 'Usuário' deve ter um valor",
                                            "Campo 'Situação' deve ter um valor"}));
  EXPECT_EQ(Count(app.Database, "1=1"), before);
  EXPECT_FALSE(DM->qrySolicitacao->Active());
  EXPECT_EQ(fSolicitacao, nullptr);
}

TEST_F(RequestListTest, CancelarDiscardsAnEdit) {
  auto* l = app.Open<TfLisSolicitacoes>();
  DM->qryLisSolicitacao->First();
  std::string original = DM->qryLisSolicitacao->FieldByName("SOLICITACAO").AsString();
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    ui::TypeInto(*f.DBEdit3, "Alterado e desistido");
    ui::ClickOn(f, "btnCancelar");
  };
  ui::ClickOn(*l, "btnAlterar");
  EXPECT_EQ(app.Database.Scalar("SELECT SOLICITACAO FROM SOLICITACAO WHERE ID_SOLICITACAO = 1"),
            original);
  EXPECT_TRUE(AppFixture::Messages().empty());
}

// "Sair" on a changed request asks "Deseja salvar as alterações?":
// "Cancelar" keeps the form, "Não" drops the change, "Sim" saves it (a
// refused save keeps the form). Unchanged, it closes without a question.
TEST_F(RequestListTest, SairOnAChangedRequestAsksFirst) {
  auto* l = app.Open<TfLisSolicitacoes>();
  DM->qryLisSolicitacao->First();
  auto stored = [&] {
    return app.Database.Scalar("SELECT SOLICITACAO FROM SOLICITACAO WHERE ID_SOLICITACAO = 1");
  };
  std::string original = stored();
  std::vector<ui::TModalResult> answers;
  std::vector<std::string> asked;
  AppFixture::Headless().OnMessageBox = [&](const ui::TMessageBoxRequest& r) {
    asked.push_back(r.Text);
    ui::TModalResult answer = answers.empty() ? ui::mrOk : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return answer;
  };
  const std::string pergunta = "Deseja salvar as alterações?";

  // Unchanged: no question. Then Cancelar, Não.
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    EXPECT_EQ(f.DBEdit1->Text(), "00000001");  // "Controle" as the list shows it
    ui::ClickOn(f, "btnSair");
    EXPECT_TRUE(AppFixture::Headless().ModalTurn());
    EXPECT_TRUE(asked.empty());
  };
  ui::ClickOn(*l, "btnAlterar");
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    ui::TypeInto(*f.DBEdit3, "Buraco tapado");
    answers = {ui::mrCancel};
    ui::ClickOn(f, "btnSair");
    EXPECT_FALSE(AppFixture::Headless().ModalTurn());  // still open
    EXPECT_EQ(asked, std::vector<std::string>{pergunta});
    EXPECT_EQ(DM->qrySolicitacao->State(), TDataSetState::dsEdit);
    EXPECT_EQ(f.DBEdit3->Text(), "Buraco tapado");
    answers = {ui::mrNo};
    ui::ClickOn(f, "btnSair");
    EXPECT_TRUE(AppFixture::Headless().ModalTurn());
  };
  ui::ClickOn(*l, "btnAlterar");
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(fSolicitacao, nullptr);
  EXPECT_EQ(stored(), original);

  // Sim: saved, and the list shows it.
  asked.clear();
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    ui::TypeInto(*f.DBEdit3, "Buraco tapado na Rua das Flores");
    answers = {ui::mrYes};
    ui::ClickOn(f, "btnSair");
  };
  ui::ClickOn(*l, "btnAlterar");
  EXPECT_EQ(asked, std::vector<std::string>{pergunta});
  EXPECT_EQ(stored(), "Buraco tapado na Rua das Flores");
  EXPECT_EQ(DM->qryLisSolicitacao->FieldByName("SOLICITACAO").AsString(),
            "Buraco tapado na Rua das Flores");

  // Sim on a new request missing its fields: refused, the form stays open.
  asked.clear();
  int before = Count(app.Database, "1=1");
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    ui::TypeInto(*f.DBEdit3, "Pedido incompleto");
    answers = {ui::mrYes};
    ui::ClickOn(f, "btnSair");
    EXPECT_FALSE(AppFixture::Headless().ModalTurn());  // refused: still open
    EXPECT_EQ(DM->qrySolicitacao->State(), TDataSetState::dsInsert);
    answers = {ui::mrNo};
    ui::ClickOn(f, "btnSair");
    EXPECT_TRUE(AppFixture::Headless().ModalTurn());
  };
  ui::ClickOn(*l, "btnNovo");
  EXPECT_EQ(asked,
            (std::vector<std::string>{pergunta, "Campo 'Usuário' deve ter um valor", pergunta}));
  EXPECT_EQ(Count(app.Database, "1=1"), before);
  app.Database.Exec("UPDATE SOLICITACAO SET SOLICITACAO = '" + original +
                    "' WHERE ID_SOLICITACAO = 1");
}

// An unsaved edit of a request type in its tab used to leave the request
// form's "Tipo" list empty: the list reads the rows without moving the
// dataset, and the pending edit stays pending.
TEST_F(RequestListTest, TheTipoListIsFullWhileARequestTypeIsBeingEdited) {
  auto* tps = app.Open<TfCadTipoSolicitacao>();
  int reclamacao = -1;
  for (int r = 0; r < tps->DBGrid1->RowCount(); ++r)
    if (tps->DBGrid1->CellText(r, 1) == "Reclamação") reclamacao = r;
  ASSERT_GE(reclamacao, 0);
  tps->DBGrid1->SelectCellByUser(reclamacao, 1);
  ui::TypeInto(*tps->DBEdit2, "Reclamação formal");
  db::TQuery* tipos = DM->qryTipoSolicitacao;
  int recNo = tipos->RecNo();

  auto* l = app.Open<TfLisSolicitacoes>();
  std::vector<std::string> shown;
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    shown = f.DBLookupComboBox2->Items().Lines();
    Pick(*f.DBLookupComboBox2, "Reclamação formal");
    EXPECT_EQ(DM->qrySolicitacao->FieldByName("ID_TIPO").AsLargeInt(),
              tipos->FieldByName("ID_TIPO").AsLargeInt());
    ui::ClickOn(f, "btnCancelar");
  };
  ui::ClickOn(*l, "btnNovo");
  ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
  EXPECT_EQ(static_cast<int>(shown.size()), tipos->RecordCount());
  EXPECT_EQ(shown[recNo - 1], "Reclamação formal");
  // The edit in the other tab is untouched: still pending, not stored.
  EXPECT_EQ(tipos->State(), TDataSetState::dsEdit);
  EXPECT_EQ(tipos->RecNo(), recNo);
  EXPECT_EQ(tps->DBEdit2->Text(), "Reclamação formal");
  EXPECT_EQ(app.Database.Scalar("SELECT COUNT(*) FROM TIPO_SOLICITACAO WHERE NOME_TIPO = "
                                "'Reclamação formal'"),
            "0");
  // Opening the list while a situation is being edited leaves that edit too.
  FTDI->Fechar(false);
  auto* sit = app.Open<TfCadSituacao>();
  ui::TypeInto(*sit->DBEdit2, "Aberta (nova)");
  app.Open<TfLisSolicitacoes>();
  EXPECT_EQ(DM->qrySituacao->State(), TDataSetState::dsEdit);
  EXPECT_EQ(sit->DBEdit2->Text(), "Aberta (nova)");
}

// Another session registers a request, renames a listed one and adds a
// request type: the list shows them when its tab is shown again, staying on
// its current request, and the request form offers the new type when it
// opens.
TEST_F(RequestListTest, TheListAndTheRequestFormsListsAreReadWhenShown) {
  auto* l = app.Open<TfLisSolicitacoes>();
  db::TQuery* list = DM->qryLisSolicitacao;
  ASSERT_GE(list->RecordCount(), 3);
  l->dbgTarefas->SelectCellByUser(1, 2);
  const int64_t current = list->FieldByName("ID_SOLICITACAO").AsLargeInt();
  const std::string key = std::to_string(current);
  const std::string original =
      app.Database.Scalar("SELECT SOLICITACAO FROM SOLICITACAO WHERE ID_SOLICITACAO = " + key);
  auto* sit = app.Open<TfCadSituacao>();
  app.Database.Exec(
      "INSERT INTO SOLICITACAO (DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, ID_PREFEITURA, "
      "ID_SITUACAO, ID_TIPO, ID_UNIDADE) VALUES ('2020-01-01 08:00:00', 'Registrada por outro "
      "balcao', 1, 1, 1, 1, 1)");
  app.Database.Exec(
      "UPDATE SOLICITACAO SET SOLICITACAO = 'Renomeada por outro balcao' WHERE "
      "ID_SOLICITACAO = " +
      key);
  app.Database.Exec("INSERT INTO TIPO_SOLICITACAO (NOME_TIPO) VALUES ('Pedido de poda')");
  auto texts = [&] {
    std::vector<std::string> v;
    for (int r = 0; r < l->dbgTarefas->RowCount(); ++r) v.push_back(l->dbgTarefas->CellText(r, 4));
    return v;
  };
  auto has = [](const std::vector<std::string>& AList, const std::string& AText) {
    return std::find(AList.begin(), AList.end(), AText) != AList.end();
  };
  EXPECT_FALSE(has(texts(), "Registrada por outro balcao"));
  tabhost::TPageControl* pc = FTDI->PageControl();
  pc->SelectTabByUser(0);
  ASSERT_EQ(FTDI->Formulario(pc->ActivePageIndex()), l);
  EXPECT_TRUE(has(texts(), "Registrada por outro balcao"));
  EXPECT_TRUE(has(texts(), "Renomeada por outro balcao"));
  EXPECT_EQ(list->FieldByName("ID_SOLICITACAO").AsLargeInt(), current);
  EXPECT_EQ(list->FieldByName("SOLICITACAO").AsString(), "Renomeada por outro balcao");
  (void)sit;

  bool offered = false;
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    offered = f.DBLookupComboBox2->Items().IndexOf("Pedido de poda") >= 0;
    ui::ClickOn(f, "btnCancelar");
  };
  ui::ClickOn(*l, "btnNovo");
  ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
  EXPECT_TRUE(offered);
  std::string quoted;
  for (char c : original) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  app.Database.Exec("UPDATE SOLICITACAO SET SOLICITACAO = '" + quoted +
                    "' WHERE ID_SOLICITACAO = " + key);
  app.Database.Exec("DELETE FROM SOLICITACAO WHERE SOLICITACAO = 'Registrada por outro balcao'");
}

TEST_F(RequestListTest, AlterarOnAnEmptyListStartsANewRequest) {
  auto* l = app.Open<TfLisSolicitacoes>();
  ui::TypeInto(*l->edtPesquisa, "nada assim existe");
  ASSERT_TRUE(DM->qryLisSolicitacao->IsEmpty());
  TDataSetState state = TDataSetState::dsInactive;
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    state = DM->qrySolicitacao->State();
    ui::ClickOn(form, "btnSair");
  };
  ui::ClickOn(*l, "btnAlterar");
  EXPECT_EQ(state, TDataSetState::dsInsert);
  EXPECT_EQ(DM->qrySolicitacao->ParamByName("P_ID_SOLICITACAO").AsLargeInt(), 0);
}

TEST(RequestListGaps, TheSituationFilterUsesTheKeyWrittenInTheItem) {
  TTestDatabase database(TAccess::Embedded);
  database.Exec("INSERT INTO SITUACAO (ID_SITUACAO, NOME_SITUACAO) VALUES (10, 'Arquivada')");
  database.Exec(
      "INSERT INTO SOLICITACAO (ID_SOLICITACAO, DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, "
      "ID_PREFEITURA, ID_SITUACAO, ID_TIPO, ID_UNIDADE) VALUES (900, '2026-10-01 10:00:00', "
      "'Pedido arquivado', 1, 1, 10, 1, 1)");
  AppFixture app(database);
  auto* l = app.Open<TfLisSolicitacoes>();
  ASSERT_EQ(l->cbbSituacao->Items()[5], "10 - Arquivada");
  Pick(*l->cbbSituacao, "10 - Arquivada");  // the sixth item, key 10
  EXPECT_EQ(Listed(), std::vector<int64_t>{900});
  EXPECT_EQ(ChaveSituacao("10 - Arquivada"), 10);
  EXPECT_EQ(ChaveSituacao("Todos"), -1);
  EXPECT_EQ(ChaveSituacao("x - y"), -1);
}

// The situation filter lists the saved situations, also when they change in
// their own tab while the list is open: an edit shows only once saved, and
// the chosen situation stays chosen while it exists.
TEST(RequestListSituations, TheFilterFollowsTheSavedSituations) {
  TTestDatabase database(TAccess::Embedded);
  AppFixture app(database);
  const std::vector<std::string> seed = {"Todos", "1 - Aberta", "2 - Em andamento", "3 - Concluída",
                                         "4 - Cancelada"};
  // Opened while a rename is being typed in Situações: the saved names.
  auto* sit = app.Open<TfCadSituacao>();
  sit->DBGrid1->SelectCellByUser(1, 1);
  ui::TypeInto(*sit->DBEdit2, "Em andamento SEM SALVAR");
  auto* l = app.Open<TfLisSolicitacoes>();
  // The saved situations, then the choice of the overdue requests.
  auto filtro = [](std::vector<std::string> AItems) {
    AItems.push_back("Vencidas");
    return AItems;
  };
  EXPECT_EQ(l->cbbSituacao->Items().Lines(), filtro(seed));
  Pick(*l->cbbSituacao, "2 - Em andamento");
  const std::vector<int64_t> emAndamento = Listed();
  ASSERT_FALSE(emAndamento.empty());
  db::TQuery* q = DM->qrySituacao;
  auto linha = [&](const std::string& ANome) {
    for (int r = 0; r < sit->DBGrid1->RowCount(); ++r)
      if (sit->DBGrid1->CellText(r, 1) == ANome) return r;
    ADD_FAILURE() << ANome;
    return 0;
  };
  auto editar = [&](const std::string& ANome, const std::string& ANovo) {
    app.Open<TfCadSituacao>();
    sit->DBGrid1->SelectCellByUser(linha(ANome), 1);
    ui::TypeInto(*sit->DBEdit2, ANovo);
  };
  auto novo = [&](const std::string& ANome) {
    app.Open<TfCadSituacao>();
    ui::ClickOn(*sit, "btnNovo");
    ui::TypeInto(*sit->DBEdit2, ANome);
  };
  auto salvar = [&] { ui::ClickOn(*sit, "btnSalvar"); };
  auto cancelar = [&] { ui::ClickOn(*sit, "btnCancelar"); };
  auto excluir = [&](const std::string& ANome) {
    sit->DBGrid1->SelectCellByUser(linha(ANome), 1);
    q->Delete();
  };
  auto com = [&](std::vector<std::string> AItems, const std::string& AItem) {
    AItems.push_back(AItem);
    return AItems;
  };
  auto renomeada = seed;
  renomeada[2] = "2 - Em andamento (revista)";

  struct Case {
    std::string what;
    std::function<void()> action;
    std::vector<std::string> items;  // "{key}": the key the database gave
    std::string chosen;
  } cases[] = {
      {"the rename cancelled",
       [&] {
         app.Open<TfCadSituacao>();
         cancelar();
       },
       seed, "2 - Em andamento"},
      {"a rename typed while the list is open",
       [&] { editar("Em andamento", "Em andamento SEM SALVAR"); }, seed, "2 - Em andamento"},
      {"the rename saved",
       [&] {
         ui::TypeInto(*sit->DBEdit2, "Em andamento (revista)");
         salvar();
       },
       renomeada, "2 - Em andamento (revista)"},
      {"a situation being added", [&] { novo("Arquivada"); }, renomeada,
       "2 - Em andamento (revista)"},
      {"the situation added", salvar, com(renomeada, "{key} - Arquivada"),
       "2 - Em andamento (revista)"},
      {"a situation removed", [&] { excluir("Cancelada"); },
       com({"Todos", "1 - Aberta", "2 - Em andamento (revista)", "3 - Concluída"},
           "{key} - Arquivada"),
       "2 - Em andamento (revista)"},
  };
  std::string key;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.action();
    ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
    if (key.empty() && q->State() == TDataSetState::dsBrowse &&
        q->Locate("NOME_SITUACAO", std::string("Arquivada")))
      key = q->FieldByName("ID_SITUACAO").AsString();
    std::vector<std::string> expected = c.items;
    for (std::string& item : expected)
      if (item.rfind("{key}", 0) == 0) item.replace(0, 5, key);
    EXPECT_EQ(l->cbbSituacao->Items().Lines(), filtro(expected));
    EXPECT_EQ(l->cbbSituacao->Text(), c.chosen);
    EXPECT_EQ(Listed(), emAndamento);  // still filtered by the chosen situation
  }
  // The chosen situation removed: the filter and the list go back to "Todos".
  app.Open<TfLisSolicitacoes>();
  Pick(*l->cbbSituacao, key + " - Arquivada");
  EXPECT_TRUE(Listed().empty());
  app.Open<TfCadSituacao>();
  excluir("Arquivada");
  EXPECT_EQ(l->cbbSituacao->ItemIndex(), 0);
  EXPECT_EQ(l->cbbSituacao->Text(), "Todos");
  EXPECT_EQ(static_cast<int>(Listed().size()), Count(database, "1=1"));
  EXPECT_EQ(database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 2"),
            "Em andamento (revista)");
}

TEST(RequestListServer, CreatingFindingAndEditingARequestThroughTheServer) {
  TTestDatabase database(TAccess::Server);
  AppFixture app(database);
  CreateFindAndEdit(app);
}
