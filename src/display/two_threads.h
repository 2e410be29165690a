#pragma once
// Runs independent pieces of work on this thread and one more. The redraw of a long file
// splits its columns and traces so; the machines it runs on have two cores or more, and a
// second helper would gain little once the memory bus is busy.
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace kvr {

// Calls f(0) .. f(n - 1), each exactly once, in any order and on either thread. f must
// touch nothing that another f touches. The first exception thrown is rethrown here, after
// both threads have finished.
template <class F>
void RunOnTwoThreads(std::size_t n, F&& f)
{
    std::atomic<std::size_t> next{0};
    std::exception_ptr failed[2];
    auto work = [&](int who) {
        try {
            for (std::size_t i; (i = next.fetch_add(1)) < n;) f(i);
        } catch (...) {
            failed[who] = std::current_exception();
            next = n; // the other thread stops at its next piece
        }
    };
    std::thread helper;
    if (n > 1) {
        try {
            helper = std::thread(work, 1);
        } catch (const std::system_error&) {
            // No thread to be had: this one does it all.
        }
    }
    work(0);
    if (helper.joinable()) helper.join();
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

} // namespace kvr
