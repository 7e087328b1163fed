/*
 * Drives file-handling code through failures of its host file calls and judges the folder that is
 * left. A clean run counts the calls, then the sweeps repeat the work once per chosen call,
 * installing a FaultPlan through the shared SetFaultPlan pointer and preparing the state afresh
 * each time. The folder images serve prepare and check callbacks, which can restore a starting
 * state and compare the result with it.
 */
#include "tests/support/fault_sweep.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tally_test {

namespace fs = std::filesystem;

FolderImage ImageOf(const fs::path& folder) {
    FolderImage image;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        // An empty file inserts nothing and sets failbit on s, but str() still gives the empty
        // content.
        s << in.rdbuf();
        image[entry.path().filename().string()] = s.str();
    }
    return image;
}

void Restore(const fs::path& folder, const FolderImage& image) {
    fs::create_directories(folder);
    // Names missing from the image go first, subfolders included; the files of the image are then
    // rewritten whole.
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!image.count(entry.path().filename().string())) fs::remove_all(entry.path());
    }
    for (const auto& [name, content] : image) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
}

std::vector<std::string> NeitherBeforeNorComplete(const FolderImage& now, const FolderImage& before,
                                                  const FolderImage& complete) {
    std::vector<std::string> wrong;
    for (const auto& [name, content] : now) {
        if (!name.ends_with(".TKR") && !name.ends_with(".PRN")) continue;
        const auto b = before.find(name);
        const auto c = complete.find(name);
        const bool asBefore = b != before.end() && b->second == content;
        const bool whole = c != complete.end() && c->second == content;
        if (!asBefore && !whole) wrong.push_back(name + " holds\n" + content);
    }
    // Only a missing TKR file counts as gone; a missing PRN file is not listed.
    for (const auto& [name, content] : before) {
        if (name.ends_with(".TKR") && !now.count(name)) wrong.push_back(name + " gone");
    }
    return wrong;
}

int64_t CountCalls(const std::function<void()>& work) {
    host::sys::FaultPlan plan;
    host::sys::SetFaultPlan(&plan);
    work();
    // The plan lives on this stack frame, so it is uninstalled before the function returns.
    host::sys::SetFaultPlan(nullptr);
    return plan.calls;
}

int64_t Sweep(const std::function<void()>& prepare, const std::function<void()>& work,
              const std::function<void(int64_t, int, bool)>& check) {
    prepare();
    const int64_t total = CountCalls(work);
    int64_t runs = 0;
    // With 12 calls in the clean run and five errnos this makes 60 runs. The work must make the
    // same calls after each prepare for n to mean the same call.
    for (int err : kSweepErrors) {
        for (int64_t n = 1; n <= total; ++n) {
            prepare();
            host::sys::FaultPlan plan;
            plan.failAt = n;
            plan.err = err;
            host::sys::SetFaultPlan(&plan);
            work();
            host::sys::SetFaultPlan(nullptr);
            // The plan is already uninstalled, so file calls made by the check neither fail nor
            // count.
            check(n, err, plan.failed);
            ++runs;
        }
    }
    return runs;
}

int64_t CrashSweep(const std::function<void()>& prepare, const std::function<void()>& work,
                   const std::function<void(int64_t, bool)>& check, int64_t step) {
    prepare();
    const int64_t total = CountCalls(work);
    int64_t runs = 0;
    for (int64_t n = 1; n <= total; ++n) {
        // With step 7 and 30 calls, n is 7, 14 and then each of 21 to 30: 12 runs.
        if (step > 1 && n % step != 0 && n <= total - 10) continue;
        prepare();
        // Output still buffered here would be copied into the child and could appear twice.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) std::abort();
        if (child == 0) {
            host::sys::FaultPlan plan;
            plan.failAt = n;
            plan.crash = true;
            host::sys::SetFaultPlan(&plan);
            work();
            ::_exit(0);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
        }
        const bool died = WIFEXITED(status) && WEXITSTATUS(status) == host::sys::kCrashExit;
        // Exit status 0 means the work finished before call n. A signal or another status says
        // nothing about recovery, so the sweep stops.
        if (!died && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            std::fprintf(stderr, "crash sweep: call %lld: the child ended with status %d\n",
                         static_cast<long long>(n), status);
            std::abort();
        }
        check(n, died);
        ++runs;
    }
    return runs;
}

void WithFailingCall(int64_t n, int err, const std::function<void()>& work) {
    host::sys::FaultPlan plan;
    plan.failAt = n;
    plan.err = err;
    host::sys::SetFaultPlan(&plan);
    work();
    host::sys::SetFaultPlan(nullptr);
}

}  // namespace tally_test
