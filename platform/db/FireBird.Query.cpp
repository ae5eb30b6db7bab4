// Queries: reading the rows, writing posts and deletions, parameters.
#include "platform/db/FireBird.Query.h"

#include <algorithm>
#include <cmath>

#include "platform/db/FireBird.Client.h"
#include "platform/db/FireBird.SQLText.h"
#include "platform/db/Win1252.h"

namespace db {

using namespace Firebird;

int64_t TParam::AsLargeInt() const {
  if (auto i = std::get_if<int64_t>(&Value)) return *i;
  if (auto d = std::get_if<double>(&Value)) return static_cast<int64_t>(*d);
  return 0;
}

void TParam::SetAsLargeInt(int64_t AValue) {
  if (DataType == TFieldType::ftUnknown) DataType = TFieldType::ftLargeint;
  Value = AValue;
}

std::string TParam::AsString() const {
  if (auto s = std::get_if<std::string>(&Value)) return *s;
  if (auto i = std::get_if<int64_t>(&Value)) return std::to_string(*i);
  return "";
}

void TParam::SetAsString(const std::string& AValue) {
  if (DataType == TFieldType::ftUnknown) DataType = TFieldType::ftString;
  Value = AValue;
}

void TParam::SetAsFloat(double AValue) {
  if (DataType == TFieldType::ftUnknown) DataType = TFieldType::ftFloat;
  Value = AValue;
}

void TParam::SetAsDateTime(TDateTime AValue) {
  DataType = TFieldType::ftDateTime;
  Value = AValue;
}

TParam* TParams::FindParam(std::string_view AName) {
  for (TParam& p : FItems)
    if (core::SameText(p.Name, AName)) return &p;
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view AName) {
  TParam* p = FindParam(AName);
  if (!p) throw EDatabaseError("Parâmetro '" + std::string(AName) + "' não encontrado");
  return *p;
}

TParam& TParams::Add(const std::string& AName, TFieldType ADataType) {
  FItems.emplace_back(AName, ADataType);
  return FItems.back();
}

const core::TClassInfo& TQuery::StaticClass() {
  static core::TClassInfo info("TQuery", &TDataSet::StaticClass(), core::FactoryOf<TQuery>());
  return info;
}

TQuery::TQuery(core::TComponent* AOwner) : TDataSet(AOwner) {
  FSQL.OnChange = [this] { SQLChanged(); };
}

TQuery::~TQuery() {
  BeginDestroy();
  FSQL.OnChange = nullptr;
  SetConnection(nullptr);
}

void TQuery::SetConnection(TConnection* AConnection) {
  if (AConnection == FConnection) return;
  if (Active() && !Destroying()) Close();
  if (FConnection) {
    FConnection->DetachQuery(this);
    RemoveFreeNotification(FConnection);
  }
  FConnection = AConnection;
  if (FConnection) {
    FConnection->AttachQuery(this);
    FreeNotification(FConnection);
  }
}

void TQuery::Notification(core::TComponent* AComponent, core::TOperation AOperation) {
  TDataSet::Notification(AComponent, AOperation);
  if (AOperation == core::TOperation::opRemove && AComponent == FConnection) FConnection = nullptr;
}

void TQuery::SQLChanged() {
  if (Active()) Close();
  std::vector<std::string> names;
  ParseSqlParams(FSQL.Text(), names);
  TParams fresh;
  for (const std::string& n : names) {
    if (fresh.FindParam(n)) continue;
    if (TParam* old = FParams.FindParam(n))
      fresh.Add(old->Name, old->DataType).Value = old->Value;
    else
      fresh.Add(n, TFieldType::ftUnknown);
  }
  FParams = std::move(fresh);
}

TConnection& TQuery::CheckConnection() const {
  if (!FConnection) throw EDatabaseError(Name() + ": nenhuma conexão foi definida");
  if (!FConnection->Connected()) FConnection->Open();
  return *FConnection;
}

TOperation TQuery::Operation(TWork AWork) const {
  return {AWork, Name(), [this](const std::string& AColumn) {
            TField* f = FindField(AColumn);
            return f ? f->GetDisplayLabel() : std::string();
          }};
}

std::vector<std::pair<TFieldType, TValue>> TQuery::ParamValues(
    const std::vector<std::string>& ANames) {
  std::vector<std::pair<TFieldType, TValue>> values;
  for (const std::string& n : ANames) {
    TParam& p = FParams.ParamByName(n);
    values.emplace_back(p.DataType, p.Value);
  }
  return values;
}

namespace {

std::string QuoteIdent(const std::string& s) {
  return "\"" + s + "\"";
}

// A column's value as a field of type AType keeps it: the same value always
// compares equal however it was read.
TValue AsFieldValue(TValue AValue, TFieldType AType) {
  if (auto d = std::get_if<double>(&AValue);
      d && (AType == TFieldType::ftLargeint || AType == TFieldType::ftInteger ||
            AType == TFieldType::ftSmallint))
    return static_cast<int64_t>(std::llround(*d));
  if (auto i = std::get_if<int64_t>(&AValue); i && AType == TFieldType::ftFloat)
    return static_cast<double>(*i);
  if (auto s = std::get_if<std::string>(&AValue); s && AType == TFieldType::ftBlob)
    return TBytes(s->begin(), s->end());
  return AValue;
}

// Runs a statement that touches at most one row and may return values
// (RETURNING) in ATra. AOut receives the returned values, each as the field
// of the same position in AFields keeps it; the result is the number of
// rows the statement touched.
unsigned ExecuteOneRow(IAttachment* AAtt, ITransaction* ATra, const std::string& ASQL,
                       const std::vector<std::pair<TFieldType, TValue>>& AParams,
                       const std::vector<const TField*>& AFields, std::vector<TValue>& AOut) {
  TStatus st;
  TMessage in;
  BuildInput(AAtt, ATra, AParams, in);
  TRef<IStatement> stmt(AAtt->prepare(&st, ATra, 0, Utf8ToWin1252(ASQL).c_str(), SQL_DIALECT_V6,
                                      IStatement::PREPARE_PREFETCH_METADATA));
  TMessage out;
  out.Reset(stmt->getOutputMetadata(&st));
  bool returning = out.Meta->getCount(&st) > 0;
  stmt->execute(&st, ATra, in.Meta, in.Meta ? in.Buffer.data() : nullptr,
                returning ? out.Meta : nullptr, returning ? out.Buffer.data() : nullptr);
  auto touched = static_cast<unsigned>(stmt->getAffectedRecords(&st));
  AOut.clear();
  if (returning && touched > 0) {
    std::vector<TColumn> cols = DescribeColumns(out.Meta);
    for (size_t k = 0; k < AFields.size() && k < cols.size(); ++k)
      AOut.push_back(
          AsFieldValue(ReadColumn(cols[k], out.Buffer.data(), AAtt, ATra), AFields[k]->DataType()));
  }
  return touched;
}

}  // namespace

void TQuery::FetchRows(const std::string& ASQL,
                       const std::vector<std::pair<TFieldType, TValue>>& AParams,
                       std::vector<TRecord>& ARows) {
  TConnection& con = CheckConnection();
  const size_t before = ARows.size();
  RunAttached(con, Operation(TWork::Read), [&](IAttachment* att) {
    // A read run again after a new attachment starts over.
    ARows.erase(ARows.begin() + static_cast<std::ptrdiff_t>(before), ARows.end());
    TStatus st;
    TTransaction tra(att, false);
    TMessage in;
    BuildInput(att, tra.Get(), AParams, in);
    TRef<IStatement> stmt(att->prepare(&st, tra.Get(), 0, Utf8ToWin1252(ASQL).c_str(),
                                       SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA));
    TMessage out;
    out.Reset(stmt->getOutputMetadata(&st));
    std::vector<TColumn> cols = DescribeColumns(out.Meta);
    bool dynamic = FieldCount() == 0;
    for (unsigned i = 0; i < cols.size(); ++i) {
      std::string alias = Win1252ToUtf8(out.Meta->getAlias(&st, i));
      TField* f = FindField(alias);
      if (!f && dynamic) f = &AddDynamicField(alias, TypeOfColumn(cols[i]), cols[i].Length);
      if (f) {
        cols[i].FieldIndex = f->Index();
        cols[i].FieldType = f->DataType();
      }
    }
    for (int k = 0; k < FieldCount(); ++k) {
      if (Fields(k).FieldKind == TFieldKind::fkLookup) continue;  // never read
      bool found = std::any_of(cols.begin(), cols.end(),
                               [&](const TColumn& c) { return c.FieldIndex == k; });
      if (!found)
        throw EDatabaseError("campo " + std::string("'") + Fields(k).FieldName() +
                             "' não encontrado no resultado");
    }
    TRef<IResultSet> rs(stmt->openCursor(&st, tra.Get(), in.Meta,
                                         in.Meta ? in.Buffer.data() : nullptr, out.Meta, 0));
    std::vector<TValue> values(static_cast<size_t>(FieldCount()));
    unsigned char* buf = out.Buffer.data();
    while (rs->fetchNext(&st, buf) == IStatus::RESULT_OK) {
      for (const TColumn& c : cols) {
        if (c.FieldIndex < 0) continue;
        values[static_cast<size_t>(c.FieldIndex)] =
            AsFieldValue(ReadColumn(c, buf, att, tra.Get()), c.FieldType);
      }
      ARows.push_back(TRecord::Encode(values));
    }
    rs->close(&st);
    rs.Detach();
    tra.Commit();
  });
}

void TQuery::InternalOpen(std::vector<TRecord>& ARows) {
  CheckConnection();
  std::vector<std::string> names;
  std::string sql = ParseSqlParams(FSQL.Text(), names);
  if (sql.find_first_not_of(" \t\r\n") == std::string::npos)
    throw EDatabaseError(Name() + ": o comando SQL está vazio");
  FetchRows(sql, ParamValues(names), ARows);
}

bool TQuery::InternalRefreshRecord(std::vector<TValue>& AValues) {
  std::vector<TField*> keys = KeyFields();
  if (keys.empty()) return true;  // nothing tells the record apart: kept as read
  // The query's own SQL, narrowed to the record: joined columns are read
  // again too.
  std::vector<std::string> names;
  std::string sql = "SELECT * FROM (\n" + ParseSqlParams(FSQL.Text(), names) + "\n) WHERE ";
  auto params = ParamValues(names);
  for (size_t k = 0; k < keys.size(); ++k) {
    sql += (k ? " AND " : "") + QuoteIdent(keys[k]->FieldName()) + " = ?";
    params.emplace_back(keys[k]->DataType(), AValues[static_cast<size_t>(keys[k]->Index())]);
  }
  std::vector<TRecord> rows;
  FetchRows(sql, params, rows);
  if (rows.empty()) return false;
  AValues = rows.front().Decode(FieldTypes());
  return true;
}

std::string TQuery::EffectiveUpdateTable() const {
  if (!UpdateTableName.empty()) return UpdateTableName;
  return SqlBaseTable(FSQL.Text());
}

std::vector<TField*> TQuery::KeyFields() const {
  std::vector<TField*> keys;
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i).ProviderFlags & pfInKey) keys.push_back(&Fields(i));
  return keys;
}

// A post writes the changed fields (an insert: the filled ones) and reads
// back the record's fields as the store then holds them: the keys it
// assigned, the values as it keeps them (a time to its precision), what
// its triggers set and what others saved in fields this post does not
// write. The record held here is the stored one, and the next save
// compares against it. Blobs are kept as written or read.
//
// An edit is refused (ERecordChanged) when the record is gone or when a
// field it writes no longer holds the value read: the UPDATE returns the
// values it replaced, compared here with those read, and is rolled back
// when one differs. The comparison is of the values as read (bytes of text
// and blobs, nulls alike), free of the server's comparison rules (trailing
// blanks, collations, blobs). Fields the edit does not write may have been
// changed meanwhile: both changes are kept.
void TQuery::InternalPost(const std::vector<TValue>* AOld, std::vector<TValue>& AValues) {
  TConnection& con = CheckConnection();
  std::string table = EffectiveUpdateTable();
  if (table.empty())
    throw EDatabaseError(Name() + ": não foi possível determinar a tabela a gravar");
  std::vector<TField*> keys = KeyFields();
  if (AOld && keys.empty())
    throw EDatabaseError(Name() + ": não há campo chave para identificar o registro");

  std::vector<const TField*> written;
  for (int i = 0; i < FieldCount(); ++i) {
    const TField& f = Fields(i);
    if (!(f.ProviderFlags & pfInUpdate)) continue;
    bool writes = AOld ? AValues[i] != (*AOld)[i] : !IsNullValue(AValues[i]);
    if (writes) written.push_back(&f);
  }
  if (AOld && written.empty()) return;
  std::vector<const TField*> readBack;
  for (int i = 0; i < FieldCount(); ++i) {
    const TField& f = Fields(i);
    bool blob = f.DataType() == TFieldType::ftBlob || f.DataType() == TFieldType::ftMemo;
    if ((f.ProviderFlags & pfInKey) || ((f.ProviderFlags & pfInUpdate) && !blob))
      readBack.push_back(&f);
  }

  std::string sql;
  std::string returning;
  std::vector<std::pair<TFieldType, TValue>> params;
  std::vector<const TField*> returned;  // what RETURNING gives, in order
  if (AOld == nullptr) {
    std::string cols, marks;
    for (const TField* f : written) {
      cols += (cols.empty() ? "" : ", ") + QuoteIdent(f->FieldName());
      marks += marks.empty() ? "?" : ", ?";
      params.emplace_back(f->DataType(), AValues[static_cast<size_t>(f->Index())]);
    }
    sql = "INSERT INTO " + QuoteIdent(table) +
          (cols.empty() ? " DEFAULT VALUES" : " (" + cols + ") VALUES (" + marks + ")");
    for (const TField* f : readBack)
      returning += (returning.empty() ? "" : ", ") + QuoteIdent(f->FieldName());
    returned = readBack;
  } else {
    std::string sets;
    for (const TField* f : written) {
      sets += (sets.empty() ? "" : ", ") + QuoteIdent(f->FieldName()) + " = ?";
      params.emplace_back(f->DataType(), AValues[static_cast<size_t>(f->Index())]);
      returning += (returning.empty() ? "OLD." : ", OLD.") + QuoteIdent(f->FieldName());
    }
    sql = "UPDATE " + QuoteIdent(table) + " SET " + sets + " WHERE ";
    for (size_t k = 0; k < keys.size(); ++k) {
      sql += (k ? " AND " : "") + QuoteIdent(keys[k]->FieldName()) + " = ?";
      params.emplace_back(keys[k]->DataType(), (*AOld)[static_cast<size_t>(keys[k]->Index())]);
    }
    for (const TField* f : readBack) returning += ", NEW." + QuoteIdent(f->FieldName());
    returned = written;
    returned.insert(returned.end(), readBack.begin(), readBack.end());
  }
  if (!returning.empty()) sql += " RETURNING " + returning;

  std::vector<TValue> stored;
  RunWrite(con, Operation(TWork::Post), [&](IAttachment* att) {
    TTransaction tra(att, true);
    std::vector<TValue> out;
    unsigned touched = ExecuteOneRow(att, tra.Get(), sql, params, returned, out);
    size_t next = 0;
    if (AOld) {
      // Leaving the scope without Commit rolls the write back.
      if (touched == 0) throw ERecordChanged(ERecordChanged::rcDeleted);
      for (const TField* f : written)
        if (out.at(next++) != (*AOld)[static_cast<size_t>(f->Index())])
          throw ERecordChanged(ERecordChanged::rcChanged);
    }
    stored.assign(out.begin() + static_cast<long>(next), out.end());
    CommitWrite(tra);
  });
  for (size_t k = 0; k < readBack.size() && k < stored.size(); ++k)
    AValues[static_cast<size_t>(readBack[k]->Index())] = stored[k];
}

// A delete is refused (ERecordChanged) when a field a post writes no longer
// holds the value read: what the DELETE returns is compared as a post's
// UPDATE does. A record already gone counts as deleted.
void TQuery::InternalDelete(const std::vector<TValue>& AValues) {
  TConnection& con = CheckConnection();
  std::string table = EffectiveUpdateTable();
  std::string sql = "DELETE FROM " + QuoteIdent(table) + " WHERE ";
  std::vector<std::pair<TFieldType, TValue>> params;
  std::vector<const TField*> checked;
  std::string returning;
  for (int i = 0; i < FieldCount(); ++i) {
    TField& f = Fields(i);
    if (f.ProviderFlags & pfInKey) {
      if (!params.empty()) sql += " AND ";
      sql += QuoteIdent(f.FieldName()) + " = ?";
      params.emplace_back(f.DataType(), AValues[i]);
    }
    if (f.ProviderFlags & pfInUpdate) {
      returning += (returning.empty() ? "" : ", ") + QuoteIdent(f.FieldName());
      checked.push_back(&f);
    }
  }
  if (params.empty())
    throw EDatabaseError(Name() + ": não há campo chave para identificar o registro");
  if (!returning.empty()) sql += " RETURNING " + returning;
  RunWrite(con, Operation(TWork::Delete), [&](IAttachment* att) {
    TTransaction tra(att, true);
    std::vector<TValue> out;
    if (ExecuteOneRow(att, tra.Get(), sql, params, checked, out) > 0)
      for (size_t k = 0; k < checked.size(); ++k)
        if (out.at(k) != AValues[static_cast<size_t>(checked[k]->Index())])
          throw ERecordChanged(ERecordChanged::rcChangedNotDeleted);
    CommitWrite(tra);
  });
}

void TQuery::ValidateFieldValue(const TField& AField, const TValue& AValue) {
  auto s = std::get_if<std::string>(&AValue);
  if (!s) return;
  // Throws for text WIN1252 cannot hold, naming the field.
  std::string encoded = Utf8ToWin1252(*s, AField.GetDisplayLabel());
  if (AField.Size() > 0 && AField.DataType() == TFieldType::ftString &&
      encoded.size() > static_cast<size_t>(AField.Size()))
    throw EDatabaseError("O campo '" + AField.GetDisplayLabel() + "' aceita no máximo " +
                         std::to_string(AField.Size()) + " caracteres (foram informados " +
                         std::to_string(encoded.size()) + ")");
}

void TQuery::ExecSQL() {
  TConnection& con = CheckConnection();
  std::vector<std::string> names;
  std::string sql = ParseSqlParams(FSQL.Text(), names);
  auto params = ParamValues(names);
  RunAttached(con, Operation(TWork::Exec),
              [&](IAttachment* att) { ExecuteCommitted(att, sql, params); });
}

}  // namespace db
