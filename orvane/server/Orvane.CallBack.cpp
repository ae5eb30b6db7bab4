/*
 * Holds named server procedures that a page can call back, each with an 18-character random id,
 * its last response and the form UUID it was last handed. TOrvaneCallBacks keeps them in a
 * name-keyed list in registration order, guarded by one mutex, while each callback guards its own
 * fields with its own mutex. Register builds a callback and passes it to Add. Execute finds the
 * callback by name and runs it. CallBackJS settles which form to use, then CallBackDirectJS stamps
 * that form onto the callback and writes the script call that carries the session's UUID and token
 * and the callback id.
 */
#include "orvane/server/Orvane.CallBack.h"

#include "orvane/server/Orvane.Interfaces.h"
#include "orvane/server/Orvane.Util.h"

namespace orvane {

// ---------------------------------------------------------------------------
// TOrvaneCallBack

TOrvaneCallBack::TOrvaneCallBack(std::string AName, TCallBackEvent ACallBackEvent)
    : FName(std::move(AName)),
      FCallBackEvent(std::move(ACallBackEvent)),
      FCallBackID(GenerateRandomString(18)) {}

void TOrvaneCallBack::SetName(const std::string& AName) {
  std::lock_guard<std::mutex> g(FLock);
  FName = AName;
}

std::string TOrvaneCallBack::GetName() const {
  std::lock_guard<std::mutex> g(FLock);
  return FName;
}

std::string TOrvaneCallBack::GetResponse() const {
  std::lock_guard<std::mutex> g(FLock);
  return FResponse;
}

std::string TOrvaneCallBack::GetFormUUID() const {
  std::lock_guard<std::mutex> g(FLock);
  return FFormUUID;
}

void TOrvaneCallBack::SetFormUUID(const std::string& AFormUUID) {
  std::lock_guard<std::mutex> g(FLock);
  FFormUUID = AFormUUID;
}

// With no procedure assigned, AResult and FResponse keep their values. The procedure runs before
// FLock is taken, so it can call this object's locking getters without deadlocking on the
// non-recursive mutex.
void TOrvaneCallBack::Execute(const TStringList& AEventParams, std::string& AResult) {
  if (!FCallBackEvent) return;
  AResult = FCallBackEvent(AEventParams);
  std::lock_guard<std::mutex> g(FLock);
  FResponse = AResult;
}

// ---------------------------------------------------------------------------
// TOrvaneCallBacks

TOrvaneCallBackList TOrvaneCallBacks::GetCallBacks() const {
  std::lock_guard<std::mutex> g(FLock);
  return FItems;
}

void TOrvaneCallBacks::Add(const std::shared_ptr<IOrvaneCallBack>& AOrvaneCallBack) {
  if (!AOrvaneCallBack) return;
  // The name is read before the list lock is taken, so the callback's lock and the list's lock are
  // never held together here.
  std::string name = AOrvaneCallBack->GetName();
  std::lock_guard<std::mutex> g(FLock);
  // A duplicate name keeps its slot and position but gets the new callback, so names stay unique.
  // FindByID no longer reaches the replaced callback's id.
  for (auto& item : FItems)
    if (item.first == name) {
      item.second = AOrvaneCallBack;
      return;
    }
  FItems.emplace_back(name, AOrvaneCallBack);
}

std::shared_ptr<IOrvaneCallBack> TOrvaneCallBacks::Register(const std::string& AName,
                                                            TCallBackEvent ACallBackEventProc) {
  auto callback = std::make_shared<TOrvaneCallBack>(AName, std::move(ACallBackEventProc));
  Add(callback);
  return callback;
}

void TOrvaneCallBacks::Unregister(const std::string& AName) {
  std::lock_guard<std::mutex> g(FLock);
  // Add keeps names unique, so erasing the first match removes the only one.
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (it->first == AName) {
      FItems.erase(it);
      return;
    }
}

std::shared_ptr<IOrvaneCallBack> TOrvaneCallBacks::Find(const std::string& AName) const {
  std::lock_guard<std::mutex> g(FLock);
  for (const auto& item : FItems)
    if (item.first == AName) return item.second;
  return nullptr;
}

std::shared_ptr<IOrvaneCallBack> TOrvaneCallBacks::FindByID(const std::string& ACallBackID) const {
  std::lock_guard<std::mutex> g(FLock);
  for (const auto& item : FItems)
    if (item.second->GetCallBackID() == ACallBackID) return item.second;
  return nullptr;
}

void TOrvaneCallBacks::Execute(const std::string& AName, const TStringList& AEventParams,
                               std::string& AResult) {
  // Run outside the lock: the procedure may register or unregister callbacks.
  if (auto callback = Find(AName)) callback->Execute(AEventParams, AResult);
}

std::string TOrvaneCallBacks::CallBackJS(const std::string& ACallBackName,
                                         const std::string& AFormUUID, bool LockClient,
                                         const std::string& Parameters) {
  std::string formUUID = AFormUUID;
  // The active form is used only when the caller passes no UUID and a session exists; otherwise
  // the UUID may stay empty.
  if (formUUID.empty() && FSession)
    if (IOrvaneForm* form = FSession->GetActiveForm()) formUUID = form->GetFormUUID();
  return CallBackDirectJS(ACallBackName, formUUID, LockClient, Parameters);
}

std::string TOrvaneCallBacks::CallBackDirectJS(const std::string& ACallBackName,
                                               const std::string& AFormUUID, bool LockClient,
                                               const std::string& Parameters) {
  // Parameters is inserted unquoted, as a script expression; an empty one becomes '' so the call
  // keeps its argument count.
  std::string parameters = Parameters.empty() ? "''" : Parameters;
  auto callback = Find(ACallBackName);
  if (!callback) return "";
  // Each generated call overwrites the stored form, so the most recently written script decides
  // which form the callback answers to.
  callback->SetFormUUID(AFormUUID);
  std::string uuid = FSession ? FSession->GetUUID() : "";
  std::string token = FSession ? FSession->GetToken() : "";
  // For example, it yields OrvaneServer().CallBack('U', 'T', 'F', 'ID', '', true) for empty
  // Parameters with LockClient set; without a session, U and T are empty.
  return "OrvaneServer().CallBack('" + uuid + "', '" + token + "', '" + AFormUUID + "', '" +
         callback->GetCallBackID() + "', " + parameters + ", " + (LockClient ? "true" : "false") +
         ")";
}

}  // namespace orvane
