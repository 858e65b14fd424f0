// The routes start empty; the modules that own each kind of record fill theirs.
#include "wm/dispatch/routes.h"

WmRoutes wm_routes;
