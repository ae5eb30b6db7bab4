// What a request carries beyond its fields: the protocol the database gives
// it (unique and consecutive within each year, also under concurrent
// inserts), the PDF receipt, and its photos, on real databases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "app/uCadPessoas.h"
#include "app/uComprovante.h"
#include "app/uDocumento.h"
#include "app/uFoto.h"
#include "app/uLisSolicitacoes.h"
#include "app/uSolicitacao.h"
#include "tests/app/AppTestSupport.h"

using namespace app;
using app_testing::AppFixture;
using db::TDataSetState;
using testing_support::TAccess;
using testing_support::TTestDatabase;
namespace fs = std::filesystem;

namespace {

// The standard output of a command.
std::string Saida(const std::string& AComando) {
  // Runs the command through a shell and reads its whole standard output in 4096-byte chunks; if
  // popen fails it returns an empty string, and the command's exit status is never checked.
  std::string out;
  FILE* p = popen(AComando.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// Reads the file's bytes unchanged. A missing file yields an empty string, which is why callers
// assert that fixture data is non-empty.
std::string Ler(const fs::path& AArquivo) {
  std::ifstream in(AArquivo, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fixtures are found under TAMBLO_SOURCE_DIR, or under the current directory when that variable is
// unset.
fs::path Fixture(const std::string& ANome) {
  const char* root = std::getenv("TAMBLO_SOURCE_DIR");
  return fs::path(root ? root : ".") / "tests" / "app" / "fixtures" / ANome;
}

// A folder of its own for a test's files, removed afterwards.
struct TPasta {
  // The process id and the object's address keep folders apart between test processes and between
  // two live TPasta objects in one process.
  fs::path Caminho =
      fs::temp_directory_path() / ("tamblo-protocolo-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(reinterpret_cast<uintptr_t>(this)));
  TPasta() { fs::create_directories(Caminho); }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~TPasta() {
    std::error_code ec;
    fs::remove_all(Caminho, ec);
  }
};

// The text ends inside the date literal's opening quote, so each caller appends the date, the
// closing quote and the remaining values.
const char* const kInsert =
    "INSERT INTO SOLICITACAO (DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, ID_PREFEITURA, "
    "ID_SITUACAO, ID_TIPO, ID_UNIDADE) VALUES ('";

// The protocol numbers given in a year, in order.
std::vector<int> Numeros(const TTestDatabase& ADatabase, int AAno) {
  // Uses a connection of its own and reads the year's numbers in order, so comparing with 1..N
  // checks that there are no duplicates and no gaps.
  db::TConnection con;
  ADatabase.Configure(con);
  con.Open();
  db::TQuery q;
  q.SetConnection(&con);
  q.SQL().SetText("SELECT NUMERO_PROTOCOLO FROM SOLICITACAO WHERE ANO_PROTOCOLO = " +
                  std::to_string(AAno) + " ORDER BY NUMERO_PROTOCOLO");
  q.Open();
  std::vector<int> v;
  for (; !q.Eof(); q.Next()) v.push_back(q.Fields(0).AsInteger());
  return v;
}

// Server access, so that several connections can insert into the same database at once.
class ProtocoloTest : public app_testing::SharedDatabaseTest<TAccess::Server> {};

TEST_F(ProtocoloTest, NumbersAreUniqueAndConsecutivePerYearUnderConcurrentInserts) {
  // Eight connections insert at once, into two years none of the demo's.
  constexpr int kConexoes = 8;
  // For even t, 2031 gets the 7 odd i and 2032 the 8 even i; odd t is the reverse. Over 4 even and
  // 4 odd connections each year gets 4*7+4*8 = 60 rows.
  constexpr int kPorConexao = 15;
  std::vector<std::thread> threads;
  std::vector<std::string> erros(kConexoes);
  for (int t = 0; t < kConexoes; ++t)
    threads.emplace_back([&, t] {
      try {
        db::TConnection con;
        Shared->Configure(con);
        con.Open();
        for (int i = 0; i < kPorConexao; ++i)
          con.ExecSQL(std::string(kInsert) + ((t + i) % 2 ? "2031" : "2032") +
                      "-03-01 10:00', 'concorrente', 1, 1, 1, 1, 1)");
      } catch (const std::exception& e) {
        // Each thread writes only its own slot, so no lock is needed. The messages are checked on
        // the main thread after every join.
        erros[static_cast<size_t>(t)] = e.what();
      }
    });
  for (auto& t : threads) t.join();
  for (const std::string& e : erros) EXPECT_EQ(e, "");
  for (int ano : {2031, 2032}) {
    // 8*15/2 = 60 rows per year, so the expected numbers are 1..60.
    std::vector<int> esperado(kConexoes * kPorConexao / 2);
    for (size_t i = 0; i < esperado.size(); ++i) esperado[i] = static_cast<int>(i) + 1;
    EXPECT_EQ(Numeros(*Shared, ano), esperado) << ano;
  }
  // The per-year counter must end on the last number handed out, here 60.
  EXPECT_EQ(Shared->Scalar("SELECT ULTIMO FROM PROTOCOLO_ANO WHERE ANO = 2031"),
            std::to_string(kConexoes * kPorConexao / 2));
}

// The failed insert is placed between two good ones, so a number it had consumed would show up as
// a gap.
TEST_F(ProtocoloTest, AFailedInsertTakesNoNumberAndNoneIsEverChangedOrGivenAgain) {
  Shared->Exec(std::string(kInsert) + "2035-01-02 08:00', 'primeira', 1, 1, 1, 1, 1)");
  // Refused (no situation): the year's count goes back with it.
  EXPECT_THROW(Shared->Exec(std::string(kInsert) + "2035-01-03 08:00', 'sem situação', 1, 1, "
                                                   "NULL, 1, 1)"),
               db::EDatabaseError);
  // The insert's own numbers are ignored; the database gives the next.
  Shared->Exec(
      "INSERT INTO SOLICITACAO (DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, ID_PREFEITURA, "
      "ID_SITUACAO, ID_TIPO, ID_UNIDADE, ANO_PROTOCOLO, NUMERO_PROTOCOLO) VALUES ('2035-02-01', "
      "'segunda', 1, 1, 1, 1, 1, 2035, 1)");
  // The explicit year 2035 and number 1 are overridden: the number comes out 2, not a duplicate 1.
  EXPECT_EQ(Numeros(*Shared, 2035), (std::vector<int>{1, 2}));
  // The protocol text is the year, a slash and the number padded with zeros to six digits.
  EXPECT_EQ(Shared->Scalar("SELECT PROTOCOLO FROM SOLICITACAO WHERE SOLICITACAO = 'segunda'"),
            "2035/000002");
  // An update keeps it.
  Shared->Exec(
      "UPDATE SOLICITACAO SET ANO_PROTOCOLO = 1999, NUMERO_PROTOCOLO = 7, SOLICITACAO = "
      "'segunda, alterada' WHERE SOLICITACAO = 'segunda'");
  // The update's new year and number are ignored; the stored protocol does not change.
  EXPECT_EQ(
      Shared->Scalar("SELECT PROTOCOLO FROM SOLICITACAO WHERE SOLICITACAO = 'segunda, alterada'"),
      "2035/000002");
  // A deleted request's number is not given again.
  Shared->Exec("DELETE FROM SOLICITACAO WHERE SOLICITACAO = 'segunda, alterada'");
  // The deleted request held number 2, but the next number is still 3, so the count is never moved
  // back.
  Shared->Exec(std::string(kInsert) + "2035-03-01 08:00', 'terceira', 1, 1, 1, 1, 1)");
  EXPECT_EQ(Shared->Scalar("SELECT PROTOCOLO FROM SOLICITACAO WHERE SOLICITACAO = 'terceira'"),
            "2035/000003");
}

class ComprovanteTest : public app_testing::SharedDatabaseTest<> {
 protected:
  void SetUp() override {
    // Receipts are written into this test's own folder; overwrite is set to 1 so a value left over
    // from an earlier test is replaced.
    setenv("TAMBLO_DOCUMENTOS", pasta.Caminho.c_str(), 1);
    TContaAtual conta;
    conta.Id = 1;
    conta.Login = "ketil";
    conta.PodeSolicitacoes = true;
    // The current account needs permission for requests before the request screens can be used.
    DM->SetConta(conta);
  }
  void TearDown() override { unsetenv("TAMBLO_DOCUMENTOS"); }
  // Opens request AId in the request form and runs AAcao there.
  void NaSolicitacao(int64_t AId, const std::function<void(TfSolicitacao&)>& AAcao) {
    // The hook is set before the click, because btnAlterar opens the form modally and AAcao must
    // run while it is open. Locate picks the row that Alterar will edit.
    auto* l = app.Open<TfLisSolicitacoes>();
    ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", db::TValue{AId}));
    AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
      if (auto* s = dynamic_cast<TfSolicitacao*>(&form)) AAcao(*s);
    };
    ui::ClickOn(*l, "btnAlterar");
  }
  // The receipt's file, from the message that says where it was written.
  fs::path Comprovante() {
    const std::vector<std::string> m = AppFixture::Messages();
    const std::string prefixo = "Comprovante gravado em ";
    // rfind with position 0 tests that the last message starts with the prefix. Any other message
    // becomes a recorded failure and an empty path.
    if (m.empty() || m.back().rfind(prefixo, 0) != 0) {
      ADD_FAILURE() << (m.empty() ? "nenhuma mensagem" : m.back());
      return {};
    }
    return m.back().substr(prefixo.size());
  }
  // pasta is declared before app, so it is built first and removed only after app is destroyed.
  TPasta pasta;
  AppFixture app{*Shared};
};

TEST_F(ComprovanteTest, TheReceiptSaysWhatTheCitizenNeeds) {
  NaSolicitacao(1, [](TfSolicitacao& s) {
    EXPECT_EQ(s.DBEdit4->Text(), "2026/000001");
    ui::ClickOn(s, "btnComprovante");
    ui::ClickOn(s, "btnSair");
  });
  const fs::path pdf = Comprovante();
  // The file name is taken from the protocol with the slash turned into a hyphen: 2026/000001
  // becomes Comprovante-2026-000001.pdf.
  EXPECT_EQ(pdf, pasta.Caminho / "Comprovante-2026-000001.pdf");
  EXPECT_EQ(Ler(pdf).substr(0, 5), "%PDF-");
  // The final "-" sends pdftotext's output to standard output so Saida can capture it.
  const std::string texto = Saida("pdftotext -enc UTF-8 '" + pdf.string() + "' -");
  for (const char* esperado :
       {"Prefeitura Municipal de Santa Aurora", "Ouvidoria Municipal", "Comprovante de Solicitação",
        "Protocolo 2026/000001", "07/06/2026 13:24", "Reclamação",
        "Buraco na Rua das Flores em frente ao número 120",
        // 30 days after 7 June.
        "Prazo para resposta:", "07/07/2026"})
    EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
  // No logo stored: no picture.
  EXPECT_EQ(Saida("pdfimages -list '" + pdf.string() + "' | tail -n +3 | wc -l"), "0\n");
}

// An extended request's receipt gives the due date the database keeps:
// the demo's request 29, registered 2 November, extended once by 30 days.
TEST_F(ComprovanteTest, AnExtendedRequestsReceiptGivesItsNewDueDate) {
  db::TConnection con;
  app.Database.Configure(con);
  con.Open();
  const TDadosComprovante d = LerComprovante(con, 29);
  // 2 November plus 30 days is 2 December, and the 30-day extension makes it 1 January 2027.
  // Request 1 keeps its plain 30 days.
  EXPECT_EQ(db::DateToStr(d.Prazo), "01/01/2027");
  EXPECT_EQ(db::DateToStr(LerComprovante(con, 1).Prazo), "07/07/2026");
}

TEST_F(ComprovanteTest, TheCityHallsLogoInEitherFormat) {
  for (const char* logo : {"buraco.png", "buraco.jpg"}) {
    SCOPED_TRACE(logo);
    const std::string dados = Ler(Fixture(logo));
    ASSERT_FALSE(dados.empty());
    db::TConnection con;
    app.Database.Configure(con);
    con.Open();
    // The logo bytes go in as a bound parameter, one format per loop pass.
    con.ExecSQL("UPDATE PREFEITURA SET LOGO_PREFEITURA = ? WHERE ID_PREFEITURA = 1",
                {db::TValue{db::TBytes(dados.begin(), dados.end())}});
    const fs::path pdf = pasta.Caminho / (std::string(logo) + ".pdf");
    // Writes the receipt directly from the read data, without going through the form.
    GravarComprovante(LerComprovante(con, 2), pdf.string());
    // tail -n +3 drops pdfimages' two header lines, so each remaining line is one image and
    // exactly one is expected.
    const std::string imagens = Saida("pdfimages -list '" + pdf.string() + "' | tail -n +3");
    EXPECT_EQ(std::count(imagens.begin(), imagens.end(), '\n'), 1) << imagens;
    EXPECT_NE(imagens.find(std::string(logo).ends_with(".jpg") ? "jpeg" : "image"),
              std::string::npos)
        << imagens;
    EXPECT_NE(Saida("pdftotext '" + pdf.string() + "' -").find("Protocolo 2026/000002"),
              std::string::npos);
  }
  // A picture cairo cannot draw leaves the receipt without one.
  TDocumentoPDF doc((pasta.Caminho / "sem.pdf").string());
  // Both unusable data and empty data are refused with false rather than an exception, and the
  // document can still be finished.
  EXPECT_FALSE(doc.Imagem(0, 0, 10, 10, "GIF89a não é uma figura deste programa"));
  EXPECT_FALSE(doc.Imagem(0, 0, 10, 10, ""));
  doc.Concluir();
  // Finishing into a folder that does not exist throws EDocumento.
  EXPECT_THROW(TDocumentoPDF((pasta.Caminho / "nao-existe" / "x.pdf").string()).Concluir(),
               EDocumento);
}

TEST_F(ComprovanteTest, ANewRequestIsSavedBeforeItsReceipt) {
  auto* l = app.Open<TfLisSolicitacoes>();
  // 6 - 2 = 4 zeros, giving "2026/000033".
  const std::string esperado =
      "2026/" + std::string(6 - std::to_string(33).size(), '0') + "33";  // after the demo's 32
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& s = dynamic_cast<TfSolicitacao&>(form);
    ui::TypeInto(*s.DBEdit3, "Praça sem iluminação");
    for (ui::TDBLookupComboBox* c :
         {s.DBLookupComboBox1, s.DBLookupComboBox2, s.DBLookupComboBox3, s.DBLookupComboBox4}) {
      // Focus comes before the user's selection, as in a real choice; each lookup takes its first
      // entry.
      c->SetFocus();
      c->SelectByUser(0);
    }
    ui::ClickOn(s, "btnComprovante");
    // Stored, and shown as stored, its protocol and all.
    EXPECT_EQ(DM->qrySolicitacao->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(s.DBEdit4->Text(), esperado);
    ui::ClickOn(s, "btnSair");
  };
  ui::ClickOn(*l, "btnNovo");
  EXPECT_EQ(app.Database.Scalar("SELECT PROTOCOLO FROM SOLICITACAO WHERE SOLICITACAO = 'Praça sem "
                                "iluminação'"),
            esperado);
  const fs::path pdf = Comprovante();
  EXPECT_NE(Saida("pdftotext '" + pdf.string() + "' -").find("Praça sem iluminação"),
            std::string::npos);
}

// Photos: the limits, five at most, stored with the request, opened full
// size and removed there.
TEST_F(ComprovanteTest, PhotosLimitsStorageAndRemoval) {
  const std::string jpg = Ler(Fixture("buraco.jpg"));
  const std::string png = Ler(Fixture("buraco.png"));
  ASSERT_FALSE(jpg.empty());
  auto arquivo = [&](const std::string& ANome, const std::string& ADados) {
    const fs::path p = pasta.Caminho / ANome;
    std::ofstream(p, std::ios::binary) << ADados;
    return p.string();
  };
  // Exactly 1 MiB is taken; one byte more is not.
  std::string grande = jpg;
  // The JPEG is padded with zero bytes to exactly kTamanhoMaximoFoto, so its leading JPEG bytes
  // stay in place.
  grande.resize(kTamanhoMaximoFoto, '\0');
  const std::string limite = arquivo("limite.jpg", grande);
  // One byte over the limit: this file must be refused for its size.
  grande.push_back('\0');
  const std::string demais = arquivo("demais.jpg", grande);
  const std::string texto = arquivo("texto.jpg", "isto não é uma foto");
  // GIF bytes under a .png name: the table expects a refusal, so the type is judged by content,
  // not by the extension.
  const std::string gif = arquivo("figura.png", "GIF89a\x01\x00\x01\x00");
  const std::string foto1 = arquivo("um.jpg", jpg);
  const std::string foto2 = arquivo("dois.png", png);

  struct Caso {
    std::string arquivo;
    std::string mensagem;  // "" when taken
  } casos[] = {
      {demais, "A imagem selecionado é maior que 1mb"},
      {texto, "A foto deve ser uma imagem JPEG ou PNG"},
      {gif, "A foto deve ser uma imagem JPEG ou PNG"},
      {foto1, ""},
      {foto2, ""},
      {limite, ""},
      {foto1, ""},
      {foto2, ""},
      {foto1, "A solicitação já tem 5 fotos: remova uma antes de adicionar outra"},
  };
  // The order matters. Three refusals add nothing, then five accepted photos fill slots 1..5 (jpg,
  // png, the padded file, jpg, png), and the sixth is refused.
  NaSolicitacao(3, [&](TfSolicitacao& s) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.arquivo);
      // Clearing records per case leaves Messages showing only this click's output.
      AppFixture::Headless().ClearRecords();
      // Returning true accepts the dialog with the case's file already chosen.
      AppFixture::Headless().OnOpenDialog = [&](ui::TOpenDialog& d) {
        d.FileName = c.arquivo;
        return true;
      };
      ui::ClickOn(s, "btnAdicionarFoto");
      if (c.mensagem.empty())
        EXPECT_TRUE(AppFixture::Messages().empty()) << AppFixture::Messages()[0];
      else
        EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>{c.mensagem});
    }
    EXPECT_EQ(s.Image1->Picture().Data(), jpg);
    EXPECT_EQ(s.Image2->Picture().Data(), png);
    EXPECT_EQ(s.Image3->Picture().Data().size(), kTamanhoMaximoFoto);
    // Adding photos leaves the request in edit; nothing is stored until btnSalvar.
    EXPECT_EQ(DM->qrySolicitacao->State(), TDataSetState::dsEdit);
    AppFixture::Headless().ClearRecords();
    ui::ClickOn(s, "btnSalvar");
  });
  EXPECT_TRUE(AppFixture::Messages().empty());
  // LIST joins the ordered positions, so all five photos must be stored with positions 1..5.
  EXPECT_EQ(app.Database.Scalar("SELECT LIST(POSICAO, ',') FROM (SELECT POSICAO FROM "
                                "SOLICITACAO_FOTO WHERE ID_SOLICITACAO = 3 ORDER BY POSICAO)"),
            "1,2,3,4,5");

  // Read again; the second opened full size and removed: the others move up.
  NaSolicitacao(3, [&](TfSolicitacao& s) {
    // Slots 2 and 5 both hold the png (see the case order).
    EXPECT_EQ(s.Image2->Picture().Data(), png);
    EXPECT_EQ(s.Image5->Picture().Data(), png);
    AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
      auto& f = dynamic_cast<TfFoto&>(form);
      EXPECT_EQ(f.Caption(), "Foto");
      EXPECT_EQ(f.imgFoto->Picture().Data(), png);
      EXPECT_EQ(f.imgFoto->Picture().Width(), 240);
      ui::ClickOn(f, "btnRemover");
    };
    // Index 1 is the second photo. Removing it moves the padded file into slot 2 and leaves slot 5
    // empty.
    s.FotoClick(1);
    EXPECT_EQ(s.Image2->Picture().Data().size(), kTamanhoMaximoFoto);
    EXPECT_TRUE(s.Image5->Picture().Empty());
    ui::ClickOn(s, "btnSalvar");
  });
  // Five stored photos minus the removed one leaves 4, and position 2 now holds the padded file,
  // whose length is exactly the limit.
  EXPECT_EQ(app.Database.Scalar("SELECT COUNT(*) FROM SOLICITACAO_FOTO WHERE ID_SOLICITACAO = 3"),
            "4");
  EXPECT_EQ(app.Database.Scalar(
                "SELECT OCTET_LENGTH(FOTO) FROM SOLICITACAO_FOTO WHERE ID_SOLICITACAO = 3 AND "
                "POSICAO = 2"),
            std::to_string(kTamanhoMaximoFoto));

  // "Cancelar" leaves the stored photos as they were; closing the full-size
  // view (opened with the mouse, as on the desktop) removes nothing.
  NaSolicitacao(3, [&](TfSolicitacao& s) {
    // Counts full-size views, so the test can check that the mouse opened exactly one.
    int vistas = 0;
    AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
      ++vistas;
      ui::ClickOn(dynamic_cast<TfFoto&>(form), "btnFechar");
    };
    s.Image1->MouseUpFromUser(ui::mbLeft, ui::TShiftState{}, 10, 10);
    EXPECT_EQ(vistas, 1);
    // Closing the view with btnFechar leaves the first photo in place.
    EXPECT_EQ(s.Fotos()[0], jpg);
    AppFixture::Headless().OnOpenDialog = [&](ui::TOpenDialog& d) {
      d.FileName = foto2;
      return true;
    };
    // This photo is added only in the form; btnCancelar then discards it, so the stored count
    // stays 4.
    ui::ClickOn(s, "btnAdicionarFoto");
    ui::ClickOn(s, "btnCancelar");
  });
  EXPECT_EQ(app.Database.Scalar("SELECT COUNT(*) FROM SOLICITACAO_FOTO WHERE ID_SOLICITACAO = 3"),
            "4");
}

}  // namespace
