// The session log kept by the server controller: an in-memory dataset with
// one row per session.
#pragma once

#include <string>

namespace core {
class TComponent;
}

namespace db {
class TMemDataSet;
}

namespace orvane {

class IOrvaneSession;

// The dataset "CDSLog" with one row per session (AutoCod, Identify, User,
// IP, UserAgent, Status, DateConnection, DateUpdate, Expire, UUID, FormName).
db::TMemDataSet* CreateSessionLogDataSet(core::TComponent* AOwner);
// Writes the session's row (found by UUID, appended when missing) with the
// given status.
void WriteSessionLog(db::TMemDataSet& ADataSet, IOrvaneSession& ASession,
                     const std::string& AStatus);

}  // namespace orvane
