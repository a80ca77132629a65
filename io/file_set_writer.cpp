#include "io/file_set_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "io/file_io.h"
#include "io/temporary_cleanup.h"

namespace tess {
namespace {

// `base` + ".previous-" + a number: a name beside the file for the one it replaces, for as long as
// the change lasts.
std::string previousName(const std::string& base, int attempt) {
    return base + ".previous-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

}  // namespace

struct FileSetWriter::Staged {
    std::string path;
    std::unique_ptr<AtomicFileWriter> writer;
};

FileSetWriter::FileSetWriter() = default;

FileSetWriter::~FileSetWriter() {
    if (committed_) return;
    staged_.clear();  // the temporary files go
    removeFolders();
}

bool FileSetWriter::makeFolders(const std::string& folder) {
    std::vector<std::string> missing;
    for (std::filesystem::path p = folder; !p.empty() && p != p.parent_path(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) {
            missing.push_back(p.string());
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {  // a file stands where a folder should: name it
            error_ = Error::fromErrno(ErrorCode::CannotWrite, p.string(), ENOTDIR);
            return false;
        }
        break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Made and registered with the signals held off: a signal removes it again if it stays empty.
        const SignalSection hold;
        if (endingSignalArrived()) {
            error_ = Error(ErrorCode::CannotWrite, *it, "interrupted by a signal");
            return false;
        }
        if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) {
            error_ = Error::fromErrno(ErrorCode::CannotWrite, *it, errno);
            return false;
        }
        madeFolders_.push_back({*it, rememberTemporary(*it, true)});
    }
    return true;
}

bool FileSetWriter::add(const std::string& path, std::span<const uint8_t> bytes) {
    if (error_) return false;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (!folder.empty() && !makeFolders(folder)) return false;
    auto writer = std::make_unique<AtomicFileWriter>(path);
    if (writer->isOpen() && !writer->replaces()) {
        error_ = Error(ErrorCode::CannotWrite, path, "not a regular file, which a set of files written together cannot replace");
        return false;
    }
    writer->expectSize(bytes.size());
    writer->write(bytes);
    if (!writer->ok()) {
        error_ = writer->error().value_or(Error(ErrorCode::CannotWrite, path));
        return false;
    }
    staged_.push_back(std::make_unique<Staged>(Staged{path, std::move(writer)}));
    return true;
}

std::optional<Error> FileSetWriter::commit() {
    if (error_) return error_;
    // Every file moves with the signals held off; one that arrives meanwhile has the moves undone.
    const SignalSection hold;
    std::vector<Moved> moved;
    for (const std::unique_ptr<Staged>& s : staged_) {
        Moved m{s->writer->destination(), {}};
        struct stat st {};
        if (!endingSignalArrived() && ::lstat(m.destination.c_str(), &st) == 0) {
            // The file replaced stays whole under a name of its own: a second link to it where the
            // file system has them, else the file itself moved aside.
            for (int attempt = 0; m.previous.empty() && attempt < 64; ++attempt) {
                const std::string name = previousName(m.destination, attempt);
                if (::link(m.destination.c_str(), name.c_str()) == 0 ||
                    (errno != EEXIST && ::rename(m.destination.c_str(), name.c_str()) == 0))
                    m.previous = name;
                else if (errno != EEXIST)
                    break;
            }
            if (m.previous.empty()) {
                error_ = Error::fromErrno(ErrorCode::CannotWrite, s->path, errno);
                break;
            }
        }
        if (endingSignalArrived()) {
            error_ = Error(ErrorCode::CannotWrite, s->path, "interrupted by a signal");
        } else {
            error_ = s->writer->commit();
        }
        moved.push_back(std::move(m));
        if (error_) break;
    }
    if (error_) {
        undo(moved);
        staged_.clear();
        removeFolders();
        return error_;
    }
    for (const Moved& m : moved)
        if (!m.previous.empty()) ::unlink(m.previous.c_str());
    for (const MadeFolder& f : madeFolders_) forgetTemporary(f.slot);
    committed_ = true;
    return std::nullopt;
}

void FileSetWriter::undo(std::vector<Moved>& moved) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        if (!it->previous.empty())
            ::rename(it->previous.c_str(), it->destination.c_str());
        else
            ::unlink(it->destination.c_str());
    }
}

void FileSetWriter::removeFolders() {
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) {
        ::rmdir(it->path.c_str());
        forgetTemporary(it->slot);
    }
    madeFolders_.clear();
}

}  // namespace tess
