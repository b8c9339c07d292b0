/*
 * Carries out HTTP requests one at a time on a background thread, through one reused libcurl
 * handle. The calling thread checks the address, encodes the fields and appends a Job under the
 * mutex; the worker takes jobs from the front, performs them and passes a Result to the job's
 * callback. That callback runs on the worker thread for a job it took, on the calling thread for a
 * refused address, and on the destroying thread for jobs still queued at the end. Failures of the
 * transfer give an empty Result.
 */
#include "services/HttpWorker.h"

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace services {

namespace {

// curl_global_init is not thread-safe; the first worker does it once for the process.
void initCurl() {
    // Also reached from the static helpers, which may run before any worker exists; call_once
    // makes concurrent callers wait until the first has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool loopbackHost(std::string_view host) {
    if (host == "localhost" || host == "::1" || host == "[::1]") return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 2;  // "127" and what follows its dot
    for (char c : host.substr(4)) {
        if (c == '.') ++parts;
        else if (c < '0' || c > '9') return false;
    }
    return parts == 4;
}

// libcurl calls this for each piece of a reply. Returning less than it was given makes the
// transfer fail, so a body that would pass 1 MiB in total ends as an empty Result, not a truncated
// one.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<std::string*>(target);
    // A reply larger than any the services send is not one of theirs.
    if (body->size() + size * count > 1024 * 1024) return 0;
    body->append(data, size * count);
    return size * count;
}

}  // namespace

struct HttpWorker::Impl {
    struct Job {
        std::string url;
        std::string body;
        bool isPost = true;
        std::function<void(Result)> done;
        Fields parts;            ///< For a multipart post: its parts (then `body` is unused).
        bool multipart = false;
    };

    std::chrono::milliseconds connectTimeout, requestTimeout;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    // Atomic because progress() reads it during a transfer without holding the mutex.
    std::atomic<bool> stopping{false};
    std::thread thread;

    Impl(std::chrono::milliseconds c, std::chrono::milliseconds r) : connectTimeout(c), requestTimeout(r) {
        initCurl();
        // Started in the constructor's body, when every member run() uses has been built.
        thread = std::thread([this] { run(); });
    }

    ~Impl() {
        {
            // The lock is needed although the flag is atomic: without it the worker could test the
            // flag, miss the notification and then sleep for good, leaving join() waiting.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
        // After the join no other thread takes from the queue, so it is walked without the lock.
        // Each waiting callback still gets an answer, which keeps futures from being left with a
        // broken promise.
        for (Job& job : queue) job.done({});
    }

    static int progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Impl*>(self)->stopping ? 1 : 0;  // non-zero aborts the transfer
    }

    Result perform(CURL* curl, const Job& job) {
        Result result;
        // Clears the previous job's options, so a post's body or headers cannot carry over into
        // the next request, but keeps open connections for reuse.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // The address check covered this URL alone, and a redirect could lead elsewhere; a 302 is
        // therefore handed back as a status.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps libcurl from using signals for timeouts, which would not suit a process with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(requestTimeout.count()));
        // Owned here for the transfer: freed on every path out.
        std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(nullptr, curl_mime_free);
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
        if (job.multipart) {
            mime.reset(curl_mime_init(curl));
            for (const auto& [name, value] : job.parts) {
                curl_mimepart* part = curl_mime_addpart(mime.get());
                curl_mime_name(part, name.c_str());
                // The explicit size lets a value contain zero bytes.
                curl_mime_data(part, value.data(), value.size());
            }
            curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
            // No "Expect: 100-continue" round trip before a large body: the server answers it at once anyway.
            headers.reset(curl_slist_append(nullptr, "Expect:"));
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
        } else if (job.isPost) {
            // libcurl keeps this pointer without copying the text, so the job must live until the
            // transfer ends; run() holds it that long.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, job.body.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(job.body.size()));
        } else {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
        // Without this libcurl would not call progress(), and stopping would have to wait for the
        // transfer or its timeout.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        if (curl_easy_perform(curl) != CURLE_OK) return Result{};
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
        // Delivered means that a reply arrived, whatever its status: a 404 gets here too, so
        // callers must look at the status as well.
        result.delivered = true;
        return result;
    }

    void run() {
        CURL* curl = curl_easy_init();
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                // Stopping comes before remaining work: jobs still queued are left for the
                // destructor to answer.
                if (stopping) break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            // Runs without the lock, so other threads can queue during a transfer and the callback
            // may itself post again. If no handle could be made, each job is answered with an
            // empty Result.
            job.done(curl ? perform(curl, job) : Result{});
        }
        curl_easy_cleanup(curl);
    }
};

HttpWorker::HttpWorker(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds requestTimeout)
    : impl_(std::make_unique<Impl>(connectTimeout, requestTimeout)) {}

// Defined here, where Impl is a complete type, as unique_ptr needs to delete it.
HttpWorker::~HttpWorker() = default;

bool HttpWorker::addressAllowed(std::string_view url) {
    initCurl();
    CURLU* u = curl_url();
    const std::string text(url);
    bool allowed = false;
    // Parsed by libcurl rather than by comparing text, so the host judged is the one the URL
    // really names. With flags 0, a URL without a scheme does not parse and is refused.
    if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            const std::string_view s(scheme);
            allowed = s == "https" || (s == "http" && loopbackHost(host));
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return allowed;
}

std::string HttpWorker::unescape(std::string_view text) {
    // A length of 0 tells libcurl to measure the text itself, reading past the end of a view.
    if (text.empty()) return {};
    initCurl();
    int length = 0;
    char* u = curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
    // Built from the reported length, so a decoded %00 does not cut the text short. A "+" stays a
    // "+".
    std::string out = u ? std::string(u, static_cast<std::size_t>(length)) : std::string();
    curl_free(u);
    return out;
}

std::future<HttpWorker::Result> HttpWorker::post(const std::string& url, const Fields& fields) {
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    post(url, fields, [promise](Result r) { promise->set_value(std::move(r)); });
    return future;
}

void HttpWorker::post(const std::string& url, const Fields& fields, std::function<void(Result)> done) {
    enqueue(url, fields, true, std::move(done));
}

void HttpWorker::postParts(const std::string& url, const Fields& fields, std::function<void(Result)> done) {
    if (!addressAllowed(url)) {
        done({});
        return;
    }
    {
        std::lock_guard lock(impl_->mutex);
        // Values go in unencoded, since multipart parts carry raw bytes.
        impl_->queue.push_back(Impl::Job{url, {}, true, std::move(done), fields, true});
    }
    impl_->wake.notify_one();
}

void HttpWorker::get(const std::string& url, const Fields& query, std::function<void(Result)> done) {
    enqueue(url, query, false, std::move(done));
}

void HttpWorker::enqueue(const std::string& url, const Fields& fields, bool isPost, std::function<void(Result)> done) {
    if (!addressAllowed(url)) {
        done({});
        return;
    }
    std::string body;
    // Values are percent-encoded but names are written as they are, so names must need no
    // encoding. Fields a = "x y" and b = "1&2" become "a=x%20y&b=1%262".
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        char* e = curl_easy_escape(nullptr, value.data(), static_cast<int>(value.size()));
        body += name;
        body += '=';
        body += e ? e : "";
        curl_free(e);
    }
    {
        std::lock_guard lock(impl_->mutex);
        if (isPost) impl_->queue.push_back(Impl::Job{url, std::move(body), true, std::move(done), {}, false});
        else impl_->queue.push_back(Impl::Job{body.empty() ? url : url + '?' + body, {}, false, std::move(done), {}, false});
    }
    impl_->wake.notify_one();
}

}  // namespace services
