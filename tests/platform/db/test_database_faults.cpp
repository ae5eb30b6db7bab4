// What the data layer does when the database refuses or goes away, against
// real servers: each refusal told in Portuguese (the server's text in the
// log, without typed values), the record left in edit with its values; a
// connection whose server restarted attaching anew on its next statement,
// a read read again, a write that never reached its commit written on the
// new attachment; while the server is down, reads and saves saying so; and
// the database's state that the health answer reads, kept by the probe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "platform/db/FireBird.Health.h"
#include "platform/db/FireBird.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestDatabase.h"

using namespace db;
using testing_support::TAccess;
using testing_support::TFirebirdServer;
using testing_support::TTestDatabase;

namespace {

// What the process writes to standard error while it lives.
class TStderrCapture {
 public:
  TStderrCapture() {
    std::fflush(stderr);
    FFile = std::tmpfile();
    FSaved = ::dup(2);
    ::dup2(::fileno(FFile), 2);
  }
  ~TStderrCapture() { Stop(); }
  std::string Stop() {
    if (FSaved >= 0) {
      std::fflush(stderr);
      ::dup2(FSaved, 2);
      ::close(FSaved);
      FSaved = -1;
      std::rewind(FFile);
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, FFile)) > 0) FText.append(buf, n);
      std::fclose(FFile);
    }
    return FText;
  }

 private:
  FILE* FFile;
  int FSaved;
  std::string FText;
};

TField& Field(TQuery& AQuery, const std::string& AName, TFieldType AType, const std::string& ALabel,
              int ASize = 0) {
  TField& f = AQuery.AddField(AName, AType, ASize);
  f.DisplayLabel = ALabel;
  f.ProviderFlags = pfInUpdate;
  return f;
}

void Key(TQuery& AQuery, const std::string& AName) {
  Field(AQuery, AName, TFieldType::ftLargeint, "Código").ProviderFlags =
      pfInUpdate | pfInWhere | pfInKey;
}

// Waits (bounded) until ACondition holds; the tests assert on the result,
// never on the time it took.
bool Eventually(const std::function<bool()>& ACondition) {
  for (int i = 0; i < 600; ++i) {
    if (ACondition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ACondition();
}

}  // namespace

// Each refusal of the server, from its error code: the person reads a
// Portuguese sentence (naming the field by its label where the server names
// the column), the log gets the server's text without the typed values, and
// the record stays as typed, to be corrected and saved again.
TEST(DatabaseErrors, EachRefusalOfTheServerIsToldInPortugueseAndTheRecordStaysAsTyped) {
  TTestDatabase database(TAccess::Server, false);
  database.Exec("CREATE TABLE PAI (ID BIGINT NOT NULL PRIMARY KEY, NOME VARCHAR(5) NOT NULL)");
  database.Exec(
      "CREATE TABLE FILHO (ID BIGINT NOT NULL PRIMARY KEY, ID_PAI BIGINT REFERENCES PAI(ID))");
  database.Exec("INSERT INTO PAI (ID, NOME) VALUES (1, 'um')");
  database.Exec("INSERT INTO FILHO (ID, ID_PAI) VALUES (1, 1)");

  TConnection con;
  database.Configure(con);
  TQuery pai;
  pai.SetName("qryPai");
  pai.SetConnection(&con);
  pai.SQL().SetText("SELECT ID, NOME FROM PAI ORDER BY ID");
  Key(pai, "ID");
  // No size and not required: the server's own checks answer.
  Field(pai, "NOME", TFieldType::ftString, "Nome do Pai");
  TQuery filho;
  filho.SetName("qryFilho");
  filho.SetConnection(&con);
  filho.SQL().SetText("SELECT ID, ID_PAI FROM FILHO ORDER BY ID");
  Key(filho, "ID");
  Field(filho, "ID_PAI", TFieldType::ftLargeint, "Pai");
  pai.Open();
  filho.Open();

  struct TCase {
    const char* What;
    TQuery* Query;
    std::function<void()> Type;  // puts the dataset in insert or edit with the values
    std::string Message;
    std::string TypedText;  // a typed value the log must not hold
  };
  const TCase cases[] = {
      {"duplicate key", &pai,
       [&] {
         pai.Append();
         pai.FieldByName("ID").SetAsLargeInt(1);
         pai.FieldByName("NOME").SetAsString("dois");
       },
       "Já existe um registro com este código.", "dois"},
      {"reference to a missing row", &filho,
       [&] {
         filho.Append();
         filho.FieldByName("ID").SetAsLargeInt(2);
         filho.FieldByName("ID_PAI").SetAsLargeInt(987654);
       },
       "O campo 'Pai' se refere a um registro que não existe (talvez tenha sido excluído).",
       "987654"},
      {"required column", &pai,
       [&] {
         pai.Append();
         pai.FieldByName("ID").SetAsLargeInt(3);
       },
       "Campo 'Nome do Pai' deve ter um valor", ""},
      {"value too long", &pai,
       [&] {
         pai.Edit();
         pai.FieldByName("NOME").SetAsString("comprido");
       },
       "O texto informado é longo demais: o banco de dados aceita no máximo 5 caracteres (foram "
       "informados 8).",
       "comprido"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    c.Type();
    const TDataSetState state = c.Query->State();
    const std::vector<TValue> typed = [&] {
      std::vector<TValue> v;
      for (int i = 0; i < c.Query->FieldCount(); ++i) v.push_back(c.Query->Fields(i).Value());
      return v;
    }();
    TStderrCapture log;
    try {
      c.Query->Post();
      ADD_FAILURE() << "posted";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
    const std::string logged = log.Stop();
    EXPECT_NE(logged.find(c.Query->Name()), std::string::npos) << logged;
    EXPECT_NE(logged.find("recusada pelo servidor"), std::string::npos) << logged;
    if (!c.TypedText.empty()) {
      EXPECT_EQ(logged.find(c.TypedText), std::string::npos) << logged;
    }
    EXPECT_EQ(c.Query->State(), state);
    for (int i = 0; i < c.Query->FieldCount(); ++i)
      EXPECT_EQ(c.Query->Fields(i).Value(), typed[static_cast<size_t>(i)]) << i;
    c.Query->Cancel();
  }
  // The server's own words reached the log (here: the duplicate's).
  {
    TStderrCapture log;
    pai.Append();
    pai.FieldByName("ID").SetAsLargeInt(1);
    pai.FieldByName("NOME").SetAsString("x");
    EXPECT_THROW(pai.Post(), EDatabaseError);
    pai.Cancel();
    const std::string logged = log.Stop();
    EXPECT_NE(logged.find("violation of PRIMARY or UNIQUE KEY constraint"), std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("Problematic key value"), std::string::npos) << logged;
  }

  // A row others still refer to.
  try {
    pai.First();
    pai.Delete();
    ADD_FAILURE() << "deleted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Este registro não pode ser excluído: outros registros se referem a ele.");
  }
  EXPECT_EQ(pai.RecordCount(), 1);
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM FILHO"), "1");

  // Once corrected, the same record saves.
  filho.Append();
  filho.FieldByName("ID").SetAsLargeInt(2);
  filho.FieldByName("ID_PAI").SetAsLargeInt(1);
  filho.Post();
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM FILHO"), "2");
}

// A message the data layer already wrote in Portuguese reaches the person
// as it is; the server's text of an unmapped error does not.
TEST(DatabaseErrors, PortugueseMessagesOfTheDataLayerPassUnchanged) {
  TTestDatabase database(TAccess::Server, false);
  TConnection con;
  database.Configure(con);
  TQuery q;
  q.SetName("qrySituacao");
  q.SetConnection(&con);
  q.SQL().SetText("SELECT ID_SITUACAO, NOME_SITUACAO FROM SITUACAO");
  Key(q, "ID_SITUACAO");
  Field(q, "NOME_SITUACAO", TFieldType::ftString, "Situação", 100);
  q.Open();
  // Another clerk changes, then deletes, the row being edited: the refusal
  // of the save is the data layer's own, word for word.
  const struct {
    const char* Meanwhile;
    ERecordChanged::TKind Kind;
  } others[] = {
      {"UPDATE SITUACAO SET NOME_SITUACAO = 'Em análise'", ERecordChanged::rcChanged},
      {"DELETE FROM SITUACAO", ERecordChanged::rcDeleted},
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.Meanwhile);
    q.Append();
    q.FieldByName("NOME_SITUACAO").SetAsString("Aberta");
    q.Post();
    q.Edit();
    q.FieldByName("NOME_SITUACAO").SetAsString("Fechada");
    database.Exec(other.Meanwhile);
    try {
      q.Post();
      ADD_FAILURE() << "posted";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), ERecordChanged(other.Kind).what());
    }
    EXPECT_EQ(q.State(), TDataSetState::dsEdit);
    EXPECT_EQ(q.FieldByName("NOME_SITUACAO").AsString(), "Fechada");
    q.Cancel();
  }

  // A statement the server cannot run: a Portuguese message, no English.
  TStderrCapture log;
  EXPECT_THROW(con.ExecSQL("EXECUTE PROCEDURE NAO_EXISTE"), EDatabaseError);
  TQuery division;
  division.SetConnection(&con);
  division.SQL().SetText("SELECT 1 / 0 AS X FROM RDB$DATABASE");
  try {
    division.Open();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("O banco de dados recusou a operação (erro ", 0), 0u) << message;
    EXPECT_EQ(message.find("divide"), std::string::npos) << message;
  }
  EXPECT_NE(log.Stop().find("divide"), std::string::npos);
}

namespace {

// One server of the suite's own, stopped and started by the tests.
class DatabaseRestart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new TFirebirdServer;
    database = new TTestDatabase(*server);
  }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    server->Start();
    database->Configure(con);
    con.Open();
    qry.SetName("qryTipoUnidade");
    qry.SetConnection(&con);
    qry.SQL().SetText("SELECT ID_TIPO_UNIDADE, TIPO_UNIDADE FROM TIPO_UNIDADE ORDER BY 1");
    Key(qry, "ID_TIPO_UNIDADE");
    Field(qry, "TIPO_UNIDADE", TFieldType::ftString, "Tipo de Unidade", 100).Required = true;
    qry.FieldByName("ID_TIPO_UNIDADE").AutoGenerateValue = true;
    qry.Open();
  }
  void TearDown() override { server->Start(); }

  // The server's number for the connection's attachment.
  std::string Attachment() {
    TQuery q;
    q.SetConnection(&con);
    q.SQL().SetText("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
    q.Open();
    return q.FieldByName("ID").AsString();
  }
  void Restart() {
    server->Kill();
    server->Start();
  }

  static inline TFirebirdServer* server = nullptr;
  static inline TTestDatabase* database = nullptr;
  TConnection con;
  TQuery qry;
};

}  // namespace

// The server restarts under an open connection: the next read reads again on
// a new attachment, the next save is written, nobody closes or reopens
// anything, and the state says the server answers.
TEST_F(DatabaseRestart, AConnectionAttachesAnewAfterARestartAndItsNextReadAndSaveWork) {
  const std::string before = Attachment();
  const int rows = qry.RecordCount();
  ASSERT_GT(rows, 0);

  Restart();
  database->Exec("INSERT INTO TIPO_UNIDADE (TIPO_UNIDADE) VALUES ('Escola')");
  EXPECT_TRUE(con.Connected());
  qry.Refresh();
  EXPECT_EQ(qry.RecordCount(), rows + 1);
  EXPECT_NE(Attachment(), before);
  EXPECT_EQ(DatabaseState(), TDatabaseState::dbsOk);

  // A save as the first statement after a restart.
  Restart();
  qry.Append();
  qry.FieldByName("TIPO_UNIDADE").SetAsString("Posto de Saúde");
  qry.Post();
  EXPECT_EQ(qry.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM TIPO_UNIDADE WHERE TIPO_UNIDADE = "
                             "'Posto de Saúde'"),
            "1");
  // And a plain statement.
  Restart();
  con.ExecSQL("UPDATE TIPO_UNIDADE SET TIPO_UNIDADE = 'Posto' WHERE TIPO_UNIDADE = 'Escola'");
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM TIPO_UNIDADE WHERE TIPO_UNIDADE = 'Posto'"),
            "1");
}

// What an attachment keeps (its context variables) is given again to the
// new one: the hook runs at Open and at each attachment made anew, before
// the statement that made it.
TEST_F(DatabaseRestart, WhatTheAttachmentKeepsIsGivenAgainToTheNewOne) {
  con.Close();
  int attachments = 0;
  con.AfterAttach = [&](core::TComponent*) {
    ++attachments;
    con.ExecSQL(
        "EXECUTE BLOCK AS DECLARE I INTEGER; BEGIN "
        "I = RDB$SET_CONTEXT('USER_SESSION', 'TAMBLO_ID_CONTA', '7'); END");
  };
  con.Open();
  EXPECT_EQ(attachments, 1);
  TQuery account;
  account.SetConnection(&con);
  account.SQL().SetText(
      "SELECT RDB$GET_CONTEXT('USER_SESSION', 'TAMBLO_ID_CONTA') AS ID FROM RDB$DATABASE");
  account.Open();
  EXPECT_EQ(account.FieldByName("ID").AsString(), "7");

  Restart();
  account.Refresh();
  EXPECT_EQ(account.FieldByName("ID").AsString(), "7");
  EXPECT_EQ(attachments, 2);
  con.AfterAttach = nullptr;
}

// The session's context variables go to every attachment the connection
// takes: after a restart, and when one was changed while the server was
// down (the change is kept for the attachment made once it is back).
TEST_F(DatabaseRestart, TheSessionContextIsSetAgainOnTheNewAttachment) {
  con.SetSessionContext("TAMBLO_ID_CONTA", "7");
  TQuery account;
  account.SetConnection(&con);
  account.SQL().SetText(
      "SELECT RDB$GET_CONTEXT('USER_SESSION', 'TAMBLO_ID_CONTA') AS ID FROM RDB$DATABASE");
  account.Open();
  EXPECT_EQ(account.FieldByName("ID").AsString(), "7");

  Restart();
  account.Refresh();
  EXPECT_EQ(account.FieldByName("ID").AsString(), "7");

  server->Kill();
  con.SetSessionContext("TAMBLO_ID_CONTA", "8");
  EXPECT_TRUE(con.Connected());
  server->Start();
  account.Refresh();
  EXPECT_EQ(account.FieldByName("ID").AsString(), "8");

  con.SetSessionContext("TAMBLO_ID_CONTA", std::nullopt);
  account.Refresh();
  EXPECT_TRUE(account.FieldByName("ID").IsNull());
}

// While the server is down: a save is refused in Portuguese and the record
// stays in edit with what was typed; a read says so and the rows read
// before stay; the state is "unreachable". Once the server is back, the
// same save goes through.
TEST_F(DatabaseRestart, WhileTheServerIsDownSavesAndReadsSaySoAndTheTypedValuesStay) {
  const int rows = qry.RecordCount();
  qry.First();
  const int64_t key = qry.FieldByName("ID_TIPO_UNIDADE").AsLargeInt();
  server->Kill();

  qry.Edit();
  qry.FieldByName("TIPO_UNIDADE").SetAsString("Secretaria de Obras");
  try {
    qry.Post();
    ADD_FAILURE() << "posted";
  } catch (const EConnectionLost& e) {
    EXPECT_EQ(std::string(e.what()),
              "O registro não foi gravado: o banco de dados está fora do ar. Os valores "
              "digitados continuam no formulário; grave de novo em instantes.");
  }
  EXPECT_EQ(qry.State(), TDataSetState::dsEdit);
  EXPECT_EQ(qry.FieldByName("TIPO_UNIDADE").AsString(), "Secretaria de Obras");
  EXPECT_EQ(DatabaseState(), TDatabaseState::dbsUnreachable);
  EXPECT_TRUE(con.Connected());

  // A second try while still down: the same.
  EXPECT_THROW(qry.Post(), EConnectionLost);
  EXPECT_EQ(qry.State(), TDataSetState::dsEdit);

  TQuery other;
  other.SetConnection(&con);
  other.SQL().SetText("SELECT COUNT(*) AS N FROM TIPO_UNIDADE");
  try {
    other.Open();
    ADD_FAILURE() << "read";
  } catch (const EConnectionLost& e) {
    EXPECT_EQ(std::string(e.what()),
              "Não foi possível ler os dados: o banco de dados está fora do ar. Tente de novo em "
              "instantes.");
  }
  EXPECT_EQ(qry.RecordCount(), rows);

  server->Start();
  qry.Post();
  EXPECT_EQ(qry.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(database->Scalar("SELECT TIPO_UNIDADE FROM TIPO_UNIDADE WHERE ID_TIPO_UNIDADE = " +
                             std::to_string(key)),
            "Secretaria de Obras");
  EXPECT_EQ(DatabaseState(), TDatabaseState::dbsOk);
}

// The probe keeps the state while nothing else talks to the server: ok,
// unreachable once the server is gone, ok again once it is back.
TEST_F(DatabaseRestart, TheProbeFollowsTheServer) {
  TConnectionParams params = con.Params;
  con.Close();
  ReportDatabaseState(TDatabaseState::dbsUnknown);
  TDatabaseProbe probe(params, std::chrono::milliseconds(50));
  EXPECT_TRUE(Eventually([] { return DatabaseState() == TDatabaseState::dbsOk; }));
  server->Kill();
  EXPECT_TRUE(Eventually([] { return DatabaseState() == TDatabaseState::dbsUnreachable; }));
  server->Start();
  EXPECT_TRUE(Eventually([] { return DatabaseState() == TDatabaseState::dbsOk; }));
}

// A refusal at the door: the state says the server refuses (not that it is
// down), and the person reads why.
TEST(DatabaseAccount, AWrongPasswordIsToldAndTheStateSaysRefused) {
  TTestDatabase database(TAccess::Server, false);
  TConnection con;
  database.Configure(con);
  con.Params.Password = "errada";
  try {
    con.Open();
    FAIL();
  } catch (const EConnectionLost&) {
    FAIL() << "a refusal is not a server that is down";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Não foi possível conectar ao banco de dados " + con.ConnectionString() +
                  ". O servidor do banco de dados recusou o usuário ou a senha (veja --db-user e "
                  "--db-password-file).");
  }
  EXPECT_EQ(DatabaseState(), TDatabaseState::dbsRefused);
}
