// Queries against a real Firebird database, through the embedded engine and
// through the server on 127.0.0.1:3050.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/db/FireBird.h"
#include "tests/support/HeldWrite.h"
#include "tests/support/TestDatabase.h"

using namespace db;
using testing_support::TAccess;
using testing_support::THeldWrite;
using testing_support::TTestDatabase;

namespace {

// Each test runs once per access mode. The tests expect the same four SITUACAO rows with IDs 1 to
// 4 at the start of each test.
class FirebirdTest : public ::testing::TestWithParam<TAccess> {
 protected:
  // The connection is opened before the query is set up. ID is the key, used in WHERE (pfInWhere,
  // pfInKey), and AutoGenerateValue lets an insert leave it empty and read the generated key back.
  // The other fields are only written (pfInUpdate).
  FirebirdTest() : database(GetParam()) {
    database.Configure(con);
    con.Open();
    qry.SetName("qrySituacao");
    qry.SetConnection(&con);
    qry.SQL().SetText("SELECT\n  SIT.*\nFROM\n  SITUACAO SIT\nORDER BY\n  SIT.ID_SITUACAO");
    TField& id = qry.AddField("ID_SITUACAO", TFieldType::ftLargeint);
    id.Required = true;
    id.AutoGenerateValue = true;
    id.ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
    id.DisplayLabel = "Id Situacao";
    TField& name = qry.AddField("NOME_SITUACAO", TFieldType::ftString, 100);
    name.Required = true;
    name.DisplayLabel = "Situação";
    name.ProviderFlags = pfInUpdate;
    qry.AddField("LOGO_SITUACAO", TFieldType::ftBlob).ProviderFlags = pfInUpdate;
    qry.AddField("COR_SITUACAO", TFieldType::ftString, 100).ProviderFlags = pfInUpdate;
  }

  // Counts through the test database's own query, so it sees only committed rows; the result is
  // text.
  std::string Count() { return database.Scalar("SELECT COUNT(*) FROM SITUACAO"); }

  TTestDatabase database;
  TConnection con;
  TQuery qry;
};

}  // namespace

TEST_P(FirebirdTest, InsertReadsBackTheKeyAndCommitsAtOnce) {
  qry.Open();
  ASSERT_EQ(qry.RecordCount(), 4);
  qry.Append();
  qry.FieldByName("NOME_SITUACAO").SetAsString("Arquivada");
  qry.Post();
  // The generated key is read back into the field, giving 5 after the four existing rows.
  EXPECT_EQ(qry.FieldByName("ID_SITUACAO").AsLargeInt(), 5);
  // Another connection sees the row: the post was committed.
  EXPECT_EQ(database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 5"),
            "Arquivada");
}

TEST_P(FirebirdTest, EditWritesOnlyTheRowByItsKeyAndCancelWritesNothing) {
  qry.Open();
  qry.Locate("ID_SITUACAO", int64_t{2});
  qry.Edit();
  qry.FieldByName("COR_SITUACAO").SetAsString("#ff0000");
  qry.Post();
  // Only row 2 changes; row 1 keeps its colour, so the UPDATE was limited by the key.
  EXPECT_EQ(database.Scalar("SELECT COR_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 2"), "#ff0000");
  EXPECT_EQ(database.Scalar("SELECT COR_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 1"), "#0d6efd");

  qry.Edit();
  qry.FieldByName("NOME_SITUACAO").SetAsString("Não deve ser gravado");
  // Cancel restores the fetched value and writes nothing.
  qry.Cancel();
  EXPECT_EQ(qry.FieldByName("NOME_SITUACAO").AsString(), "Em andamento");
  EXPECT_EQ(database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 2"),
            "Em andamento");
}

TEST_P(FirebirdTest, ASaveThatMeetsAnotherSaveOfTheRecordIsWrittenAfterIt) {
  qry.Open();
  qry.Locate("ID_SITUACAO", int64_t{2});
  qry.Edit();
  qry.FieldByName("NOME_SITUACAO").SetAsString("Em análise");
  // Another clerk's save of the same record is under way; ours waits for
  // it and is then written, not refused with the server's update conflict.
  THeldWrite other(con, "UPDATE SITUACAO SET COR_SITUACAO = '#123456' WHERE ID_SITUACAO = 2");
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Commit();
  });
  // Post must wait rather than fail. The final text combines our name with the other colour,
  // showing our update did not write back the stale colour.
  EXPECT_NO_THROW(qry.Post());
  commit.join();
  EXPECT_EQ(database.Scalar("SELECT NOME_SITUACAO || ' ' || COR_SITUACAO FROM SITUACAO "
                            "WHERE ID_SITUACAO = 2"),
            "Em análise #123456");
}

TEST_P(FirebirdTest, Win1252TextRoundTripsAndOtherTextIsRefusedWithNothingStored) {
  qry.Open();
  qry.Append();
  qry.FieldByName("NOME_SITUACAO").SetAsString("Ação € “pública”");
  qry.Post();
  qry.Close();
  // Reopening reads the row back from the database rather than from the buffer.
  qry.Open();
  qry.Last();
  EXPECT_EQ(qry.FieldByName("NOME_SITUACAO").AsString(), "Ação € “pública”");

  std::string before = Count();
  qry.Append();
  try {
    // Text outside WIN1252 is refused when set, not at Post. The message starts with the
    // character, its code point and the field's display label.
    qry.FieldByName("NOME_SITUACAO").SetAsString("Resolvida 😀");
    FAIL() << "text outside WIN1252 must be refused";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("WIN1252"), std::string::npos) << e.what();
    // The character and the field, where the person has to look for it.
    EXPECT_EQ(
        std::string(e.what()).rfind("O caractere \"😀\" (U+1F600) não pode ser gravado no "
                                    "campo '" +
                                        qry.FieldByName("NOME_SITUACAO").GetDisplayLabel() + "'",
                                    0),
        0u)
        << e.what();
  }
  // The field stays null and the insert open; cancelling adds no row.
  EXPECT_EQ(qry.State(), TDataSetState::dsInsert);
  EXPECT_TRUE(qry.FieldByName("NOME_SITUACAO").IsNull());
  qry.Cancel();
  EXPECT_EQ(Count(), before);
}

TEST_P(FirebirdTest, TextLongerThanTheColumnIsRefusedClearly) {
  qry.Open();
  qry.Append();
  // 101 characters exceed the column size of 100 and are refused when set; exactly 100 is
  // accepted, giving 5 rows.
  EXPECT_THROW(qry.FieldByName("NOME_SITUACAO").SetAsString(std::string(101, 'a')), EDatabaseError);
  qry.FieldByName("NOME_SITUACAO").SetAsString(std::string(100, 'a'));
  qry.Post();
  EXPECT_EQ(Count(), "5");
}

TEST_P(FirebirdTest, BlobRoundTrip) {
  TBytes picture(200000);
  // The cast wraps i*31+7 to a byte, giving a varying pattern; 200000 bytes exercise a large blob
  // write and read.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 31 + 7);
  qry.Open();
  qry.First();
  qry.Edit();
  qry.FieldByName("LOGO_SITUACAO").SetAsBytes(picture);
  qry.Post();
  qry.Close();
  // After reopening, the cursor is on the first row, the one that was edited.
  qry.Open();
  EXPECT_EQ(qry.FieldByName("LOGO_SITUACAO").AsBytes(), picture);
}

TEST_P(FirebirdTest, FetchedRowsReadByRecordNumberWhileOneIsEdited) {
  TBytes icon{0x89, 'P', 'N', 'G', 0, 1, 2};
  qry.Open();
  qry.Last();
  qry.Edit();
  qry.FieldByName("NOME_SITUACAO").SetAsString("Concluída – revisada");
  qry.FieldByName("LOGO_SITUACAO").SetAsBytes(icon);
  TField& name = qry.FieldByName("NOME_SITUACAO");
  TField& logo = qry.FieldByName("LOGO_SITUACAO");
  std::vector<std::string> names;
  // Row 4 is the edited record and reads from its buffer; rows 1 to 3 read as fetched.
  for (int rec = 1; rec <= qry.RecordCount(); ++rec) names.push_back(qry.RowText(rec, name));
  EXPECT_EQ(names, (std::vector<std::string>{"Aberta", "Em andamento", "Concluída",
                                             "Concluída – revisada"}));
  EXPECT_EQ(qry.RowValue(4, logo), TValue{icon});
  // Blobs display as a fixed marker, not their bytes.
  EXPECT_EQ(qry.RowDisplayText(4, logo), "(BLOB)");
  EXPECT_EQ(qry.State(), TDataSetState::dsEdit);
  EXPECT_EQ(qry.RecNo(), 4);
  qry.Post();
  // What was read is what the database holds.
  EXPECT_EQ(database.Scalar("SELECT NOME_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 4"),
            "Concluída – revisada");
  qry.Close();
  // After Post and reopening, the record-number reads return what was stored.
  qry.Open();
  EXPECT_EQ(qry.RowValue(4, logo), TValue{icon});
  EXPECT_EQ(qry.RowText(1, name), "Aberta");
}

TEST_P(FirebirdTest, ParametersDynamicFieldsAndEmptyResults) {
  TQuery q;
  q.SetConnection(&con);
  q.SQL().SetText(
      "SELECT ID_SOLICITACAO, SOLICITACAO, DATA_SOLICITACAO FROM SOLICITACAO "
      "WHERE ID_SITUACAO = :SIT AND SOLICITACAO <> ':NAO_E_PARAMETRO' ORDER BY ID_SOLICITACAO");
  // The text inside quotes is not a parameter, so only SIT counts.
  ASSERT_EQ(q.Params().Count(), 1);
  q.ParamByName("SIT").SetAsLargeInt(99);
  // Fields are created from the result even when it is empty, with their types taken from the
  // columns.
  q.Open();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.FieldCount(), 3);
  EXPECT_EQ(q.FieldByName("DATA_SOLICITACAO").DataType(), TFieldType::ftDateTime);
  q.Close();
  q.ParamByName("SIT").SetAsLargeInt(1);
  q.Open();
  EXPECT_GT(q.RecordCount(), 0);
  // An unknown parameter name throws.
  EXPECT_THROW(q.ParamByName("OUTRO"), EDatabaseError);
}

TEST_P(FirebirdTest, ServerErrorsComeBackAsDatabaseErrors) {
  TQuery q;
  q.SetConnection(&con);
  q.SQL().SetText("SELECT NAO_EXISTE FROM SITUACAO");
  try {
    q.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("NAO_EXISTE"), std::string::npos) << e.what();
  }
  // A failed Open leaves the query inactive.
  EXPECT_FALSE(q.Active());
}

// Every TEST_P above runs once embedded and once through the server, named by AccessName.
INSTANTIATE_TEST_SUITE_P(Access, FirebirdTest,
                         ::testing::Values(TAccess::Embedded, TAccess::Server),
                         [](const auto& info) { return testing_support::AccessName(info.param); });

TEST(Connection, UnreachableServerGivesTheConnectionError) {
  TConnection con;
  con.Params.Server = "127.0.0.1";
  // The message must start with the server, port and database path.
  con.Params.Port = 1;  // nothing listens there
  con.Params.Database = "/tmp/nao-existe.fdb";
  con.Params.Password = "plumtree7";
  try {
    con.Open();
    FAIL();
  } catch (const EDatabaseError& e) {
    std::string msg = e.what();
    EXPECT_EQ(
        msg.rfind("Não foi possível conectar ao banco de dados 127.0.0.1/1:/tmp/nao-existe.fdb", 0),
        0u)
        << msg;
  }
  // The failed Open leaves the connection unconnected.
  EXPECT_FALSE(con.Connected());
}

TEST(Connection, WrongPasswordIsRefused) {
  TTestDatabase database(TAccess::Server, false);
  TConnection con;
  database.Configure(con);
  con.Params.Password = "errada";
  // A wrong password must make Open throw.
  EXPECT_THROW(con.Open(), EDatabaseError);
}

// Pooled connections: a closed one's attachment serves the next Open with the
// same parameters (the same server attachment), a dead one is replaced, and
// DetachPooled ends them on the server.
TEST(ConnectionPool, AClosedAttachmentServesTheNextOpenAndADeadOneIsReplaced) {
  TTestDatabase database(TAccess::Server);
  // Detaching first empties the pool left by earlier tests, so the counts below start from zero.
  TConnection::DetachPooled();
  // CURRENT_CONNECTION identifies the server attachment, so equal values mean the same attachment
  // was reused.
  auto attachmentOf = [](TConnection& ACon) {
    TQuery q;
    q.SetConnection(&ACon);
    q.SQL().SetText("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
    q.Open();
    return q.FieldByName("ID").AsString();
  };
  const std::string attachments = "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ";

  std::string first;
  {
    TConnection con;
    database.Configure(con);
    con.Pooled = true;
    con.Open();
    first = attachmentOf(con);
    // A failed write leaves nothing behind for the next user.
    EXPECT_THROW(con.ExecSQL("INSERT INTO SITUACAO (ID_SITUACAO) VALUES (1)"), EDatabaseError);
  }
  // Destroying the pooled connection returns its attachment to the pool.
  EXPECT_EQ(TConnection::PooledCount(), 1u);

  {
    // Other parameters attach anew; a connection that does not pool
    // detaches when it closes.
    TConnection other;
    database.Configure(other);
    // A different character set counts as different parameters, so a new attachment is made.
    other.Params.CharacterSet = "UTF8";
    other.Pooled = true;
    other.Open();
    EXPECT_NE(attachmentOf(other), first);
    // Turning pooling off before destruction makes it detach, so the pool still holds one.
    other.Pooled = false;
  }
  EXPECT_EQ(TConnection::PooledCount(), 1u);

  TConnection again;
  database.Configure(again);
  again.Pooled = true;
  // Same parameters: the pooled attachment is taken out, leaving the pool empty.
  again.Open();
  EXPECT_EQ(attachmentOf(again), first);
  EXPECT_EQ(TConnection::PooledCount(), 0u);
  again.ExecSQL("UPDATE SITUACAO SET COR_SITUACAO = 'azul' WHERE ID_SITUACAO = 1");
  EXPECT_EQ(database.Scalar("SELECT COR_SITUACAO FROM SITUACAO WHERE ID_SITUACAO = 1"), "azul");
  again.Close();

  // The server ends the pooled attachment: the next Open attaches anew.
  database.Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = " + first);
  TConnection after;
  database.Configure(after);
  after.Pooled = true;
  after.Open();
  // The dead attachment is replaced by a new one; after Close the pool holds only that one.
  const std::string fresh = attachmentOf(after);
  EXPECT_NE(fresh, first);
  after.Close();
  EXPECT_EQ(TConnection::PooledCount(), 1u);

  TConnection::DetachPooled();
  EXPECT_EQ(TConnection::PooledCount(), 0u);
  // DetachPooled ends the attachment on the server, which then has no attachment with that ID.
  EXPECT_EQ(database.Scalar(attachments + fresh), "0");
}
