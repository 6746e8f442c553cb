#pragma once
#include "core/base/TCON_DB.h"
#include "support/StatementWatch.h"
#include "support/TestDb.h"
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

// A change to sales made by another workstation on a thread of its own, its transaction kept
// open. With commitWhenFolioWaits it commits as soon as a web folio's update (or the statement
// whose text contains waiter) waits on its rows, as a cancellation confirmed meanwhile does;
// otherwise it rolls back when released. Either way it ends on its own after two minutes, so
// that a waiter with no time-out cannot hang the test.
class HeldSale {
public:
    HeldSale(const QString& database, std::function<void(TCON_DB&)> change, bool commitWhenFolioWaits,
             const QString& waiter = "SET ID_TRANS_WEB")
    {
        std::promise<void> changed;
        std::future<void> started = changed.get_future();
        thread_ = std::thread([this, database, change, commitWhenFolioWaits, waiter,
                               changed = std::move(changed)]() mutable {
            TCON_DB conn(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            try {
                change(conn);
            } catch (...) {
                changed.set_exception(std::current_exception());
                return;
            }
            changed.set_value();
            if (commitWhenFolioWaits) {
                folioWaited_ = waitForStatements(database, {.text = waiter});
                TCON_DB::COMMIT(&conn, true);
            } else {
                std::unique_lock lock(mutex_);
                released_.wait_for(lock, std::chrono::seconds(120), [this] { return release_; });
                TCON_DB::ROLLBACK(&conn);
            }
        });
        started.get();
    }
    ~HeldSale()
    {
        release();
        thread_.join();
    }
    HeldSale(const HeldSale&) = delete;
    HeldSale& operator=(const HeldSale&) = delete;

    void release()
    {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }
    // Whether the statement awaited (a web folio's update unless named) was seen waiting before
    // the change committed.
    bool folioWaited() const { return folioWaited_; }

private:
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::atomic<bool> folioWaited_ = false;
};
