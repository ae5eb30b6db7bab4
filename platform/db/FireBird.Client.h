// Calls into the Firebird client library (its OO API): status and errors,
// transactions, input messages and output columns, blobs, and statements run
// in a transaction of their own. Only platform/db's own units include this.
#pragma once

#include <firebird/Interface.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/FireBird.Errors.h"
#include "platform/db/FireBird.h"

namespace db {

inline constexpr unsigned kCharsetOctets = 1;
inline constexpr unsigned kCharsetWin1252 = 53;

Firebird::IMaster* Master();

// Turns a Firebird status into the text the server gave.
std::string StatusText(const Firebird::IStatus* AStatus);

// A status wrapper that owns its IStatus.
class TStatus {
 public:
  TStatus() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}
  ~TStatus() { FStatus->dispose(); }
  TStatus(const TStatus&) = delete;
  TStatus& operator=(const TStatus&) = delete;
  Firebird::ThrowStatusWrapper* operator&() { return &FWrapper; }

 private:
  Firebird::IStatus* FStatus;
  Firebird::ThrowStatusWrapper FWrapper;
};

// Releases an interface at scope exit.
template <class T>
struct TRef {
  T* P = nullptr;
  TRef() = default;
  explicit TRef(T* p) : P(p) {}
  ~TRef() {
    if (!P) return;
    if constexpr (requires { P->release(); })
      P->release();
    else
      P->dispose();
  }
  TRef(const TRef&) = delete;
  TRef& operator=(const TRef&) = delete;
  T* operator->() const { return P; }
  T* Detach() {
    T* p = P;
    P = nullptr;
    return p;
  }
};

// A write that met another transaction's change of the same record (it
// waited for that transaction, which then committed).
class EConcurrentChange : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

class TTransaction;

// What a statement run on a connection is: what it does (for the person's
// message when the database is down), who runs it (for the log) and the
// labels of its columns (for a message naming one).
struct TOperation {
  TWork Work = TWork::Read;
  std::string Name;
  TLabelOf LabelOf;
};

// Runs ACall with the connection's attachment, attaching first when the
// connection lost its last one. The server's errors become EDatabaseError
// with the mapped message; the server's own text goes to the log.
//
// When the attachment turns out broken (the server restarted, the network
// dropped it), it is dropped and ACall runs once more on a new one: a read
// reads again, and a write that had not reached its commit was never done
// (a transaction dies with its attachment). A write whose commit went
// unanswered is not run again (CommitWrite). When no attachment can be
// made, EConnectionLost says that AOp's work was not done.
void RunAttached(TConnection& ACon, const TOperation& AOp,
                 const std::function<void(Firebird::IAttachment*)>& ACall);

// RunAttached for a write that is one statement in a transaction of its
// own. When another transaction changed the same record at the same
// moment, the write is run again in a new transaction, as if it had come a
// moment later (what two clerks saving one after the other would get).
void RunWrite(TConnection& ACon, const TOperation& AOp,
              const std::function<void(Firebird::IAttachment*)>& AWrite);

// Commits a write. A connection that breaks now leaves it unknown whether
// the server committed: EConnectionLost says so, and the write is not run
// again.
void CommitWrite(TTransaction& ATra);

// ISC dates count days from 1858-11-17; TDateTime from 1899-12-30.
void ToIscTimestamp(TDateTime AValue, ISC_DATE& ADate, ISC_TIME& ATime);
TDateTime FromIscTimestamp(ISC_DATE ADate, ISC_TIME ATime);

// Runs a call whose failure must not throw (clean-up, a liveness check);
// false when the server reported an error.
template <class F>
bool Succeeds(F&& ACall) {
  Firebird::IStatus* s = Master()->getStatus();
  Firebird::CheckStatusWrapper w(s);
  ACall(&w);
  const bool ok = !(w.getState() & Firebird::IStatus::STATE_ERRORS);
  s->dispose();
  return ok;
}

// A transaction that rolls back unless committed.
class TTransaction {
 public:
  TTransaction(Firebird::IAttachment* AAttachment, bool AWrite);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  Firebird::ITransaction* Get() const { return FTra; }
  void Commit();

 private:
  Firebird::ITransaction* FTra = nullptr;
};

// A message buffer described by metadata.
struct TMessage {
  Firebird::IMessageMetadata* Meta = nullptr;
  std::vector<unsigned char> Buffer;
  ~TMessage() {
    if (Meta) Meta->release();
  }
  void Reset(Firebird::IMessageMetadata* AMeta) {
    if (Meta) Meta->release();
    Meta = AMeta;
    TStatus st;
    Buffer.assign(Meta ? Meta->getMessageLength(&st) : 0, 0);
  }
};

TBytes ReadBlob(Firebird::IAttachment* AAtt, Firebird::ITransaction* ATra, ISC_QUAD* AId);
void WriteBlob(Firebird::IAttachment* AAtt, Firebird::ITransaction* ATra, ISC_QUAD* AId,
               const uint8_t* AData, size_t ASize);

// Builds an input message for positional parameters from typed values.
void BuildInput(Firebird::IAttachment* AAtt, Firebird::ITransaction* ATra,
                const std::vector<std::pair<TFieldType, TValue>>& AValues, TMessage& AMsg);

// Runs a statement that returns no rows in a write transaction of its own and
// commits it (CommitWrite).
void ExecuteCommitted(Firebird::IAttachment* AAtt, const std::string& ASQL,
                      const std::vector<std::pair<TFieldType, TValue>>& AParams);

// How one output column is read into a field value.
struct TColumn {
  unsigned Type = 0;
  int SubType = 0;
  int Scale = 0;
  unsigned Offset = 0;
  unsigned NullOffset = 0;
  unsigned Length = 0;
  unsigned CharSet = 0;
  int FieldIndex = -1;
  TFieldType FieldType = TFieldType::ftUnknown;
};

TFieldType TypeOfColumn(const TColumn& c);
std::vector<TColumn> DescribeColumns(Firebird::IMessageMetadata* AMeta);
TValue ReadColumn(const TColumn& c, const unsigned char* buf, Firebird::IAttachment* AAtt,
                  Firebird::ITransaction* ATra);

// Detaches, or at least frees, an attachment whose server may be gone.
void Detach(Firebird::IAttachment* AAtt);

// A new attachment made with AParams (throws Firebird::FbException).
Firebird::IAttachment* Attach(const TConnectionParams& AParams, const std::string& AWhere);

// What a connection holds of the client library. Lost: the server dropped
// the attachment while the connection was open; the next statement
// attaches anew.
struct TConnection::TImpl {
  Firebird::IAttachment* Attachment = nullptr;
  bool Lost = false;
};

}  // namespace db
