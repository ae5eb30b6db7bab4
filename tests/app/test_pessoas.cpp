// The persons: CPF and CNPJ check digits, the persons' registration opened
// by the top bar's person button (search, checks, delete or deactivate),
// and "Nova pessoa" from the request form, headless on a real database.
#include <gtest/gtest.h>

#include "app/uCadPessoas.h"
#include "app/uCpfCnpj.h"
#include "app/uLisSolicitacoes.h"
#include "app/uNovaPessoa.h"
#include "app/uSolicitacao.h"
#include "tests/app/AppTestSupport.h"

using namespace app;
using app_testing::AppFixture;
using db::TDataSetState;

namespace {

// ClassificarDocumento strips dots, dashes, slashes and spaces. It classifies 11 digits as CPF and
// 14 as CNPJ, and rejects numbers whose digits are all the same even when the check digits pass.
// Any other length is Invalido, a letter makes the whole text Invalido, and text with no digits at
// all is Nenhum.
TEST(CpfCnpj, CheckDigitsFormattingAndRepeatedDigits) {
  struct Caso {
    const char* texto;
    TTipoDocumento tipo;
    const char* digitos;
  } casos[] = {
      {"529.982.247-25", TTipoDocumento::CPF, "52998224725"},
      {"52998224725", TTipoDocumento::CPF, "52998224725"},
      {" 529 982 247 25 ", TTipoDocumento::CPF, "52998224725"},
      {"111.444.777-35", TTipoDocumento::CPF, "11144477735"},
      {"529.982.247-24", TTipoDocumento::Invalido, "52998224724"},  // second digit wrong
      {"529.982.247-15", TTipoDocumento::Invalido, "52998224715"},  // first digit wrong
      {"111.111.111-11", TTipoDocumento::Invalido, "11111111111"},  // digits pass, repeated
      {"00000000000", TTipoDocumento::Invalido, "00000000000"},
      {"11.222.333/0001-81", TTipoDocumento::CNPJ, "11222333000181"},
      {"11222333000181", TTipoDocumento::CNPJ, "11222333000181"},
      {"45.997.418/0001-53", TTipoDocumento::CNPJ, "45997418000153"},
      {"11.222.333/0001-80", TTipoDocumento::Invalido, "11222333000180"},
      {"11.222.333/0001-91", TTipoDocumento::Invalido, "11222333000191"},
      {"22222222222222", TTipoDocumento::Invalido, "22222222222222"},
      {"5299822472", TTipoDocumento::Invalido, "5299822472"},  // one digit short
      {"529.982.247-25a", TTipoDocumento::Invalido, ""},
      {"", TTipoDocumento::Nenhum, ""},
      {" .-/ ", TTipoDocumento::Nenhum, ""},
  };
  // CPF check digits use the standard mod-11 rule. For 529982247, weights 10 down to 2 give 295;
  // 295 mod 11 = 9, and 11 − 9 = 2. Adding that 2, weights 11 down to 2 give 347; 347 mod 11 = 6,
  // and 11 − 6 = 5. Together these give the ending 25.
  for (const Caso& c : casos) {
    std::string digitos;
    EXPECT_EQ(ClassificarDocumento(c.texto, digitos), c.tipo) << c.texto;
    // The digits are compared in every case except Invalido with an empty expectation, so for the
    // input ending in a letter the output digits are left unchecked.
    if (c.tipo != TTipoDocumento::Invalido || *c.digitos) {
      EXPECT_EQ(digitos, c.digitos) << c.texto;
    }
  }
  // CPFValido and CNPJValido take bare digits, and each refuses the other kind's valid number.
  EXPECT_TRUE(CPFValido("52998224725"));
  EXPECT_FALSE(CNPJValido("52998224725"));
  EXPECT_TRUE(CNPJValido("11222333000181"));
  EXPECT_FALSE(CPFValido("11222333000181"));
  EXPECT_EQ(FormatarDocumento("52998224725"), "529.982.247-25");
  EXPECT_EQ(FormatarDocumento("11222333000181"), "11.222.333/0001-81");
  // FormatarDocumento leaves a digit string of any other length as given.
  EXPECT_EQ(FormatarDocumento("123"), "123");
}

// USUARIO holds the persons; Stored reads one value from it. Callers quote string values inside
// AWhere themselves.
class PessoasTest : public app_testing::SharedDatabaseTest<> {
 protected:
  // Sets only Id, Login and PodeSolicitacoes; SetConta makes this the current account for the
  // forms' permission checks.
  void SetUp() override {
    TContaAtual conta;
    conta.Id = 1;
    conta.Login = "ketil";
    conta.PodeSolicitacoes = true;
    DM->SetConta(conta);
  }
  std::string Stored(const std::string& AColumn, const std::string& AWhere) {
    return app.Database.Scalar("SELECT " + AColumn + " FROM USUARIO WHERE " + AWhere);
  }
  // Fills the person's fields as a clerk types them.
  static void Preencher(const TCamposPessoa& c, const std::string& ANome,
                        const std::string& ADocumento, const std::string& AEmail = "") {
    // DBEdit3 takes the document and DBEdit4 the e-mail. The phone and the address are always the
    // same.
    ui::TypeInto(*c.DBEdit2, ANome);
    ui::TypeInto(*c.DBEdit3, ADocumento);
    ui::TypeInto(*c.DBEdit4, AEmail);
    ui::TypeInto(*c.DBEdit5, "(11) 98765-4321");
    ui::TypeInto(*c.DBEdit6, "Rua das Palmeiras, 12");
  }
  AppFixture app{*Shared};
};

// The registration opens as a tab of the host with a two-column grid listing every row of USUARIO.
TEST_F(PessoasTest, TheTopBarsPersonButtonOpensTheRegistration) {
  ui::ClickOn(*app.Menu, "btnUser");
  auto* f = AppFixture::Active<TfCadPessoas>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "Cadastro de Pessoas Físicas e Jurídicas");
  EXPECT_EQ(app.Menu->btnUser->Hint(), "Cadastro de Pessoas Físicas e Juríridas");
  ASSERT_EQ(f->DBGrid1->Columns().Count(), 2);
  EXPECT_EQ(f->DBGrid1->Columns()[0]->Title().Caption, "Nome");
  EXPECT_EQ(f->DBGrid1->Columns()[1]->Title().Caption, "CPF/CNPJ");
  // Everyone, by name.
  EXPECT_EQ(DM->qryPessoa->RecordCount(),
            std::stoi(app.Database.Scalar("SELECT COUNT(*) FROM USUARIO")));
  // Once: a second click brings the same tab to the front.
  ui::ClickOn(*app.Menu, "btnUser");
  EXPECT_EQ(AppFixture::Tabs().size(), 1u);
}

// Each attempt clears the headless log, opens an insert, fills the fields and saves. A refusal
// must show exactly one message and leave the insert open, and is then cancelled. An acceptance
// must store exactly one row by that name. Order matters: "Outra Cláudia" is refused only because
// an earlier attempt stored that CPF, which was typed there formatted and here as bare digits.
TEST_F(PessoasTest, RegisteringCheckingAndSearching) {
  ui::ClickOn(*app.Menu, "btnUser");
  auto* f = AppFixture::Active<TfCadPessoas>();
  ASSERT_NE(f, nullptr);
  struct Tentativa {
    const char* nome;
    const char* documento;
    const char* email;
    const char* mensagem;  // "" when stored
  } tentativas[] = {
      {"", "", "", "Campo 'Nome' deve ter um valor"},
      {"Cláudia Regina Moraes", "529.982.247-24", "",
       "CPF/CNPJ inválido: 529.982.247-24 (confira os números; o CPF tem 11 e o CNPJ 14)"},
      {"Cláudia Regina Moraes", "111.111.111-11", "",
       "CPF/CNPJ inválido: 111.111.111-11 (confira os números; o CPF tem 11 e o CNPJ 14)"},
      {"Cláudia Regina Moraes", "529.982.247-25", "claudia.exemplo",
       "E-mail inválido: claudia.exemplo"},
      {"Cláudia Regina Moraes", "529.982.247-25", "claudia@exemplo.com.br", ""},
      {"Padaria Pão Quente Ltda", "11.222.333/0001-81", "", ""},
      {"Outra Cláudia", "52998224725", "", "O CPF 529.982.247-25 já é de Cláudia Regina Moraes"},
      {"Sem Documento", "", "", ""},
      {"Também Sem Documento", "  ", "", ""},
  };
  for (const Tentativa& t : tentativas) {
    SCOPED_TRACE(std::string(t.nome) + " " + t.documento);
    AppFixture::Headless().Reset();
    ui::ClickOn(*f, "btnNovo");
    Preencher(f->Campos, t.nome, t.documento, t.email);
    ui::ClickOn(*f, "btnSalvar");
    if (*t.mensagem) {
      EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>{t.mensagem});
      EXPECT_EQ(DM->qryPessoa->State(), TDataSetState::dsInsert);
      ui::ClickOn(*f, "btnCancelar");
    } else {
      // The first message is streamed only when the expectation fails, that is, when there is at
      // least one.
      EXPECT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
      EXPECT_EQ(Stored("COUNT(*)", "NOME_USUARIO = '" + std::string(t.nome) + "'"), "1");
    }
  }
  // Kept as digits, with the kind of person the document makes.
  EXPECT_EQ(Stored("DOCUMENTO || TIPO_PESSOA || EMAIL", "NOME_USUARIO = 'Cláudia Regina Moraes'"),
            "52998224725Fclaudia@exemplo.com.br");
  EXPECT_EQ(Stored("DOCUMENTO || TIPO_PESSOA", "NOME_USUARIO = 'Padaria Pão Quente Ltda'"),
            "11222333000181J");
  // A document of only spaces is stored as NULL in both columns, not as empty text. COALESCE shows
  // the NULLs, since concatenating NULL would yield NULL.
  EXPECT_EQ(Stored("COALESCE(DOCUMENTO, 'nulo') || COALESCE(TIPO_PESSOA, 'nulo')",
                   "NOME_USUARIO = 'Também Sem Documento'"),
            "nulonulo");
  // The database refuses a repeated document on its own too.
  EXPECT_THROW(app.Database.Exec("INSERT INTO USUARIO (NOME_USUARIO, DOCUMENTO) VALUES ('X', "
                                 "'52998224725')"),
               db::EDatabaseError);

  // Search: part of the name in any case, or the document as typed.
  auto nomes = [] {
    // Walks the whole filtered dataset from First, so it also moves the current record.
    std::vector<std::string> v;
    for (DM->qryPessoa->First(); !DM->qryPessoa->Eof(); DM->qryPessoa->Next())
      v.push_back(DM->qryPessoa->FieldByName("NOME_USUARIO").AsString());
    return v;
  };
  // The lower-case "cláudia" still matches. "982247" matches digits from the middle of the stored
  // CPF, and a partial formatted CNPJ matches too. An empty search brings every row back.
  ui::TypeInto(*f->edtPesquisa, "cláudia");
  EXPECT_EQ(nomes(), (std::vector<std::string>{"Cláudia Regina Moraes"}));
  ui::TypeInto(*f->edtPesquisa, "11.222.333/0001");
  EXPECT_EQ(nomes(), (std::vector<std::string>{"Padaria Pão Quente Ltda"}));
  ui::TypeInto(*f->edtPesquisa, "982247");
  EXPECT_EQ(nomes(), (std::vector<std::string>{"Cláudia Regina Moraes"}));
  ui::TypeInto(*f->edtPesquisa, "ninguém com este nome");
  EXPECT_TRUE(nomes().empty());
  ui::TypeInto(*f->edtPesquisa, "");
  EXPECT_EQ(DM->qryPessoa->RecordCount(),
            std::stoi(app.Database.Scalar("SELECT COUNT(*) FROM USUARIO")));
}

TEST_F(PessoasTest, APersonNamedByRequestsIsDeactivatedNeverDeleted) {
  ui::ClickOn(*app.Menu, "btnUser");
  auto* f = AppFixture::Active<TfCadPessoas>();
  ASSERT_NE(f, nullptr);
  // One without requests goes, once confirmed.
  ui::ClickOn(*f, "btnNovo");
  Preencher(f->Campos, "Pessoa Passageira", "");
  ui::ClickOn(*f, "btnSalvar");
  // Locate makes the new person the current record, which btnExcluir acts on.
  ASSERT_TRUE(DM->qryPessoa->Locate("NOME_USUARIO", db::TValue{std::string("Pessoa Passageira")}));
  std::vector<std::string> perguntas;
  // Answers every question Yes and records its text.
  AppFixture::Headless().OnMessageBox = [&](const ui::TMessageBoxRequest& r) {
    perguntas.push_back(r.Text);
    return ui::mrYes;
  };
  ui::ClickOn(*f, "btnExcluir");
  EXPECT_EQ(perguntas, std::vector<std::string>{"Excluir Pessoa Passageira?"});
  EXPECT_EQ(Stored("COUNT(*)", "NOME_USUARIO = 'Pessoa Passageira'"), "0");

  // One with requests is deactivated, and then stays so.
  const std::string pedidos =
      app.Database.Scalar("SELECT COUNT(*) FROM SOLICITACAO WHERE ID_USUARIO = 1");
  // Only a person named by at least one request takes the deactivation path below.
  ASSERT_NE(pedidos, "0");
  ASSERT_TRUE(DM->qryPessoa->Locate("ID_USUARIO", db::TValue{int64_t{1}}));
  perguntas.clear();
  // The first delete deactivates instead: the message adds ": foi desativada.", ATIVO becomes 0
  // and the form's check box clears.
  ui::ClickOn(*f, "btnExcluir");
  const std::string motivo =
      "Maria da Conceição Souza é citada em " + pedidos + " solicitações e não pode ser excluída";
  EXPECT_EQ(perguntas, std::vector<std::string>{motivo + ": foi desativada."});
  EXPECT_EQ(Stored("ATIVO", "ID_USUARIO = 1"), "0");
  EXPECT_FALSE(f->Campos.DBCheckBox1->Checked());
  perguntas.clear();
  // Once the person is inactive, a further delete only states the reason, ending in ".".
  ui::ClickOn(*f, "btnExcluir");
  EXPECT_EQ(perguntas, std::vector<std::string>{motivo + "."});
  // The database refuses the delete whoever asks (its own exception).
  try {
    // The delete must throw; ADD_FAILURE records the case where it does not.
    app.Database.Exec("DELETE FROM USUARIO WHERE ID_USUARIO = 1");
    ADD_FAILURE() << "deleted";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("não pode ser excluída"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Stored("COUNT(*)", "ID_USUARIO = 1"), "1");
  // Clears the headless state before the request forms run.
  AppFixture::Headless().Reset();

  // Deactivated: still named on its requests, marked, and refused for a new one.
  auto* l = app.Open<TfLisSolicitacoes>();
  std::vector<std::string> mensagens;
  // OnModal runs while the request form is shown modally. It picks the first entry of the first
  // three lookups and the person marked "(inativa)" in the fourth. The save is refused, so the
  // messages are copied before cancelling.
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& s = dynamic_cast<TfSolicitacao&>(form);
    ui::TypeInto(*s.DBEdit3, "Pedido para pessoa desativada");
    s.DBLookupComboBox1->SetFocus();
    s.DBLookupComboBox1->SelectByUser(0);
    s.DBLookupComboBox2->SetFocus();
    s.DBLookupComboBox2->SelectByUser(0);
    s.DBLookupComboBox3->SetFocus();
    s.DBLookupComboBox3->SelectByUser(0);
    const int inativa = s.DBLookupComboBox4->Items().IndexOf("Maria da Conceição Souza (inativa)");
    ASSERT_GE(inativa, 0);
    s.DBLookupComboBox4->SetFocus();
    s.DBLookupComboBox4->SelectByUser(inativa);
    ui::ClickOn(s, "btnSalvar");
    mensagens = AppFixture::Messages();
    ui::ClickOn(s, "btnCancelar");
  };
  // btnNovo shows the request form modally, so the handler above runs within this click.
  ui::ClickOn(*l, "btnNovo");
  EXPECT_EQ(mensagens, std::vector<std::string>{"A pessoa escolhida está desativada: escolha "
                                                "outra ou ative-a no cadastro de pessoas"});
  // A request that already names it is still saved.
  ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_USUARIO", db::TValue{int64_t{1}}));
  AppFixture::Headless().Reset();
  // Editing a request that already names the inactive person keeps that choice and saves without a
  // message.
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& s = dynamic_cast<TfSolicitacao&>(form);
    EXPECT_EQ(s.DBLookupComboBox4->Text(), "Maria da Conceição Souza (inativa)");
    ui::TypeInto(*s.DBEdit3, "Pedido antigo, pessoa desativada");
    ui::ClickOn(s, "btnSalvar");
  };
  ui::ClickOn(*l, "btnAlterar");
  EXPECT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
}

// Two modal forms are expected: the request form, then Nova pessoa opened from its button inside
// the same handler. The invalid CPF is refused with ModalResult still mrNone, so the form stays
// open. The valid CPF is saved and comes back chosen in the fourth lookup.
TEST_F(PessoasTest, NovaPessoaFromTheRequestComesBackChosen) {
  auto* l = app.Open<TfLisSolicitacoes>();
  int modais = 0;
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    ++modais;
    // One handler serves both modal forms. The cast tells them apart, and the nested call returns
    // before the request part.
    if (auto* nova = dynamic_cast<TfNovaPessoa*>(&form)) {
      EXPECT_EQ(nova->Caption(), "Nova pessoa");
      EXPECT_EQ(DM->qryNovaPessoa->State(), TDataSetState::dsInsert);
      // A wrong document first: refused, the form stays.
      Preencher(nova->Campos, "Joaquim Nabuco Filho", "123.456.789-00", "joaquim@exemplo.org");
      ui::ClickOn(*nova, "btnSalvar");
      EXPECT_EQ(nova->ModalResult(), ui::mrNone);
      ui::TypeInto(*nova->Campos.DBEdit3, "111.444.777-35");
      ui::ClickOn(*nova, "btnSalvar");
      return;
    }
    auto& s = dynamic_cast<TfSolicitacao&>(form);
    ui::TypeInto(*s.DBEdit3, "Calçada sem rampa de acesso");
    ui::ClickOn(s, "btnNovaPessoa");
    EXPECT_EQ(s.DBLookupComboBox4->Text(), "Joaquim Nabuco Filho");
    s.DBLookupComboBox1->SetFocus();
    s.DBLookupComboBox1->SelectByUser(0);
    s.DBLookupComboBox2->SetFocus();
    s.DBLookupComboBox2->SelectByUser(0);
    s.DBLookupComboBox3->SetFocus();
    s.DBLookupComboBox3->SelectByUser(0);
    ui::ClickOn(s, "btnSalvar");
  };
  ui::ClickOn(*l, "btnNovo");
  EXPECT_EQ(modais, 2);
  const std::vector<std::string> mensagens = AppFixture::Messages();
  ASSERT_EQ(mensagens.size(), 1u);
  // rfind with position 0 checks only that the single message starts with this text.
  EXPECT_EQ(mensagens[0].rfind("CPF/CNPJ inválido: 123.456.789-00", 0), 0u);
  EXPECT_EQ(app.Database.Scalar("SELECT U.NOME_USUARIO || ' ' || U.DOCUMENTO FROM SOLICITACAO S "
                                "JOIN USUARIO U ON U.ID_USUARIO = S.ID_USUARIO "
                                "WHERE S.SOLICITACAO = 'Calçada sem rampa de acesso'"),
            "Joaquim Nabuco Filho 11144477735");
  // The new person's dataset is closed once its form is done.
  EXPECT_FALSE(DM->qryNovaPessoa->Active());
}

// Only Id and Login are set, and such an account is refused at the person's button with the
// profile message. With PodeCadastros set, it may open the form and insert. Revoking the
// permission while the form is open makes "Novo" refuse too, so the check runs on each insert, not
// only on opening.
TEST_F(PessoasTest, WithoutThePermissionNothingIsRegistered) {
  TContaAtual visitante;
  visitante.Id = 1;
  visitante.Login = "ketil";
  DM->SetConta(visitante);
  const std::vector<std::string> recusa{"Seu perfil não permite esta operação."};
  // The person's button opens nothing.
  ui::ClickOn(*app.Menu, "btnUser");
  EXPECT_EQ(AppFixture::Active<TfCadPessoas>(), nullptr);
  EXPECT_EQ(AppFixture::Messages(), recusa);
  // Those who keep the registrations may.
  visitante.PodeCadastros = true;
  DM->SetConta(visitante);
  ui::ClickOn(*app.Menu, "btnUser");
  auto* f = AppFixture::Active<TfCadPessoas>();
  ASSERT_NE(f, nullptr);
  ui::ClickOn(*f, "btnNovo");
  EXPECT_EQ(DM->qryPessoa->State(), TDataSetState::dsInsert);
  ui::ClickOn(*f, "btnCancelar");
  // The permission lost while the form is open: its "Novo" refuses too.
  visitante.PodeCadastros = false;
  DM->SetConta(visitante);
  ui::ClickOn(*f, "btnNovo");
  ASSERT_FALSE(AppFixture::Messages().empty());
  EXPECT_EQ(AppFixture::Messages().back(), recusa[0]);
  EXPECT_NE(DM->qryPessoa->State(), TDataSetState::dsInsert);
}

}  // namespace
