// The routes start empty; the modules that own each kind of record fill theirs.
#include "wm/routes.h"

WmRoutes wm_routes;
