// The schema version this program needs. A database older than it is
// refused at connection, with the command that brings it up to date: the
// program would otherwise fail later, on a missing table, in the middle of
// someone's work.
#pragma once

namespace db {
class TConnection;
}

namespace app {

// The newest migration in db/migrations.
inline constexpr int kVersaoBanco = 4;

// Throws db::EDatabaseError, saying how to upgrade, when the database of
// ACon (connected) is older than kVersaoBanco. Each database is asked once
// per process.
void ExigirVersaoBanco(db::TConnection& ACon);

}  // namespace app
