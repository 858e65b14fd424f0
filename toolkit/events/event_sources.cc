// Descriptor inputs, timers and work procedures of the wait.
#include <fcntl.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/events/events_private.h"
#include "toolkit/runtime/runtime.h"

namespace {

// A walk over a source list in progress. Callbacks may remove any record of
// the list (their own or another), and a callback may even run a nested
// wait: removal moves every walk's cursor off the record before it is freed.
struct SourceWalk {
    void* current;  // record whose callback runs; cleared when it is removed
    void* next;     // record to visit after it
    SourceWalk* outer;
};

SourceWalk* input_walks = nullptr;
SourceWalk* work_walks = nullptr;

void forget_in_walks(SourceWalk* walks, void* record, void* successor) {
    for (SourceWalk* walk = walks; walk; walk = walk->outer) {
        if (walk->current == record) walk->current = nullptr;
        if (walk->next == record) walk->next = successor;
    }
}

// Walks a source list; call(record) returns -1 when the record was not due,
// else the callback's result (non-zero: remove it, unless it already is).
template <typename Record, typename Call, typename Remove>
int walk_sources(SourceWalk*& walks, Record* head, Call call, Remove remove) {
    int ran = 0;
    SourceWalk walk{nullptr, head, walks};
    walks = &walk;
    while (walk.next) {
        auto* record = static_cast<Record*>(walk.next);
        walk.next = record->next;
        walk.current = record;
        int done = call(record);
        if (done >= 0) ran++;
        if (done > 0 && walk.current) remove(record);
        walk.current = nullptr;
    }
    walks = walk.outer;
    return ran;
}

void now(struct timeval* tv) { gettimeofday(tv, nullptr); }

bool due_by(const MLTimerRec* timer, const struct timeval& tv) {
    return timer->due_sec < tv.tv_sec || (timer->due_sec == tv.tv_sec && timer->due_usec <= tv.tv_usec);
}

void set_due(MLTimerRec* timer, const struct timeval& from, unsigned long interval_ms, long extra_usec) {
    long sec = from.tv_sec + static_cast<long>(interval_ms / 1000);
    long usec = from.tv_usec + static_cast<long>(interval_ms % 1000) * 1000 + extra_usec;
    if (usec >= 1000000) {
        sec += usec / 1000000;
        usec %= 1000000;
    }
    timer->due_sec = sec;
    timer->due_usec = static_cast<int32_t>(usec);
}

// Inserted after every timer due at the same time or earlier.
void insert_timer(MLConnection* conn, MLTimerRec* timer) {
    MLTimerRec** link = &conn->timers;
    while (*link) {
        const MLTimerRec* t = *link;
        if (t->due_sec > timer->due_sec || (t->due_sec == timer->due_sec && t->due_usec > timer->due_usec)) break;
        link = &(*link)->next;
    }
    timer->next = *link;
    *link = timer;
}

void set_mask_bits(MLConnection* conn, int fd, int conditions) {
    if (conditions & MLInputReadable) FD_SET(fd, &conn->read_mask);
    if (conditions & MLInputWritable) FD_SET(fd, &conn->write_mask);
    if (conditions & MLInputExceptional) FD_SET(fd, &conn->except_mask);
}

}  // namespace

// ---- inputs -------------------------------------------------------------------

MLInputRec* MLAddInput(MLConnection* conn, void* client_data, int fd, int conditions, MLInputProc callback) {
    if (!conn) return nullptr;
    // The wait selects on fixed-size descriptor sets: a descriptor outside
    // them cannot be watched (and must not be written into the sets).
    if (fd < 0 || fd >= FD_SETSIZE) {
        fprintf(stderr, "ml:  cannot watch descriptor %d: outside the select set (0-%d)\n", fd, FD_SETSIZE - 1);
        return nullptr;
    }
    auto* input = static_cast<MLInputRec*>(MemCalloc(sizeof(MLInputRec)));
    if (!input) return nullptr;
    input->fd = fd;
    input->client_data = client_data;
    input->callback = callback;
    input->conditions = conditions;
    set_mask_bits(conn, fd, conditions);
    input->next = conn->inputs;
    conn->inputs = input;
    return input;
}

void MLRemoveInput(MLConnection* conn, MLInputRec* input) {
    if (!conn || !input) return;
    MLInputRec** link = &conn->inputs;
    while (*link && *link != input) link = &(*link)->next;
    if (!*link) return;
    *link = input->next;
    forget_in_walks(input_walks, input, input->next);
    // Another input on the same descriptor keeps the conditions it asked for.
    int fd = input->fd;
    FD_CLR(fd, &conn->read_mask);
    FD_CLR(fd, &conn->write_mask);
    FD_CLR(fd, &conn->except_mask);
    for (MLInputRec* other = conn->inputs; other; other = other->next)
        if (other->fd == fd) set_mask_bits(conn, fd, other->conditions);
    MemFree(input);
}

MLInputRec* MLInputOfFD(MLConnection* conn, int fd) {
    if (!conn || fd < 0) return nullptr;
    for (MLInputRec* input = conn->inputs; input; input = input->next)
        if (input->fd == fd) return input;
    return nullptr;
}

int _MLRunInputs(MLConnection* conn, fd_set* read_set, fd_set* write_set, fd_set* except_set) {
    return walk_sources(
        input_walks, conn->inputs,
        [&](MLInputRec* input) {
            int fd = input->fd;
            bool ready = ((input->conditions & MLInputReadable) && FD_ISSET(fd, read_set)) ||
                         ((input->conditions & MLInputWritable) && FD_ISSET(fd, write_set)) ||
                         ((input->conditions & MLInputExceptional) && FD_ISSET(fd, except_set));
            if (!ready) return -1;
            return input->callback ? (input->callback(conn, input) != 0 ? 1 : 0) : 1;
        },
        [&](MLInputRec* input) { MLRemoveInput(conn, input); });
}

int _MLDropClosedInputs(MLConnection* conn) {
    int dropped = 0;
    MLInputRec* input = conn->inputs;
    while (input) {
        MLInputRec* next = input->next;
        if (fcntl(input->fd, F_GETFD) == -1 && errno == EBADF) {
            fprintf(stderr, "ml:  descriptor %d was closed while watched; input removed\n", input->fd);
            MLRemoveInput(conn, input);
            dropped++;
        }
        input = next;
    }
    return dropped;
}

// ---- timers ---------------------------------------------------------------------

MLTimerRec* MLAddTimer(MLConnection* conn, void* client_data, unsigned long interval_ms, MLTimerProc callback) {
    if (!conn) return nullptr;
    auto* timer = static_cast<MLTimerRec*>(MemCalloc(sizeof(MLTimerRec)));
    if (!timer) return nullptr;
    struct timeval tv;
    now(&tv);
    timer->interval = static_cast<uint32_t>(interval_ms);
    timer->callback = callback;
    timer->client_data = client_data;
    set_due(timer, tv, timer->interval, 0);
    insert_timer(conn, timer);
    return timer;
}

void MLRemoveTimer(MLConnection* conn, MLTimerRec* timer) {
    if (!conn || !timer) return;
    for (MLTimerRec** link = &conn->timers; *link; link = &(*link)->next) {
        if (*link == timer) {
            *link = timer->next;
            MemFree(timer);
            return;
        }
    }
}

int _MLRunTimers(MLConnection* conn) {
    struct timeval start;
    now(&start);
    int ran = 0;
    while (conn->timers && due_by(conn->timers, start)) {
        MLTimerRec* timer = conn->timers;
        conn->timers = timer->next;
        timer->next = nullptr;
        ran++;
        if (!timer->callback || timer->callback(conn, timer)) {
            MemFree(timer);
            continue;
        }
        // Re-armed from the clock of this run. An interval of 0 is due one
        // microsecond later, so it runs again on the next pass of the wait
        // and never twice in one run (which would never end).
        set_due(timer, start, timer->interval, timer->interval == 0 ? 1 : 0);
        insert_timer(conn, timer);
    }
    if (ran && conn->display) XFlush(conn->display);
    return ran;
}

// The select timeout until the first timer is due (zero when it is due).
void _MLTimeUntilFirstTimer(MLConnection* conn, struct timeval* timeout) {
    struct timeval tv;
    now(&tv);
    long sec = conn->timers->due_sec - tv.tv_sec;
    long usec = conn->timers->due_usec - tv.tv_usec;
    if (usec < 0) {
        usec += 1000000;
        sec -= 1;
    }
    if (sec < 0) sec = usec = 0;
    timeout->tv_sec = sec;
    timeout->tv_usec = usec;
}

int _MLFirstTimerDue(MLConnection* conn) {
    if (!conn->timers) return 0;
    struct timeval tv;
    now(&tv);
    return due_by(conn->timers, tv);
}

// ---- work procedures ------------------------------------------------------------

MLWorkProcRec* MLAddWorkProc(MLConnection* conn, MLWorkProc procedure, void* client_data) {
    if (!conn) return nullptr;
    auto* work = static_cast<MLWorkProcRec*>(MemCalloc(sizeof(MLWorkProcRec)));
    if (!work) return nullptr;
    work->procedure = procedure;
    work->client_data = client_data;
    work->next = conn->work_procs;
    conn->work_procs = work;
    return work;
}

// The record is released too: callers get no other way to free it.
MLConnection* MLRemoveWorkProc(MLConnection* conn, MLWorkProcRec* work) {
    if (!conn || !work) return conn;
    for (MLWorkProcRec** link = &conn->work_procs; *link; link = &(*link)->next) {
        if (*link == work) {
            *link = work->next;
            forget_in_walks(work_walks, work, work->next);
            MemFree(work);
            break;
        }
    }
    return conn;
}

int _MLRunWorkProcs(MLConnection* conn) {
    int ran = walk_sources(
        work_walks, conn->work_procs,
        [&](MLWorkProcRec* work) { return work->procedure ? (work->procedure(conn, work) != 0 ? 1 : 0) : 1; },
        [&](MLWorkProcRec* work) { MLRemoveWorkProc(conn, work); });
    if (ran && conn->display) XFlush(conn->display);
    return ran;
}

// Everything still registered goes with the connection.
void _MLFreeEventSources(MLConnection* conn) {
    while (conn->inputs) MLRemoveInput(conn, conn->inputs);
    while (conn->work_procs) MLRemoveWorkProc(conn, conn->work_procs);
    while (conn->timers) MLRemoveTimer(conn, conn->timers);
}
