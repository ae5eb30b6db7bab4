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

void TQuery::InternalOpen(std::vector<TRecord>& ARows) {
  TConnection& con = CheckConnection();
  std::vector<std::string> names;
  std::string sql = ParseSqlParams(FSQL.Text(), names);
  if (sql.find_first_not_of(" \t\r\n") == std::string::npos)
    throw EDatabaseError(Name() + ": o comando SQL está vazio");
  RunAttached(con, Operation(TWork::Read), [&](IAttachment* att) {
    // A read run again after a new attachment starts over.
    ARows.clear();
    TStatus st;
    TTransaction tra(att, false);
    TMessage in;
    BuildInput(att, tra.Get(), ParamValues(names), in);
    TRef<IStatement> stmt(att->prepare(&st, tra.Get(), 0, Utf8ToWin1252(sql).c_str(),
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
        TValue v = ReadColumn(c, buf, att, tra.Get());
        // Stored values use the alternative of their field's type.
        if (auto d = std::get_if<double>(&v);
            d && (c.FieldType == TFieldType::ftLargeint || c.FieldType == TFieldType::ftInteger ||
                  c.FieldType == TFieldType::ftSmallint))
          v = static_cast<int64_t>(std::llround(*d));
        else if (auto i = std::get_if<int64_t>(&v); i && c.FieldType == TFieldType::ftFloat)
          v = static_cast<double>(*i);
        else if (auto s = std::get_if<std::string>(&v); s && c.FieldType == TFieldType::ftBlob)
          v = TBytes(s->begin(), s->end());
        values[static_cast<size_t>(c.FieldIndex)] = std::move(v);
      }
      ARows.push_back(TRecord::Encode(values));
    }
    rs->close(&st);
    rs.Detach();
    tra.Commit();
  });
}

std::string TQuery::EffectiveUpdateTable() const {
  if (!UpdateTableName.empty()) return UpdateTableName;
  return SqlBaseTable(FSQL.Text());
}

namespace {
std::string QuoteIdent(const std::string& s) {
  return "\"" + s + "\"";
}
}  // namespace

void TQuery::InternalPost(const std::vector<TValue>* AOld, std::vector<TValue>& AValues) {
  TConnection& con = CheckConnection();
  std::string table = EffectiveUpdateTable();
  if (table.empty())
    throw EDatabaseError(Name() + ": não foi possível determinar a tabela a gravar");
  std::vector<TField*> keys;
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i).ProviderFlags & pfInKey) keys.push_back(&Fields(i));

  std::string sql;
  std::vector<std::pair<TFieldType, TValue>> params;
  if (AOld == nullptr) {
    std::string cols, marks;
    for (int i = 0; i < FieldCount(); ++i) {
      TField& f = Fields(i);
      if (!(f.ProviderFlags & pfInUpdate) || IsNullValue(AValues[i])) continue;
      if (!cols.empty()) {
        cols += ", ";
        marks += ", ";
      }
      cols += QuoteIdent(f.FieldName());
      marks += "?";
      params.emplace_back(f.DataType(), AValues[i]);
    }
    sql = "INSERT INTO " + QuoteIdent(table) +
          (cols.empty() ? " DEFAULT VALUES" : " (" + cols + ") VALUES (" + marks + ")");
    if (!keys.empty()) {
      sql += " RETURNING ";
      for (size_t k = 0; k < keys.size(); ++k)
        sql += (k ? ", " : "") + QuoteIdent(keys[k]->FieldName());
    }
  } else {
    if (keys.empty())
      throw EDatabaseError(Name() + ": não há campo chave para identificar o registro");
    std::string sets;
    for (int i = 0; i < FieldCount(); ++i) {
      TField& f = Fields(i);
      if (!(f.ProviderFlags & pfInUpdate) || AValues[i] == (*AOld)[i]) continue;
      if (!sets.empty()) sets += ", ";
      sets += QuoteIdent(f.FieldName()) + " = ?";
      params.emplace_back(f.DataType(), AValues[i]);
    }
    if (sets.empty()) return;
    sql = "UPDATE " + QuoteIdent(table) + " SET " + sets + " WHERE ";
    for (size_t k = 0; k < keys.size(); ++k) {
      sql += (k ? " AND " : "") + QuoteIdent(keys[k]->FieldName()) + " = ?";
      params.emplace_back(keys[k]->DataType(), (*AOld)[keys[k]->Index()]);
    }
  }

  RunWrite(con, Operation(TWork::Post), [&](IAttachment* att) {
    TStatus st;
    TTransaction tra(att, true);
    TMessage in;
    BuildInput(att, tra.Get(), params, in);
    TRef<IStatement> stmt(att->prepare(&st, tra.Get(), 0, Utf8ToWin1252(sql).c_str(),
                                       SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA));
    TMessage out;
    out.Reset(stmt->getOutputMetadata(&st));
    bool returning = out.Meta->getCount(&st) > 0;
    stmt->execute(&st, tra.Get(), in.Meta, in.Meta ? in.Buffer.data() : nullptr,
                  returning ? out.Meta : nullptr, returning ? out.Buffer.data() : nullptr);
    if (AOld && stmt->getAffectedRecords(&st) == 0)
      throw EDatabaseError(
          "O registro não foi encontrado: foi excluído ou alterado por outro usuário");
    if (returning) {
      std::vector<TColumn> cols = DescribeColumns(out.Meta);
      for (size_t k = 0; k < keys.size() && k < cols.size(); ++k) {
        TValue v = ReadColumn(cols[k], out.Buffer.data(), att, tra.Get());
        AValues[keys[k]->Index()] = v;
      }
    }
    CommitWrite(tra);
  });
}

void TQuery::InternalDelete(const std::vector<TValue>& AValues) {
  TConnection& con = CheckConnection();
  std::string table = EffectiveUpdateTable();
  std::string sql = "DELETE FROM " + QuoteIdent(table) + " WHERE ";
  std::vector<std::pair<TFieldType, TValue>> params;
  for (int i = 0; i < FieldCount(); ++i) {
    TField& f = Fields(i);
    if (!(f.ProviderFlags & pfInKey)) continue;
    if (!params.empty()) sql += " AND ";
    sql += QuoteIdent(f.FieldName()) + " = ?";
    params.emplace_back(f.DataType(), AValues[i]);
  }
  if (params.empty())
    throw EDatabaseError(Name() + ": não há campo chave para identificar o registro");
  RunWrite(con, Operation(TWork::Delete),
           [&](IAttachment* att) { ExecuteCommitted(att, sql, params); });
}

void TQuery::ValidateFieldValue(const TField& AField, const TValue& AValue) {
  auto s = std::get_if<std::string>(&AValue);
  if (!s) return;
  std::string encoded = Utf8ToWin1252(*s);  // throws for text WIN1252 cannot hold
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
