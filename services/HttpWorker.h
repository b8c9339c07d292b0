#pragma once
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services {

// Form posts over libcurl, one after another on a thread of the worker's own, so that no frame waits for
// the network. Plain HTTP goes only to loopback addresses; HTTPS checks the peer's certificate and host
// name; redirects are not followed. The worker logs nothing (the engine's log belongs to the main
// thread): a failure is its result. Owns its thread; the destructor fails what is still queued and ends
// the request in flight at its next progress check.
class HttpWorker {
public:
    struct Result {
        bool delivered = false;  ///< A reply came back (any status).
        long status = 0;         ///< Its HTTP status; 0 when none came.
        std::string body;        ///< Its body, as sent (not decoded).
    };
    using Fields = std::vector<std::pair<std::string, std::string>>;

    HttpWorker(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds requestTimeout);
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    /// Posts `fields` (URL-escaped here, in their order) to `url`; `done` gets the result on the worker's
    /// thread (at once, undelivered, for a refused address; undelivered at shutdown).
    void post(const std::string& url, const Fields& fields, std::function<void(Result)> done);
    /// The same, with the result as a future.
    std::future<Result> post(const std::string& url, const Fields& fields);
    /// Posts `fields` as multipart/form-data, one part each, their values sent as they are (any bytes, no
    /// escaping: for binary values such as a replay); otherwise as `post`.
    void postParts(const std::string& url, const Fields& fields, std::function<void(Result)> done);
    /// A GET of `url` with `query` (URL-escaped here, in their order) as its query string; otherwise as
    /// `post`.
    void get(const std::string& url, const Fields& query, std::function<void(Result)> done);

    /// Whether the worker may send to `url`: HTTPS anywhere, plain HTTP only to a loopback address.
    static bool addressAllowed(std::string_view url);
    /// `text` percent-decoded.
    static std::string unescape(std::string_view text);

private:
    void enqueue(const std::string& url, const Fields& fields, bool isPost, std::function<void(Result)> done);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace services
