#pragma once

#include "data/api/api_client.h"

#include <QTest>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

#include <qcoro/qcorotask.h>

namespace corvanel::test {

// What became of a coroutine run from a test: its value, its ApiException, or another failure.
template <typename T> struct Outcome
{
    bool finished = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::optional<ApiException> apiError;
    std::exception_ptr otherError;

    // The value; a task that failed or never ended stops the test run with what happened instead.
    const auto &result() const
    {
        if (!value) {
            if (apiError)
                qFatal("Expected a value, got %s", qPrintable(apiError->toString()));
            qFatal(finished ? "Expected a value, got another failure" : "The task did not end in time");
        }
        return *value;
    }
};

template <typename T> QCoro::Task<> captureOutcome(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (const ApiException &e) {
        outcome->apiError = e;
    } catch (...) {
        outcome->otherError = std::current_exception();
    }
    outcome->finished = true;
}

// Starts watching a running task; the outcome fills in when it ends.
template <typename T> std::shared_ptr<Outcome<T>> launch(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    captureOutcome(std::move(task), outcome);
    return outcome;
}

// Runs the event loop until the task ends (or the time is up: then `finished` stays false).
template <typename T> Outcome<T> finish(QCoro::Task<T> task, int timeoutMs = 15000)
{
    auto outcome = launch(std::move(task));
    if (!QTest::qWaitFor([&outcome] { return outcome->finished; }, timeoutMs))
        qWarning("The task did not end within %d ms", timeoutMs);
    return *outcome;
}

} // namespace corvanel::test
