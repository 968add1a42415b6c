// The system layer: the descriptor owner, the atomic file write with its
// links, permissions and failures, WriteAll, and the signal mask worker
// threads start with.
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Workers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder of the test's own, removed with everything in it.
class Folder {
public:
    Folder() {
        // mkdtemp overwrites the six X in place, so it needs a writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "pagelux-files-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, so the names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the text has been handed to the
// file when Put returns. Earlier content is replaced.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// lstat looks at the link itself and not at what it points to, which the link test depends on. The
// result includes the file type bits, so permission checks mask it with 07777; a missing path
// gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

}  // namespace

TEST(Files, DescriptorIsClosedByItsOwnerAndMovesOnce) {
    // Kept outside the block so that the number can still be probed after both owners are gone.
    int fd = -1;
    {
        platform::TFileDescriptor owner = platform::OpenFile("/dev/null", O_RDONLY);
        ASSERT_TRUE(owner);
        fd = owner.Get();
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);  // never inherited by a child
        platform::TFileDescriptor moved = std::move(owner);
        EXPECT_FALSE(owner);
        EXPECT_EQ(moved.Get(), fd);
    }
    // fcntl fails on a closed descriptor. This holds only while nothing else opens a file in
    // between, since the system would hand out the same number again.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed once, by the last owner
    // A failed open gives an empty owner and no exception.
    EXPECT_FALSE(platform::OpenFile("/nonexistent-folder/x", O_RDONLY));
}

TEST(Files, AtomicWriteReplacesWholeAndKeepsPermissions) {
    Folder folder;
    const std::string target = folder / "page.gif";
    platform::WriteFileAtomically(target, "first", 5);
    EXPECT_EQ(Contents(target), "first");
    EXPECT_EQ(ModeOf(target) & 07777, platform::NewFileMode());
    ::chmod(target.c_str(), 0640);
    platform::WriteFileAtomically(target, "second", 6);
    EXPECT_EQ(Contents(target), "second");
    // The second write takes over the mode of the file it replaces and does not go back to
    // NewFileMode().
    EXPECT_EQ(ModeOf(target) & 07777, mode_t(0640));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"page.gif"});  // no temporary file left
}

TEST(Files, AtomicWriteLeavesTheOldFileWhenItEndsWithoutCommit) {
    Folder folder;
    const std::string target = folder / "config.ini";
    Put(target, "old");
    std::string temporary;
    {
        platform::TAtomicFile file(target);
        // Copied now because the name is still needed after the object is gone.
        temporary = file.TemporaryPath();
        // rfind with position 0 can match only at the start, so this is a prefix test; the ending
        // of the name is left open.
        EXPECT_EQ(temporary.rfind(folder / ".config.ini.", 0), 0u);  // hidden, beside the target
        file.Write("half", 4);
        EXPECT_EQ(Contents(target), "old");
    }  // an exception would end it so
    EXPECT_EQ(Contents(target), "old");
    EXPECT_FALSE(fs::exists(temporary));
}

TEST(Files, AtomicWriteReplacesALinkOrFollowsIt) {
    Folder folder;
    const std::string victim = folder / "victim.txt", link = folder / "link.txt";
    Put(victim, "keep");
    // The link text is relative and is resolved from the folder of the link, not from the working
    // directory.
    ASSERT_EQ(::symlink("victim.txt", link.c_str()), 0);
    platform::WriteFileAtomically(link, "new", 3);  // a page file: the link goes
    EXPECT_TRUE(S_ISREG(ModeOf(link)));
    EXPECT_EQ(Contents(victim), "keep");

    ::unlink(link.c_str());
    ASSERT_EQ(::symlink("victim.txt", link.c_str()), 0);
    platform::WriteFileAtomically(link, "saved", 5, platform::TAtomicFile::Link::Follow);  // an editor's save
    EXPECT_TRUE(S_ISLNK(ModeOf(link)));
    EXPECT_EQ(Contents(victim), "saved");
}

TEST(Files, FailuresNameTheTargetAndTheReason) {
    EXPECT_THAT([] { platform::WriteFileAtomically("/nonexistent-folder/book1600.gif", "x", 1); },
                testing::ThrowsMessage<platform::EFCreateError>(
                    "Cannot create file \"/nonexistent-folder/book1600.gif\". No such file or directory"));
    // /dev/full opens normally but fails each write with ENOSPC, which imitates a full disk
    // without filling one.
    const platform::TFileDescriptor full = platform::OpenFile("/dev/full", O_WRONLY);
    ASSERT_TRUE(full);
    try {
        platform::WriteAll(full.Get(), "bytes", 5, "/dev/full");
        // Without this line a WriteAll that returned normally would pass the test unnoticed.
        FAIL() << "no error";
    } catch (const platform::EWriteError& error) {
        EXPECT_STREQ(error.what(), "Cannot write file \"/dev/full\". No space left on device");
        EXPECT_EQ(error.Raised.Id, platform::mCannotWriteFile);  // the identity the program translates
        EXPECT_EQ(error.Raised.SystemError, ENOSPC);
    }
}

TEST(Files, ReadFullyReadsToTheEnd) {
    Folder folder;
    Put(folder / "a", std::string(100000, 'z'));
    const platform::TFileDescriptor file = platform::OpenFile(folder / "a", O_RDONLY);
    // The buffer is twice the size of the file, so the count must come from reaching the end of
    // the file and not from filling the buffer.
    std::vector<char> bytes(200000);
    EXPECT_EQ(platform::ReadFully(file.Get(), bytes.data(), bytes.size()), 100000);
}

// A signal handler never runs on a worker thread: each starts with every
// signal blocked, and the caller's mask is its own.
TEST(Files, WorkerThreadsBlockEverySignal) {
    platform::TWorkers workers(3);
    std::mutex mutex;
    std::vector<bool> blocked;
    const std::thread::id caller = std::this_thread::get_id();
    const std::function<void(int)> part = [&](int) {
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // so the workers take parts too
        // The calling thread can run parts as well and keeps its own mask, so its parts are not
        // recorded.
        if (std::this_thread::get_id() == caller) return;
        // Several workers may finish at once, and a vector does not allow push_back from two
        // threads at a time.
        const std::lock_guard lock(mutex);
        blocked.push_back(sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1 &&
                          sigismember(&mask, SIGHUP) == 1 && sigismember(&mask, SIGUSR1) == 1);
    };
    ASSERT_TRUE(workers.TryRun(12, part));
    // If the caller had run all 12 parts, the loop below would check nothing.
    ASSERT_FALSE(blocked.empty());
    for (bool b : blocked) EXPECT_TRUE(b);
    sigset_t mine;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mine);
    // Presumes that the test program itself was started with SIGINT unblocked.
    EXPECT_EQ(sigismember(&mine, SIGINT), 0);
}
