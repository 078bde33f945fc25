// Line-by-line reading of text files, shared by every reader. A carriage return before the
// line feed belongs to the line end, so files written on Windows read like any other and
// their blank lines stay blank. A line longer than the limit asked for is split, and its
// remainder comes back as the next line; the remainder never consists of the line end
// alone, so splitting cannot invent a blank line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LineSource {
public:
    static constexpr std::size_t noLimit = std::numeric_limits<std::size_t>::max();

    // Opens the file; isOpen() tells whether that worked.
    explicit LineSource(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }

    // Reads the next line, at most `limit` characters of it. False when no line is left;
    // line() is then empty.
    bool next(std::size_t limit = noLimit) {
        // Nearly every line lies whole in the buffer and within its limit: taken here, without
        // a call, as every reader reads its files line by line.
        if ((!havePhysical_ || physicalPos_ >= physical_.size()) && bufferPos_ < bufferEnd_) {
            const char* const start = buffer_.data() + bufferPos_;
            const std::size_t available = bufferEnd_ - bufferPos_;
            if (const void* found = std::memchr(start, '\n', available)) {
                const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - start);
                const std::size_t length = end > 0 && start[end - 1] == '\r' ? end - 1 : end;
                if (length <= limit && limit > 0) {
                    lineOffset_ = bufferOffset_ + bufferPos_;
                    bufferPos_ += end + 1;
                    // Both from the registers: read back from one to the other, the pair
                    // of stores stalled the load of every line.
                    const std::string_view line(start, length);
                    physical_ = line;
                    current_ = line;
                    physicalPos_ = length + 1; // used up
                    havePhysical_ = true;
                    return true;
                }
            }
        }
        return nextPiece(limit);
    }
    // Reads n lines and ignores them; false when the input ran out first.
    bool skip(int n, std::size_t limit = noLimit);
    // True when every line has been handed out.
    bool atEnd();
    // Starts again from the first line.
    void rewind();

    // Following a growing file: the source reads no byte at or past `limit` (it ends there
    // as at the end of the file), and can start again at any line start.
    void setLimit(std::uint64_t limit);
    void seek(std::uint64_t offset);
    // The file offset of the start of the line last read.
    std::uint64_t lineOffset() const { return lineOffset_; }
    // The offset of the first byte not handed out yet (the start of the next line).
    std::uint64_t nextOffset() const { return bufferOffset_ + bufferPos_; }
    // The bytes from the start of the next line to the end of the input (the file's size
    // now, or the limit when that is lower); 0 when the size cannot be told.
    std::uint64_t bytesLeft() const;
    // True once a read found no more input since the flag was last cleared.
    bool exhausted() const { return exhausted_; }
    void clearExhausted() { exhausted_ = false; }

    // The line last read, without its line end.
    std::string_view line() const { return current_; }
    // True when the line last read is empty: a blank line ends a table.
    bool blank() const { return current_.empty(); }

private:
    // next() for a line that is split by the limit or crosses the end of the buffer.
    bool nextPiece(std::size_t limit);
    bool fillPhysicalLine();
    bool refill();

    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::vector<char> buffer_;
    std::size_t bufferPos_ = 0;
    std::size_t bufferEnd_ = 0;
    bool eof_ = false;
    bool exhausted_ = false;
    std::uint64_t limit_ = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t bufferOffset_ = 0; // file offset of buffer_[0]
    std::uint64_t lineOffset_ = 0;

    // The whole current physical line, line end removed: a view into the buffer, or into
    // `joined_` when the line straddles two fills of the buffer.
    std::string_view physical_;
    std::string joined_;
    std::size_t physicalPos_ = 0; // how much of it has been handed out
    bool havePhysical_ = false;
    std::string_view current_;
    std::string held_; // the current line, kept when the buffer is refilled under it
};
