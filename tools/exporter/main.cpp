// eapi-exporter: serves the board's values at /metrics in the Prometheus text format. Every
// scrape initialises the library, reads the board through the public EApi functions and
// un-initialises it, so a scrape always sees the board as it is now.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/exporter/listen_address.h"
#include "tools/metrics/board_read.h"

namespace eapi_exporter {

namespace {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,  // the address could not be served
    kExitUsage = 2,
};

constexpr const char* kDefaultListen = "127.0.0.1:9879";
// Scrapes take turns at the library anyway; a few threads keep a slow client from holding up
// the next scrape.
constexpr size_t kServerThreads = 4;
// Requests carry no body worth reading.
constexpr size_t kMaxRequestBody = 1024;

constexpr const char* kIndexPage =
    "<html><head><title>EAPI exporter</title></head><body><h1>EAPI exporter</h1>"
    "<p>The board's values for Prometheus: <a href=\"/metrics\">/metrics</a></p></body></html>\n";

constexpr const char* kFooter = R"(Exit status:
  0  stopped by SIGTERM or SIGINT
  1  the address could not be served
  2  bad arguments

Environment:
  EAPI_ROOT   the system root with the board's registry and drivers (default /var/lib/eapi)
  EAPI_DEBUG  set to 1 for the library's and the drivers' debug lines on stderr

See eapi-exporter(1).)";

void Log(const std::string& line) {
    std::fprintf(stderr, "eapi-exporter: %s\n", line.c_str());
    std::fflush(stderr);
}

// The scrapes: one at a time, since each initialises and un-initialises the process's one
// library; the count of failed scrapes lives as long as the process.
class Scraper {
  public:
    std::string Scrape() {
        const std::lock_guard<std::mutex> lock(mutex_);
        const eapi_tools::BoardScrape scrape = eapi_tools::ScrapeBoard();
        if (scrape.Failed()) {
            ++scrapeErrors_;
        }
        // A lasting fault is told once, not at every scrape.
        if (scrape.errors != lastErrors_) {
            for (const std::string& error : scrape.errors) {
                Log("scrape: " + error);
            }
            if (scrape.errors.empty()) {
                Log("scrape: the board reads again");
            }
            lastErrors_ = scrape.errors;
        }
        return eapi_tools::FormatMetrics(scrape, scrapeErrors_);
    }

  private:
    std::mutex mutex_;
    uint64_t scrapeErrors_ = 0;
    std::vector<std::string> lastErrors_;
};

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

int Serve(const ListenAddress& address) {
    // Blocked before any thread starts, so that every thread leaves them to the waiter below.
    const sigset_t stopSignals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    Scraper scraper;
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    server.set_payload_max_length(kMaxRequestBody);
    // The library's default (SO_REUSEPORT) would let a second exporter share a port in use,
    // and scrapes alternate between them: SO_REUSEADDR only outlives the last run's
    // connections.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.Get("/metrics", [&scraper](const httplib::Request&, httplib::Response& response) {
        response.set_content(scraper.Scrape(), eapi_tools::kMetricsContentType);
    });
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kIndexPage, "text/html; charset=utf-8");
    });

    errno = 0;
    int port = address.port;
    if (port == 0) {
        port = server.bind_to_any_port(address.host);
    } else if (!server.bind_to_port(address.host, port)) {
        port = -1;
    }
    if (port < 0) {
        Log("cannot listen on " + HostPort(address, address.port) +
            (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
        return kExitFailed;
    }
    const std::string url = "http://" + HostPort(address, port) + "/metrics";
    Log("serving " + url);

    std::thread waiter([&server, stopSignals] {
        int signalNumber = 0;
        sigwait(&stopSignals, &signalNumber);
        server.stop();
    });
    sd_notifyf(0, "READY=1\nSTATUS=Serving %s", url.c_str());
    const bool served = server.listen_after_bind();
    sd_notify(0, "STOPPING=1");
    // When the server ended on its own, the waiter still waits: wake it.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    if (!served) {
        Log("the server on " + HostPort(address, port) + " failed");
        return kExitFailed;
    }
    return kExitOk;
}

int Run(int argc, char** argv) {
    CLI::App app("Serves the board's values at /metrics in the Prometheus text format.",
                 "eapi-exporter");
    app.footer(kFooter);
    std::string listen = kDefaultListen;
    app.add_option("--listen", listen,
                   "Address and port to serve on: HOST:PORT, [IPV6]:PORT, or :PORT for every "
                   "IPv4 interface (port 0: any free port, printed on stderr)")
        ->type_name("ADDRESS:PORT")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? kExitOk : kExitUsage;
    }
    std::string why;
    const std::optional<ListenAddress> address = ParseListenAddress(listen, &why);
    if (!address) {
        Log("--listen " + why);
        return kExitUsage;
    }
    return Serve(*address);
}

}  // namespace

}  // namespace eapi_exporter

int main(int argc, char** argv) {
    try {
        return eapi_exporter::Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "eapi-exporter: %s\n", error.what());
        return 1;
    }
}
