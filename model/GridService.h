// Grids of orbitals and densities for the window: a cache of computed grids bounded in memory,
// and a service that computes the grids the window asks for on a worker thread, so that the
// window never waits for one. Neither knows the toolkit: the service reports through a
// callback, which the window turns into a wake-up of its own thread.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "model/Grid.h"
#include "model/OrbitalGrid.h"
#include "model/Orbitals.h"

// Which grid: whose orbitals, which field of them, on which points.
struct GridKey {
    const Orbitals* orbitals = nullptr;
    GridField field;
    std::array<double, 3> origin{};
    std::array<std::array<double, 3>, 3> axes{};
    std::array<int, 3> counts{};

    bool operator==(const GridKey& other) const {
        return orbitals == other.orbitals && field == other.field && origin == other.origin &&
               axes == other.axes && counts == other.counts;
    }
};

GridKey gridKey(const Orbitals* orbitals, const GridField& field, const ScalarGrid& shape);

// Computed grids, at most `capacity` bytes of values in all; the least recently used goes
// first. Safe to use from several threads.
class GridCache {
public:
    static constexpr std::size_t defaultCapacity = std::size_t{256} << 20;

    explicit GridCache(std::size_t capacityBytes = defaultCapacity) : capacity_(capacityBytes) {}

    // The grid under the key, which becomes the most recently used; null when absent.
    std::shared_ptr<const ScalarGrid> find(const GridKey& key);
    // Keeps the grid of these orbitals as the most recently used, dropping the least recently
    // used ones until all fit; a grid larger than the whole capacity is not kept. The entry
    // holds the orbitals, so that no other orbitals can take their identity while it lives.
    void insert(const std::shared_ptr<const Orbitals>& orbitals, const GridField& field,
                std::shared_ptr<const ScalarGrid> grid);
    void clear();

    std::size_t bytes() const;
    std::size_t count() const;
    std::size_t capacity() const { return capacity_; }
    // The keys, most recently used first.
    std::vector<GridKey> keys() const;

private:
    struct Entry {
        GridKey key;
        std::shared_ptr<const Orbitals> orbitals;
        std::shared_ptr<const ScalarGrid> grid;
    };
    mutable std::mutex mutex_;
    std::list<Entry> entries_; // most recently used first
    std::size_t bytes_ = 0;
    std::size_t capacity_;
};

struct GridRequest {
    std::shared_ptr<const Orbitals> orbitals;
    GridField field;
    ScalarGrid shape; // origin, axes and counts; its values are not read
};

struct GridEvent {
    enum class Kind { progress, finished, failed, cancelled };
    Kind kind = Kind::progress;
    std::uint64_t ticket = 0;               // the request's, as GridService::request returned it
    double fraction = 0.0;                  // progress: the part done, 0 to 1
    std::shared_ptr<const ScalarGrid> grid; // finished
    std::string error;                      // failed: one line
};

// Computes requested grids one at a time on its own thread (which spreads each grid over the
// cores). Requests that follow each other within the settle time are coalesced: only the
// last is computed. A new request supersedes everything before it: a waiting one is dropped,
// a running one cancelled.
class GridService {
public:
    using Listener = std::function<void(const GridEvent&)>;
    // The time the settle time is measured on: the steady clock, or a test's own, which moves
    // only when told (and says so through clockMoved()).
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds defaultSettleTime{100};

    // The listener is called on the service's thread; it may call request() and cancel().
    GridService(GridCache& cache, Listener listener,
                std::chrono::milliseconds settleTime = defaultSettleTime, int threads = 0,
                Clock clock = std::chrono::steady_clock::now);
    ~GridService();
    GridService(const GridService&) = delete;
    GridService& operator=(const GridService&) = delete;

    struct Ticket {
        std::uint64_t number = 0;
        // Set when the grid is in the cache: it is shown at once and no event follows.
        std::shared_ptr<const ScalarGrid> cached;
    };
    Ticket request(GridRequest request);
    // Drops the waiting request and stops the running one (it reports `cancelled`).
    void cancel();
    // Starts the waiting request without waiting out the settle time.
    void flush();
    // A clock other than the steady one has moved: the settle time is looked at again.
    void clockMoved();
    // Returns once nothing waits and nothing runs.
    void waitIdle();
    // Grids computed to the end since the start.
    std::uint64_t computedCount() const;

private:
    void serve();
    void emit(const GridEvent& event);

    GridCache& cache_;
    Listener listener_;
    std::chrono::milliseconds settleTime_;
    int threads_;
    Clock clock_;

    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::optional<GridRequest> waiting_;
    std::uint64_t waitingTicket_ = 0;
    std::chrono::steady_clock::time_point lastRequest_{};
    std::uint64_t nextTicket_ = 1;
    bool running_ = false;
    bool flush_ = false;
    bool stopping_ = false;
    std::uint64_t computed_ = 0;
    std::atomic<bool> cancelRunning_{false};
    std::thread worker_;
};
