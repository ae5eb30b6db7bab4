// Two desktops on one database, each with its own data module and
// connection to the Firebird server: a form's save of a record the other
// desktop changed since it was read is refused with the message, the typed
// values stay, and "Cancelar" shows the record as it is now.
#include <gtest/gtest.h>

#include "app/uCadSituacao.h"
#include "app/uLisSolicitacoes.h"
#include "app/uSolicitacao.h"
#include "tests/app/AppTestSupport.h"

using namespace app;
using app_testing::AppFixture;
using db::TDataSetState;
using testing_support::TAccess;

namespace {

const std::string kChanged =
    "Este registro foi alterado por outro usuário depois que você o abriu. Suas alterações não "
    "foram gravadas e continuam na tela; cancele a edição para ver os valores atuais e, se "
    "quiser, altere-os de novo.";

// The other desktop: a data module of its own, as another program would have.
struct TOtherDesktop {
  TDM* Module = new TDM(nullptr);
  ~TOtherDesktop() { Module->Free(); }
  // Changes one field of the record with this key and saves it.
  void Save(db::TQuery* AQuery, const char* AKey, int64_t AId, const char* AField,
            const std::string& AValue) {
    ASSERT_TRUE(AQuery->Locate(AKey, db::TValue{AId}));
    AQuery->Edit();
    AQuery->FieldByName(AField).SetAsString(AValue);
    AQuery->Post();
  }
};

class ConcurrentSaveTest : public app_testing::SharedDatabaseTest<TAccess::Server> {
 protected:
  AppFixture app{*Shared};
  TOtherDesktop other;
};

}  // namespace

TEST_F(ConcurrentSaveTest, ARegistrationFormRefusesToOverwriteTheOtherDesktopsSave) {
  auto* f = app.Open<TfCadSituacao>();
  f->DBGrid1->SelectCellByUser(1, 1);
  ASSERT_EQ(f->DBEdit1->Text(), "2");
  ui::TypeInto(*f->DBEdit2, "Em análise");
  other.Save(other.Module->qrySituacao, "ID_SITUACAO", 2, "NOME_SITUACAO", "Em execução");

  ui::ClickOn(*f, "btnSalvar");
  EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>{kChanged});
  EXPECT_EQ(DM->qrySituacao->State(), TDataSetState::dsEdit);
  EXPECT_EQ(f->DBEdit2->Text(), "Em análise");
  EXPECT_TRUE(f->btnSalvar->Enabled());
  EXPECT_TRUE(f->btnCancelar->Enabled());
  EXPECT_EQ(app.Database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 2"),
            "Em execução");

  // "Cancelar": the other desktop's save shows, in the field and the list.
  ui::ClickOn(*f, "btnCancelar");
  EXPECT_EQ(DM->qrySituacao->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(f->DBEdit1->Text(), "2");
  EXPECT_EQ(f->DBEdit2->Text(), "Em execução");
  EXPECT_EQ(f->DBGrid1->CellText(1, 1), "Em execução");
  EXPECT_TRUE(f->btnNovo->Enabled());

  // Seen and decided: saved again.
  AppFixture::Headless().ClearRecords();
  ui::TypeInto(*f->DBEdit2, "Em análise");
  ui::ClickOn(*f, "btnSalvar");
  EXPECT_TRUE(AppFixture::Messages().empty());
  EXPECT_EQ(app.Database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 2"),
            "Em análise");

  // Each desktop saving a record the other does not touch: both are saved.
  f->DBGrid1->SelectCellByUser(2, 1);
  ui::TypeInto(*f->DBEdit2, "Concluída aqui");
  other.Save(other.Module->qrySituacao, "ID_SITUACAO", 4, "NOME_SITUACAO", "Cancelada lá");
  ui::ClickOn(*f, "btnSalvar");
  EXPECT_TRUE(AppFixture::Messages().empty());
  EXPECT_EQ(app.Database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 3"),
            "Concluída aqui");
  EXPECT_EQ(app.Database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 4"),
            "Cancelada lá");
}

TEST_F(ConcurrentSaveTest, TheRequestFormRefusesAndTheListShowsTheRequestAsItIsNow) {
  auto* l = app.Open<TfLisSolicitacoes>();
  ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", db::TValue{int64_t{1}}));
  const std::string before = DM->qryLisSolicitacao->FieldByName("SOLICITACAO").AsString();
  db::TQuery* theirs = other.Module->qrySolicitacao;
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    ui::TypeInto(*f.DBEdit3, "Buraco tapado (deste lado)");
    theirs->ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(1);
    theirs->Open();
    other.Save(theirs, "ID_SOLICITACAO", 1, "SOLICITACAO", "Buraco tapado (do outro lado)");
    theirs->Close();
    ui::ClickOn(f, "btnSalvar");
    EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>{kChanged});
    EXPECT_EQ(DM->qrySolicitacao->State(), TDataSetState::dsEdit);
    EXPECT_EQ(f.DBEdit3->Text(), "Buraco tapado (deste lado)");
    EXPECT_EQ(fSolicitacao, &f);  // still open
    // The list behind still shows what was read.
    EXPECT_EQ(DM->qryLisSolicitacao->FieldByName("SOLICITACAO").AsString(), before);
    ui::ClickOn(f, "btnCancelar");
  };
  ui::ClickOn(*l, "btnAlterar");
  EXPECT_EQ(fSolicitacao, nullptr);
  EXPECT_EQ(DM->qryLisSolicitacao->FieldByName("ID_SOLICITACAO").AsLargeInt(), 1);
  EXPECT_EQ(DM->qryLisSolicitacao->FieldByName("SOLICITACAO").AsString(),
            "Buraco tapado (do outro lado)");

  // Opened again: the current values, saved over knowingly.
  AppFixture::Headless().ClearRecords();
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    EXPECT_EQ(f.DBEdit3->Text(), "Buraco tapado (do outro lado)");
    ui::TypeInto(*f.DBEdit3, "Buraco tapado (deste lado)");
    ui::ClickOn(f, "btnSalvar");
  };
  ui::ClickOn(*l, "btnAlterar");
  EXPECT_TRUE(AppFixture::Messages().empty());
  EXPECT_EQ(app.Database.Scalar("SELECT SOLICITACAO FROM SOLICITACAO WHERE ID_SOLICITACAO = 1"),
            "Buraco tapado (deste lado)");
}
