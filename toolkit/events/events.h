// The toolkit's event machinery: the window table, descriptor inputs,
// timers and work procedures, the one wait that runs them and the default
// dispatcher.
#pragma once

#include <X11/Xlib.h>
#include <sys/select.h>
#include <cstdint>
#include <cstdio>

struct MLConnection;
struct MLObject;

// ---- window table -----------------------------------------------------------
// Type tags of table entries (top three bits of the key word).
enum MLHashType {
    MLHashTypeObject = 0,  // a toolkit object (its class destroy runs when the table is freed)
    WmHashTypeFrame = 1,
    WmHashTypeIcon = 5,
    WmHashTypeResizeHandle = 6,
    WmHashTypeCmapWin = 7,
};

constexpr uint32_t MLHashKeyMask = 0x1fffffff;  // low 29 bits: the key
constexpr int MLHashTagShift = 29;

struct MLHashEntry {
    uint32_t key;  // key | tag << 29
    void* value;
    MLHashEntry* next;
};

struct MLHashTable {
    uint32_t bucket_count;  // a power of two
    uint32_t entry_count;
    MLHashEntry** buckets;  // bucket of a key: key & (bucket_count - 1)
};

MLHashTable* MLCreateHashTable(int bucket_count);
void MLFreeHashTable(MLHashTable* table);
MLHashTable** MLAddHashTable(MLHashTable** handle, unsigned long key, void* value, int tag);
int MLRemoveHashTable(MLHashTable* table, unsigned long key);
void* MLLookupHashTable(MLHashTable* table, unsigned long key, int* tag);
Window MLWindowOfEvent(MLConnection* conn, XEvent* event);
// Takes out of the queue every event of `type` for `window` that has been
// read already and returns how many. Unlike XCheckTypedWindowEvent it
// neither flushes the output nor reads the connection, which that does on
// every call that finds no such event: a drawing that first takes the
// exposures still queued for its window would otherwise go to the server
// in a write of its own.
int MLTakeQueuedEvents(Display* display, Window window, int type);

// ---- event sources ----------------------------------------------------------
struct MLInputRec;
struct MLTimerRec;
struct MLWorkProcRec;

// Each callback returns non-zero to be removed; a timer returning 0 is re-armed.
using MLInputProc = int (*)(MLConnection* conn, MLInputRec* input);
using MLTimerProc = int (*)(MLConnection* conn, MLTimerRec* timer);
using MLWorkProc = int (*)(MLConnection* conn, MLWorkProcRec* work);

// Conditions of an input.
enum MLInputCondition {
    MLInputReadable = 1,
    MLInputWritable = 2,
    MLInputExceptional = 4,
};

struct MLInputRec {
    int fd;
    void* client_data;
    MLInputProc callback;
    int conditions;
    MLInputRec* next;
};

struct MLTimerRec {
    long due_sec;       // wall-clock due time
    int32_t due_usec;   // 0-999999
    uint32_t interval;  // milliseconds
    MLTimerProc callback;
    void* client_data;
    MLTimerRec* next;
};

struct MLWorkProcRec {
    MLWorkProc procedure;
    void* client_data;
    MLWorkProcRec* next;
};

MLInputRec* MLAddInput(MLConnection* conn, void* client_data, int fd, int conditions, MLInputProc callback);
void MLRemoveInput(MLConnection* conn, MLInputRec* input);
MLInputRec* MLInputOfFD(MLConnection* conn, int fd);
MLTimerRec* MLAddTimer(MLConnection* conn, void* client_data, unsigned long interval_ms, MLTimerProc callback);
void MLRemoveTimer(MLConnection* conn, MLTimerRec* timer);
MLWorkProcRec* MLAddWorkProc(MLConnection* conn, MLWorkProc procedure, void* client_data);
MLConnection* MLRemoveWorkProc(MLConnection* conn, MLWorkProcRec* work);

// ---- the wait ---------------------------------------------------------------
enum MLWaitFlag {
    MLWaitPoll = 1,  // do not block
};

// Result bits of MLWaitForSomething.
enum MLWaitResult {
    MLWaitWorkProcsRan = 1,
    MLWaitTimersRan = 2,
    MLWaitXEvent = 4,  // taken into the buffer when one was passed
    MLWaitInputsRan = 8,
};

int MLWaitForSomething(MLConnection* conn, int flags, XEvent* event, int* select_result, fd_set* read_set,
                       fd_set* write_set, fd_set* except_set);
MLConnection* MLNextEvent(MLConnection* conn, XEvent* event);
[[noreturn]] void MLEventLoop(MLConnection* conn);
MLConnection* MLUpdateDisplay(MLConnection* conn);
XEvent* MLCompressMotion(XEvent* event);
