// Buffered line reading with CR LF line ends and fixed line limits. Lines are handed out as
// views into the read buffer; only a line that straddles two fills of the buffer is copied.
#include "readers/LineSource.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace {
// Each refill reads at most this many bytes (65536), and fewer when the limit is closer.
constexpr std::size_t bufferSize = 1 << 16;
}

LineSource::LineSource(const std::string& path)
    : file_(std::fopen(path.c_str(), "rb")), buffer_(bufferSize) {}

// Moves the buffer window forward, reads the next chunk without passing limit_, and returns false
// (setting exhausted_) when nothing more can be read.
bool LineSource::refill() {
    if (eof_ || !file_) {
        exhausted_ = true;
        return false;
    }
    // The line last handed out may lie in the buffer about to be overwritten.
    const char* begin = buffer_.data();
    // Keeps line() valid: a view into the buffer is copied into held_ before the bytes under it
    // are overwritten, while a view into joined_ or held_ is left as it is.
    if (current_.data() >= begin && current_.data() < begin + buffer_.size()) {
        held_.assign(current_.data(), current_.size());
        current_ = held_;
    }
    // bufferEnd_ still counts the previous fill, so adding it gives the file offset of the new
    // buffer_[0].
    bufferOffset_ += bufferEnd_;
    std::size_t want = buffer_.size();
    // With limit_ at 100000 and bufferOffset_ at 65536, want becomes 34464; at or past the limit
    // no read is made and the input ends as at end of file.
    if (bufferOffset_ >= limit_)
        want = 0;
    else if (limit_ - bufferOffset_ < want)
        want = static_cast<std::size_t>(limit_ - bufferOffset_);
    bufferEnd_ = want == 0 ? 0 : std::fread(buffer_.data(), 1, want, file_.get());
    bufferPos_ = 0;
    if (bufferEnd_ == 0) {
        eof_ = true;
        exhausted_ = true;
        return false;
    }
    return true;
}

// Finds the next line feed; a line lying inside the buffer stays a view, while a line crossing
// fills is gathered into joined_ across as many refills as it spans. A last line without a line
// feed is still returned.
bool LineSource::fillPhysicalLine() {
    physicalPos_ = 0;
    if (bufferPos_ == bufferEnd_ && !refill())
        return false;
    lineOffset_ = bufferOffset_ + bufferPos_;
    const char* start = buffer_.data() + bufferPos_;
    std::size_t available = bufferEnd_ - bufferPos_;
    const void* found = std::memchr(start, '\n', available);
    if (found) {
        const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        physical_ = std::string_view(start, length);
        // The extra byte steps over the line feed itself.
        bufferPos_ += length + 1;
    } else {
        joined_.assign(start, available);
        bufferPos_ = bufferEnd_;
        while (refill()) {
            start = buffer_.data();
            available = bufferEnd_;
            found = std::memchr(start, '\n', available);
            if (found) {
                const auto length =
                    static_cast<std::size_t>(static_cast<const char*>(found) - start);
                joined_.append(start, length);
                bufferPos_ = length + 1;
                break;
            }
            joined_.append(start, available);
            bufferPos_ = bufferEnd_;
        }
        physical_ = joined_;
    }
    // Stripping the carriage return only after joining also handles a carriage return that ends
    // one fill whose line feed starts the next.
    if (!physical_.empty() && physical_.back() == '\r')
        physical_.remove_suffix(1);
    return true;
}

bool LineSource::nextPiece(std::size_t limit) {
    // A zero limit is raised to 1 so that each call makes progress.
    if (limit == 0)
        limit = 1;
    // Once physicalPos_ reaches the end, the next line is loaded, so a 198-character line read
    // with limit 99 gives two pieces and no third, empty one.
    if (!havePhysical_ || physicalPos_ >= physical_.size()) {
        havePhysical_ = fillPhysicalLine();
        if (!havePhysical_) {
            current_ = {};
            return false;
        }
    }
    const std::size_t remaining = physical_.size() - physicalPos_;
    const std::size_t take = remaining < limit ? remaining : limit;
    current_ = physical_.substr(physicalPos_, take);
    physicalPos_ += take;
    if (physicalPos_ >= physical_.size())
        physicalPos_ = physical_.size() + 1; // this physical line is used up
    return true;
}

bool LineSource::skip(int n, std::size_t limit) {
    for (int i = 0; i < n; ++i)
        if (!next(limit))
            return false;
    return true;
}

// May refill the buffer, so offsets can move even though no line is handed out.
bool LineSource::atEnd() {
    if (havePhysical_ && physicalPos_ < physical_.size())
        return false;
    if (bufferPos_ < bufferEnd_)
        return false;
    return !refill();
}

std::uint64_t LineSource::bytesLeft() const {
    struct stat status {};
    // Pipes and other files that are not regular give 0.
    if (!file_ || fstat(fileno(file_.get()), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    const std::uint64_t end = std::min(static_cast<std::uint64_t>(status.st_size), limit_);
    return end > nextOffset() ? end - nextOffset() : 0;
}

void LineSource::rewind() {
    seek(0);
}

void LineSource::setLimit(std::uint64_t limit) {
    limit_ = limit;
    // Once the limit rises past the bytes already read, the next refill tries the file again;
    // exhausted_ stays set until clearExhausted().
    if (file_ && bufferOffset_ + bufferEnd_ < limit_) {
        eof_ = false;
        std::clearerr(file_.get());
    }
}

// Drops the buffer, any partial line and the current line, so the next read starts by refilling
// from offset.
void LineSource::seek(std::uint64_t offset) {
    if (!file_)
        return;
    std::clearerr(file_.get());
    std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET);
    eof_ = false;
    exhausted_ = false;
    bufferOffset_ = offset;
    lineOffset_ = offset;
    bufferPos_ = bufferEnd_ = 0;
    havePhysical_ = false;
    physical_ = {};
    joined_.clear();
    physicalPos_ = 0;
    current_ = {};
}
