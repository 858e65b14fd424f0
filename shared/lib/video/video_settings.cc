// Time settings of the video library; the defaults are the protocol's own.
#include "shared/lib/video/video.h"

#ifndef QOR_VIDEO_TIME_OUT
#define QOR_VIDEO_TIME_OUT 15
#endif
#ifndef QOR_VIDEO_CONNECT_PAUSE_MS
#define QOR_VIDEO_CONNECT_PAUSE_MS 1000
#endif

namespace qorvideo {

int TIME_OUT = QOR_VIDEO_TIME_OUT;
int stats_time_out = QOR_VIDEO_TIME_OUT;
int connect_attempts = 29;
int connect_pause_ms = QOR_VIDEO_CONNECT_PAUSE_MS;

}  // namespace qorvideo
