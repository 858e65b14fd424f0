// Formats coded catalogue messages into one bounded line:
// "%MODULE-S-KEY, program: text" followed by a line end.
#include "toolkit/runtime/messages.h"

#include <cctype>
#include <cstring>

#include "toolkit/runtime/runtime.h"

int _msg_severity_mask = 7;

namespace {

constexpr int kCommonLimit = 256;
constexpr size_t kLineArea = MSG_LINE_MAX + 1;

const char* severity_letter(int severity) {
    switch (severity) {
    case 1: return "I";
    case 2: return "W";
    case 3: return "E";
    case 4: return "F";
    default: return "?";
    }
}

// Reads a run of digits; returns the position after it, or null when none.
const char* skip_number(const char* p, long* value) {
    if (!isdigit(static_cast<unsigned char>(*p))) return nullptr;
    *value = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (*value < 1000000) *value = *value * 10 + (*p - '0');
    }
    return p;
}

// A row text "MMM-NNN:format" with a non-zero module number yields the
// format after the colon; any other text is the format as a whole.
const char* row_format(const char* text) {
    long module_number = 0;
    long message_number = 0;
    const char* p = skip_number(text, &module_number);
    if (p == nullptr || *p != '-') return text;
    p = skip_number(p + 1, &message_number);
    if (p == nullptr || *p != ':' || module_number == 0) return text;
    return p + 1;
}

const MessageRow* find_row(const MessageModule* module, int code) {
    const MessageModule* table = code < kCommonLimit ? msg_COMMON : module;
    int index = code < kCommonLimit ? code : code - kCommonLimit;
    if (code < 0 || index >= table->count) return nullptr;
    const MessageRow* row = &table->rows[index];
    return row->text != nullptr && row->key != nullptr ? row : nullptr;
}

// Appends to line (capacity bytes, NUL included) and keeps it terminated;
// returns the length the text wanted, which may exceed what fitted.
size_t append_format(char* line, size_t capacity, size_t used, const char* format, va_list args) {
    if (used >= capacity) return used;
    int wanted = vsnprintf(line + used, capacity - used, format, args);
    return wanted < 0 ? used : used + static_cast<size_t>(wanted);
}

size_t append_text(char* line, size_t capacity, size_t used, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t total = append_format(line, capacity, used, format, args);
    va_end(args);
    return total;
}

// Builds the whole line into line[capacity]; the line always ends with a
// line end, cut short to make room for it when the text is too long.
void build_line(char* line, size_t capacity, const MessageModule* module, const MessageRow* row, int severity,
                int flags, va_list args) {
    const char* program = (flags & MSG_NO_PROGRAM) == 0 ? app_get_name() : nullptr;
    bool with_program = program != nullptr && *program != '\0';
    size_t length =
        append_text(line, capacity, 0, "%s%s-%s-%s, %s%s", (flags & MSG_DASH) != 0 ? "-" : "%", module->name,
                    severity_letter(severity), row->key, with_program ? program : "", with_program ? ": " : "");
    length = append_format(line, capacity, length, row_format(row->text), args);
    if (capacity < 2) return;
    size_t end = length < capacity - 2 ? length : capacity - 2;
    line[end] = '\n';
    line[end + 1] = '\0';
}

}  // namespace

void msg_format(FILE* stream, char* buffer, size_t buffer_size, const MessageModule* module, int flags, int code,
                va_list args) {
    if (buffer != nullptr && buffer_size > 0) buffer[0] = '\0';
    if (buffer == nullptr && stream == nullptr) stream = stderr;
    if (module == nullptr) {
        fprintf(stderr, "%s:  null message object passed in\n", "msg_print");
        return;
    }
    const MessageRow* row = find_row(module, code);
    if (row == nullptr) {
        fprintf(stderr, "%s:  module %s:  invalid message code %d\n", "msg_print", module->name, code);
        return;
    }
    int severity = (flags & 7) != 0 ? flags & 7 : row->severity & 7;
    if ((severity & _msg_severity_mask) == 0) return;

    if (buffer != nullptr) {
        size_t capacity = buffer_size < kLineArea ? buffer_size : kLineArea;
        if (capacity > 0) build_line(buffer, capacity, module, row, severity, flags, args);
        return;
    }
    char line[kLineArea];
    build_line(line, sizeof line, module, row, severity, flags, args);
    fputs(line, stream);
}

const MessageModule* msg_print(const MessageModule* module, int flags, int code, ...) {
    va_list args;
    va_start(args, code);
    msg_format(nullptr, nullptr, 0, module, flags, code, args);
    va_end(args);
    return module;
}

char* msg_print_buffer(char* buffer, const MessageModule* module, int flags, int code, ...) {
    // Without a buffer there is nowhere to put the line, and this call never
    // writes to a stream.
    if (buffer == nullptr) return nullptr;
    va_list args;
    va_start(args, code);
    msg_format(nullptr, buffer, MSG_LINE_MAX + 1, module, flags, code, args);
    va_end(args);
    return buffer;
}
