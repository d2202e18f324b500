#pragma once

#include <sqlite3.h>

namespace server {

class Session;

// Registers every stored routine of the catalogue (Catalog.h) as a SQLite function under its
// sqliteName, with real logic over the session's tables and state, and installs the session's
// accounting posting check on the requisition table.
void registerServerRoutines(sqlite3* db, Session& session);

}  // namespace server
