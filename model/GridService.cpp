// The grid cache (a list in order of use: grids are few, a search is cheap) and the worker
// thread that computes requested grids.
#include "model/GridService.h"

#include <exception>
#include <new>
#include <utility>

// Copies only the shape's origin, axes and counts, never its values, so a request's empty shape
// and a filled grid of the same points give equal keys. Orbitals compare by address, not by
// content.
GridKey gridKey(const Orbitals* orbitals, const GridField& field, const ScalarGrid& shape) {
    GridKey key;
    key.orbitals = orbitals;
    key.field = field;
    key.origin = shape.origin;
    key.axes = shape.axes;
    key.counts = shape.counts;
    return key;
}

// Linear search under the cache's own lock. A hit is spliced to the front, moving the node without
// copying, so the list stays ordered most recently used first.
std::shared_ptr<const ScalarGrid> GridCache::find(const GridKey& key) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->key == key) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().grid;
        }
    return nullptr;
}

void GridCache::insert(const std::shared_ptr<const Orbitals>& orbitals, const GridField& field,
                       std::shared_ptr<const ScalarGrid> grid) {
    if (!grid)
        return;
    const GridKey key = gridKey(orbitals.get(), field, *grid);
    // Counted from the values actually held, not from counts, so a grid whose values are still
    // empty adds no bytes.
    const std::size_t size = grid->values.size() * sizeof(float);
    const std::lock_guard<std::mutex> lock(mutex_);
    // An entry already under this key is removed and its bytes subtracted first, so replacing a
    // grid never counts it twice.
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->key == key) {
            bytes_ -= it->grid->values.size() * sizeof(float);
            entries_.erase(it);
            break;
        }
    // Refused after the old entry is already gone, so an oversized grid also leaves nothing under
    // its key.
    if (size > capacity_)
        return;
    // Evicts from the back, the least recently used. With a capacity of 256 MB, 200 MB held and
    // 100 MB new, back entries go until at most 156 MB remain.
    while (!entries_.empty() && bytes_ + size > capacity_) {
        bytes_ -= entries_.back().grid->values.size() * sizeof(float);
        entries_.pop_back();
    }
    // The entry holds the orbitals' shared pointer, so the address in its key cannot be reused by
    // other orbitals while the entry lives.
    entries_.push_front(Entry{key, orbitals, std::move(grid)});
    bytes_ += size;
}

void GridCache::clear() {
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    bytes_ = 0;
}

std::size_t GridCache::bytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
}

std::size_t GridCache::count() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

std::vector<GridKey> GridCache::keys() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<GridKey> keys;
    for (const Entry& entry : entries_)
        keys.push_back(entry.key);
    return keys;
}

// worker_ is declared last, so every other member is constructed before serve() starts on the new
// thread.
GridService::GridService(GridCache& cache, Listener listener, std::chrono::milliseconds settleTime,
                         int threads, Clock clock)
    : cache_(cache), listener_(std::move(listener)), settleTime_(settleTime), threads_(threads),
      clock_(std::move(clock)), worker_([this] { serve(); }) {}

// The waiting request is dropped and the running one cancelled before joining, so serve() returns
// at its next check of stopping_ instead of finishing the computation.
GridService::~GridService() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        waiting_.reset();
        cancelRunning_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

GridService::Ticket GridService::request(GridRequest request) {
    Ticket ticket;
    std::shared_ptr<const ScalarGrid> cached;
    // Looked up before taking mutex_, since the cache locks itself.
    if (request.orbitals)
        cached = cache_.find(gridKey(request.orbitals.get(), request.field, request.shape));
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ticket.number = nextTicket_++;
        // Any request, cached or not, cancels the computation in progress.
        if (running_)
            cancelRunning_ = true;
        if (cached) {
            waiting_.reset();
            ticket.cached = std::move(cached);
        } else {
            // A request already waiting is replaced, and the settle time restarts from now.
            waiting_ = std::move(request);
            waitingTicket_ = ticket.number;
            lastRequest_ = clock_();
        }
    }
    wake_.notify_all();
    // A cached hit leaves nothing waiting, so waitIdle may be able to return.
    idle_.notify_all();
    return ticket;
}

void GridService::cancel() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.reset();
        if (running_)
            cancelRunning_ = true;
    }
    wake_.notify_all();
    idle_.notify_all();
}

void GridService::flush() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // If nothing waits, the flag stays set until serve() next reaches its settle loop, so the
        // next request skips its settle time.
        flush_ = true;
    }
    wake_.notify_all();
}

void GridService::clockMoved() {
    // Taken and let go: a worker that read the clock before it moved is waiting by now, and
    // hears the call.
    { const std::lock_guard<std::mutex> lock(mutex_); }
    wake_.notify_all();
}

void GridService::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (!waiting_ && !running_); });
}

std::uint64_t GridService::computedCount() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return computed_;
}

void GridService::emit(const GridEvent& event) {
    if (listener_)
        listener_(event);
}

void GridService::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
        if (stopping_)
            return;
        // Coalescing: wait until no newer request has come for the settle time.
        while (waiting_ && !stopping_ && !flush_) {
            // Example: a settle time of 100 ms and a last request 30 ms ago leave 70 ms. A newer
            // request moves lastRequest_, and the loop waits again.
            const auto left = lastRequest_ + settleTime_ - clock_();
            if (left <= std::chrono::steady_clock::duration::zero())
                break;
            // What is left on the service's clock, slept on the steady one: the same wait for
            // the window; a test's clock wakes the worker itself when it moves.
            wake_.wait_for(lock, left);
        }
        flush_ = false;
        if (stopping_)
            return;
        // cancel() may have dropped the request during the wait.
        if (!waiting_)
            continue;
        GridRequest request = std::move(*waiting_);
        waiting_.reset();
        const std::uint64_t ticket = waitingTicket_;
        running_ = true;
        // Cleared while still locked, so any cancel() from here on reaches this computation.
        cancelRunning_ = false;
        lock.unlock();

        GridEvent event;
        event.ticket = ticket;
        const GridKey key = gridKey(request.orbitals.get(), request.field, request.shape);
        // Checked again: an earlier computation of the same key may have filled the cache since
        // the request.
        std::shared_ptr<const ScalarGrid> grid = request.orbitals ? cache_.find(key) : nullptr;
        bool computed = false;
        if (grid) {
            event.kind = GridEvent::Kind::finished;
            event.grid = grid;
        } else if (!request.orbitals) {
            event.kind = GridEvent::Kind::failed;
            event.error = "there are no orbitals";
        } else {
            auto result = std::make_shared<ScalarGrid>();
            result->origin = request.shape.origin;
            result->axes = request.shape.axes;
            result->counts = request.shape.counts;
            OrbitalGrids::Control control;
            // The computation polls this flag; request(), cancel() and the destructor set it.
            control.cancel = &cancelRunning_;
            control.threads = threads_;
            control.progress = [this, ticket](double fraction) {
                GridEvent progress;
                progress.kind = GridEvent::Kind::progress;
                progress.ticket = ticket;
                progress.fraction = fraction;
                emit(progress);
            };
            std::string error;
            OrbitalGrids::Status status = OrbitalGrids::Status::failed;
            // Nothing may leave this thread: an exception would end the program.
            try {
                status =
                    OrbitalGrids::fill(*request.orbitals, request.field, *result, control, &error);
            } catch (const std::bad_alloc&) {
                error = "not enough memory to compute the grid";
            } catch (const std::exception& e) {
                error = e.what();
            }
            switch (status) {
            case OrbitalGrids::Status::done:
                event.kind = GridEvent::Kind::finished;
                // Stored before the event is emitted, so a request made by the listener already
                // finds it.
                cache_.insert(request.orbitals, request.field, result);
                event.grid = std::move(result);
                computed = true;
                break;
            case OrbitalGrids::Status::cancelled:
                event.kind = GridEvent::Kind::cancelled;
                break;
            case OrbitalGrids::Status::failed:
                event.kind = GridEvent::Kind::failed;
                event.error = error;
                break;
            }
        }
        // Emitted with mutex_ released, so the listener can call request() or cancel() without
        // deadlock.
        emit(event);

        lock.lock();
        running_ = false;
        if (computed)
            ++computed_;
        // Wakes waitIdle once running_ is false.
        idle_.notify_all();
    }
}
