// The things a path handed to a writer can name, made in a temporary
// folder, and what must hold of each after the write: a regular file is
// replaced whole (keeping its permissions) or left byte for byte, a link
// stays a link and its target gets the bytes, a pipe's reader receives
// them, device nodes stay device nodes, and no temporary file is left.
#ifndef KORVEL_TESTS_SUPPORT_FILETARGETS_H
#define KORVEL_TESTS_SUPPORT_FILETARGETS_H

#include "support/DiskFull.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace korvel::testsupport {

enum class TargetKind {
    Missing,
    Regular,          // an earlier file with permissions 0600
    LinkToFile,       // a link into another folder, to an earlier file
    DanglingLink,     // a link into another folder, to nothing
    FifoWithReader,
    NullDevice,       // a character device node that takes every byte
    FullDevice,       // a character device node whose writes fail
    BlockDevice,
    Socket,
    Folder,
    ReadOnlyFolder,   // an earlier file in a folder nobody may write
    DiskFull,         // an earlier file; no file may grow past 12 bytes
};

struct TargetCase {
    const char* name;
    TargetKind kind;
    bool written;  // whether the write succeeds
};

inline const TargetCase kTargetCases[] = {
    {"missing", TargetKind::Missing, true},
    {"regular file", TargetKind::Regular, true},
    {"link to a file", TargetKind::LinkToFile, true},
    {"dangling link", TargetKind::DanglingLink, true},
    {"fifo with a reader", TargetKind::FifoWithReader, true},
    {"null device", TargetKind::NullDevice, true},
    {"full device", TargetKind::FullDevice, false},
    {"block device", TargetKind::BlockDevice, false},
    {"socket", TargetKind::Socket, false},
    {"folder", TargetKind::Folder, false},
    {"read-only folder", TargetKind::ReadOnlyFolder, false},
    {"full disk", TargetKind::DiskFull, false},
};

inline std::string TestNameOf(const char* text) {
    std::string name = text;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

inline constexpr char kEarlierContent[] = "an earlier file";

inline std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every hidden entry under `folder`: the temporary files a writer must not
// leave.
inline std::vector<std::string> HiddenEntries(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".")) found.push_back(entry.path().string());
    return found;
}

// A socket bound at `path`, left behind when its descriptor closes.
inline void MakeSocket(const std::filesystem::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

// Reads a fifo from before the write starts until the writer closes it.
class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~FifoReader() { Finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;
    // Once the writer has returned: everything it sent.
    const std::string& Finish() {
        writerDone_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return bytes_;
    }

private:
    void Run() {
        char buffer[65536];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            poll(&p, 1, 20);
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                bytes_.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (writerDone_) return;
        }
    }

    int fd_;
    std::atomic<bool> writerDone_{false};
    std::string bytes_;
    std::thread thread_;
};

// While it lives, nothing may be created in or removed from `folder`. Root
// may write anywhere, so the process acts as nobody meanwhile.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)), root_(geteuid() == 0) {
        chmod(folder_.c_str(), 0555);
        if (root_) {
            EXPECT_EQ(seteuid(kNobody), 0);
        }
    }
    ~ReadOnlyFolder() {
        if (root_) {
            EXPECT_EQ(seteuid(0), 0);
        }
        chmod(folder_.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    std::filesystem::path folder_;
    bool root_;
};

// One target of a kind at `folder`/`name`, ready for a write.
class FileTarget {
public:
    FileTarget(const TempFolder& folder, std::string name, TargetKind kind)
        : folder_(folder.Path()), path_(folder.Path() / name), kind_(kind) {}

    // Why this kind cannot be made here, or empty.
    std::string SkipReason() const {
        const bool root = geteuid() == 0;
        if ((kind_ == TargetKind::NullDevice || kind_ == TargetKind::FullDevice || kind_ == TargetKind::BlockDevice) &&
            !root)
            return "only root makes device nodes";
        return {};
    }

    const std::filesystem::path& Path() const { return path_; }
    std::string Utf8() const { return path_.string(); }

    // Makes the target, runs `write` under the kind's conditions and
    // answers what it answered.
    bool Run(const std::function<bool()>& write) {
        Make();
        std::unique_ptr<FifoReader> reader;
        if (kind_ == TargetKind::FifoWithReader) reader = std::make_unique<FifoReader>(path_);
        bool written;
        {
            std::unique_ptr<ReadOnlyFolder> readOnly(kind_ == TargetKind::ReadOnlyFolder ? new ReadOnlyFolder(folder_) : nullptr);
            std::unique_ptr<DiskFull> full(kind_ == TargetKind::DiskFull ? new DiskFull(12) : nullptr);
            written = write();
        }
        if (reader) received_ = reader->Finish();
        return written;
    }

    // The bytes the write delivered: the new file, or what the fifo's
    // reader got; nothing for a device.
    std::optional<std::string> Delivered() const {
        switch (kind_) {
            case TargetKind::FifoWithReader: return received_;
            case TargetKind::LinkToFile:
            case TargetKind::DanglingLink: return ReadWhole(folder_ / "elsewhere" / "real");
            case TargetKind::NullDevice: return std::nullopt;
            default: return ReadWhole(path_);
        }
    }

    // What must hold afterwards, given whether the write succeeded.
    void Check(bool written) const {
        const auto status = std::filesystem::symlink_status(path_);
        switch (kind_) {
            case TargetKind::Missing: EXPECT_EQ(status.type(), std::filesystem::file_type::regular); break;
            case TargetKind::Regular:
            case TargetKind::ReadOnlyFolder:
            case TargetKind::DiskFull: {
                EXPECT_EQ(status.type(), std::filesystem::file_type::regular);
                struct stat st {};
                ASSERT_EQ(stat(path_.c_str(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file keeps its permissions";
                if (!written) {
                    EXPECT_EQ(ReadWhole(path_), kEarlierContent) << "the earlier file is left as it was";
                }
                break;
            }
            case TargetKind::LinkToFile:
            case TargetKind::DanglingLink:
                EXPECT_EQ(status.type(), std::filesystem::file_type::symlink) << "the link stays a link";
                EXPECT_TRUE(std::filesystem::is_regular_file(folder_ / "elsewhere" / "real"));
                break;
            case TargetKind::FifoWithReader: EXPECT_EQ(status.type(), std::filesystem::file_type::fifo); break;
            case TargetKind::NullDevice:
            case TargetKind::FullDevice: EXPECT_EQ(status.type(), std::filesystem::file_type::character); break;
            case TargetKind::BlockDevice: EXPECT_EQ(status.type(), std::filesystem::file_type::block); break;
            case TargetKind::Socket: EXPECT_EQ(status.type(), std::filesystem::file_type::socket); break;
            case TargetKind::Folder: EXPECT_EQ(status.type(), std::filesystem::file_type::directory); break;
        }
        if (written && kind_ != TargetKind::NullDevice) {
            const auto bytes = Delivered();
            ASSERT_TRUE(bytes);
            EXPECT_FALSE(bytes->empty()) << "the bytes arrived";
        }
        EXPECT_EQ(HiddenEntries(folder_), std::vector<std::string>()) << "no temporary file is left";
    }

private:
    void Make() {
        const auto elsewhere = folder_ / "elsewhere";
        switch (kind_) {
            case TargetKind::Missing: break;
            case TargetKind::Regular:
            case TargetKind::ReadOnlyFolder:
            case TargetKind::DiskFull: WriteEarlier(path_); break;
            case TargetKind::LinkToFile:
                std::filesystem::create_directories(elsewhere);
                WriteEarlier(elsewhere / "real");
                std::filesystem::create_symlink("elsewhere/real", path_);
                break;
            case TargetKind::DanglingLink:
                std::filesystem::create_directories(elsewhere);
                std::filesystem::create_symlink("elsewhere/real", path_);
                break;
            case TargetKind::FifoWithReader: ASSERT_EQ(mkfifo(path_.c_str(), 0644), 0); break;
            case TargetKind::NullDevice: ASSERT_EQ(mknod(path_.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); break;
            case TargetKind::FullDevice: ASSERT_EQ(mknod(path_.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0); break;
            case TargetKind::BlockDevice: ASSERT_EQ(mknod(path_.c_str(), S_IFBLK | 0600, makedev(7, 0)), 0); break;
            case TargetKind::Socket: MakeSocket(path_); break;
            case TargetKind::Folder: std::filesystem::create_directory(path_); break;
        }
    }

    static void WriteEarlier(const std::filesystem::path& path) {
        std::ofstream(path, std::ios::binary) << kEarlierContent;
        chmod(path.c_str(), 0600);
    }

    std::filesystem::path folder_;
    std::filesystem::path path_;
    TargetKind kind_;
    std::string received_;
};

}  // namespace korvel::testsupport

#endif
