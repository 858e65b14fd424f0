/*
 * Gives each setting a default that a matching macro defined at build time replaces, e.g.
 * QOR_CON_IDLE_SECONDS=5 for a five-second idle limit.
 */
#include "shared/clients1/qorcon/settings.h"

#include "shared/clients1/qorcon/version.h"

#ifndef QOR_CON_RUN_FILE
#define QOR_CON_RUN_FILE "/var/tmp/qorcon.run"
#endif
#ifndef QOR_CON_IDLE_SECONDS
#define QOR_CON_IDLE_SECONDS 60
#endif

namespace qorcon {

const char* const kRunFile = QOR_CON_RUN_FILE;
const int kIdleSeconds = QOR_CON_IDLE_SECONDS;
const char* qorversion = "@(#)Orvane version 5.1.140.1 qorcon ";

}  // namespace qorcon
