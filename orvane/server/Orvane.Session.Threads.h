// A session's worker threads: the pool on which all of its form code runs,
// and the hand-off of work items to it (TOrvaneSession::ExecThread).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orvane {

class TOrvaneSession;

// One queued piece of work.
struct TOrvaneSessionThreadProc {
  bool FSincronize = false;
  bool FWait = false;
  std::function<void()> FProc;
  bool FDone = false;  // set (under the thread's lock) once the work is over
};

// A worker thread of a session. It sleeps on a condition variable until work
// is handed to it or it is stopped: an idle session's threads never wake. A
// thread left without work for kIdleSeconds ends (the session makes a new
// one when work comes), so an idle page holds no thread.
class TOrvaneSessionThread : public std::enable_shared_from_this<TOrvaneSessionThread> {
 public:
  TOrvaneSessionThread(std::weak_ptr<TOrvaneSession> ASession, TOrvaneSession* ARawSession,
                       int ALevel);
  ~TOrvaneSessionThread();

  // Starts the thread (it keeps this object alive while it runs).
  void Start();
  // Hands a work item over; the thread must have been marked running.
  void Exec(std::shared_ptr<TOrvaneSessionThreadProc> AProc);
  // Blocks until the item has been run (or dropped because the thread ended).
  void WaitFor(const std::shared_ptr<TOrvaneSessionThreadProc>& AProc);
  void Stop();
  // Waits for the thread to end; a thread that stops itself is let go.
  void Join();

  int ThreadLevel() const { return FThreadLevel; }
  std::thread::id ThreadID() const { return FThreadID; }
  // Running: marked when chosen, cleared when its work item is over.
  bool Running() const;
  // Marks the thread running; false when it has ended for lack of work.
  bool SetRunning();
  bool Ended() const;

  static constexpr int kIdleSeconds = 5;

 private:
  void Execute();
  void Finish(const std::shared_ptr<TOrvaneSessionThreadProc>& AProc);

  std::weak_ptr<TOrvaneSession> FOrvaneSession;
  // Used for waited items only: their waiting caller keeps the session alive.
  TOrvaneSession* FRawSession;
  std::string FUUID;
  std::thread::id FThreadID;
  int FThreadLevel;
  mutable std::mutex FLock;       // FProc, FRunning, FStop and the items' FDone
  std::condition_variable FWake;  // work handed over, or stop
  std::condition_variable FDone;  // a work item is over
  std::shared_ptr<TOrvaneSessionThreadProc> FProc;
  bool FRunning = false;
  bool FStop = false;
  bool FEnded = false;  // ended for lack of work: never chosen again
  std::thread FThread;
};

}  // namespace orvane
