#pragma once

namespace framework {

// The user's rights on the records of the current screen, as the server tells them; true forbids.
struct Permissoes {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

// Asks the server for the rights; they are never cached, since the host may change them between
// two windows. Only the value 1 forbids: a right the server leaves empty is granted.
Permissoes LePermissoes();

}  // namespace framework
