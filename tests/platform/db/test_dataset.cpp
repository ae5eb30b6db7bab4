// The dataset framework on in-memory rows: states, required fields, data
// source notifications, the filter language, display formats and WIN1252.
#include <gtest/gtest.h>

#include "platform/db/DB.h"
#include "platform/db/DBFilter.h"
#include "platform/db/Win1252.h"

using namespace db;

namespace {

// A request-like dataset with a few rows.
struct Requests {
  // Rows are stored in the order added, with IDs 1 to 5 and ID_SITUACAO values 1, 2, 1, 3, 2; the
  // filter and row-access tests below count on these values.
  TMemDataSet ds;
  TDataSource src;
  // Fields are defined first, then the data source is attached and the dataset opened, because
  // rows can only be appended once it is open.
  Requests() {
    ds.SetName("qryTeste");
    // The key is both Required and AutoGenerateValue; the required-field test shows that an empty
    // key on insert is not refused, while the required description is.
    TField& id = ds.AddField("ID_SOLICITACAO", TFieldType::ftLargeint);
    id.DisplayLabel = "Controle";
    // Eight zeros pad to eight digits, so ID 5 displays as "00000005"; RowText ignores this format
    // and gives "5".
    id.DisplayFormat = "00000000";
    id.Required = true;
    id.AutoGenerateValue = true;
    // This label, not the field name, is what the required-field error message quotes.
    ds.AddField("SOLICITACAO", TFieldType::ftString, 100).DisplayLabel = "Descrição";
    ds.FieldByName("SOLICITACAO").Required = true;
    ds.AddField("ID_SITUACAO", TFieldType::ftLargeint);
    ds.AddField("DATA_SOLICITACAO", TFieldType::ftDateTime);
    src.SetDataSet(&ds);
    ds.Open();
    Add(1, "Falta d'agua no bairro", 1, EncodeDate(2026, 1, 5));
    Add(2, "Buraco na rua", 2, EncodeDate(2026, 2, 1));
    Add(3, "Falta de luz", 1, EncodeDate(2026, 3, 9));
    Add(4, "Árvore caída", 3, EncodeDate(2026, 4, 2));
    Add(5, "Pedido_especial 100%", 2, EncodeDate(2026, 5, 7));
    // After the last Post the cursor sits on row 5; returning to row 1 is what lets EditLink start
    // with the first description.
    ds.First();
  }
  // Each Post validates the Required fields, which always hold values here, so every call leaves
  // the dataset back in browse mode.
  void Add(int64_t id, const std::string& text, int64_t sit, TDateTime when) {
    ds.Append();
    ds.FieldByName("ID_SOLICITACAO").SetAsLargeInt(id);
    ds.FieldByName("SOLICITACAO").SetAsString(text);
    ds.FieldByName("ID_SITUACAO").SetAsLargeInt(sit);
    ds.FieldByName("DATA_SOLICITACAO").SetAsDateTime(when);
    ds.Post();
  }
  // Walks with First/Next, so it moves the cursor; when the dataset is filtered it yields only the
  // visible rows, in stored order.
  std::vector<int64_t> Ids() {
    std::vector<int64_t> ids;
    for (ds.First(); !ds.Eof(); ds.Next())
      ids.push_back(ds.FieldByName("ID_SOLICITACAO").AsLargeInt());
    return ids;
  }
};

}  // namespace

// Edit on an empty dataset switches to insert instead of failing, so Post then adds the first row.
TEST(DataSet, EditOnEmptyDataSetStartsInsert) {
  TMemDataSet ds;
  ds.AddField("NOME", TFieldType::ftString, 100);
  ds.Open();
  ASSERT_TRUE(ds.IsEmpty());
  ds.Edit();
  EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
  ds.FieldByName("NOME").SetAsString("Secretaria");
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("NOME").AsString(), "Secretaria");
}

TEST(DataSet, RequiredFieldRefusedWithLabelAndRowStaysEditing) {
  Requests r;
  // Insert: the generated key may stay empty, the description may not.
  r.ds.Append();
  // Post must throw; reaching FAIL means the empty required description was accepted.
  try {
    r.ds.Post();
    FAIL() << "post should be refused";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Campo 'Descrição' deve ter um valor");
  }
  // A refused Post keeps the insert open so the user can complete it; Cancel then drops the
  // appended row, leaving 5.
  EXPECT_EQ(r.ds.State(), TDataSetState::dsInsert);
  r.ds.Cancel();
  EXPECT_EQ(r.ds.RecordCount(), 5);

  // Edit: clearing the text (an empty text is no value) is refused too.
  r.ds.First();
  r.ds.Edit();
  // An empty string counts as no value for Required, so this Post is refused exactly like a null.
  r.ds.FieldByName("SOLICITACAO").SetAsString("");
  EXPECT_THROW(r.ds.Post(), EDatabaseError);
  EXPECT_EQ(r.ds.State(), TDataSetState::dsEdit);
  r.ds.Cancel();
  EXPECT_EQ(r.ds.FieldByName("SOLICITACAO").AsString(), "Falta d'agua no bairro");
}

TEST(DataSet, SettingAFieldOutsideEditOrReadOnlyIsRefused) {
  Requests r;
  // Requests leaves the dataset in browse mode, where writing a field throws; ReadOnly throws even
  // in edit mode.
  EXPECT_THROW(r.ds.FieldByName("SOLICITACAO").SetAsString("x"), EDatabaseError);
  r.ds.FieldByName("ID_SITUACAO").ReadOnly = true;
  r.ds.Edit();
  EXPECT_THROW(r.ds.FieldByName("ID_SITUACAO").SetAsLargeInt(9), EDatabaseError);
}

TEST(DataSet, DataSourceReportsStateAndDataChanges) {
  Requests r;
  std::vector<TDataSetState> states;
  int dataChanges = 0;
  TField* changedField = nullptr;
  // Records the source's state at each state notification, giving the transition sequence checked
  // at the end.
  r.src.OnStateChange = [&](core::TComponent*) { states.push_back(r.src.State()); };
  // The field argument is non-null only for a single field's change; changedField keeps the last
  // non-null one, so later record-wide notifications leave it as it was.
  r.src.OnDataChange = [&](core::TComponent*, TField* f) {
    ++dataChanges;
    if (f) changedField = f;
  };
  // Scrolling gives a data change but no state change, so it adds nothing to states.
  r.ds.Next();
  EXPECT_GE(dataChanges, 1);
  r.ds.Append();
  r.ds.FieldByName("SOLICITACAO").SetAsString("Nova");
  EXPECT_EQ(changedField, &r.ds.FieldByName("SOLICITACAO"));
  r.ds.Cancel();
  // Edit followed by a Post that changed nothing still returns to browse, giving the dsEdit and
  // dsBrowse entries.
  r.ds.Edit();
  r.ds.Post();
  r.ds.Close();
  EXPECT_EQ(states, (std::vector<TDataSetState>{TDataSetState::dsInsert, TDataSetState::dsBrowse,
                                                TDataSetState::dsEdit, TDataSetState::dsBrowse,
                                                TDataSetState::dsInactive}));
}

namespace {
// A field link as a data-aware edit uses it.
struct EditLink {
  // Mirrors a data-aware control: OnDataChange copies the field into text, OnUpdateData writes
  // text back when the dataset posts.
  TFieldDataLink link;
  std::string text;
  int editingChanges = 0;
  // The handlers are set before binding, so the data change raised by SetDataSource/SetFieldName
  // already fills text with the current row.
  EditLink(TDataSource& src, const std::string& field) {
    link.OnDataChange = [this] { text = link.Field() ? link.Field()->AsString() : ""; };
    link.OnUpdateData = [this] { link.Field()->SetAsString(text); };
    link.OnEditingChange = [this] { ++editingChanges; };
    link.SetDataSource(&src);
    link.SetFieldName(field);
  }
  // link.Edit() must put the dataset into edit mode; Modified marks the link so its text is
  // written through OnUpdateData on Post.
  void Type(const std::string& t) {
    ASSERT_TRUE(link.Edit());
    text = t;
    link.Modified();
  }
};
}  // namespace

TEST(DataSet, FieldDataLinkEditsAndWritesOnPost) {
  Requests r;
  EditLink edit(r.src, "SOLICITACAO");
  EXPECT_EQ(edit.text, "Falta d'agua no bairro");
  edit.Type("Falta d'água no bairro");
  EXPECT_EQ(r.ds.State(), TDataSetState::dsEdit);
  // One edit start gives exactly one editing change.
  EXPECT_EQ(edit.editingChanges, 1);
  // Post calls the link's OnUpdateData, which writes the typed text into the field before the row
  // is stored.
  r.ds.Post();
  EXPECT_EQ(r.ds.FieldByName("SOLICITACAO").AsString(), "Falta d'água no bairro");
  r.ds.Next();
  EXPECT_EQ(edit.text, "Buraco na rua");
  // Freeing the data source detaches the link.
  r.src.SetDataSet(nullptr);
  EXPECT_FALSE(edit.link.Active());
}

// Each filter is applied to the five rows and must yield exactly the listed IDs. A doubled quote
// is a literal quote; "_" matches one character even when it is an accented one, so "_rvore%"
// matches the row starting with Á; "%100%%" needs the text to contain 100; every description has
// an "a", so NOT LIKE '%a%' keeps none; the date literal is read day-first.
TEST(Filter, LanguageCases) {
  struct Case {
    const char* filter;
    std::vector<int64_t> ids;
  } cases[] = {
      {"SOLICITACAO LIKE '%d''agua%'", {1}},
      {"SOLICITACAO LIKE 'Falta%'", {1, 3}},
      {"SOLICITACAO LIKE 'falta%'", {}},  // case matters
      {"SOLICITACAO LIKE '%_rvore%'", {4}},
      {"SOLICITACAO LIKE '_rvore%'", {4}},  // _ is one character, accented or not
      {"SOLICITACAO LIKE 'Buraco na ru_'", {2}},
      {"SOLICITACAO LIKE '%100%%'", {5}},
      {"SOLICITACAO NOT LIKE '%a%'", {}},
      {"ID_SITUACAO = 1", {1, 3}},
      {"ID_SITUACAO <> 1 AND ID_SOLICITACAO >= 4", {4, 5}},
      {"(ID_SITUACAO = 2 OR ID_SITUACAO = 3) AND NOT ID_SOLICITACAO = 5", {2, 4}},
      {"ID_SITUACAO IN (2, 3)", {2, 4, 5}},
      {"DATA_SOLICITACAO < '01/03/2026'", {1, 2}},
      {"SOLICITACAO = 'Buraco na rua'", {2}},
      {"ID_SITUACAO IS NULL", {}},
      {"ID_SITUACAO IS NOT NULL AND [ID_SOLICITACAO] < 2", {1}},
  };
  Requests r;
  for (const Case& c : cases) {
    // Filtered is switched off after each case so the next one starts from all five rows, which
    // the final check confirms.
    r.ds.SetFilter(c.filter);
    r.ds.SetFiltered(true);
    EXPECT_EQ(r.Ids(), c.ids) << c.filter;
    r.ds.SetFiltered(false);
  }
  EXPECT_EQ(r.Ids().size(), 5u);
}

TEST(Filter, ErrorsAreClearAndLeaveTheDataSetUsable) {
  // The filters are an unterminated quote, an unknown field, a missing operand and an unbalanced
  // parenthesis.
  const char* bad[] = {"SOLICITACAO LIKE 'aberto", "NAO_EXISTE = 1",
                       "ID_SITUACAO = ", "(ID_SITUACAO = 1"};
  Requests r;
  r.ds.SetFiltered(true);
  for (const char* f : bad) {
    // With Filtered already on, a rejected SetFilter must throw and leave all five rows visible.
    EXPECT_THROW(r.ds.SetFilter(f), EDatabaseError) << f;
    EXPECT_EQ(r.ds.RecordCount(), 5) << f;
  }
  try {
    r.ds.SetFilter("NAO_EXISTE = 1");
  } catch (const EDatabaseError& e) {
    // The message names the unknown field.
    EXPECT_NE(std::string(e.what()).find("NAO_EXISTE"), std::string::npos);
  }
}

TEST(Filter, PostedRowThatFailsTheFilterLeavesTheView) {
  Requests r;
  r.ds.SetFilter("ID_SITUACAO = 1");
  r.ds.SetFiltered(true);
  ASSERT_EQ(r.ds.RecordCount(), 2);
  r.ds.First();
  r.ds.Edit();
  r.ds.FieldByName("ID_SITUACAO").SetAsLargeInt(2);
  // Row 1 now has situation 2, no longer matches the filter and drops out of the view after Post.
  r.ds.Post();
  EXPECT_EQ(r.Ids(), (std::vector<int64_t>{3}));
}

// "0" is a required digit and "#" an optional one; grouping prints "." and the decimal point
// prints ",". 123456789 overflows the eight zeros and keeps all nine digits; 2.5 under "0.##"
// drops the unused digit; -7 puts the sign after the literal prefix.
TEST(Format, DisplayFormats) {
  struct Case {
    const char* fmt;
    double value;
    const char* text;
  } cases[] = {
      {"00000000", 42, "00000042"},     {"00000000", 123456789, "123456789"},
      {"#,##0.00", 1234.5, "1.234,50"}, {"0.##", 2.5, "2,5"},
      {"R$ #,##0.00", -7, "R$ -7,00"},  {"0", 0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.fmt, c.value), c.text) << c.fmt;
  EXPECT_EQ(FormatInteger("00000000", 42), "00000042");
  Requests r;
  r.ds.Last();
  // Last is ID 5, padded by the field's DisplayFormat; the date field has no format and shows
  // day-first.
  EXPECT_EQ(r.ds.FieldByName("ID_SOLICITACAO").DisplayText(), "00000005");
  EXPECT_EQ(r.ds.FieldByName("DATA_SOLICITACAO").DisplayText(), "07/05/2026");
}

TEST(Win1252, RoundTripAndRefusal) {
  // Each text is within the code page, so converting there and back must return it unchanged.
  for (const char* text : {"€", "ç", "Situação", "“aspas” – travessão", "ÿŸœŒ"})
    EXPECT_EQ(Win1252ToUtf8(Utf8ToWin1252(text)), text) << text;
  EXPECT_EQ(Utf8ToWin1252("€"), "\x80");
  EXPECT_EQ(Utf8ToWin1252("ç"), "\xE7");
  // Text outside the code page, and an incomplete UTF-8 sequence, fail FitsWin1252 and make the
  // conversion throw rather than store a substitute.
  for (const char* text : {"Ω", "日本", "😀", "\xC3"}) {
    EXPECT_FALSE(FitsWin1252(text)) << text;
    EXPECT_THROW(Utf8ToWin1252(text), EDatabaseError) << text;
  }
}

TEST(DateTime, TextRoundTrip) {
  TDateTime t;
  // Text is parsed day-first; DateTimeToStr drops the time part when it is midnight, as the
  // ISO-form case shows.
  ASSERT_TRUE(TryStrToDateTime("10/12/2026 14:30:05", t));
  EXPECT_EQ(DateTimeToStr(t), "10/12/2026 14:30:05");
  ASSERT_TRUE(TryStrToDateTime("2026-02-28", t));
  EXPECT_EQ(DateTimeToStr(t), "28/02/2026");
  // An impossible day, hour 25 and a non-date word make TryStrToDateTime return false rather than
  // throw.
  EXPECT_FALSE(TryStrToDateTime("30/02/2026", t));
  EXPECT_FALSE(TryStrToDateTime("10/12/2026 25:00", t));
  EXPECT_FALSE(TryStrToDateTime("ontem", t));
}

TEST(Filter, InsertInTheMiddleAndDeleteKeepTheFilteredViewInStep) {
  Requests r;
  r.ds.SetFilter("ID_SITUACAO = 1");
  r.ds.SetFiltered(true);
  ASSERT_EQ(r.Ids(), (std::vector<int64_t>{1, 3}));
  // Insert before row 3: the new row sits between 1 and 3 in the stored order.
  r.ds.Last();
  r.ds.Insert();
  r.ds.FieldByName("ID_SOLICITACAO").SetAsLargeInt(9);
  r.ds.FieldByName("SOLICITACAO").SetAsString("Inserida no meio");
  r.ds.FieldByName("ID_SITUACAO").SetAsLargeInt(1);
  r.ds.Post();
  // After Post the cursor stays on the new row.
  EXPECT_EQ(r.ds.FieldByName("ID_SOLICITACAO").AsLargeInt(), 9);
  EXPECT_EQ(r.Ids(), (std::vector<int64_t>{1, 9, 3}));
  // A row outside the filter inserted at the front leaves the view's rows as they were.
  r.ds.First();
  // First is row 1; the new row goes before it in storage but fails the filter, so the view still
  // shows 1, 9, 3.
  r.ds.Insert();
  r.ds.FieldByName("SOLICITACAO").SetAsString("Fora do filtro");
  r.ds.FieldByName("ID_SITUACAO").SetAsLargeInt(4);
  r.ds.Post();
  EXPECT_EQ(r.Ids(), (std::vector<int64_t>{1, 9, 3}));
  r.ds.Locate("ID_SOLICITACAO", int64_t{9});
  // Deleting row 9 removes it from both the view and storage: 5 rows plus 2 inserted minus 1
  // deleted gives 6.
  r.ds.Delete();
  EXPECT_EQ(r.Ids(), (std::vector<int64_t>{1, 3}));
  r.ds.SetFiltered(false);
  EXPECT_EQ(r.ds.RecordCount(), 6);
  std::vector<int64_t> all = r.Ids();
  EXPECT_EQ(all.size(), 6u);
  // all[0] is the unfiltered row inserted at the front, so row 1 moves to all[1].
  EXPECT_EQ(all[1], 1);  // the unfiltered row inserted before the first one
}

TEST(DataSet, ManyAppendsInMemory) {
  TMemDataSet ds;
  ds.AddField("N", TFieldType::ftLargeint);
  ds.Open();
  // 20000 appends check that appending stays usable in bulk, and that First/Last reach the first
  // and last values.
  for (int64_t i = 0; i < 20000; ++i) {
    ds.Append();
    ds.Fields(0).SetAsLargeInt(i);
    ds.Post();
  }
  EXPECT_EQ(ds.RecordCount(), 20000);
  ds.First();
  EXPECT_EQ(ds.Fields(0).AsLargeInt(), 0);
  ds.Last();
  EXPECT_EQ(ds.Fields(0).AsLargeInt(), 19999);
}

namespace {
// Counts everything a reader must not cause.
struct Quiet {
  // Assigning these handlers replaces any earlier ones on the dataset and the source, so only
  // events raised after construction are counted.
  int scrolls = 0, dataChanges = 0, stateChanges = 0;
  Quiet(Requests& r) {
    r.ds.AfterScroll = [this](TDataSet&) { ++scrolls; };
    r.src.OnDataChange = [this](core::TComponent*, TField*) { ++dataChanges; };
    r.src.OnStateChange = [this](core::TComponent*) { ++stateChanges; };
  }
  void ExpectNothing() const {
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(dataChanges, 0);
    EXPECT_EQ(stateChanges, 0);
  }
};

std::vector<std::string> AllTexts(const TDataSet& ds, const TField& f) {
  std::vector<std::string> out;
  // Record numbers are one-based and run to RecordCount; RowText reads without moving the cursor.
  for (int rec = 1; rec <= ds.RecordCount(); ++rec) out.push_back(ds.RowText(rec, f));
  return out;
}
}  // namespace

TEST(RowAccess, BrowseReadsEveryRowWithoutMovingTheCursor) {
  Requests r;
  // The cursor is placed on row 3 so the test can show it never moves.
  r.ds.SetRecNo(3);
  Quiet q(r);
  TField& id = r.ds.FieldByName("ID_SOLICITACAO");
  TField& text = r.ds.FieldByName("SOLICITACAO");
  for (int rec = 1; rec <= 5; ++rec) {
    // Both the field and its index address the same value.
    EXPECT_EQ(r.ds.RowValue(rec, id), TValue{int64_t{rec}});
    EXPECT_EQ(r.ds.RowValue(rec, id.Index()), TValue{int64_t{rec}});
    EXPECT_FALSE(r.ds.RowIsNull(rec, id));
  }
  EXPECT_EQ(r.ds.RowText(4, text), "Árvore caída");
  EXPECT_EQ(r.ds.RowDisplayText(2, id), "00000002");
  // RowText is the raw value; RowDisplayText applies DisplayFormat.
  EXPECT_EQ(r.ds.RowText(2, id), "2");
  EXPECT_EQ(r.ds.RowDisplayText(5, r.ds.FieldByName("DATA_SOLICITACAO")), "07/05/2026");
  // Outside the rows: null, never an error.
  for (int rec : {0, -1, 6, 1000}) {
    EXPECT_TRUE(IsNullValue(r.ds.RowValue(rec, id))) << rec;
    EXPECT_TRUE(r.ds.RowIsNull(rec, id)) << rec;
    EXPECT_EQ(r.ds.RowDisplayText(rec, id), "") << rec;
  }
  EXPECT_TRUE(IsNullValue(r.ds.RowValue(1, 99)));
  EXPECT_EQ(r.ds.RecNo(), 3);
  EXPECT_EQ(r.ds.FieldByName("ID_SOLICITACAO").AsLargeInt(), 3);
  q.ExpectNothing();

  // A field of another dataset is refused.
  TMemDataSet other;
  TField& foreign = other.AddField("ID_SOLICITACAO", TFieldType::ftLargeint);
  // A field object from another dataset throws even when its name matches.
  EXPECT_THROW(r.ds.RowValue(1, foreign), EDatabaseError);
  r.ds.Close();
  // A closed dataset reads as null.
  EXPECT_TRUE(IsNullValue(r.ds.RowValue(1, 0)));
}

TEST(RowAccess, RecordNumbersCountTheFilteredRows) {
  Requests r;
  r.ds.SetFilter("ID_SITUACAO = 1 OR ID_SITUACAO = 3");
  r.ds.SetFiltered(true);
  TField& id = r.ds.FieldByName("ID_SOLICITACAO");
  ASSERT_EQ(r.ds.RecordCount(), 3);
  std::vector<int64_t> ids;
  // With the filter, record numbers 1 to 3 name rows 1, 3 and 4; number 4 is past the view and
  // reads null.
  for (int rec = 1; rec <= r.ds.RecordCount(); ++rec)
    ids.push_back(std::get<int64_t>(r.ds.RowValue(rec, id)));
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 3, 4}));
  EXPECT_TRUE(IsNullValue(r.ds.RowValue(4, id)));
  // The same numbers move the cursor to the same rows.
  r.ds.SetRecNo(2);
  // SetRecNo uses the same numbering, so record 2 is ID 3.
  EXPECT_EQ(id.AsLargeInt(), 3);
}

TEST(RowAccess, EditedRecordReadsWithItsEditedValuesAndStaysInEdit) {
  Requests r;
  r.ds.SetRecNo(2);
  r.ds.Edit();
  r.ds.FieldByName("SOLICITACAO").SetAsString("Buraco na rua (editado)");
  r.ds.FieldByName("ID_SITUACAO").Clear();
  // Quiet is built after the edit starts, so only events from the reads below are counted.
  Quiet q(r);
  TField& text = r.ds.FieldByName("SOLICITACAO");
  // The current record in edit reads from its edit buffer, including the cleared field; other rows
  // read as stored.
  EXPECT_EQ(AllTexts(r.ds, text),
            (std::vector<std::string>{"Falta d'agua no bairro", "Buraco na rua (editado)",
                                      "Falta de luz", "Árvore caída", "Pedido_especial 100%"}));
  EXPECT_TRUE(r.ds.RowIsNull(2, r.ds.FieldByName("ID_SITUACAO")));
  EXPECT_FALSE(r.ds.RowIsNull(3, r.ds.FieldByName("ID_SITUACAO")));
  // Lookup reads the same way and leaves the edit alone.
  EXPECT_EQ(r.ds.Lookup("ID_SOLICITACAO", int64_t{2}, "SOLICITACAO"),
            TValue{std::string("Buraco na rua (editado)")});
  EXPECT_EQ(r.ds.Lookup("ID_SOLICITACAO", int64_t{4}, "SOLICITACAO"),
            TValue{std::string("Árvore caída")});
  EXPECT_EQ(r.ds.State(), TDataSetState::dsEdit);
  EXPECT_TRUE(r.ds.Modified());
  EXPECT_EQ(r.ds.RecNo(), 2);
  // The stored reads see the row as it is stored, the edit not at all.
  EXPECT_EQ(r.ds.StoredRowText(2, text), "Buraco na rua");
  EXPECT_EQ(r.ds.StoredRowValue(2, r.ds.FieldByName("ID_SITUACAO")), TValue{int64_t{2}});
  EXPECT_EQ(r.ds.StoredRowText(3, text), "Falta de luz");
  EXPECT_TRUE(IsNullValue(r.ds.StoredRowValue(6, text)));
  q.ExpectNothing();
  // Cancelling shows the stored values again.
  r.ds.Cancel();
  // Cancel discards the buffer, so RowText shows the stored text again.
  EXPECT_EQ(r.ds.RowText(2, text), "Buraco na rua");
}

TEST(RowAccess, InsertedRecordHasNoNumberAndTheStoredRowsStayReadable) {
  Requests r;
  r.ds.SetRecNo(4);
  r.ds.Append();
  r.ds.FieldByName("SOLICITACAO").SetAsString("Nova, ainda não salva");
  Quiet q(r);
  TField& text = r.ds.FieldByName("SOLICITACAO");
  // An unposted append is not counted and has record number 0; the row reads cover only the five
  // stored rows.
  EXPECT_EQ(r.ds.RecordCount(), 5);
  EXPECT_EQ(r.ds.RecNo(), 0);
  EXPECT_EQ(AllTexts(r.ds, text),
            (std::vector<std::string>{"Falta d'agua no bairro", "Buraco na rua", "Falta de luz",
                                      "Árvore caída", "Pedido_especial 100%"}));
  EXPECT_EQ(text.AsString(), "Nova, ainda não salva");
  EXPECT_EQ(r.ds.State(), TDataSetState::dsInsert);
  q.ExpectNothing();
  // The key is set so the row can be posted; Append adds it at the end, making it record 6.
  r.ds.FieldByName("ID_SOLICITACAO").SetAsLargeInt(6);
  r.ds.Post();
  EXPECT_EQ(r.ds.RecordCount(), 6);
  EXPECT_EQ(r.ds.RowText(6, text), "Nova, ainda não salva");
}

TEST(DataSet, ValuesSetByOnNewRecordAreNoChange) {
  Requests r;
  // Values set by OnNewRecord do not count as changes, so Modified stays false until a user-side
  // SetAsString.
  r.ds.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("ID_SITUACAO").SetAsLargeInt(1); };
  r.ds.Append();
  EXPECT_FALSE(r.ds.Modified());
  EXPECT_EQ(r.ds.FieldByName("ID_SITUACAO").AsLargeInt(), 1);
  r.ds.FieldByName("SOLICITACAO").SetAsString("x");
  EXPECT_TRUE(r.ds.Modified());
}

// What a pending edit or insert would drop: the fields whose value differs
// from the stored row (or from the values a new record started with), and
// those a control changed without writing them yet; nothing in browse mode
// or for an edit that changed nothing.
TEST(DataSet, PendingFieldsNameWhatAnEditChanges) {
  // PendingFields lists fields in field order, not in the order they were changed, as the expected
  // names show.
  Requests r;
  auto names = [&] {
    std::vector<std::string> out;
    for (const TField* f : r.ds.PendingFields()) out.push_back(f->FieldName());
    return out;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(names(), Names{});
  r.ds.SetRecNo(2);
  r.ds.Edit();
  EXPECT_EQ(names(), Names{});
  // Writing the value already stored leaves nothing pending.
  r.ds.FieldByName("SOLICITACAO").SetAsString("Buraco na rua");  // the same value
  EXPECT_EQ(names(), Names{});
  r.ds.FieldByName("DATA_SOLICITACAO").Clear();
  r.ds.FieldByName("SOLICITACAO").SetAsString("Buraco fundo");
  EXPECT_EQ(names(), (Names{"SOLICITACAO", "DATA_SOLICITACAO"}));
  // A control's change not yet in the record counts too.
  TFieldDataLink link;
  link.SetDataSource(&r.src);
  link.SetFieldName("ID_SITUACAO");
  // link.Modified marks ID_SITUACAO pending without writing it to the record.
  link.Modified();
  EXPECT_EQ(names(), (Names{"SOLICITACAO", "ID_SITUACAO", "DATA_SOLICITACAO"}));
  Quiet q(r);
  // Asking for the pending fields raises no event.
  r.ds.PendingFields();
  q.ExpectNothing();
  // Cancel clears both the changed values and the link's pending change.
  r.ds.Cancel();
  EXPECT_EQ(names(), Names{});

  // A new record: what it started with is no change.
  r.ds.OnNewRecord = [](TDataSet& ds) { ds.FieldByName("ID_SITUACAO").SetAsLargeInt(1); };
  r.ds.Append();
  EXPECT_EQ(names(), Names{});
  r.ds.FieldByName("SOLICITACAO").SetAsString("Nova");
  EXPECT_EQ(names(), Names{"SOLICITACAO"});
  // The field's value differs from what OnNewRecord gave it, so now it counts.
  r.ds.FieldByName("ID_SITUACAO").SetAsLargeInt(3);
  EXPECT_EQ(names(), (Names{"SOLICITACAO", "ID_SITUACAO"}));
}
