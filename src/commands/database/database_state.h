// The connections a run opened: scripts name them by their 1-based place in the list. A place
// is never given twice in a run; a failed or closed connection leaves its place empty.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "commands/database/odbc_connection.h"
#include "interp/family_state.h"

namespace tw::db {

struct DatabaseState : FamilyState {
  std::vector<std::shared_ptr<OdbcConnection>> connections;

  // The open connection at a script's reference, nullptr when there is none.
  std::shared_ptr<OdbcConnection> At(int64_t reference) const {
    if (reference < 1 || reference > static_cast<int64_t>(connections.size())) return nullptr;
    return connections[static_cast<size_t>(reference - 1)];
  }

  void RunEnded(Engine&) override { connections.clear(); }
};

}  // namespace tw::db
