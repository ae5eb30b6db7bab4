// The sweeps over the engine root's session table: the expired sessions, the
// sessions whose page went away, the anonymous sessions left idle, and every
// session when the server stops.
#pragma once

#include <chrono>

namespace orvane {

class TOrvaneBaseClass;

// Closes every session of the table whose expiry has passed (and that is not
// closing already), telling the server controller sctExpireSession first.
// Returns how many were closed. The server controller runs it every minute.
int CloseExpiredSessions(TOrvaneBaseClass& ARoot);

// Closes every session whose page has had no WebSocket open for longer than
// ATimeout: a page that never connected, or lost its connection and did not
// come back. Returns how many were closed. The engine root runs it while
// its server is started (option AbandonedSessionTimeout).
int CloseAbandonedSessions(TOrvaneBaseClass& ARoot, std::chrono::seconds ATimeout);

// Closes every anonymous session (nobody logged in to it) whose page has
// sent no message for longer than ATimeout, its WebSocket open or not.
// Returns how many were closed. The engine root runs it while its server is
// started (option AnonymousIdleTimeout).
int CloseIdleAnonymousSessions(TOrvaneBaseClass& ARoot, std::chrono::seconds ATimeout);

// Closes every session of the table, as a server about to stop does: each
// one's handlers and notices run, its forms and data module go (detaching
// from the database) and its page's WebSockets are dropped. Returns how
// many were closed.
int CloseAllSessions(TOrvaneBaseClass& ARoot);

}  // namespace orvane
