// floor [--serial] [--no-flush] DIR STEP...: the yardstick of the benchmarks,
// the least that a durable run of the same file steps must do. It does the
// file steps of a run, in the order given, and computes nothing else. A STEP is
//   SIZE        a file of SIZE bytes replaced whole (floor_N.bin, N counting
//               the steps): written to a temporary file, flushed, renamed
//               over the name;
//   NAME=SIZE   the same under the name NAME;
//   lock        the run lock of the folder taken (and kept to the end), and
//               the temporary files of the names written removed;
//   read:NAME   the file read back whole (NAME may be a path from the root);
//   delete:NAME the file deleted.
// After the last step the folder is flushed once, which makes every rename
// durable.
//
// By default the steps go the fastest durable way measured on the
// development machine: each file is handed whole to a small pool of threads
// made once, whose thread creates it, writes it from one small buffer
// (256 KiB, the same for every file, used again and again), flushes it and
// renames it, so that the flushes of the files wait on the disk side by side
// (the journal commits them together) while the next files are written;
// each file is still flushed before its rename, a read or delete of a name
// waits for its file's rename, and the folder is flushed once, after the
// last rename. (With only the flushes on the pool and the bytes written by
// the main thread, the floor took 1.1 to 1.2 times as long on a busy
// machine.)
// --serial does the steps one after another, each file written in one call
// from room taken as the programs take the line table's (room of 1 MiB or
// more in large pages): the earlier yardstick, kept to show the difference.
// With --no-flush nothing is flushed, which the programs never do: it shows
// what the flushes cost.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix_platform.h"

namespace {

constexpr size_t kBuffer = 256 * 1024;  // the reused buffer of the fast way
constexpr int kWorkers = 4;             // the pool's threads

bool flush_folder(const std::string& folder, std::string& why) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && ::fsync(fd) == 0;
  if (!ok) why = std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return ok;
}

// The temporary file of `path` created and `size` bytes written into it
// from `bytes`, used again from its start as often as needed (one call when
// it holds them all). The open descriptor, or -1.
int create_and_write(const std::string& path, std::string_view bytes, size_t size, std::string& why) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), size - done));
    if (n <= 0) {
      why = std::strerror(errno);
      ::close(fd);
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return fd;
}

// The rest of the replacement: flushed, closed, renamed over the name.
bool put_in_place(int fd, const std::string& path, bool flush, std::string& why) {
  bool ok = !flush || ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename((path + ".tmp").c_str(), path.c_str()) == 0;
  if (!ok) why = std::strerror(errno);
  return ok;
}

// The pool: threads made once, each taking the next file to write from
// `bytes`, flush and rename. A name's rename can be waited for; the first
// failure is kept.
class Pool {
 public:
  Pool(int workers, std::string_view bytes) : bytes_(bytes) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  void hand(const std::string& path, size_t size) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      queue_.push_back({path, size});
      pending_.push_back(path);
    }
    wake_.notify_one();
  }
  // Waits until no file of `path` (every file, when empty) is pending; the
  // first failure's text, or empty.
  std::string wait(const std::string& path) {
    std::unique_lock<std::mutex> hold(mutex_);
    done_.wait(hold, [&] {
      return path.empty() ? pending_.empty() : std::find(pending_.begin(), pending_.end(), path) == pending_.end();
    });
    return failure_;
  }

 private:
  struct Job {
    std::string path;
    size_t size;
  };
  void work() {
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      wake_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const Job job = queue_.front();
      queue_.pop_front();
      hold.unlock();
      std::string why;
      const int fd = create_and_write(job.path, bytes_, job.size, why);
      const bool ok = fd >= 0 && put_in_place(fd, job.path, true, why);
      hold.lock();
      if (!ok && failure_.empty()) failure_ = job.path + ": " + why;
      pending_.erase(std::find(pending_.begin(), pending_.end(), job.path));
      done_.notify_all();
    }
  }
  const std::string_view bytes_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Job> queue_;
  std::vector<std::string> pending_;
  std::string failure_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

bool size_of(const std::string& text, size_t& n) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || end == text.c_str() || *end != '\0') return false;
  n = static_cast<size_t>(v);
  return true;
}

int fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  bool flush = true;
  bool serial = false;
  for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
    const std::string_view option = argv[first];
    if (option == "--no-flush") {
      flush = false;
    } else if (option == "--serial") {
      serial = true;
    } else {
      break;
    }
  }
  if (argc - first < 1 || std::string_view(argv[first]).starts_with("--")) {
    std::fprintf(stderr, "uso: floor [--serial] [--no-flush] CARTELLA [PASSO...]\n");
    return 2;
  }
  ferrovello::PosixPlatform platform(argv[first]);
  const std::string folder = platform.program_folder() + "/";
  // A name is in the folder; a path from the root stays as it is (the
  // scripts that scenario-tool reads lie elsewhere).
  auto in_folder = [&](const std::string& name) { return name.starts_with('/') ? name : folder + name; };

  // The steps, checked before anything is done, and the names written.
  struct Step {
    enum class Kind { write, lock, read, remove } kind;
    std::string path;
    size_t size = 0;
  };
  std::vector<Step> steps;
  std::vector<std::string> written;
  for (int i = first + 1; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.find('=');
    Step s{Step::Kind::write, folder + "floor_" + std::to_string(i - first) + ".bin"};
    if (a == "lock") {
      s.kind = Step::Kind::lock;
    } else if (a.rfind("read:", 0) == 0) {
      s = {Step::Kind::read, in_folder(a.substr(5))};
    } else if (a.rfind("delete:", 0) == 0) {
      s = {Step::Kind::remove, in_folder(a.substr(7))};
    } else if (eq != std::string::npos) {
      s.path = folder + a.substr(0, eq);
      if (!size_of(a.substr(eq + 1), s.size)) {
        fail("dimensione non valida", a);
        return 2;
      }
    } else if (!size_of(a, s.size)) {
      fail("passo non valido", a);
      return 2;
    }
    if (s.kind == Step::Kind::write) written.push_back(s.path);
    steps.push_back(s);
  }

  // The fast way's pool, made once before the first step, and its buffer.
  std::unique_ptr<Pool> pool;
  std::vector<char> buffer;
  if (!serial) {
    buffer.assign(kBuffer, 0x5a);
    if (flush) pool = std::make_unique<Pool>(kWorkers, std::string_view(buffer.data(), buffer.size()));
  }
  auto waited = [&](const std::string& path) { return pool ? pool->wait(path) : std::string(); };

  std::string content;
  std::string why;
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Kind::write: {
        if (pool) {
          pool->hand(s.path, s.size);
          break;
        }
        int fd = -1;
        if (serial) {
          // The bytes lie in room taken as the programs take the line table's.
          const ferrovello::Room room = platform.take_room(s.size);
          std::memset(room.get(), 0x5a, s.size);
          fd = create_and_write(s.path, std::string_view(room.get(), s.size), s.size, why);
        } else {
          fd = create_and_write(s.path, std::string_view(buffer.data(), buffer.size()), s.size, why);
        }
        if (fd < 0 || !put_in_place(fd, s.path, flush, why)) return fail("impossibile scrivere " + s.path, why);
        break;
      }
      case Step::Kind::lock: {
        ferrovello::LockRefusal refusal{};
        if (!platform.lock_run(folder + "Ferrovello.lock", refusal, why)) return fail("blocco non preso", why);
        platform.remove_stale_temporaries(written);
        break;
      }
      case Step::Kind::read:
        if (why = waited(s.path); !why.empty()) return fail("impossibile scrivere", why);
        if (!platform.read_file(s.path, content, why)) return fail("impossibile leggere " + s.path, why);
        break;
      case Step::Kind::remove:
        if (why = waited(s.path); !why.empty()) return fail("impossibile scrivere", why);
        if (!platform.delete_file(s.path, why)) return fail("impossibile eliminare " + s.path, why);
        break;
    }
  }
  if (why = waited(""); !why.empty()) return fail("impossibile scrivere", why);
  if (flush && !flush_folder(platform.program_folder(), why)) return fail("impossibile scrivere la cartella", why);
  pool.reset();
  platform.end_program(0);
}
