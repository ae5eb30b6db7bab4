// The data module against real databases: its stored state, the datasets'
// fields and labels, the request list, and inserting, editing and cancelling
// on every dataset the forms edit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/uConfig.h"
#include "app/uDM.h"
#include "tests/support/TestDatabase.h"

using namespace app;
using db::TDataSetState;
using testing_support::TAccess;
using testing_support::TTestDatabase;

namespace {

// Each test runs against its own TTestDatabase, built from the test's access parameter. The
// constructor points the global DatabaseConfig at that database before any TDM exists, because
// building a TDM connects at once (see the unreachable-server test). The member is initialised in
// the init list before the body runs, so Host() and Path() are ready when the configuration is
// written.
class DataModuleTest : public ::testing::TestWithParam<TAccess> {
 protected:
  DataModuleTest() : database(GetParam()) {
    DatabaseConfig().Host = database.Host();
    DatabaseConfig().Path = database.Path();
  }
  // The module with its stored state only: its creation handler (which runs
  // the login) is not called here.
  std::unique_ptr<TDM> NewModule() { return std::make_unique<TDM>(nullptr); }

  // gtest creates a fresh fixture object for every test, so each test builds a new TTestDatabase
  // for its access mode.
  TTestDatabase database;
};

// Collects field names in dataset order. The vectors are compared whole, so a reordered field
// fails the test just as a missing one does.
std::vector<std::string> FieldNames(db::TDataSet& ds) {
  std::vector<std::string> names;
  for (int i = 0; i < ds.FieldCount(); ++i) names.push_back(ds.Fields(i).FieldName());
  return names;
}

// Copies the SQL lines into a vector so that a failed EXPECT_EQ prints the differing lines rather
// than one opaque object.
std::vector<std::string> Lines(const core::TStrings& AStrings) {
  std::vector<std::string> lines;
  for (int i = 0; i < AStrings.Count(); ++i) lines.push_back(AStrings[i]);
  return lines;
}

}  // namespace

TEST_P(DataModuleTest, StoredStateConnectsAndOpensTheFiveReferenceDataSets) {
  auto dm = NewModule();
  // The connection is already open without calling the creation handler, so connecting is part of
  // the stored state, not of the login.
  EXPECT_TRUE(dm->conBD->Connected());
  for (db::TQuery* q : {dm->qryPrefeitura, dm->qrySituacao, dm->qryTipoSolicitacao, dm->qryUnidades,
                        dm->qryTipoUnidade})
    EXPECT_TRUE(q->Active()) << q->Name();
  // The request datasets and qrySql stay closed. The request list is opened later, by the program
  // once login has passed.
  for (db::TQuery* q : {dm->qryLisSolicitacao, dm->qrySolicitacao, dm->qrySql})
    EXPECT_FALSE(q->Active()) << q->Name();
  // qrySql carries no SQL text and no fields, so anything run through it must supply its own
  // statement.
  EXPECT_EQ(dm->qrySql->SQL().Count(), 0);
  EXPECT_EQ(dm->qrySql->FieldCount(), 0);
  // The data source is wired to the single-request query, and the module's components can be found
  // by name.
  EXPECT_EQ(dm->dtsSolicitacao->DataSet(), dm->qrySolicitacao);
  EXPECT_EQ(dm->FindComponent("dtsTipoUnidade"), dm->dtsTipoUnidade);
  EXPECT_EQ(dm->conBD->Params.CharacterSet, "WIN1252");
  EXPECT_EQ(dm->conBD->Params.Password, "plumtree7");
}

TEST_P(DataModuleTest, FieldsLabelsAndUpdateFlags) {
  auto dm = NewModule();
  struct Case {
    db::TQuery* q;
    std::vector<std::string> fields;
    std::vector<std::string> labels;
  } cases[] = {
      {dm->qryPrefeitura,
       {"ID_PREFEITURA", "NOME_PREFEITURA", "LOGO_PREFEITURA"},
       {"Id Prefeitura", "Nome Prefeitura", "Logo Prefeitura"}},
      {dm->qrySituacao,
       {"ID_SITUACAO", "NOME_SITUACAO", "LOGO_SITUACAO", "COR_SITUACAO", "CONCLUIDA"},
       {"Id Situacao", "Situação", "Ícone Situação", "Cor Situação", "Concluída"}},
      {dm->qryTipoSolicitacao,
       {"ID_TIPO", "NOME_TIPO", "LOGO_SITUACAO", "COR_SITUACAO"},
       {"Id Tipo", "Tipo de Solicitação", "Ícone", "Cor"}},
      {dm->qryUnidades,
       {"ID_UNIDADE", "NOME_UNIDADE", "ID_TIPO_UNIDADE"},
       {"Id Unidade", "Nome da Unidade", "Tipo de Unidade"}},
      {dm->qryTipoUnidade,
       {"ID_TIPO_UNIDADE", "TIPO_UNIDADE"},
       {"Id Tipo Unidade", "Tipo de Unidade"}},
      {dm->qryLisSolicitacao,
       {"ID_SOLICITACAO",  "DATA_SOLICITACAO", "SOLICITACAO",
        "ID_USUARIO",      "ID_PREFEITURA",    "ID_SITUACAO",
        "ID_TIPO",         "ID_UNIDADE",       "NOME_USUARIO",
        "NOME_SITUACAO",   "NOME_TIPO",        "NOME_UNIDADE",
        "PROTOCOLO",       "DETALHAMENTO",     "RESPOSTA",
        "IDENTIFICACAO",   "PRORROGADA",       "JUSTIFICATIVA_PRORROGACAO",
        "NOTA_TRAMITACAO", "PRAZO_RESPOSTA",   "ALERTA_PRAZO"},
       {"Controle",
        "Data Solicitação",
        "Descrição",
        "ID_USUARIO",
        "ID_PREFEITURA",
        "ID_SITUACAO",
        "ID_TIPO",
        "ID_UNIDADE",
        "Usuário",
        "Situação",
        "Tipo",
        "Unidade",
        "Protocolo",
        "Detalhamento",
        "Resposta ao cidadão",
        "Identificação",
        "Prorrogada",
        "Justificativa da prorrogação",
        "Observação",
        "Prazo",
        "Alerta"}},
  };
  // ASSERT rather than EXPECT, because the label loop and the flag checks index fields by position
  // and would be meaningless on a different field list.
  for (auto& c : cases) {
    ASSERT_EQ(FieldNames(*c.q), c.fields) << c.q->Name();
    for (size_t i = 0; i < c.labels.size(); ++i)
      EXPECT_EQ(c.q->Fields(static_cast<int>(i)).GetDisplayLabel(), c.labels[i]) << c.q->Name();
    // The key alone identifies rows; everything else of the base table is written.
    EXPECT_TRUE(c.q->Fields(0).ProviderFlags & db::pfInKey) << c.q->Name();
    for (int i = 1; i < c.q->FieldCount(); ++i) {
      db::TField& f = c.q->Fields(i);
      EXPECT_FALSE(f.ProviderFlags & db::pfInKey) << f.FieldName();
      // The four names of the joins, the protocol the database gives and the
      // deadline's mark are only read;
      // the due date is computed by the database and never written.
      const std::string name = f.FieldName();
      // In qryLisSolicitacao, indexes 8 to 12 are NOME_USUARIO, NOME_SITUACAO, NOME_TIPO,
      // NOME_UNIDADE and PROTOCOLO. For example, i = 12 (PROTOCOLO) gives joined = true, so it
      // must be read-only and left out of updates. For the other queries both flags are false, so
      // every non-key field must be writable and updated.
      bool joined = c.q == dm->qryLisSolicitacao && ((i >= 8 && i <= 12) || name == "ALERTA_PRAZO");
      // PRAZO_RESPOSTA (index 19) is left out of updates but is not read-only, so the dataset
      // still lets it be set locally.
      bool computed = c.q == dm->qryLisSolicitacao && name == "PRAZO_RESPOSTA";
      EXPECT_EQ(bool(f.ProviderFlags & db::pfInUpdate), !joined && !computed) << name;
      EXPECT_EQ(f.ReadOnly, joined) << name;
    }
  }
  // The single-request query exposes exactly the list's fields in the same order. Its flags are
  // not checked by the loop above, because it is not among the cases.
  EXPECT_EQ(FieldNames(*dm->qrySolicitacao), FieldNames(*dm->qryLisSolicitacao));
  // The shared SELECT below has 28 lines: SELECT, 21 column lines, FROM, the base table and four
  // joins. WHERE and its condition make 30, so index 29 is the condition.
  EXPECT_EQ(dm->qrySolicitacao->SQL().Count(), 30);
  EXPECT_EQ(dm->qrySolicitacao->SQL()[29], "  SOL.ID_SOLICITACAO = :P_ID_SOLICITACAO");
  // Both read the same twenty-eight first lines, line for line. The person
  // of a confidential request is read only for an account that may see it.
  const std::string podeVer =
      "EXISTS (SELECT 1 FROM CONTA CTA JOIN PERFIL PRF ON PRF.ID_PERFIL = CTA.ID_PERFIL "
      "WHERE CTA.ID_CONTA = CAST(RDB$GET_CONTEXT('USER_SESSION', 'TAMBLO_ID_CONTA') AS BIGINT) "
      "AND PRF.PODE_VER_SIGILOSAS = 1)";
  // podeVer is evaluated per row. It reads the account id stored in the session context and passes
  // only when that account's profile has PODE_VER_SIGILOSAS = 1. ID_USUARIO is returned for rows
  // not marked 'Sigilosa'. Otherwise it is returned only when podeVer holds, and the CASE has no
  // ELSE, so it is NULL. NOME_USUARIO shows the name for 'Identificada' and '(anônima)' for
  // 'Anônima'. Any other value shows the name or '(sigiloso)', depending on podeVer.
  const std::vector<std::string> select = {
      "SELECT",
      "    SOL.ID_SOLICITACAO,",
      "    SOL.DATA_SOLICITACAO,",
      "    SOL.SOLICITACAO,",
      "    CASE WHEN SOL.IDENTIFICACAO <> 'Sigilosa' THEN SOL.ID_USUARIO WHEN " + podeVer +
          " THEN SOL.ID_USUARIO END AS ID_USUARIO,",
      "    SOL.ID_PREFEITURA,",
      "    SOL.ID_SITUACAO,",
      "    SOL.ID_TIPO,",
      "    SOL.ID_UNIDADE,",
      "    CASE SOL.IDENTIFICACAO WHEN 'Identificada' THEN USU.NOME_USUARIO WHEN 'Anônima' THEN "
      "'(anônima)' ELSE IIF(" +
          podeVer + ", USU.NOME_USUARIO, '(sigiloso)') END AS NOME_USUARIO,",
      "    SIT.NOME_SITUACAO,",
      "    TPS.NOME_TIPO,",
      "    UNI.NOME_UNIDADE,",
      "    SOL.PROTOCOLO,",
      "    SOL.DETALHAMENTO,",
      "    SOL.RESPOSTA,",
      "    SOL.IDENTIFICACAO,",
      "    SOL.PRORROGADA,",
      "    SOL.JUSTIFICATIVA_PRORROGACAO,",
      "    SOL.NOTA_TRAMITACAO,",
      "    SOL.PRAZO_RESPOSTA,",
      "    CASE WHEN COALESCE(SIT.CONCLUIDA, 0) = 1 THEN NULL WHEN SOL.PRAZO_RESPOSTA < "
      "CURRENT_DATE "
      "THEN 'Vencida' WHEN SOL.PRAZO_RESPOSTA = CURRENT_DATE THEN 'Vence hoje' WHEN "
      "SOL.PRAZO_RESPOSTA = CURRENT_DATE + 1 THEN 'Vence amanhã' WHEN SOL.PRAZO_RESPOSTA <= "
      "CURRENT_DATE + 5 THEN 'Vence em ' || CAST(SOL.PRAZO_RESPOSTA - CURRENT_DATE AS INTEGER) || "
      "' dias' END AS ALERTA_PRAZO",
      "FROM",
      "  SOLICITACAO SOL",
      "  LEFT JOIN USUARIO          USU ON USU.ID_USUARIO  = SOL.ID_USUARIO",
      "  LEFT JOIN SITUACAO         SIT ON SIT.ID_SITUACAO = SOL.ID_SITUACAO",
      "  LEFT JOIN TIPO_SOLICITACAO TPS ON TPS.ID_TIPO     = SOL.ID_TIPO",
      "  LEFT JOIN UNIDADE          UNI ON UNI.ID_UNIDADE  = SOL.ID_UNIDADE"};
  // The list differs only in its tail: it orders by date instead of filtering on one key.
  std::vector<std::string> list = select;
  list.insert(list.end(), {"ORDER BY", "  SOL.DATA_SOLICITACAO"});
  EXPECT_EQ(Lines(dm->qryLisSolicitacao->SQL()), list);
  std::vector<std::string> one = select;
  one.insert(one.end(), {"WHERE", "  SOL.ID_SOLICITACAO = :P_ID_SOLICITACAO"});
  EXPECT_EQ(Lines(dm->qrySolicitacao->SQL()), one);
  // The key parameter is typed as a large integer and starts at 0 until a form sets it.
  db::TParam& p = dm->qrySolicitacao->ParamByName("P_ID_SOLICITACAO");
  EXPECT_EQ(p.DataType, db::TFieldType::ftLargeint);
  EXPECT_EQ(p.AsLargeInt(), 0);
}

TEST_P(DataModuleTest, RequestListKeepsRequestsWhoseReferencesAreGoneAndOrdersByDate) {
  // Inserts a request whose user, situation, type and unit ids (999) match no rows, written
  // straight to the table around the module.
  database.Exec(
      "INSERT INTO SOLICITACAO (ID_SOLICITACAO, DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, "
      "ID_PREFEITURA, ID_SITUACAO, ID_TIPO, ID_UNIDADE) VALUES (42, '2020-01-01 09:00', "
      "'Pedido órfão', 999, 1, 999, 999, 999)");
  auto dm = NewModule();
  dm->qryLisSolicitacao->Open();
  db::TQuery& list = *dm->qryLisSolicitacao;
  // 33 is the database's existing requests plus this orphan. The LEFT JOINs keep a row even when
  // none of its references exist.
  EXPECT_EQ(list.RecordCount(), 33);
  // The oldest comes first, so the orphan leads the list.
  list.First();
  EXPECT_EQ(list.FieldByName("SOLICITACAO").AsString(), "Pedido órfão");
  // The key's display text is zero-padded to eight digits, so 42 shows as 00000042.
  EXPECT_EQ(list.FieldByName("ID_SOLICITACAO").DisplayText(), "00000042");
  for (const char* name : {"NOME_USUARIO", "NOME_SITUACAO", "NOME_TIPO", "NOME_UNIDADE"})
    EXPECT_TRUE(list.FieldByName(name).IsNull()) << name;
  // Starting at 0 lets the first row pass whatever its date. Each later row must not be earlier
  // than the one before.
  db::TDateTime previous = 0;
  for (list.First(); !list.Eof(); list.Next()) {
    db::TDateTime when = list.FieldByName("DATA_SOLICITACAO").AsDateTime();
    EXPECT_GE(when, previous);
    previous = when;
  }
  // Request 2 has its references, so its joined situation name is filled, in contrast to the
  // orphan.
  list.Locate("ID_SOLICITACAO", int64_t{2});
  EXPECT_FALSE(list.FieldByName("NOME_SITUACAO").IsNull());
  // The list's text filter, with an apostrophe.
  list.SetFilter("SOLICITACAO LIKE '%d''agua%'");
  list.SetFiltered(true);
  EXPECT_EQ(list.RecordCount(), 2);
}

TEST_P(DataModuleTest, NewRequestThroughTheSingleRequestDataSet) {
  auto dm = NewModule();
  db::TQuery& one = *dm->qrySolicitacao;
  // Key 0 matches no request, so opening yields an empty dataset ready to receive a new one.
  one.ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(0);
  one.Open();
  EXPECT_TRUE(one.IsEmpty());
  one.Edit();  // editing an empty dataset starts a new row
  ASSERT_EQ(one.State(), TDataSetState::dsInsert);
  // Joined names are read-only, so writing one raises EDatabaseError even during an insert.
  EXPECT_THROW(one.FieldByName("NOME_SITUACAO").SetAsString("x"), db::EDatabaseError);
  one.FieldByName("DATA_SOLICITACAO").SetAsDateTime(db::EncodeDateTime(2026, 12, 10, 9, 30, 0));
  one.FieldByName("SOLICITACAO").SetAsString("Troca de lâmpada na praça");
  for (const char* f : {"ID_USUARIO", "ID_PREFEITURA", "ID_SITUACAO", "ID_TIPO", "ID_UNIDADE"})
    one.FieldByName(f).SetAsLargeInt(1);
  // ID_SOLICITACAO is never set, yet after Post it holds 33: the key comes from the database and
  // is read back into the row.
  one.Post();
  int64_t id = one.FieldByName("ID_SOLICITACAO").AsLargeInt();
  EXPECT_EQ(id, 33);
  // Reopening by the new key is what fills the joined names, which the insert itself never sets.
  one.Close();
  one.ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(id);
  one.Open();
  ASSERT_EQ(one.RecordCount(), 1);
  EXPECT_EQ(one.FieldByName("NOME_SITUACAO").AsString(), "Aberta");
  // The display text puts the day before the month.
  EXPECT_EQ(one.FieldByName("DATA_SOLICITACAO").DisplayText(), "10/12/2026 09:30:00");
  one.Edit();
  one.FieldByName("ID_SITUACAO").SetAsLargeInt(3);
  one.Post();
  // The edit of the reopened row reaches the table, as a direct query through the test database
  // confirms.
  EXPECT_EQ(database.Scalar("SELECT ID_SITUACAO FROM SOLICITACAO WHERE ID_SOLICITACAO = 33"), "3");
}

TEST_P(DataModuleTest, InsertEditAndCancelOnEveryReferenceDataSet) {
  auto dm = NewModule();
  struct Case {
    db::TQuery* q;
    const char* table;
    const char* key;
    const char* name;
    const char* label;
  } cases[] = {
      {dm->qrySituacao, "SITUACAO", "ID_SITUACAO", "NOME_SITUACAO", "Situação"},
      {dm->qryTipoSolicitacao, "TIPO_SOLICITACAO", "ID_TIPO", "NOME_TIPO", "Tipo de Solicitação"},
      {dm->qryUnidades, "UNIDADE", "ID_UNIDADE", "NOME_UNIDADE", "Nome da Unidade"},
      {dm->qryTipoUnidade, "TIPO_UNIDADE", "ID_TIPO_UNIDADE", "TIPO_UNIDADE", "Tipo de Unidade"},
      {dm->qryPrefeitura, "PREFEITURA", "ID_PREFEITURA", "NOME_PREFEITURA", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.table);
    db::TQuery& q = *c.q;
    std::string count = "SELECT COUNT(*) FROM " + std::string(c.table);
    // The count is taken before the insert, so each step can be checked as before + 1 both in the
    // dataset and in the table.
    int before = q.RecordCount();

    // An empty required name is refused, naming the field; the row stays new.
    q.Append();
    if (c.label) {
      try {
        q.Post();
        ADD_FAILURE() << "post without a name";
      } catch (const db::EDatabaseError& e) {
        // The message names the field by its display label, not its column name; for example,
        // NOME_TIPO is reported as 'Tipo de Solicitação'.
        EXPECT_EQ(std::string(e.what()), std::string("Campo '") + c.label + "' deve ter um valor");
      }
      // A refused Post leaves the row in insert mode, so filling the name and posting again
      // completes the same row.
      EXPECT_EQ(q.State(), TDataSetState::dsInsert);
    }
    // Both non-ASCII characters here exist in WIN1252, the connection's character set, so the text
    // must survive the round trip.
    q.FieldByName(c.name).SetAsString("Novo registro ç €");
    // A unit also needs its unit type. Type 1 is used because the other inserts rely on id 1
    // existing too.
    if (c.q == dm->qryUnidades) q.FieldByName("ID_TIPO_UNIDADE").SetAsLargeInt(1);
    q.Post();
    EXPECT_EQ(q.RecordCount(), before + 1);
    int64_t key = q.FieldByName(c.key).AsLargeInt();
    EXPECT_GT(key, 0);
    // Counting through the test database shows the Post reached the table, not just the dataset's
    // buffer.
    EXPECT_EQ(database.Scalar(count), std::to_string(before + 1));

    q.Edit();
    q.FieldByName(c.name).SetAsString("Registro alterado");
    q.Post();
    EXPECT_EQ(database.Scalar("SELECT " + std::string(c.name) + " FROM " + c.table + " WHERE " +
                              c.key + " = " + std::to_string(key)),
              "Registro alterado");

    q.Edit();
    q.FieldByName(c.name).SetAsString("Descartado");
    // Cancel discards the unposted change and restores the last posted value.
    q.Cancel();
    EXPECT_EQ(q.FieldByName(c.name).AsString(), "Registro alterado");
    // An appended row that is cancelled adds nothing, either to the dataset or to the table.
    q.Append();
    q.Cancel();
    EXPECT_EQ(q.RecordCount(), before + 1);
    EXPECT_EQ(database.Scalar(count), std::to_string(before + 1));
  }
}

// Every TEST_P above runs twice, once embedded and once through the server, and each test name is
// suffixed with the access mode's name.
INSTANTIATE_TEST_SUITE_P(Access, DataModuleTest,
                         ::testing::Values(TAccess::Embedded, TAccess::Server),
                         [](const auto& info) { return testing_support::AccessName(info.param); });

// Not parameterised: the configuration points at a database file that does not exist, so
// constructing TDM throws instead of returning a module.
TEST(DataModule, UnreachableServerFailsTheConstruction) {
  DatabaseConfig().Host = "127.0.0.1";
  DatabaseConfig().Path = "/tmp/tamblo-firebird/nao-existe.fdb";
  EXPECT_THROW(TDM(nullptr), db::EDatabaseError);
}

TEST(Config, CommandLineWinsOverEnvironment) {
  // The third argument, 1, overwrites any value already in the environment.
  setenv("TAMBLO_DB_HOST", "servidor", 1);
  setenv("TAMBLO_DB_PATH", "/dados/x.fdb", 1);
  // The flag's path replaces the environment's path, while the host, which has no flag here, stays
  // as the environment gave it. Arguments the loader does not consume are returned in order.
  auto rest = LoadDatabaseConfig({"--web", "--db-path", "/outro.fdb"});
  EXPECT_EQ(DatabaseConfig().Host, "servidor");
  EXPECT_EQ(DatabaseConfig().Path, "/outro.fdb");
  EXPECT_EQ(rest, std::vector<std::string>{"--web"});
  // A flag with no value after it is refused with invalid_argument.
  EXPECT_THROW(LoadDatabaseConfig({"--db-host"}), std::invalid_argument);
  unsetenv("TAMBLO_DB_HOST");
  unsetenv("TAMBLO_DB_PATH");
}

// The account and the port are the administrator's choice, from the
// environment or the command line; who sets nothing gets the data module's
// fixed parameters. A password file wins over TAMBLO_DB_PASSWORD, and no
// refusal quotes a password.
TEST(Config, TheDatabaseAccountComesFromFlagsOrEnvironmentWithTheDataModulesDefaults) {
  // Resets the global configuration, so values left by earlier tests cannot leak into the defaults
  // checked here.
  DatabaseConfig() = TDatabaseConfig();
  EXPECT_TRUE(LoadDatabaseConfig({}).empty());
  db::TConnectionParams defaults = ConnectionParams();
  EXPECT_EQ(defaults.Port, 3050);
  EXPECT_EQ(defaults.User_Name, "SYSDBA");
  EXPECT_EQ(defaults.Password, "plumtree7");
  EXPECT_EQ(defaults.CharacterSet, "WIN1252");

  // The process id in the name keeps parallel test runs from sharing the file.
  const std::string file = "/tmp/tamblo-tests-senha-" + std::to_string(getpid());
  // Only the first line becomes the password, without its trailing carriage return, as the check
  // further down shows.
  std::ofstream(file) << "s3nha do arquivo\r\nsegunda linha\n";
  setenv("TAMBLO_DB_PORT", "3051", 1);
  setenv("TAMBLO_DB_USER", "TAMBLO_NO", 1);
  setenv("TAMBLO_DB_PASSWORD", "senha-do-ambiente", 1);
  LoadDatabaseConfig({});
  EXPECT_EQ(DatabaseConfig().Port, 3051);
  EXPECT_EQ(DatabaseConfig().User, "TAMBLO_NO");
  EXPECT_EQ(DatabaseConfig().Password, "senha-do-ambiente");
  // Once a password file is named, it takes precedence over TAMBLO_DB_PASSWORD, which is still
  // set.
  setenv("TAMBLO_DB_PASSWORD_FILE", file.c_str(), 1);
  LoadDatabaseConfig({});
  EXPECT_EQ(DatabaseConfig().Password, "s3nha do arquivo");
  // Removed so that, below, only the file given by flag can supply the password.
  unsetenv("TAMBLO_DB_PASSWORD_FILE");

  // Both the --flag=value form and the form with a separate value are accepted. Flags the loader
  // does not own, such as --port 8888, come back untouched.
  auto rest = LoadDatabaseConfig({"--web", "--db-port=3052", "--db-user", "outro",
                                  "--db-password-file", file, "--port", "8888"});
  EXPECT_EQ(rest, (std::vector<std::string>{"--web", "--port", "8888"}));
  db::TConnectionParams chosen = ConnectionParams();
  EXPECT_EQ(chosen.Port, 3052);
  EXPECT_EQ(chosen.User_Name, "outro");
  EXPECT_EQ(chosen.Password, "s3nha do arquivo");

  struct TRefusal {
    std::vector<std::string> Args;
    std::string Says;
  };
  // A file holding only a newline has an empty first line, which must be refused as empty.
  std::ofstream(file + "-vazio") << "\n";
  for (const TRefusal& r : std::vector<TRefusal>{
           {{"--db-port", "0"}, "porta inválida"},
           {{"--db-port=abc"}, "porta inválida"},
           {{"--db-port"}, "exige um valor"},
           {{"--db-user="}, "exige um valor"},
           {{"--db-password-file", "/tmp/nao-existe-senha"}, "não foi possível ler"},
           {{"--db-password-file", file + "-vazio"}, "está vazio"},
       }) {
    try {
      LoadDatabaseConfig(r.Args);
      ADD_FAILURE() << r.Args.front();
    } catch (const std::invalid_argument& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(r.Says), std::string::npos) << message;
      // The environment password is still set during every refusal, yet no message may contain it.
      EXPECT_EQ(message.find("senha-do-ambiente"), std::string::npos) << message;
    }
  }
  unsetenv("TAMBLO_DB_PORT");
  unsetenv("TAMBLO_DB_USER");
  unsetenv("TAMBLO_DB_PASSWORD");
  std::remove(file.c_str());
  std::remove((file + "-vazio").c_str());
  // Restores the defaults so the ports, users and passwords set here do not reach later tests.
  DatabaseConfig() = TDatabaseConfig();
}

// The nodes' own Firebird user, made by scripts/dbuser: the data module
// works as it (every dataset opens, every table the forms edit takes new
// rows with the keys the generators give), and it cannot change the schema.
TEST(DataModule, WorksAsTheNodeUserWithOnlyTheRightsItWasGranted) {
  // Always the server, since the test creates a database user through it.
  TTestDatabase database(TAccess::Server);
  // The process id keeps the user name and file name unique per run.
  const std::string user = "TAMBLO_T" + std::to_string(getpid());
  const std::string file = "/tmp/tamblo-tests-no-" + std::to_string(getpid());
  // Clears any file left at this path before the script runs; the script is handed this path for
  // the new user's password, which the configuration reads below.
  std::remove(file.c_str());
  // TAMBLO_SOURCE_DIR locates the scripts; without it the script is looked up under the current
  // directory.
  const char* source = std::getenv("TAMBLO_SOURCE_DIR");
  const std::string command = std::string(source ? source : ".") +
                              "/scripts/dbuser --host 127.0.0.1 --password-file " + file + " " +
                              user + " " + database.Path() + " >/dev/null 2>&1";
  // The script must exit with status 0; its output is discarded.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The guard's destructor drops the user and deletes the password file when the test ends, even
  // after failed expectations. A failed drop is swallowed so that the file is still removed.
  struct TDropUser {
    const TTestDatabase& Database;
    std::string User, File;
    ~TDropUser() {
      try {
        Database.Exec("DROP USER " + User);
      } catch (...) {
        // Nothing else to undo: the user may not have been made.
      }
      std::remove(File.c_str());
    }
  } dropUser{database, user, file};

  DatabaseConfig() = TDatabaseConfig();
  DatabaseConfig().Host = database.Host();
  DatabaseConfig().Path = database.Path();
  // Host and path come from the test database, while the flags choose the new user and the file
  // its password was written to.
  LoadDatabaseConfig({"--db-user", user, "--db-password-file", file});
  {
    // The module lives only inside this block, so it is destroyed before the direct reads below.
    TDM dm(nullptr);
    dm.qryLisSolicitacao->Open();
    EXPECT_EQ(dm.conBD->Params.User_Name, user);
    // The lambda appends a row and sets its name. A dataset with both ID_TIPO_UNIDADE and
    // NOME_UNIDADE (the units) also gets type 1. After Post, a non-null first field shows the key
    // was assigned under this user's rights.
    auto add = [](db::TQuery* q, const std::string& AField, const std::string& AText) {
      q->Append();
      q->FieldByName(AField).SetAsString(AText);
      if (q->FindField("ID_TIPO_UNIDADE") && q->FindField("NOME_UNIDADE"))
        q->FieldByName("ID_TIPO_UNIDADE").SetAsLargeInt(1);
      q->Post();
      EXPECT_FALSE(q->FieldByName(q->Fields(0).FieldName()).IsNull()) << q->Name();
    };
    add(dm.qrySituacao, "NOME_SITUACAO", "Arquivada");
    add(dm.qryTipoSolicitacao, "NOME_TIPO", "Elogio");
    add(dm.qryTipoUnidade, "TIPO_UNIDADE", "Creche");
    // Units are added after the unit type, which the lambda does not create.
    add(dm.qryUnidades, "NOME_UNIDADE", "Creche Central");
    dm.qryPrefeitura->Edit();
    dm.qryPrefeitura->FieldByName("NOME_PREFEITURA").SetAsString("Prefeitura Nova");
    dm.qryPrefeitura->Post();
    dm.qryTipoUnidade->Last();
    // Deleting the last unit type checks that this user has delete rights on that table.
    dm.qryTipoUnidade->Delete();

    // With the key parameter still 0, the dataset opens empty and Insert starts a new request.
    dm.qrySolicitacao->Open();
    dm.qrySolicitacao->Insert();
    for (const char* id : {"ID_USUARIO", "ID_SITUACAO", "ID_TIPO", "ID_UNIDADE"})
      dm.qrySolicitacao->FieldByName(id).SetAsLargeInt(1);
    dm.qrySolicitacao->FieldByName("SOLICITACAO").SetAsString("Buraco na rua");
    dm.qrySolicitacao->Post();
    EXPECT_FALSE(dm.qrySolicitacao->FieldByName("ID_SOLICITACAO").IsNull());

    // Dropping a table, creating a table, deleting rows from TAMBLO_VERSAO and creating a user
    // must each fail with a message containing "permiss".
    for (const char* ddl : {"DROP TABLE SITUACAO", "CREATE TABLE X (A INTEGER)",
                            "DELETE FROM TAMBLO_VERSAO", "CREATE USER INTRUSO PASSWORD 'x'"}) {
      try {
        dm.conBD->ExecSQL(ddl);
        ADD_FAILURE() << ddl;
      } catch (const db::EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("permiss"), std::string::npos)
            << ddl << ": " << e.what();
      }
    }
  }
  // The city hall edit was committed and the table X was never created.
  EXPECT_EQ(database.Scalar("SELECT NOME_PREFEITURA FROM PREFEITURA"), "Prefeitura Nova");
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'X'"),
            "0");
  DatabaseConfig() = TDatabaseConfig();
}
