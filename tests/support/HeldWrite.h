// A write held open by another attachment, for tests of writes that meet
// each other on the same record.
#pragma once

#include <firebird/Interface.h>

#include <string>

#include "platform/db/FireBird.h"

namespace testing_support {

// A statement run by an attachment of its own in a transaction left open
// until Commit (rolled back if never committed): a write of the same record
// from elsewhere waits for it meanwhile.
class THeldWrite {
 public:
  THeldWrite(const db::TConnection& AConnection, const std::string& ASQL)
      : FMaster(Firebird::fb_get_master_interface()), FStatus(FMaster->getStatus()) {
    Firebird::IXpbBuilder* dpb = FMaster->getUtilInterface()->getXpbBuilder(
        &FStatus, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&FStatus, isc_dpb_user_name, AConnection.Params.User_Name.c_str());
    dpb->insertString(&FStatus, isc_dpb_password, AConnection.Params.Password.c_str());
    Firebird::IProvider* provider = FMaster->getDispatcher();
    FAttachment =
        provider->attachDatabase(&FStatus, AConnection.ConnectionString().c_str(),
                                 dpb->getBufferLength(&FStatus), dpb->getBuffer(&FStatus));
    provider->release();
    dpb->dispose();
    FTransaction = FAttachment->startTransaction(&FStatus, 0, nullptr);
    FAttachment->execute(&FStatus, FTransaction, 0, ASQL.c_str(), SQL_DIALECT_V6, nullptr, nullptr,
                         nullptr, nullptr);
  }
  ~THeldWrite() {
    if (FTransaction) FTransaction->rollback(&FStatus);
    FAttachment->detach(&FStatus);
    FStatus.dispose();
  }
  void Commit() {
    FTransaction->commit(&FStatus);
    FTransaction = nullptr;
  }

 private:
  Firebird::IMaster* FMaster;
  Firebird::ThrowStatusWrapper FStatus;
  Firebird::IAttachment* FAttachment = nullptr;
  Firebird::ITransaction* FTransaction = nullptr;
};

}  // namespace testing_support
