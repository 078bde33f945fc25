// The grid cache (its bound, its order of dropping, what a hit refreshes) and the background
// service: coalesced requests, cancellation of superseded work, cache hits that compute
// nothing. Deterministic: the service is driven through flush(), waitIdle(), its own progress
// reports and a clock the test moves, never through how long anything takes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "OrbitalFixtures.h"
#include "model/GridService.h"
#include "support/MemoryLimit.h"

namespace {

std::shared_ptr<const ScalarGrid> gridOf(int side) {
    auto grid = std::make_shared<ScalarGrid>();
    grid->counts = {side, side, side};
    grid->axes = {{{0.2, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}}};
    grid->values.assign(grid->pointCount(), 1.0f);
    return grid;
}

GridField orbital(int k) {
    return {GridField::Kind::orbital, 0, k};
}

TEST(GridCache, KeepsItsBoundAndDropsTheLeastRecentlyUsedFirst) {
    const auto orbitals = std::make_shared<const Orbitals>(OrbitalFixtures::mixedShells(true));
    const auto grid = gridOf(10); // 4000 bytes
    GridCache cache(3 * 4000);
    for (int k = 0; k < 3; ++k)
        cache.insert(orbitals, orbital(k), gridOf(10));
    EXPECT_EQ(cache.bytes(), 12000u);
    // Using orbital 0 makes orbital 1 the least recently used: it goes first.
    ASSERT_NE(cache.find(gridKey(orbitals.get(), orbital(0), *grid)), nullptr);
    cache.insert(orbitals, orbital(3), gridOf(10));
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_EQ(cache.find(gridKey(orbitals.get(), orbital(1), *grid)), nullptr);
    std::vector<int> order;
    for (const GridKey& key : cache.keys())
        order.push_back(key.field.orbital);
    EXPECT_EQ(order, (std::vector<int>{3, 0, 2}));

    // A grid of twice the size pushes out the two least recently used.
    cache.insert(orbitals, orbital(4), gridOf(10));
    cache.insert(orbitals, {GridField::Kind::density, 0, 0}, [] {
        auto big = std::make_shared<ScalarGrid>(*gridOf(10));
        big->counts = {20, 10, 10};
        big->values.assign(big->pointCount(), 0.5f);
        return big;
    }());
    EXPECT_LE(cache.bytes(), cache.capacity());
    order.clear();
    for (const GridKey& key : cache.keys())
        order.push_back(key.field.kind == GridField::Kind::density ? -1 : key.field.orbital);
    EXPECT_EQ(order, (std::vector<int>{-1, 4}));

    // The same key again replaces its grid; a grid above the capacity is never kept.
    cache.insert(orbitals, orbital(4), gridOf(10));
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.bytes(), 12000u);
    cache.insert(orbitals, orbital(5), gridOf(20));
    EXPECT_EQ(cache.find(gridKey(orbitals.get(), orbital(5), *gridOf(20))), nullptr);
    EXPECT_EQ(cache.bytes(), 12000u);

    // Keys tell orbitals, fields and shapes apart.
    const auto other = std::make_shared<const Orbitals>(*orbitals);
    EXPECT_EQ(cache.find(gridKey(other.get(), orbital(4), *grid)), nullptr);
    auto moved = std::make_shared<ScalarGrid>(*grid);
    moved->origin[2] = 0.1;
    EXPECT_EQ(cache.find(gridKey(orbitals.get(), orbital(4), *moved)), nullptr);
    EXPECT_NE(cache.find(gridKey(orbitals.get(), orbital(4), *grid)), nullptr);
}

TEST(GridCache, TheDefaultHoldsTwoHundredAndFiftySixMegabytes) {
    EXPECT_EQ(GridCache().capacity(), 256u * 1024 * 1024);
}

// Events as the listener saw them, from the service's thread.
struct Recorder {
    std::mutex mutex;
    std::vector<GridEvent> events;
    void operator()(const GridEvent& event) {
        const std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }
    std::vector<GridEvent> ends() {
        const std::lock_guard<std::mutex> lock(mutex);
        std::vector<GridEvent> result;
        for (const GridEvent& e : events)
            if (e.kind != GridEvent::Kind::progress)
                result.push_back(e);
        return result;
    }
};

GridRequest requestFor(const std::shared_ptr<const Orbitals>& orbitals, const GridField& field,
                       int points = 24) {
    std::vector<Atom> atoms(2);
    atoms[1].x = 1.0;
    Grids::Fineness fineness;
    fineness.pointsOnLongestSide = points;
    return {orbitals, field, Grids::boxAround(atoms, fineness)};
}

TEST(GridService, OfRequestsWithinTheSettleTimeOnlyTheLastIsComputed) {
    const auto orbitals = std::make_shared<const Orbitals>(OrbitalFixtures::mixedShells(true));
    GridCache cache;
    Recorder recorder;
    // Flushed by hand: the settle time itself never runs out in this test.
    GridService service(cache, std::ref(recorder), std::chrono::hours(1));
    std::uint64_t last = 0;
    for (int k = 0; k < 5; ++k)
        last = service.request(requestFor(orbitals, orbital(k))).number;
    service.flush();
    service.waitIdle();
    const auto ends = recorder.ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, GridEvent::Kind::finished);
    EXPECT_EQ(ends[0].ticket, last);
    ASSERT_NE(ends[0].grid, nullptr);
    EXPECT_EQ(ends[0].grid->orbitalNumber, 5);
    EXPECT_EQ(service.computedCount(), 1u);
    EXPECT_EQ(cache.count(), 1u);
    // Every progress report was for the computed request.
    for (const GridEvent& e : recorder.events)
        EXPECT_EQ(e.ticket, last);
}

// A clock that moves only when told; the service's thread reads it.
class ManualClock {
public:
    std::chrono::steady_clock::time_point now() const {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ticks_.load()));
    }
    void advance(std::chrono::nanoseconds by) { ticks_ += by.count(); }
    GridService::Clock source() const {
        return [this] { return now(); };
    }

private:
    std::atomic<std::int64_t> ticks_{0};
};

// An hour's settle time on the service's own clock: requests forty minutes apart are
// coalesced, and the last is computed once the clock says an hour has passed since it, however
// long anything takes on the machine (on the steady clock this test would wait an hour).
TEST(GridService, TheSettleTimeEndsByItself) {
    const auto orbitals = std::make_shared<const Orbitals>(OrbitalFixtures::mixedShells(true));
    GridCache cache;
    Recorder recorder;
    ManualClock clock;
    GridService service(cache, std::ref(recorder), std::chrono::hours(1), 0, clock.source());
    std::uint64_t last = 0;
    for (int k = 0; k < 5; ++k) {
        last = service.request(requestFor(orbitals, orbital(k))).number;
        clock.advance(std::chrono::minutes(40));
        service.clockMoved();
    }
    clock.advance(std::chrono::minutes(20));
    service.clockMoved();
    service.waitIdle();
    const auto ends = recorder.ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].ticket, last);
    EXPECT_EQ(service.computedCount(), 1u);
}

TEST(GridService, ARequestAgainComputesNothing) {
    const auto orbitals = std::make_shared<const Orbitals>(OrbitalFixtures::mixedShells(true));
    GridCache cache;
    Recorder recorder;
    GridService service(cache, std::ref(recorder), std::chrono::milliseconds(0));
    const auto first = service.request(requestFor(orbitals, orbital(3)));
    EXPECT_EQ(first.cached, nullptr);
    service.waitIdle();
    ASSERT_EQ(recorder.ends().size(), 1u);
    const auto grid = recorder.ends()[0].grid;
    const std::size_t events = recorder.events.size();

    const auto again = service.request(requestFor(orbitals, orbital(3)));
    EXPECT_EQ(again.cached, grid);
    service.waitIdle();
    EXPECT_EQ(service.computedCount(), 1u);
    EXPECT_EQ(recorder.events.size(), events);
    // Other points, or other orbitals: computed.
    service.request(requestFor(orbitals, orbital(3), 30));
    service.waitIdle();
    EXPECT_EQ(service.computedCount(), 2u);
}

TEST(GridService, ANewRequestCancelsTheRunningOne) {
    const auto orbitals = std::make_shared<const Orbitals>(OrbitalFixtures::mixedShells(true));
    GridCache cache;
    std::mutex mutex;
    std::vector<GridEvent> events;
    GridService* servicePointer = nullptr;
    std::uint64_t second = 0;
    // One thread, so that the first progress report comes with most rows still to do; that
    // report asks for another grid, which supersedes the running one.
    GridService service(
        cache,
        [&](const GridEvent& event) {
            const std::lock_guard<std::mutex> lock(mutex);
            events.push_back(event);
            if (event.kind == GridEvent::Kind::progress && second == 0) {
                second = servicePointer->request(requestFor(orbitals, orbital(1))).number;
                servicePointer->flush();
            }
        },
        std::chrono::milliseconds(0), 1);
    servicePointer = &service;
    const std::uint64_t first =
        service.request(requestFor(orbitals, {GridField::Kind::density, 0, 0}, 50)).number;
    // waitIdle may return between the first grid's end and the second's start: wait for both.
    for (;;) {
        service.waitIdle();
        const std::lock_guard<std::mutex> lock(mutex);
        if (!events.empty() && events.back().kind != GridEvent::Kind::progress &&
            events.back().ticket == second)
            break;
    }
    std::vector<std::pair<std::uint64_t, GridEvent::Kind>> ends;
    for (const GridEvent& e : events)
        if (e.kind != GridEvent::Kind::progress)
            ends.emplace_back(e.ticket, e.kind);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], std::make_pair(first, GridEvent::Kind::cancelled));
    EXPECT_EQ(ends[1], std::make_pair(second, GridEvent::Kind::finished));
    EXPECT_EQ(service.computedCount(), 1u);
    // The cancelled density is not in the cache.
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.keys()[0].field, orbital(1));
}

TEST(GridService, CancelAndFailuresAreReported) {
    const auto orbitals = std::make_shared<const Orbitals>(OrbitalFixtures::mixedShells(true));
    GridCache cache;
    Recorder recorder;
    GridService service(cache, std::ref(recorder), std::chrono::hours(1));
    service.request(requestFor(orbitals, orbital(2)));
    service.cancel(); // dropped while it waits: nothing is computed or reported
    service.waitIdle();
    EXPECT_TRUE(recorder.ends().empty());
    const auto ticket = service.request(requestFor(orbitals, {GridField::Kind::spinDensity, 0, 0}));
    service.flush();
    service.waitIdle();
    const auto ends = recorder.ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].ticket, ticket.number);
    EXPECT_EQ(ends[0].kind, GridEvent::Kind::failed);
    EXPECT_EQ(ends[0].error, "the orbitals are not spin-unrestricted: there is no spin density");
    EXPECT_EQ(service.computedCount(), 0u);
}

#if QUILLERON_MEMORY_LIMIT_WORKS
// A grid long on one axis: its values are few, but the exponential tables of that axis for
// every primitive are larger than the memory left.
TEST(GridService, MemoryThatRunsOutIsAFailureInOneLine) {
    const auto orbitals = std::make_shared<const Orbitals>(OrbitalFixtures::mixedShells(true));
    ScalarGrid shape;
    shape.counts = {1000000, 1, 1};
    shape.axes = {{{0.01, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}}};
    const int status = exitStatusWithMemoryLimit(64u << 20, [&] {
        GridCache cache;
        Recorder recorder;
        GridService service(cache, std::ref(recorder), std::chrono::milliseconds(0));
        service.request({orbitals, orbital(1), shape});
        service.flush();
        service.waitIdle();
        const auto ends = recorder.ends();
        return ends.size() == 1 && ends[0].kind == GridEvent::Kind::failed &&
                       ends[0].error == "not enough memory to compute the grid"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0) << "128 + 6: std::terminate";
    // The tool's way, without the service.
    const auto direct = [&] {
        std::vector<ScalarGrid> grids;
        std::string error;
        const auto result = OrbitalGrids::fillOrbitals(*orbitals, 0, {1}, shape, grids, {}, &error);
        return result == OrbitalGrids::Status::failed && !error.empty() ? 0 : 1;
    };
    EXPECT_EQ(exitStatusWithMemoryLimit(64u << 20, direct), 0) << "90: std::bad_alloc got out";
}
#endif

} // namespace
