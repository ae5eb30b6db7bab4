// Queries: a dataset filled by its SQL's rows on open, with named
// parameters, whose posts and deletions are written to the table of its
// FROM clause at once, the row identified by its key fields and refused
// when someone else changed what it writes since it was read.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/db/DB.h"

namespace db {

class TConnection;
struct TOperation;
enum class TWork;

enum class TParamType { ptInput, ptOutput };

class TParam {
 public:
  TParam(std::string AName, TFieldType ADataType = TFieldType::ftUnknown)
      : Name(std::move(AName)), DataType(ADataType) {}
  std::string Name;
  TFieldType DataType;
  TParamType ParamType = TParamType::ptInput;
  TValue Value;

  bool IsNull() const { return IsNullValue(Value); }
  void Clear() { Value = TValue{}; }
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t AValue);
  int AsInteger() const { return static_cast<int>(AsLargeInt()); }
  void SetAsInteger(int AValue) { SetAsLargeInt(AValue); }
  std::string AsString() const;
  void SetAsString(const std::string& AValue);
  void SetAsFloat(double AValue);
  void SetAsDateTime(TDateTime AValue);
};

class TParams {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TParam& operator[](int AIndex) { return FItems.at(AIndex); }
  const TParam& operator[](int AIndex) const { return FItems.at(AIndex); }
  TParam* FindParam(std::string_view AName);
  // Throws EDatabaseError when there is no such parameter.
  TParam& ParamByName(std::string_view AName);
  TParam& Add(const std::string& AName, TFieldType ADataType);
  void Clear() { FItems.clear(); }

 private:
  std::vector<TParam> FItems;
};

class TQuery : public TDataSet {
  CORE_DECLARE_CLASS()
 public:
  explicit TQuery(core::TComponent* AOwner = nullptr);
  ~TQuery() override;

  TConnection* Connection() const { return FConnection; }
  void SetConnection(TConnection* AConnection);

  // Changing the SQL closes the query and rebuilds the parameter list,
  // keeping the values and types of parameters whose names remain.
  core::TStrings& SQL() { return FSQL; }
  TParams& Params() { return FParams; }
  TParam& ParamByName(std::string_view AName) { return FParams.ParamByName(AName); }

  // Runs the SQL as a statement that returns no rows, committed at once.
  void ExecSQL();

  // The table posts go to; by default the first table of the FROM clause.
  std::string UpdateTableName;
  std::string EffectiveUpdateTable() const;

 protected:
  void InternalOpen(std::vector<TRecord>& ARows) override;
  void InternalPost(const std::vector<TValue>* AOld, std::vector<TValue>& AValues) override;
  void InternalDelete(const std::vector<TValue>& AValues) override;
  bool InternalRefreshRecord(std::vector<TValue>& AValues) override;
  void ValidateFieldValue(const TField& AField, const TValue& AValue) override;
  void Notification(core::TComponent* AComponent, core::TOperation AOperation) override;

 private:
  friend class TConnection;
  void SQLChanged();
  TConnection& CheckConnection() const;
  // A statement of this query, for its messages and the log.
  TOperation Operation(TWork AWork) const;
  std::vector<TField*> KeyFields() const;
  // Runs a SELECT (positional parameters) and appends its rows to ARows,
  // each column in the field of its name; defines the fields from the
  // columns when the query has none.
  void FetchRows(const std::string& ASQL, const std::vector<std::pair<TFieldType, TValue>>& AParams,
                 std::vector<TRecord>& ARows);
  std::vector<std::pair<TFieldType, TValue>> ParamValues(const std::vector<std::string>& ANames);
  TConnection* FConnection = nullptr;
  core::TStrings FSQL;
  TParams FParams;
};

}  // namespace db
