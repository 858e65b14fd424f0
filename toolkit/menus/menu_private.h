// The menus' toolkit-internal operations.
#pragma once

#include "toolkit/menus/menu.h"

// The menu class's grab slots. `grab`, the innermost posted menu, gives the
// grab up to a modal object by being cancelled; when `object`, the chain's
// owner or one of its menus, is going away the chain is taken down without
// callbacks to the owner, and no grab is left behind.
void _MLMenuCancelGrab(MLObject* grab);
void _MLMenuOwnerDestroyed(MLObject* grab, MLObject* object);
