// The ombudsman's work on a request, headless on real databases: the due
// date and its mark around the boundaries, the overdue filter and the
// registration dates, the extension, the history written for each kind of
// change, the full text and the answer in the search, and who may see the
// person of a confidential request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/uCadSituacao.h"
#include "app/uContas.h"
#include "app/uLisSolicitacoes.h"
#include "app/uSolicitacao.h"
#include "tests/app/AppTestSupport.h"

using namespace app;
using app_testing::AppFixture;
using testing_support::TAccess;
using testing_support::TTestDatabase;

namespace {

void Pick(ui::TCustomComboBox& AList, const std::string& AText) {
  int index = AList.Items().IndexOf(AText);
  ASSERT_GE(index, 0) << AText;
  AList.SetFocus();
  AList.SelectByUser(index);
}

std::vector<int64_t> Listed() {
  std::vector<int64_t> ids;
  db::TQuery* q = DM->qryLisSolicitacao;
  for (q->First(); !q->Eof(); q->Next())
    ids.push_back(q->FieldByName("ID_SOLICITACAO").AsLargeInt());
  return ids;
}

std::vector<int64_t> Ids(const TTestDatabase& ADatabase, const std::string& AWhere) {
  // The keys in the list's order (by registration date), through a list of
  // its own, read as one text.
  std::string text = ADatabase.Scalar(
      "SELECT CAST(LIST(ID_SOLICITACAO, ',') AS VARCHAR(8000)) FROM (SELECT SOL.ID_SOLICITACAO "
      "FROM SOLICITACAO SOL "
      "LEFT JOIN SITUACAO SIT ON SIT.ID_SITUACAO = SOL.ID_SITUACAO WHERE " +
      AWhere + " ORDER BY SOL.DATA_SOLICITACAO)");
  std::vector<int64_t> ids;
  for (size_t start = 0; start < text.size();) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    ids.push_back(std::stoll(text.substr(start, comma - start)));
    start = comma + 1;
  }
  return ids;
}

// A request registered ADays days from today (negative: in the past), in
// situation ASituacao, extended or not; its key.
int64_t Registrar(const TTestDatabase& ADatabase, const std::string& ATexto, int ADays,
                  int ASituacao = 1, bool AProrrogada = false) {
  ADatabase.Exec(
      "INSERT INTO SOLICITACAO (DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, ID_PREFEITURA, "
      "ID_SITUACAO, ID_TIPO, ID_UNIDADE, PRORROGADA, JUSTIFICATIVA_PRORROGACAO) VALUES "
      "(CAST(CURRENT_DATE + (" +
      std::to_string(ADays) + ") AS TIMESTAMP) + 0.4, '" + ATexto + "', 1, 1, " +
      std::to_string(ASituacao) + ", 1, 1, " + (AProrrogada ? "1, 'Obra grande'" : "0, NULL") +
      ")");
  return std::stoll(ADatabase.Scalar("SELECT MAX(ID_SOLICITACAO) FROM SOLICITACAO"));
}

// An "Atendente" account (it may not see confidential requesters); its key.
int64_t Atendente(const TTestDatabase& ADatabase) {
  std::string id = ADatabase.Scalar("SELECT ID_CONTA FROM CONTA WHERE LOGIN = 'atendente.tramite'");
  if (!id.empty()) return std::stoll(id);
  ADatabase.Exec(
      "INSERT INTO CONTA (LOGIN, NOME_COMPLETO, SENHA_HASH, ATIVA, ID_PERFIL) VALUES "
      "('atendente.tramite', 'Atendente da Tramitação', 'x', 1, 2)");
  return std::stoll(
      ADatabase.Scalar("SELECT ID_CONTA FROM CONTA WHERE LOGIN = 'atendente.tramite'"));
}

// The rows of the history grid of the request form, as shown.
std::vector<std::vector<std::string>> Historico(const TfSolicitacao& AForm) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < AForm.dbgTramitacao->RowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 1; c < 6; ++c) row.push_back(AForm.dbgTramitacao->CellText(r, c));
    rows.push_back(row);
  }
  return rows;
}

// Opens the request form on request AId from the list and runs AInForm in it.
void Alterar(TfLisSolicitacoes& AList, int64_t AId, std::function<void(TfSolicitacao&)> AInForm) {
  ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", db::TValue{AId})) << AId;
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    AInForm(dynamic_cast<TfSolicitacao&>(form));
  };
  ui::ClickOn(AList, "btnAlterar");
}

class TramitacaoTest : public app_testing::SharedDatabaseTest<> {
 protected:
  AppFixture app{*Shared};
};

}  // namespace

TEST_F(TramitacaoTest, DueDatesMarksAndColoursAroundTheBoundaries) {
  struct Case {
    std::string texto;
    int registrada;  // days from today
    int situacao;
    bool prorrogada;
    int prazo;  // the due date, days from today
    std::string alerta;
    ui::TColor cor;
  } cases[] = {
      {"Prazo vencido ontem", -31, 1, false, -1, "Vencida", kCorVencida},
      {"Prazo vence hoje", -30, 1, false, 0, "Vence hoje", kCorAVencer},
      {"Prazo vence amanha", -29, 2, false, 1, "Vence amanhã", kCorAVencer},
      {"Prazo vence em cinco", -25, 1, false, 5, "Vence em 5 dias", kCorAVencer},
      {"Prazo vence em seis", -24, 1, false, 6, "", ui::clNone},
      {"Prazo vencido mas concluida", -40, 3, false, -10, "", ui::clNone},
      {"Prazo vencido mas cancelada", -40, 4, false, -10, "", ui::clNone},
      {"Prazo prorrogado", -40, 1, true, 20, "", ui::clNone},
      {"Prazo prorrogado quase no fim", -58, 2, true, 2, "Vence em 2 dias", kCorAVencer},
      {"Prazo prorrogado vencido", -61, 1, true, -1, "Vencida", kCorVencida},
  };
  // "Concluída" and "Cancelada" conclude.
  app.Database.Exec("UPDATE SITUACAO SET CONCLUIDA = 1 WHERE ID_SITUACAO IN (3, 4)");
  std::vector<int64_t> ids;
  for (const Case& c : cases)
    ids.push_back(Registrar(app.Database, c.texto, c.registrada, c.situacao, c.prorrogada));

  auto* l = app.Open<TfLisSolicitacoes>();
  db::TQuery* list = DM->qryLisSolicitacao;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.texto);
    ASSERT_TRUE(list->Locate("ID_SOLICITACAO", db::TValue{ids[i]}));
    EXPECT_EQ(app.Database.Scalar("SELECT PRAZO_RESPOSTA - CURRENT_DATE FROM SOLICITACAO WHERE "
                                  "ID_SOLICITACAO = " +
                                  std::to_string(ids[i])),
              std::to_string(c.prazo));
    EXPECT_EQ(list->FieldByName("ALERTA_PRAZO").AsString(), c.alerta);
    EXPECT_EQ(l->dbgTarefas->CellText(l->dbgTarefas->Row(), 3), c.alerta);
    EXPECT_EQ(l->dbgTarefas->RowColor(l->dbgTarefas->Row()), c.cor);
  }

  // "Vencidas": the passed deadlines of situations that do not conclude,
  // however the list was filtered before.
  Pick(*l->cbbSituacao, "1 - Aberta");
  Pick(*l->cbbSituacao, "Vencidas");
  const std::vector<int64_t> vencidas =
      Ids(app.Database, "SOL.PRAZO_RESPOSTA < CURRENT_DATE AND COALESCE(SIT.CONCLUIDA, 0) = 0");
  EXPECT_EQ(Listed(), vencidas);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(std::count(vencidas.begin(), vencidas.end(), ids[i]) == 1,
              cases[i].alerta == "Vencida")
        << cases[i].texto;
  for (int r = 0; r < l->dbgTarefas->RowCount(); ++r)
    EXPECT_EQ(l->dbgTarefas->CellText(r, 3), "Vencida");
  // A situation no longer concluding brings its requests back.
  app.Database.Exec("UPDATE SITUACAO SET CONCLUIDA = 0 WHERE ID_SITUACAO = 4");
  l->BuscarDados();
  EXPECT_EQ(Listed(), Ids(app.Database,
                          "SOL.PRAZO_RESPOSTA < CURRENT_DATE AND COALESCE(SIT.CONCLUIDA, 0) = 0"));
  EXPECT_GT(Listed().size(), vencidas.size());
  app.Database.Exec("UPDATE SITUACAO SET CONCLUIDA = 1 WHERE ID_SITUACAO = 4");
}

TEST_F(TramitacaoTest, RegistrationDatesFilterOnceChosen) {
  auto* l = app.Open<TfLisSolicitacoes>();
  const size_t todos = Listed().size();
  // Shown: from the oldest request to today, filtering nothing.
  EXPECT_EQ(l->dtpDtInicial->DateText(), "07/06/2026");
  EXPECT_EQ(l->dtpDtFinal->Date(), std::floor(db::Now()));
  EXPECT_EQ(todos, Ids(app.Database, "1=1").size());
  struct Case {
    std::string inicial, final;
    std::string where;
  } cases[] = {
      {"01/07/2026", "31/07/2026",
       "SOL.DATA_SOLICITACAO >= '2026-07-01' AND SOL.DATA_SOLICITACAO < '2026-08-01'"},
      // Both ends count whole days.
      {"03/07/2026", "03/07/2026",
       "SOL.DATA_SOLICITACAO >= '2026-07-03' AND SOL.DATA_SOLICITACAO < '2026-07-04'"},
      {"01/01/2020", "01/01/2020", "1=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inicial + " a " + c.final);
    l->dtpDtInicial->SetDateText(c.inicial);
    l->dtpDtFinal->SetDateText(c.final);
    EXPECT_EQ(Listed(), Ids(app.Database, c.where));
  }
  // With a situation and the search on top.
  l->dtpDtInicial->SetDateText("01/06/2026");
  l->dtpDtFinal->SetDateText("31/08/2026");
  Pick(*l->cbbSituacao, "3 - Concluída");
  ui::TypeInto(*l->edtPesquisa, "Rua");
  EXPECT_EQ(Listed(), Ids(app.Database,
                          "SOL.DATA_SOLICITACAO >= '2026-06-01' AND SOL.DATA_SOLICITACAO < "
                          "'2026-09-01' AND SOL.ID_SITUACAO = 3 AND (SOL.SOLICITACAO LIKE '%Rua%' "
                          "OR SOL.DETALHAMENTO LIKE '%Rua%' OR SOL.RESPOSTA LIKE '%Rua%')"));
}

TEST_F(TramitacaoTest, TheSearchFindsTheFullTextAndTheAnswer) {
  auto* l = app.Open<TfLisSolicitacoes>();
  struct Case {
    std::string texto;
    std::vector<int64_t> ids;
  } cases[] = {
      {"adutora", {2}},         // in the answer only
      {"losartana", {29}},      // in the full text only
      {"Rua das Flores", {1}},  // in the summary
      {"nada disso existe", {}},
  };
  for (const Case& c : cases) {
    ui::TypeInto(*l->edtPesquisa, c.texto);
    EXPECT_EQ(Listed(), c.ids) << c.texto;
  }
}

TEST_F(TramitacaoTest, EveryKindOfChangeLeavesItsHistoryRow) {
  DM->SetConta(LerConta(1));
  const int64_t id = Registrar(app.Database, "Calçada afundando na Rua Ipê", -3);
  auto* l = app.Open<TfLisSolicitacoes>();
  const std::string nome = LerConta(1).NomeCompleto;
  struct Case {
    std::string what;
    std::function<void(TfSolicitacao&)> change;
    std::vector<std::string> row;  // Evento, De, Para, Responsável, Observação
  } cases[] = {
      {"situation",
       [](TfSolicitacao& f) {
         Pick(*f.DBLookupComboBox1, "Em andamento");
         ui::TypeInto(*f.edtNota, "Vistoria marcada");
       },
       {"Situação", "Aberta", "Em andamento", nome, "Vistoria marcada"}},
      {"unit",
       [](TfSolicitacao& f) { Pick(*f.DBLookupComboBox3, "Departamento de Trânsito"); },
       {"Unidade", "Secretaria de Obras", "Departamento de Trânsito", nome, ""}},
      {"extension",
       [](TfSolicitacao& f) {
         ui::TypeInto(*f.memJustificativa, "Depende de laudo da Defesa Civil");
         ui::ClickOn(f, "btnProrrogar");
         EXPECT_TRUE(AppFixture::Messages().empty());
       },
       {"Prorrogação", "", "", nome, "Depende de laudo da Defesa Civil"}},
      {"answer",
       [](TfSolicitacao& f) { ui::TypeInto(*f.memResposta, "Calçada refeita em 10 dias."); },
       {"Resposta", "", "Calçada refeita em 10 dias.", nome, ""}},
      {"identification",
       [](TfSolicitacao& f) {
         Pick(*f.cbbIdentificacao, "Sigilosa");
         ui::TypeInto(*f.edtNota, "Pedido do cidadão");
       },
       {"Identificação", "Identificada", "Sigilosa", nome, "Pedido do cidadão"}},
  };
  // The due dates of the extension, as the database writes them.
  const std::string antes = app.Database.Scalar(
      "SELECT LPAD(EXTRACT(DAY FROM PRAZO_RESPOSTA), 2, '0') || '/' || "
      "LPAD(EXTRACT(MONTH FROM PRAZO_RESPOSTA), 2, '0') || '/' || EXTRACT(YEAR FROM "
      "PRAZO_RESPOSTA) FROM SOLICITACAO WHERE ID_SOLICITACAO = " +
      std::to_string(id));
  const std::string depois = app.Database.Scalar(
      "SELECT LPAD(EXTRACT(DAY FROM PRAZO_RESPOSTA + 30), 2, '0') || '/' || "
      "LPAD(EXTRACT(MONTH FROM PRAZO_RESPOSTA + 30), 2, '0') || '/' || EXTRACT(YEAR FROM "
      "PRAZO_RESPOSTA + 30) FROM SOLICITACAO WHERE ID_SOLICITACAO = " +
      std::to_string(id));
  cases[2].row[1] = antes;
  cases[2].row[2] = depois;

  std::vector<std::vector<std::string>> esperado;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Alterar(*l, id, [&](TfSolicitacao& f) {
      // The history so far, oldest first, before this change.
      EXPECT_EQ(Historico(f), esperado);
      c.change(f);
      ui::ClickOn(f, "btnSalvar");
    });
    ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
    esperado.push_back(c.row);
  }
  // Confidential now: the administrator shown its person leaves that trace too.
  esperado.push_back({"Acesso à identidade", "", "", nome, ""});
  Alterar(*l, id, [&](TfSolicitacao& f) {
    EXPECT_EQ(Historico(f), esperado);
    ui::ClickOn(f, "btnCancelar");
  });
  // Each row carries its time and the account, and the note is not kept in
  // the request.
  const std::string mudancas =
      "SELECT COUNT(*) FROM TRAMITACAO WHERE ID_SOLICITACAO = " + std::to_string(id) +
      " AND EVENTO <> 'Acesso à identidade'";
  EXPECT_EQ(app.Database.Scalar(
                "SELECT COUNT(*) FROM TRAMITACAO WHERE ID_SOLICITACAO = " + std::to_string(id) +
                " AND ID_CONTA = 1 AND DATA_HORA > CURRENT_TIMESTAMP - 1"),
            "6");
  EXPECT_EQ(app.Database.Scalar("SELECT NOTA_TRAMITACAO FROM SOLICITACAO WHERE ID_SOLICITACAO = " +
                                std::to_string(id)),
            "");
  // A save that changes none of these writes no history.
  Alterar(*l, id, [&](TfSolicitacao& f) {
    ui::TypeInto(*f.memDetalhamento, "A calçada afundou mais 10 cm.");
    ui::ClickOn(f, "btnSalvar");
  });
  EXPECT_EQ(app.Database.Scalar(mudancas), "5");
  // Nobody changes or deletes the history.
  for (const std::string& sql :
       {"UPDATE TRAMITACAO SET NOTA = 'reescrita' WHERE ID_SOLICITACAO = " + std::to_string(id),
        "DELETE FROM TRAMITACAO WHERE ID_SOLICITACAO = " + std::to_string(id)}) {
    try {
      app.Database.Exec(sql);
      ADD_FAILURE() << sql;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("não pode ser alterada nem excluída"), std::string::npos)
          << e.what();
    }
  }
}

TEST_F(TramitacaoTest, OneExtensionWithAJustification) {
  DM->SetConta(LerConta(1));
  const int64_t id = Registrar(app.Database, "Árvore caída sobre a fiação", -10);
  auto* l = app.Open<TfLisSolicitacoes>();
  // Refused without a justification, and on a request not yet saved.
  Alterar(*l, id, [&](TfSolicitacao& f) {
    EXPECT_TRUE(f.btnProrrogar->Enabled());
    ui::ClickOn(f, "btnProrrogar");
    EXPECT_EQ(AppFixture::Messages(),
              std::vector<std::string>{"Informe a justificativa da prorrogação."});
    EXPECT_EQ(DM->qrySolicitacao->FieldByName("PRORROGADA").AsInteger(), 0);
    ui::TypeInto(*f.memJustificativa, "Aguardando a concessionária de energia");
    const double prazo = DM->qrySolicitacao->FieldByName("PRAZO_RESPOSTA").AsDateTime();
    ui::ClickOn(f, "btnProrrogar");
    EXPECT_EQ(DM->qrySolicitacao->FieldByName("PRAZO_RESPOSTA").AsDateTime(), prazo + 30);
    EXPECT_FALSE(f.btnProrrogar->Enabled());
    // Forwarded in the same save, with a note of the clerk's.
    Pick(*f.DBLookupComboBox3, "UBS Centro");
    ui::TypeInto(*f.edtNota, "Encaminhada à UBS");
    ui::ClickOn(f, "btnSalvar");
  });
  EXPECT_EQ(AppFixture::Messages().size(), 1u);
  // The extension's row keeps its justification; the clerk's note goes with
  // the forwarding.
  EXPECT_EQ(
      app.Database.Scalar("SELECT CAST(LIST(EVENTO || ': ' || NOTA, ' | ') AS VARCHAR(500)) "
                          "FROM (SELECT EVENTO, NOTA FROM TRAMITACAO WHERE ID_SOLICITACAO = " +
                          std::to_string(id) + " ORDER BY ID_TRAMITACAO)"),
      "Unidade: Encaminhada à UBS | Prorrogação: Aguardando a concessionária de energia");
  EXPECT_EQ(app.Database.Scalar("SELECT PRAZO_RESPOSTA - CAST(DATA_SOLICITACAO AS DATE) FROM "
                                "SOLICITACAO WHERE ID_SOLICITACAO = " +
                                std::to_string(id)),
            "60");
  // Once only: the button is off, and its handler refuses anyway.
  Alterar(*l, id, [&](TfSolicitacao& f) {
    EXPECT_FALSE(f.btnProrrogar->Enabled());
    EXPECT_TRUE(f.memJustificativa->ReadOnly());
    try {
      f.btnProrrogarClick(&f);
    } catch (const core::EAbort&) {
    }
    EXPECT_EQ(AppFixture::Messages().back(),
              "O prazo desta solicitação já foi prorrogado uma vez.");
    // Undoing it is refused by the database, with its reason.
    DM->qrySolicitacao->FieldByName("PRORROGADA").SetValue(int64_t{0});
    try {
      DM->qrySolicitacao->Post();
      ADD_FAILURE() << "the extension was undone";
    } catch (const db::EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("A prorrogação do prazo não pode ser desfeita"),
                std::string::npos)
          << e.what();
    }
    ui::ClickOn(f, "btnCancelar");
  });
  // A new request cannot be extended before it exists.
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    EXPECT_FALSE(f.btnProrrogar->Enabled());
    EXPECT_TRUE(Historico(f).empty());
    ui::ClickOn(f, "btnCancelar");
  };
  ui::ClickOn(*l, "btnNovo");
}

TEST_F(TramitacaoTest, ConfidentialRequestersPerProfileInListFormAndSearch) {
  // Request 25 is confidential in the demo data; its person is João Batista
  // Ferreira. The administrator may see it, the attendant may not.
  const int64_t atendente = Atendente(app.Database);
  const std::string pessoa = "João Batista Ferreira";
  struct Case {
    int64_t conta;
    bool ve;
  } cases[] = {{atendente, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ve ? "Administrador" : "Atendente");
    DM->SetConta(LerConta(c.conta));
    const std::string acessos =
        "SELECT COUNT(*) FROM TRAMITACAO WHERE ID_SOLICITACAO = 25 AND "
        "EVENTO = 'Acesso à identidade' AND ID_CONTA = " +
        std::to_string(c.conta);
    const std::string antes = app.Database.Scalar(acessos);
    auto* l = app.Open<TfLisSolicitacoes>();
    l->BuscarDados();
    // The list, and the list searched (the full text of 25 names the street).
    for (const std::string& busca : {std::string(), std::string("Rua Aurora")}) {
      ui::TypeInto(*l->edtPesquisa, busca);
      ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", db::TValue{int64_t{25}}));
      EXPECT_EQ(DM->qryLisSolicitacao->FieldByName("NOME_USUARIO").AsString(),
                c.ve ? pessoa : "(sigiloso)");
      EXPECT_EQ(DM->qryLisSolicitacao->FieldByName("ID_USUARIO").IsNull(), !c.ve);
      EXPECT_EQ(l->dbgTarefas->CellText(l->dbgTarefas->Row(), 5), c.ve ? pessoa : "(sigiloso)");
    }
    ui::TypeInto(*l->edtPesquisa, "");
    // The form: the person or "(sigiloso)"; a change saved by the attendant
    // keeps the person as stored.
    Alterar(*l, 25, [&](TfSolicitacao& f) {
      EXPECT_EQ(f.PessoaOculta(), !c.ve);
      EXPECT_EQ(f.DBLookupComboBox4->Visible(), c.ve);
      EXPECT_EQ(f.edtUsuarioSigiloso->Visible(), !c.ve);
      EXPECT_EQ(f.edtUsuarioSigiloso->Text(), "(sigiloso)");
      EXPECT_EQ(f.cbbIdentificacao->Enabled(), c.ve);
      if (c.ve) {
        EXPECT_EQ(f.DBLookupComboBox4->Text(), pessoa);
      }
      EXPECT_EQ(DM->qrySolicitacao->FieldByName("NOME_USUARIO").AsString(),
                c.ve ? pessoa : "(sigiloso)");
      ui::TypeInto(*f.memResposta, c.ve ? "Resposta do administrador" : "Resposta do atendente");
      ui::ClickOn(f, "btnSalvar");
    });
    ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
    EXPECT_EQ(app.Database.Scalar("SELECT ID_USUARIO FROM SOLICITACAO WHERE ID_SOLICITACAO = 25"),
              "2");
    // Only a person shown leaves its trace.
    EXPECT_EQ(std::stoi(app.Database.Scalar(acessos)) - std::stoi(antes), c.ve ? 1 : 0);
    if (!c.ve) {
      // Nor may the attendant lift the confidentiality, whatever the path.
      DM->qrySolicitacao->ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(25);
      DM->qrySolicitacao->Open();
      DM->qrySolicitacao->Edit();
      DM->qrySolicitacao->FieldByName("IDENTIFICACAO").SetAsString("Identificada");
      EXPECT_THROW(DM->qrySolicitacao->Post(), db::EDatabaseError);
      DM->qrySolicitacao->Cancel();
      DM->qrySolicitacao->Close();
      EXPECT_EQ(app.Database.Scalar("SELECT IDENTIFICACAO FROM SOLICITACAO WHERE "
                                    "ID_SOLICITACAO = 25"),
                "Sigilosa");
    }
  }
}

TEST_F(TramitacaoTest, AnAnonymousRequestNamesNobody) {
  DM->SetConta(LerConta(1));
  auto* l = app.Open<TfLisSolicitacoes>();
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    EXPECT_EQ(f.cbbIdentificacao->Text(), "Identificada");
    ui::TypeInto(*f.DBEdit3, "Lixo jogado no córrego");
    Pick(*f.DBLookupComboBox2, "Denúncia");
    Pick(*f.DBLookupComboBox3, "Secretaria de Obras");
    Pick(*f.DBLookupComboBox1, "Aberta");
    Pick(*f.DBLookupComboBox4, "Ana Paula Oliveira");
    // Anônima: the person chosen goes, and none is asked for.
    Pick(*f.cbbIdentificacao, "Anônima");
    EXPECT_TRUE(DM->qrySolicitacao->FieldByName("ID_USUARIO").IsNull());
    ui::ClickOn(f, "btnSalvar");
  };
  ui::ClickOn(*l, "btnNovo");
  ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
  const std::string id = app.Database.Scalar(
      "SELECT MAX(ID_SOLICITACAO) FROM SOLICITACAO WHERE SOLICITACAO = "
      "'Lixo jogado no córrego'");
  EXPECT_EQ(app.Database.Scalar("SELECT COALESCE(ID_USUARIO, -1) || ' ' || IDENTIFICACAO FROM "
                                "SOLICITACAO WHERE ID_SOLICITACAO = " +
                                id),
            "-1 Anônima");
  EXPECT_EQ(DM->qryLisSolicitacao->FieldByName("NOME_USUARIO").AsString(), "(anônima)");
  // Registered 30 days ahead of its date, by the database.
  EXPECT_EQ(app.Database.Scalar("SELECT PRAZO_RESPOSTA - CAST(DATA_SOLICITACAO AS DATE) FROM "
                                "SOLICITACAO WHERE ID_SOLICITACAO = " +
                                id),
            "30");
  // Every other request needs its person, in the form and in the database.
  try {
    app.Database.Exec(
        "UPDATE SOLICITACAO SET IDENTIFICACAO = 'Identificada' WHERE "
        "ID_SOLICITACAO = " +
        id);
    ADD_FAILURE() << "a request with no person was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Campo 'Usuário' deve ter um valor"), std::string::npos)
        << e.what();
  }
}

TEST_F(TramitacaoTest, ASituationConcludesByItsCheckBox) {
  auto* f = app.Open<TfCadSituacao>();
  EXPECT_EQ(f->chkConcluida->Caption(), "Concluída (o prazo de resposta para de correr)");
  f->DBGrid1->SelectCellByUser(1, 1);  // "Em andamento"
  EXPECT_FALSE(f->chkConcluida->Checked());
  ui::ClickOn(*f, "chkConcluida");
  ui::ClickOn(*f, "btnSalvar");
  ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
  EXPECT_EQ(app.Database.Scalar("SELECT CONCLUIDA FROM SITUACAO WHERE ID_SITUACAO = 2"), "1");
  ui::ClickOn(*f, "chkConcluida");
  ui::ClickOn(*f, "btnSalvar");
  EXPECT_EQ(app.Database.Scalar("SELECT CONCLUIDA FROM SITUACAO WHERE ID_SITUACAO = 2"), "0");
}

TEST(TramitacaoServer, HistoryAndConfidentialityThroughTheServer) {
  TTestDatabase database(TAccess::Server);
  AppFixture app(database);
  DM->SetConta(LerConta(Atendente(database)));
  auto* l = app.Open<TfLisSolicitacoes>();
  Alterar(*l, 25, [&](TfSolicitacao& f) {
    EXPECT_TRUE(f.PessoaOculta());
    Pick(*f.DBLookupComboBox1, "Concluída");
    ui::TypeInto(*f.edtNota, "Bar autuado");
    ui::ClickOn(f, "btnSalvar");
  });
  ASSERT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
  EXPECT_EQ(database.Scalar("SELECT EVENTO || ': ' || DE || ' > ' || PARA || ' (' || NOTA || ')' "
                            "FROM TRAMITACAO WHERE ID_SOLICITACAO = 25 AND ID_CONTA IS NOT NULL "
                            "AND DATA_HORA > CURRENT_TIMESTAMP - 1"),
            "Situação: Em andamento > Concluída (Bar autuado)");
  EXPECT_EQ(database.Scalar("SELECT ID_USUARIO FROM SOLICITACAO WHERE ID_SOLICITACAO = 25"), "2");
}
