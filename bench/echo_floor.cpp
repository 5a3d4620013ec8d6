// The floor for bench_wire_latency: the smallest program of the client's shape, without Qt. A
// reader thread blocks in recv for each host frame and hands it to the main thread through a
// queue and an eventfd; the main thread sleeps in poll, takes the frame and sends one answer frame
// of the auto-login's size. Nothing else runs, so its time is the machine's: loopback, two thread
// wake-ups and the scheduler.
//
// Run by the benchmark: echo_floor <port>.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

bool ReceiveAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t got = recv(fd, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: echo_floor <port>\n");
        return 2;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(std::atoi(argv[1])));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        std::perror("connect");
        return 1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int wake = eventfd(0, EFD_CLOEXEC);

    std::mutex mutex;
    std::deque<std::vector<uint8_t>> frames;
    bool ended = false;
    std::thread reader([&] {
        for (;;) {
            uint8_t head[3];
            std::vector<uint8_t> frame;
            if (ReceiveAll(fd, head, 3)) {
                frame.assign(head, head + 3);
                frame.resize(3 + size_t(head[1]) * 255 + head[2]);
                if (!ReceiveAll(fd, frame.data() + 3, frame.size() - 3)) frame.clear();
            }
            const bool last = frame.empty();
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (last) ended = true;
                else frames.push_back(std::move(frame));
            }
            const uint64_t tick = 1;
            (void)!write(wake, &tick, sizeof tick);
            if (last) return;
        }
    });

    // Kind 1, length 19 (0 * 255 + 19), the terminal's number and the 16 login bytes.
    const char answer[] = "\x01\x00\x13"
                          "007demo    demo    ";
    for (bool running = true; running;) {
        pollfd p{wake, POLLIN, 0};
        if (poll(&p, 1, -1) <= 0) continue;
        uint64_t ticks;
        (void)!read(wake, &ticks, sizeof ticks);
        std::lock_guard<std::mutex> lock(mutex);
        for (; !frames.empty(); frames.pop_front())
            send(fd, answer, sizeof answer - 1, MSG_NOSIGNAL);
        running = !ended;
    }
    reader.join();
    close(fd);
    return 0;
}
