// Two clerks on one record, each with a connection of its own to the
// Firebird server: a save or delete of a record someone else changed or
// deleted since it was read is refused and keeps the typed values, the record
// is read again on request, and saves that do not overwrite anyone's change
// go through.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/db/FireBird.h"
#include "tests/support/HeldWrite.h"
#include "tests/support/TestDatabase.h"

using namespace db;
using testing_support::TAccess;
using testing_support::THeldWrite;
using testing_support::TTestDatabase;

namespace {

const char* const kChanged =
    "Este registro foi alterado por outro usuário depois que você o abriu. Suas alterações não "
    "foram gravadas e continuam na tela; cancele a edição para ver os valores atuais e, se "
    "quiser, altere-os de novo.";
const char* const kDeleted =
    "Este registro foi excluído por outro usuário depois que você o abriu. Suas alterações não "
    "foram gravadas e continuam na tela; cancele a edição para retirá-lo da lista.";
const char* const kNotDeleted =
    "Este registro foi alterado por outro usuário depois que você o abriu e não foi excluído. Os "
    "valores atuais já estão na tela: confira-os antes de excluí-lo de novo.";

// One clerk: a connection of its own and the situations as the data module
// defines them.
struct TClerk {
  TConnection con;
  TQuery qry;

  explicit TClerk(const TTestDatabase& ADatabase) {
    ADatabase.Configure(con);
    con.Open();
    qry.SetName("qrySituacao");
    qry.SetConnection(&con);
    qry.SQL().SetText("SELECT\n  SIT.*\nFROM\n  SITUACAO SIT\nORDER BY\n  SIT.ID_SITUACAO");
    TField& id = qry.AddField("ID_SITUACAO", TFieldType::ftLargeint);
    id.Required = true;
    id.AutoGenerateValue = true;
    id.ProviderFlags = pfInUpdate | pfInWhere | pfInKey;
    TField& name = qry.AddField("NOME_SITUACAO", TFieldType::ftString, 100);
    name.Required = true;
    name.ProviderFlags = pfInUpdate;
    qry.AddField("LOGO_SITUACAO", TFieldType::ftBlob).ProviderFlags = pfInUpdate;
    qry.AddField("COR_SITUACAO", TFieldType::ftString, 100).ProviderFlags = pfInUpdate;
  }
  // Reads the situations and stands on AId.
  void Open(int64_t AId) {
    qry.Close();
    qry.Open();
    ASSERT_TRUE(qry.Locate("ID_SITUACAO", int64_t{AId}));
  }
  TField& Field(const std::string& AName) { return qry.FieldByName(AName); }
  // Edits the current record as a person typing would.
  void Type(const std::string& AName, const TValue& AValue) {
    qry.Edit();
    Field(AName).SetValue(AValue);
  }
  // The refusal a post meets, or nullptr when it is written.
  std::unique_ptr<ERecordChanged> PostRefusal() {
    try {
      qry.Post();
      return nullptr;
    } catch (const ERecordChanged& e) {
      return std::make_unique<ERecordChanged>(e);
    }
  }
};

TBytes Picture(size_t ASize, uint8_t ASeed) {
  TBytes b(ASize);
  for (size_t i = 0; i < ASize; ++i) b[i] = static_cast<uint8_t>(i * 31 + ASeed);
  return b;
}

class ConcurrentEditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Shared = new TTestDatabase(TAccess::Server); }
  static void TearDownTestSuite() {
    delete Shared;
    Shared = nullptr;
  }

  // A situation of the calling case's own, with a picture that spans more
  // than one blob segment and no colour; both clerks stand on it.
  int64_t NewRow() {
    b.Open(1);
    b.qry.Append();
    b.Field("NOME_SITUACAO").SetAsString("Original");
    b.Field("LOGO_SITUACAO").SetAsBytes(Picture(40000, 7));
    b.qry.Post();
    int64_t id = b.Field("ID_SITUACAO").AsLargeInt();
    a.Open(id);
    b.Open(id);
    return id;
  }
  static std::string Stored(int64_t AId, const std::string& AColumn) {
    return Shared->Scalar("SELECT " + AColumn +
                          " FROM SITUACAO WHERE ID_SITUACAO = " + std::to_string(AId));
  }

  static inline TTestDatabase* Shared = nullptr;
  TClerk a{*Shared};
  TClerk b{*Shared};
};

}  // namespace

TEST_F(ConcurrentEditTest, ASaveOfARecordChangedSinceItWasReadIsRefusedAndTheTypedValuesStay) {
  int64_t id = NewRow();
  b.Type("NOME_SITUACAO", std::string("Mudado por B"));
  b.qry.Post();

  a.Type("NOME_SITUACAO", std::string("Mudado por A"));
  auto refusal = a.PostRefusal();
  ASSERT_NE(refusal, nullptr);
  EXPECT_STREQ(refusal->what(), kChanged);
  EXPECT_EQ(refusal->Kind(), ERecordChanged::rcChanged);
  EXPECT_EQ(a.qry.State(), TDataSetState::dsEdit);
  EXPECT_TRUE(a.qry.Modified());
  EXPECT_TRUE(a.qry.RecordChanged());
  EXPECT_EQ(a.Field("NOME_SITUACAO").AsString(), "Mudado por A");
  EXPECT_EQ(Stored(id, "NOME_SITUACAO"), "Mudado por B");
  // Saving again changes nothing: the record is still not the one read.
  EXPECT_NE(a.PostRefusal(), nullptr);
  EXPECT_EQ(Stored(id, "NOME_SITUACAO"), "Mudado por B");

  // Cancelling shows the record as it is now; the clerk decides and saves.
  a.qry.Cancel();
  EXPECT_EQ(a.qry.State(), TDataSetState::dsBrowse);
  EXPECT_FALSE(a.qry.RecordChanged());
  EXPECT_EQ(a.Field("NOME_SITUACAO").AsString(), "Mudado por B");
  EXPECT_EQ(a.qry.RowText(a.qry.RecNo(), a.Field("NOME_SITUACAO")), "Mudado por B");
  EXPECT_EQ(a.Field("ID_SITUACAO").AsLargeInt(), id);
  a.Type("NOME_SITUACAO", std::string("Decidido por A"));
  EXPECT_EQ(a.PostRefusal(), nullptr);
  EXPECT_EQ(Stored(id, "NOME_SITUACAO"), "Decidido por A");

  // B, who read before A's save, is refused in turn; RefreshRecord reads
  // the record again whether or not an edit is pending.
  b.Type("COR_SITUACAO", std::string("#000000"));
  b.Type("NOME_SITUACAO", std::string("Outra de B"));
  EXPECT_NE(b.PostRefusal(), nullptr);
  b.qry.RefreshRecord();
  EXPECT_EQ(b.qry.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(b.Field("NOME_SITUACAO").AsString(), "Decidido por A");
  EXPECT_TRUE(b.Field("COR_SITUACAO").IsNull());
  Shared->Exec("UPDATE SITUACAO SET COR_SITUACAO = '#abcdef' WHERE ID_SITUACAO = " +
               std::to_string(id));
  b.qry.RefreshRecord();
  EXPECT_EQ(b.Field("COR_SITUACAO").AsString(), "#abcdef");
  EXPECT_EQ(b.Field("LOGO_SITUACAO").AsBytes(), Picture(40000, 7));
}

// What the other clerk changed against what this clerk writes: a field this
// save writes must still hold what was read, compared exactly (nulls, blanks,
// case, accents, blob bytes); changes to other fields are kept beside it.
TEST_F(ConcurrentEditTest, WhatCountsAsAChangeOfAWrittenField) {
  auto sql = [](const std::string& ASet) {
    return [ASet](int64_t AId) {
      Shared->Exec("UPDATE SITUACAO SET " + ASet + " WHERE ID_SITUACAO = " + std::to_string(AId));
    };
  };
  auto picture = [this](const TBytes& ABytes) {
    return [this, ABytes](int64_t) {
      b.qry.Edit();
      if (ABytes.empty())
        b.Field("LOGO_SITUACAO").Clear();
      else
        b.Field("LOGO_SITUACAO").SetAsBytes(ABytes);
      b.qry.Post();
    };
  };
  TBytes oneByteOff = Picture(40000, 7);
  oneByteOff.back() ^= 1;
  // kept: a column and the value it holds after a save that went through
  // (both changes stay).
  struct Case {
    const char* what;
    std::function<void(int64_t)> other;
    const char* field;
    TValue typed;
    bool refused;
    const char* keptColumn;
    const char* keptValue;
  };
  const Case cases[] = {
      {"another field changed", sql("COR_SITUACAO = '#111111'"), "NOME_SITUACAO",
       std::string("Por A"), false, "NOME_SITUACAO || ' ' || COR_SITUACAO", "Por A #111111"},
      {"a null given a value", sql("COR_SITUACAO = '#111111'"), "COR_SITUACAO",
       std::string("#222222"), true, "", ""},
      {"a null left null", sql("NOME_SITUACAO = 'Outro'"), "COR_SITUACAO", std::string("#222222"),
       false, "NOME_SITUACAO || ' ' || COR_SITUACAO", "Outro #222222"},
      {"a blank added at the end", sql("NOME_SITUACAO = 'Original '"), "NOME_SITUACAO",
       std::string("Por A"), true, "", ""},
      {"the case changed", sql("NOME_SITUACAO = 'ORIGINAL'"), "NOME_SITUACAO", std::string("Por A"),
       true, "", ""},
      {"an accent added", sql("NOME_SITUACAO = 'Originál'"), "NOME_SITUACAO", std::string("Por A"),
       true, "", ""},
      {"the same value written again", sql("NOME_SITUACAO = 'Original'"), "NOME_SITUACAO",
       std::string("Por A"), false, "NOME_SITUACAO", "Por A"},
      {"a picture's last byte changed", picture(oneByteOff), "LOGO_SITUACAO",
       TValue{Picture(100, 1)}, true, "", ""},
      {"a picture removed", picture({}), "LOGO_SITUACAO", TValue{Picture(100, 1)}, true, "", ""},
      {"a picture changed, a name written", picture(oneByteOff), "NOME_SITUACAO",
       std::string("Por A"), false, "NOME_SITUACAO || ' ' || OCTET_LENGTH(LOGO_SITUACAO)",
       "Por A 40000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t id = NewRow();
    c.other(id);
    std::string theirs = Stored(id, c.field);
    a.Type(c.field, c.typed);
    auto refusal = a.PostRefusal();
    EXPECT_EQ(refusal != nullptr, c.refused);
    if (c.refused) {
      EXPECT_EQ(a.qry.State(), TDataSetState::dsEdit);
      EXPECT_EQ(a.Field(c.field).Value(), c.typed);
      EXPECT_EQ(Stored(id, c.field), theirs);
      a.qry.Cancel();
      EXPECT_EQ(a.Field(c.field).AsString(), theirs);
    } else {
      EXPECT_EQ(a.qry.State(), TDataSetState::dsBrowse);
      EXPECT_EQ(Stored(id, c.keptColumn), c.keptValue);
      // The saved record shows what is stored, the other's change included.
      for (const char* column : {"NOME_SITUACAO", "COR_SITUACAO"})
        EXPECT_EQ(a.Field(column).AsString(), Stored(id, column)) << column;
    }
  }
}

TEST_F(ConcurrentEditTest, APictureStoredAgainWithTheSameBytesIsNoChange) {
  int64_t id = NewRow();
  // B's save writes a new blob holding the very bytes A read.
  b.Type("LOGO_SITUACAO", TValue{Picture(10, 0)});
  b.qry.Post();
  b.Type("LOGO_SITUACAO", TValue{Picture(40000, 7)});
  b.qry.Post();
  a.Type("LOGO_SITUACAO", TValue{Picture(100, 1)});
  a.Type("NOME_SITUACAO", std::string("Com outra figura"));
  EXPECT_EQ(a.PostRefusal(), nullptr);
  b.Open(id);
  EXPECT_EQ(b.Field("LOGO_SITUACAO").AsBytes(), Picture(100, 1));
  EXPECT_EQ(b.Field("NOME_SITUACAO").AsString(), "Com outra figura");
}

TEST_F(ConcurrentEditTest, ASaveOfARecordDeletedSinceItWasReadIsRefusedAndCancelDropsIt) {
  int64_t id = NewRow();
  int count = a.qry.RecordCount();
  b.qry.Delete();
  a.Type("NOME_SITUACAO", std::string("Mudado por A"));
  auto refusal = a.PostRefusal();
  ASSERT_NE(refusal, nullptr);
  EXPECT_STREQ(refusal->what(), kDeleted);
  EXPECT_EQ(refusal->Kind(), ERecordChanged::rcDeleted);
  EXPECT_EQ(a.qry.State(), TDataSetState::dsEdit);
  EXPECT_EQ(a.Field("NOME_SITUACAO").AsString(), "Mudado por A");
  EXPECT_EQ(
      Shared->Scalar("SELECT COUNT(*) FROM SITUACAO WHERE ID_SITUACAO = " + std::to_string(id)),
      "0");
  a.qry.Cancel();
  EXPECT_EQ(a.qry.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(a.qry.RecordCount(), count - 1);
  EXPECT_FALSE(a.qry.Locate("ID_SITUACAO", int64_t{id}));
}

// A delete is refused when the record changed since it was read (nothing
// deleted, the record shown as it is now); one already deleted is gone.
TEST_F(ConcurrentEditTest, DeletingARecordChangedOrDeletedSinceItWasRead) {
  int64_t id = NewRow();
  b.Type("COR_SITUACAO", std::string("#333333"));
  b.qry.Post();
  try {
    a.qry.Delete();
    FAIL() << "a record changed meanwhile must not be deleted";
  } catch (const ERecordChanged& e) {
    EXPECT_STREQ(e.what(), kNotDeleted);
    EXPECT_EQ(e.Kind(), ERecordChanged::rcChangedNotDeleted);
  }
  EXPECT_EQ(Stored(id, "COR_SITUACAO"), "#333333");
  EXPECT_EQ(a.Field("ID_SITUACAO").AsLargeInt(), id);
  EXPECT_EQ(a.Field("COR_SITUACAO").AsString(), "#333333");
  // Seen, and deleted.
  a.qry.Delete();
  EXPECT_EQ(Stored(id, "ID_SITUACAO"), "");

  int64_t other = NewRow();
  int count = a.qry.RecordCount();
  b.qry.Delete();
  a.qry.Delete();
  EXPECT_EQ(a.qry.RecordCount(), count - 1);
  EXPECT_FALSE(a.qry.Locate("ID_SITUACAO", int64_t{other}));
}

// The existing retry of a write that met another's save of the same record
// still merges a change of another field (the Firebird tests); when the other
// save wrote the same field, the retry is refused instead of overwriting it.
TEST_F(ConcurrentEditTest, ASaveWaitingForAnotherSaveOfTheSameFieldIsRefusedAfterIt) {
  int64_t id = NewRow();
  a.Type("NOME_SITUACAO", std::string("Mudado por A"));
  THeldWrite other(a.con,
                   "UPDATE SITUACAO SET NOME_SITUACAO = 'Gravado antes' WHERE ID_SITUACAO = " +
                       std::to_string(id));
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Commit();
  });
  auto refusal = a.PostRefusal();
  commit.join();
  EXPECT_NE(refusal, nullptr);
  EXPECT_EQ(a.qry.State(), TDataSetState::dsEdit);
  EXPECT_EQ(Stored(id, "NOME_SITUACAO"), "Gravado antes");
}

// A saved record holds what the database keeps, not what was typed: a time
// is kept to the server's precision, so the next save of the same record
// compares with what the server returns and is not refused.
TEST_F(ConcurrentEditTest, ASavedRecordHoldsTheStoredValuesAndSavesAgain) {
  TQuery q;
  q.SetConnection(&a.con);
  q.SQL().SetText(
      "SELECT SOL.*, SIT.NOME_SITUACAO FROM SOLICITACAO SOL\n"
      "  LEFT JOIN SITUACAO SIT ON SIT.ID_SITUACAO = SOL.ID_SITUACAO\n"
      "WHERE SOL.ID_SITUACAO = :P_SITUACAO ORDER BY SOL.ID_SOLICITACAO");
  q.ParamByName("P_SITUACAO").SetAsLargeInt(1);
  q.Open();
  q.FieldByName("NOME_SITUACAO").ProviderFlags = 0;
  q.FieldByName("ID_SOLICITACAO").ProviderFlags |= pfInKey;
  q.FieldByName("ID_SOLICITACAO").AutoGenerateValue = true;
  // Not a whole number of milliseconds.
  const TDateTime when = EncodeDate(2026, 3, 9) + 0.123456789123;
  q.Append();
  q.FieldByName("DATA_SOLICITACAO").SetAsDateTime(when);
  q.FieldByName("SOLICITACAO").SetAsString("Lâmpada queimada");
  for (const char* ref : {"ID_USUARIO", "ID_PREFEITURA", "ID_SITUACAO", "ID_TIPO", "ID_UNIDADE"})
    q.FieldByName(ref).SetAsLargeInt(1);
  q.Post();
  const std::string key = q.FieldByName("ID_SOLICITACAO").AsString();
  TDateTime stored = q.FieldByName("DATA_SOLICITACAO").AsDateTime();
  EXPECT_NE(stored, when);
  EXPECT_NEAR(stored, when, 0.001 / 86400);
  q.Edit();
  q.FieldByName("DATA_SOLICITACAO").SetAsDateTime(when + 1);
  EXPECT_NO_THROW(q.Post());
  q.Edit();
  q.FieldByName("DATA_SOLICITACAO").SetAsDateTime(when + 2);
  q.FieldByName("SOLICITACAO").SetAsString("Lâmpada queimada de novo");
  EXPECT_NO_THROW(q.Post());
  EXPECT_EQ(Shared->Scalar("SELECT SOLICITACAO FROM SOLICITACAO WHERE ID_SOLICITACAO = " + key),
            "Lâmpada queimada de novo");

  // Read again through the query's own SQL (its join and its parameter):
  // the joined name follows the other clerk's change.
  Shared->Exec("UPDATE SOLICITACAO SET ID_SITUACAO = 2 WHERE ID_SOLICITACAO = " + key);
  Shared->Exec("UPDATE SITUACAO SET NOME_SITUACAO = 'Reaberta' WHERE ID_SITUACAO = 1");
  ASSERT_TRUE(q.Locate("ID_SOLICITACAO", TValue{std::stoll(key)}));
  q.RefreshRecord();
  // No longer of the query's situation: it leaves the dataset.
  EXPECT_FALSE(q.Locate("ID_SOLICITACAO", TValue{std::stoll(key)}));
  q.First();
  q.RefreshRecord();
  EXPECT_EQ(q.FieldByName("NOME_SITUACAO").AsString(), "Reaberta");
}
