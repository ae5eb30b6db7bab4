// What the person is told when the database refuses or fails: the server's
// error codes (the status vector's gds codes) mapped to Portuguese messages,
// in this one place for both modes. The server's own text goes to the log.
// Only platform/db's own units include this.
#pragma once

#include <firebird/Interface.h>

#include <functional>
#include <string>

namespace db {

enum class TFaultKind {
  DuplicateKey,      // a primary or unique key already taken
  MissingReference,  // a foreign key naming a row that does not exist
  StillReferenced,   // a row other rows still refer to (on delete)
  RequiredColumn,    // NULL into a NOT NULL column
  TextTooLong,       // a string longer than its column
  ConcurrentChange,  // another transaction changed or locked the record
  ConnectionLost,    // the attachment broke or the server cannot be reached
  LoginRefused,      // the server refused the account
  NoPermission,      // the account lacks a right (GRANT)
  UnknownName,       // the statement names a column or table that does not exist
  RuleRefused,       // a trigger of the database refused the change with its own message
  Other,
};

struct TFault {
  TFaultKind Kind = TFaultKind::Other;
  std::string Message;  // for the person
};

// A column's display label, from its name as the server gives it ("" when
// it is not one of the dataset's fields).
using TLabelOf = std::function<std::string(const std::string& AColumn)>;

// The fault a status names. ALabelOf, when given, names the column of a
// required-value or reference fault by the label the person knows.
TFault MapFault(const Firebird::IStatus* AStatus, const TLabelOf& ALabelOf = {});

// The server's text of a status for the log, without the key values it
// quotes (they are typed values).
std::string StatusForLog(const Firebird::IStatus* AStatus);

// What a statement was doing when it failed: its messages when the server
// cannot be reached, and its words in the log.
enum class TWork { Read, Post, Delete, Exec };

// The message when the database is down and AWork could not be done.
std::string DownMessage(TWork AWork);

// A write whose commit got no answer: the server may or may not have
// committed it.
extern const char* const kCommitUnknownMessage;

}  // namespace db
