#pragma once

#include <poll.h>

#include <functional>
#include <vector>

namespace gw::sim {

// One round of the world's loop: its parts say what they wait for, and are called when it has come.
class Poller {
public:
    void when_readable(int fd, std::function<void()> action) { add(fd, POLLIN, std::move(action)); }
    void when_writable(int fd, std::function<void()> action) { add(fd, POLLOUT, std::move(action)); }

    void wait(int milliseconds) { poll(descriptors_.data(), descriptors_.size(), milliseconds); }

    void dispatch() const {
        for (size_t i = 0; i < descriptors_.size(); ++i) {
            if (descriptors_[i].revents != 0) actions_[i]();
        }
    }

private:
    void add(int fd, short events, std::function<void()> action) {
        descriptors_.push_back({fd, events, 0});
        actions_.push_back(std::move(action));
    }

    std::vector<pollfd> descriptors_;
    std::vector<std::function<void()>> actions_;
};

}  // namespace gw::sim
