#include "DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace padchorus {

namespace {

constexpr int kMaxRemoteConnections = 512;
constexpr int kMinRemoteConnections = 16;

}  // namespace

int raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, kWantedDescriptors);
    if (limit.rlim_cur < wanted) {
        limit.rlim_cur = wanted;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kWantedDescriptors));
}

int connectionCapFor(int descriptorLimit) {
    return std::clamp(descriptorLimit / 2, kMinRemoteConnections, kMaxRemoteConnections);
}

}  // namespace padchorus
