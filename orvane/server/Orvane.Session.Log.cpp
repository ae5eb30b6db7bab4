// The session log kept by the server controller: the dataset's layout and
// the writing of one session's row.
#include "orvane/server/Orvane.Session.Log.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "orvane/server/Orvane.Interfaces.h"
#include "platform/db/DB.h"

namespace orvane {

namespace {

// Converts a system_clock time to the database date-time in local time. tm_year counts from 1900
// and tm_mon from 0, hence the offsets.
db::TDateTime ToDateTime(TOrvaneDateTime AValue) {
  std::time_t t = std::chrono::system_clock::to_time_t(AValue);
  std::tm tm{};
  localtime_r(&t, &tm);
  return db::EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                            tm.tm_sec, 0);
}

// Shortens text to at most ASize bytes without splitting a UTF-8 sequence: if the byte at the cut
// is a continuation byte, the cut moves back to its lead byte. Clipping "aç" (3 bytes) to 2: byte
// 2 is the second byte of ç, so the cut falls to 1 and gives "a".
std::string Clip(const std::string& AText, size_t ASize) {
  if (AText.size() <= ASize) return AText;
  // Cut at a character boundary.
  size_t n = ASize;
  while (n > 0 && (static_cast<unsigned char>(AText[n]) & 0xC0) == 0x80) --n;
  return AText.substr(0, n);
}

}  // namespace

db::TMemDataSet* CreateSessionLogDataSet(core::TComponent* AOwner) {
  auto* ds = new db::TMemDataSet(AOwner);
  ds->SetName("CDSLog");
  db::TField& autoCod = ds->AddField("AutoCod", db::TFieldType::ftInteger);
  autoCod.ReadOnly = true;
  autoCod.AutoGenerateValue = true;
  ds->AddField("Identify", db::TFieldType::ftString, 150);
  ds->AddField("User", db::TFieldType::ftString, 150);
  ds->AddField("IP", db::TFieldType::ftString, 24);
  ds->AddField("UserAgent", db::TFieldType::ftString, 120);
  ds->AddField("Status", db::TFieldType::ftString, 50);
  ds->AddField("DateConnection", db::TFieldType::ftDateTime).DisplayFormat = "DD/MM/YY HH:MM";
  ds->AddField("DateUpdate", db::TFieldType::ftDateTime).DisplayFormat = "DD/MM/YY HH:MM";
  ds->AddField("Expire", db::TFieldType::ftString, 30);
  ds->AddField("UUID", db::TFieldType::ftString, 30);
  ds->AddField("FormName", db::TFieldType::ftString, 100);
  ds->Open();
  return ds;
}

void WriteSessionLog(db::TMemDataSet& ADataSet, IOrvaneSession& ASession,
                     const std::string& AStatus) {
  if (!ADataSet.Active()) ADataSet.Open();
  std::string uuid = ASession.GetUUID();
  // One row per session: a known UUID is edited in place, so its AutoCod and DateConnection keep
  // their first values.
  if (ADataSet.Locate("UUID", uuid)) {
    ADataSet.Edit();
  } else {
    // AutoCod is computed as one more than the largest value in the table, or 1 for an empty
    // table. The field's ReadOnly flag is lifted only long enough to set it.
    int64_t next = 1;
    for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next())
      next = std::max(next, ADataSet.FieldByName("AutoCod").AsLargeInt() + 1);
    ADataSet.Append();
    db::TField& autoCod = ADataSet.FieldByName("AutoCod");
    autoCod.ReadOnly = false;
    autoCod.SetAsLargeInt(next);
    autoCod.ReadOnly = true;
    ADataSet.FieldByName("UUID").SetAsString(uuid);
    ADataSet.FieldByName("DateConnection").SetAsDateTime(ToDateTime(ASession.CreateDate()));
  }
  // Connection details are written only when the session has them; otherwise an existing row keeps
  // its earlier values.
  if (IOrvaneSessionInfo* info = ASession.InfoConnection()) {
    // Each Clip size matches the field size given in CreateSessionLogDataSet.
    ADataSet.FieldByName("Identify").SetAsString(Clip(info->Identity(), 150));
    ADataSet.FieldByName("User").SetAsString(Clip(info->User(), 150));
    ADataSet.FieldByName("IP").SetAsString(Clip(info->IP(), 24));
    ADataSet.FieldByName("UserAgent").SetAsString(Clip(info->UserAgent(), 120));
    ADataSet.FieldByName("FormName").SetAsString(Clip(info->FormName(), 100));
  }
  ADataSet.FieldByName("Status").SetAsString(Clip(AStatus, 50));
  ADataSet.FieldByName("DateUpdate").SetAsDateTime(db::Now());
  // The row reads "Ativa" only while the session is not closing and its expiry has not passed.
  bool valid = !ASession.Closing() && std::chrono::system_clock::now() <= ASession.ExpireDate();
  ADataSet.FieldByName("Expire").SetAsString(valid ? "Ativa" : "Expirada");
  ADataSet.Post();
}

}  // namespace orvane
