// Buffered output to a descriptor: callers append to the buffer and the
// writer hands it to the kernel in large complete writes, so a filter makes
// no system call per byte. The first write error is kept and ends all
// further writing; the program reports it and exits non-zero.
#pragma once

#include <cstddef>
#include <string>

class FdWriter {
public:
    static constexpr std::size_t flush_size = 64 * 1024;

    explicit FdWriter(int fd) : fd_(fd) { buffer_.reserve(flush_size * 4); }
    FdWriter(const FdWriter&) = delete;
    FdWriter& operator=(const FdWriter&) = delete;

    std::string& buffer() { return buffer_; }

    // Writes the buffer out once it holds flush_size bytes or more.
    // Returns false once a write has failed.
    bool flush_if_full() { return buffer_.size() < flush_size ? error_ == 0 : flush(); }
    // Writes everything buffered; returns false once a write has failed.
    bool flush();

    int error() const { return error_; }  // errno of the failed write, else 0

private:
    int fd_;
    int error_ = 0;
    std::string buffer_;
};

// "<program>: write error on standard output: <reason>" on standard error.
void report_write_error(const char* program, int error);
