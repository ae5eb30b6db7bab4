// Calls into the Firebird client library.
#include "platform/db/FireBird.Client.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/db/Win1252.h"

namespace db {

using namespace Firebird;

IMaster* Master() {
  // The master interface is fetched once, on the first call; function-local static initialization
  // is thread-safe.
  static IMaster* master = fb_get_master_interface();
  return master;
}

// Formats the status into the buffer, drops trailing newlines and spaces, and converts the text
// from WIN1252 to UTF-8.
std::string StatusText(const IStatus* AStatus) {
  char buf[2048];
  Master()->getUtilInterface()->formatStatus(buf, sizeof buf, const_cast<IStatus*>(AStatus));
  std::string s = buf;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return Win1252ToUtf8(s);
}

// ISC dates count days from 1858-11-17; TDateTime from 1899-12-30.
constexpr int kIscDateOffset = 15018;

// Rounds to whole milliseconds, then splits into days and milliseconds with floor division, so the
// time part is never negative. ISC_TIME counts tenths of a millisecond, hence the factor 10.
// Example: 1.5 gives 129600000 ms, day 1 and 43200000 ms, so the date is 15019 and the time
// 432000000. -0.25 gives day -1 and 64800000 ms.
void ToIscTimestamp(TDateTime AValue, ISC_DATE& ADate, ISC_TIME& ATime) {
  long long ms = std::llround(AValue * 86400000.0);
  long long days = ms >= 0 ? ms / 86400000LL : -((-ms + 86399999LL) / 86400000LL);
  long long rest = ms - days * 86400000LL;
  ADate = static_cast<ISC_DATE>(days + kIscDateOffset);
  ATime = static_cast<ISC_TIME>(rest * 10);
}

TDateTime FromIscTimestamp(ISC_DATE ADate, ISC_TIME ATime) {
  // 864000000 is the number of ISC_TIME units in a day (86400 s × 10000).
  return static_cast<double>(ADate - kIscDateOffset) + ATime / 864000000.0;
}

// Read committed with record versions, waiting at most 10 seconds for a lock held elsewhere.
TTransaction::TTransaction(IAttachment* AAttachment, bool AWrite) {
  TStatus st;
  IUtil* util = Master()->getUtilInterface();
  TRef<IXpbBuilder> tpb(util->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
  tpb->insertTag(&st, AWrite ? isc_tpb_write : isc_tpb_read);
  tpb->insertTag(&st, isc_tpb_read_committed);
  tpb->insertTag(&st, isc_tpb_rec_version);
  tpb->insertTag(&st, isc_tpb_wait);
  tpb->insertInt(&st, isc_tpb_lock_timeout, 10);
  FTra = AAttachment->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
}

TTransaction::~TTransaction() {
  // A transaction never committed is rolled back here. The interface is released directly only
  // when the rollback reports failure.
  if (FTra && !Succeeds([&](CheckStatusWrapper* w) { FTra->rollback(w); })) FTra->release();
}

void TTransaction::Commit() {
  TStatus st;
  FTra->commit(&st);
  // Clearing FTra keeps the destructor from rolling back a committed transaction.
  FTra = nullptr;
}

TBytes ReadBlob(IAttachment* AAtt, ITransaction* ATra, ISC_QUAD* AId) {
  TStatus st;
  TBytes out;
  IBlob* blob = AAtt->openBlob(&st, ATra, AId, 0, nullptr);
  unsigned char buf[32768];
  for (;;) {
    unsigned len = 0;
    int cc = blob->getSegment(&st, sizeof buf, buf, &len);
    // RESULT_SEGMENT marks part of a segment longer than the buffer, so reading goes on. Any other
    // result, including the end of the blob, stops the loop.
    if (cc != IStatus::RESULT_OK && cc != IStatus::RESULT_SEGMENT) break;
    out.insert(out.end(), buf, buf + len);
  }
  blob->close(&st);
  return out;
}

// createBlob fills AId with the new blob's id for the caller to store. The data is written in
// pieces of at most 32768 bytes.
void WriteBlob(IAttachment* AAtt, ITransaction* ATra, ISC_QUAD* AId, const uint8_t* AData,
               size_t ASize) {
  TStatus st;
  IBlob* blob = AAtt->createBlob(&st, ATra, AId, 0, nullptr);
  size_t pos = 0;
  while (pos < ASize) {
    unsigned n = static_cast<unsigned>(std::min<size_t>(32768, ASize - pos));
    blob->putSegment(&st, n, AData + pos);
    pos += n;
  }
  blob->close(&st);
}

void BuildInput(IAttachment* AAtt, ITransaction* ATra,
                const std::vector<std::pair<TFieldType, TValue>>& AValues, TMessage& AMsg) {
  if (AValues.empty()) {
    // With no parameters the message has no metadata, and execute then receives a null buffer.
    AMsg.Reset(nullptr);
    return;
  }
  TStatus st;
  unsigned n = static_cast<unsigned>(AValues.size());
  // Text goes to the server in WIN1252.
  std::vector<std::string> texts(n);
  TRef<IMetadataBuilder> b(Master()->getMetadataBuilder(&st, n));
  for (unsigned i = 0; i < n; ++i) {
    const auto& [type, v] = AValues[i];
    if (auto s = std::get_if<std::string>(&v)) {
      texts[i] = Utf8ToWin1252(*s);
      if (texts[i].size() > 32765)
        throw EDatabaseError("Texto longo demais para um parâmetro (máximo de 32765 caracteres)");
      // Types follow the value held rather than the field type, except for doubles. Adding 1 marks
      // each parameter nullable, and empty text still declares length 1.
      b->setType(&st, i, SQL_VARYING + 1);
      b->setLength(&st, i, static_cast<unsigned>(std::max<size_t>(texts[i].size(), 1)));
      b->setCharSet(&st, i, kCharsetWin1252);
    } else if (std::holds_alternative<int64_t>(v)) {
      b->setType(&st, i, SQL_INT64 + 1);
      b->setLength(&st, i, 8);
      b->setScale(&st, i, 0);
    } else if (std::holds_alternative<double>(v)) {
      // A double goes out as TIMESTAMP when its field is a date, time or timestamp, and otherwise
      // as DOUBLE.
      bool stamp = type == TFieldType::ftDateTime || type == TFieldType::ftDate ||
                   type == TFieldType::ftTime;
      b->setType(&st, i, (stamp ? SQL_TIMESTAMP : SQL_DOUBLE) + 1);
      b->setLength(&st, i, 8);
    } else if (std::holds_alternative<bool>(v)) {
      b->setType(&st, i, SQL_BOOLEAN + 1);
      b->setLength(&st, i, 1);
    } else if (std::holds_alternative<TBytes>(v)) {
      b->setType(&st, i, SQL_BLOB + 1);
      b->setLength(&st, i, 8);
      b->setSubType(&st, i, 0);
    } else {
      // A null value is declared as a one-character VARCHAR; only its null indicator is set below.
      b->setType(&st, i, SQL_VARYING + 1);
      b->setLength(&st, i, 1);
      b->setCharSet(&st, i, kCharsetWin1252);
    }
  }
  // Offsets are read from the built metadata, which decides where each value and its null
  // indicator sit in Buffer.
  AMsg.Reset(b->getMetadata(&st));
  IMessageMetadata* m = AMsg.Meta;
  unsigned char* buf = AMsg.Buffer.data();
  for (unsigned i = 0; i < n; ++i) {
    const TValue& v = AValues[i].second;
    unsigned off = m->getOffset(&st, i);
    auto* nullInd = reinterpret_cast<short*>(buf + m->getNullOffset(&st, i));
    *nullInd = IsNullValue(v) ? -1 : 0;
    if (IsNullValue(v)) continue;
    // Masks off the low nullable bit so the switch sees the base type.
    switch (m->getType(&st, i) & ~1u) {
      case SQL_VARYING: {
        uint16_t len = static_cast<uint16_t>(texts[i].size());
        std::memcpy(buf + off, &len, 2);
        std::memcpy(buf + off + 2, texts[i].data(), len);
        break;
      }
      case SQL_INT64:
        std::memcpy(buf + off, &std::get<int64_t>(v), 8);
        break;
      case SQL_DOUBLE:
        std::memcpy(buf + off, &std::get<double>(v), 8);
        break;
      case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        ToIscTimestamp(std::get<double>(v), ts.timestamp_date, ts.timestamp_time);
        std::memcpy(buf + off, &ts, sizeof ts);
        break;
      }
      case SQL_BOOLEAN:
        buf[off] = std::get<bool>(v) ? 1 : 0;
        break;
      case SQL_BLOB: {
        const TBytes& bytes = std::get<TBytes>(v);
        ISC_QUAD id;
        // Blob contents are written now, inside ATra, and only the new id goes into the message.
        WriteBlob(AAtt, ATra, &id, bytes.data(), bytes.size());
        std::memcpy(buf + off, &id, sizeof id);
        break;
      }
      default:
        break;
    }
  }
}

// Runs one statement in its own write transaction and commits it. If preparing or executing
// throws, tra's destructor rolls back. The SQL goes out in WIN1252 with dialect 3.
void ExecuteCommitted(IAttachment* AAtt, const std::string& ASQL,
                      const std::vector<std::pair<TFieldType, TValue>>& AParams) {
  TStatus st;
  TTransaction tra(AAtt, true);
  TMessage in;
  BuildInput(AAtt, tra.Get(), AParams, in);
  TRef<IStatement> stmt(
      AAtt->prepare(&st, tra.Get(), 0, Utf8ToWin1252(ASQL).c_str(), SQL_DIALECT_V6, 0));
  stmt->execute(&st, tra.Get(), in.Meta, in.Meta ? in.Buffer.data() : nullptr, nullptr, nullptr);
  CommitWrite(tra);
}

// Scaled integers (NUMERIC, DECIMAL) become float fields, and a blob of subtype 1 becomes a memo.
// Types not listed fall back to string.
TFieldType TypeOfColumn(const TColumn& c) {
  switch (c.Type) {
    case SQL_VARYING:
    case SQL_TEXT:
      return TFieldType::ftString;
    case SQL_SHORT:
      return c.Scale ? TFieldType::ftFloat : TFieldType::ftSmallint;
    case SQL_LONG:
      return c.Scale ? TFieldType::ftFloat : TFieldType::ftInteger;
    case SQL_INT64:
      return c.Scale ? TFieldType::ftFloat : TFieldType::ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return TFieldType::ftFloat;
    case SQL_TIMESTAMP:
      return TFieldType::ftDateTime;
    case SQL_TYPE_DATE:
      return TFieldType::ftDate;
    case SQL_TYPE_TIME:
      return TFieldType::ftTime;
    case SQL_BLOB:
      return c.SubType == 1 ? TFieldType::ftMemo : TFieldType::ftBlob;
    case SQL_BOOLEAN:
      return TFieldType::ftBoolean;
    default:
      return TFieldType::ftString;
  }
}

std::vector<TColumn> DescribeColumns(IMessageMetadata* AMeta) {
  TStatus st;
  unsigned n = AMeta->getCount(&st);
  std::vector<TColumn> cols(n);
  for (unsigned i = 0; i < n; ++i) {
    TColumn& c = cols[i];
    // The nullable bit is masked off so Type matches the SQL_ constants used in switches.
    c.Type = AMeta->getType(&st, i) & ~1u;
    c.SubType = AMeta->getSubType(&st, i);
    c.Scale = AMeta->getScale(&st, i);
    c.Offset = AMeta->getOffset(&st, i);
    c.NullOffset = AMeta->getNullOffset(&st, i);
    c.Length = AMeta->getLength(&st, i);
    c.CharSet = AMeta->getCharSet(&st, i);
  }
  return cols;
}

namespace {

double ScaleDown(int64_t v, int scale) {
  // Example: 12345 with scale -2 becomes 123.45.
  return static_cast<double>(v) * std::pow(10.0, scale);
}

}  // namespace

TValue ReadColumn(const TColumn& c, const unsigned char* buf, IAttachment* AAtt,
                  ITransaction* ATra) {
  if (*reinterpret_cast<const short*>(buf + c.NullOffset) != 0) return {};
  const unsigned char* p = buf + c.Offset;
  auto text = [&](std::string_view raw) -> TValue {
    // OCTETS text keeps its raw bytes; any other character set is converted from WIN1252 to UTF-8.
    if (c.CharSet == kCharsetOctets) return std::string(raw);
    return Win1252ToUtf8(raw);
  };
  switch (c.Type) {
    case SQL_VARYING: {
      uint16_t len;
      std::memcpy(&len, p, 2);
      return text(std::string_view(reinterpret_cast<const char*>(p + 2), len));
    }
    case SQL_TEXT: {
      std::string_view raw(reinterpret_cast<const char*>(p), c.Length);
      while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
      return text(raw);
    }
    case SQL_SHORT: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return c.Scale ? TValue(ScaleDown(v, c.Scale)) : TValue(int64_t(v));
    }
    case SQL_LONG: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return c.Scale ? TValue(ScaleDown(v, c.Scale)) : TValue(int64_t(v));
    }
    case SQL_INT64: {
      int64_t v;
      std::memcpy(&v, p, 8);
      return c.Scale ? TValue(ScaleDown(v, c.Scale)) : TValue(v);
    }
    case SQL_FLOAT: {
      float v;
      std::memcpy(&v, p, 4);
      return double(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      double v;
      std::memcpy(&v, p, 8);
      return v;
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP ts;
      std::memcpy(&ts, p, sizeof ts);
      return FromIscTimestamp(ts.timestamp_date, ts.timestamp_time);
    }
    case SQL_TYPE_DATE: {
      ISC_DATE d;
      std::memcpy(&d, p, sizeof d);
      return FromIscTimestamp(d, 0);
    }
    case SQL_TYPE_TIME: {
      ISC_TIME t;
      std::memcpy(&t, p, sizeof t);
      // A TIME becomes a fraction of a day with no date part.
      return t / 864000000.0;
    }
    case SQL_BOOLEAN:
      return *p != 0;
    case SQL_BLOB: {
      ISC_QUAD id;
      std::memcpy(&id, p, sizeof id);
      // The blob is read within ATra while the row is decoded. Subtype 1 is then treated as text.
      TBytes bytes = ReadBlob(AAtt, ATra, &id);
      if (c.SubType == 1)
        return text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      return bytes;
    }
    default:
      return {};
  }
}

void Detach(IAttachment* AAtt) {
  // As in the transaction destructor, the interface is released directly only when detach fails.
  if (!Succeeds([&](CheckStatusWrapper* w) { AAtt->detach(w); })) AAtt->release();
}

IAttachment* Attach(const TConnectionParams& AParams, const std::string& AWhere) {
  // A server that is not there must not hold a session's thread for the
  // client's default three minutes.
  constexpr int kConnectTimeoutSeconds = 15;
  TStatus st;
  IUtil* util = Master()->getUtilInterface();
  TRef<IXpbBuilder> dpb(util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
  dpb->insertString(&st, isc_dpb_user_name, AParams.User_Name.c_str());
  // The password tag is added only when a password is given.
  if (!AParams.Password.empty()) dpb->insertString(&st, isc_dpb_password, AParams.Password.c_str());
  dpb->insertString(&st, isc_dpb_lc_ctype, AParams.CharacterSet.c_str());
  dpb->insertInt(&st, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
  TRef<IProvider> prov(Master()->getDispatcher());
  return prov->attachDatabase(&st, AWhere.c_str(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
}

}  // namespace db
