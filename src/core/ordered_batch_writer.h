// Large files formed and written on threads of their own: the caller fills batches of records,
// worker threads turn each batch into the file's bytes, and one more thread writes the bytes
// batch after batch in the order the batches were filled. The file comes out exactly as if
// one thread had done it all, while forming the data, encoding it and the file system's work
// (for a big export each about as long as the others) run side by side. Where no threads can
// be had, each batch is encoded and written at once on the caller's thread.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

template <class Record>
class OrderedBatchWriter {
 public:
  // encode(records, count, bytes, worker) appends the bytes of `count` records to `bytes`;
  // worker (0 .. encoders - 1) names the thread, for caches of its own.
  using Encode = std::function<void(const Record*, std::size_t, std::vector<char>&, int)>;

  OrderedBatchWriter(std::size_t batch_records, int encoders, Encode encode)
      : batch_records_(batch_records < 1 ? 1 : batch_records),
        encoders_(encoders < 1 ? 1 : encoders),
        encode_(std::move(encode)),
        slots_(static_cast<std::size_t>(2 * encoders_ + 2)) {}
  ~OrderedBatchWriter() { finish(); }
  OrderedBatchWriter(const OrderedBatchWriter&) = delete;
  OrderedBatchWriter& operator=(const OrderedBatchWriter&) = delete;

  // Starts writing to f, which the caller leaves alone until finish. `expected_bytes`, when the
  // caller knows how much will follow (0 when not), lets the file system take the room at once.
  void start(std::FILE* f, long long expected_bytes = 0) {
    finish();
    file_ = f;
    written_ = ::ftello(f);
    unsynced_ = 0;
    preallocated_ = false;
    if (expected_bytes > 0 && std::fflush(f) == 0)
      preallocated_ = ::fallocate(fileno(f), 0, written_, expected_bytes) == 0;
    stopping_ = false;
    filled_.clear();
    free_.clear();
    next_sequence_ = write_sequence_ = 0;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      slots_[s].records.resize(batch_records_);
      slots_[s].count = 0;
      slots_[s].encoded = false;
      if (s) free_.push_back(static_cast<int>(s));
    }
    current_ = 0;
    try {
      writer_ = std::thread([this] { write_batches(); });
      for (int w = 0; w < encoders_; ++w) workers_.emplace_back([this, w] { encode_batches(w); });
    } catch (const std::system_error&) {
      // Too few threads: what started winds down and the caller does the work.
      stop_threads();
    }
  }

  // Room for the next record.
  Record& next_record() {
    Slot* slot = &slots_[static_cast<std::size_t>(current_)];
    if (slot->count == batch_records_) [[unlikely]] {
      submit();
      slot = &slots_[static_cast<std::size_t>(current_)];
    }
    return slot->records[slot->count++];
  }

  // Everything encoded and written, the threads ended; the file may be used again. False when
  // the room taken for fewer bytes than expected could not be given back (the file would end
  // in zeros); a failed write shows in the file's error flag as usual.
  bool finish() {
    if (!file_) return true;
    if (slots_[static_cast<std::size_t>(current_)].count) submit();
    stop_threads();
    bool whole = true;
    if (preallocated_ && std::fflush(file_) == 0) {
      const long long end = ::ftello(file_);
      struct stat st{};
      whole = end >= 0 && ::fstat(fileno(file_), &st) == 0 &&
              (st.st_size <= end || ::ftruncate(fileno(file_), end) == 0);
    }
    file_ = nullptr;
    return whole;
  }

 private:
  struct Slot {
    std::vector<Record> records;
    std::size_t count = 0;
    std::vector<char> bytes;
    long long sequence = 0;
    bool encoded = false;
  };

  bool threaded() const { return writer_.joinable(); }

  void write_bytes(const std::vector<char>& bytes) {
    if (bytes.empty()) return;
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    // Start the file system's writeback of every quarter megabyte or so written, so that it runs
    // here beside the rest rather than all at the end (a file renamed over another is flushed
    // then).
    unsynced_ += bytes.size();
    if (!preallocated_ && unsynced_ >= kSyncBytes && std::fflush(file_) == 0) {
      const long long end = ::ftello(file_);
      if (end > written_) ::sync_file_range(fileno(file_), written_, end - written_, SYNC_FILE_RANGE_WRITE);
      written_ = end;
      unsynced_ = 0;
    }
  }

  // The current batch goes to the encoders; a free slot becomes current. Out of line, so that
  // next_record stays small where it is called for every record.
  [[gnu::noinline]] void submit() {
    Slot& slot = slots_[static_cast<std::size_t>(current_)];
    if (!threaded()) {
      slot.bytes.clear();
      encode_(slot.records.data(), slot.count, slot.bytes, 0);
      write_bytes(slot.bytes);
      slot.count = 0;
      return;
    }
#if defined(__SSE2__)
    // The records may have been filled by streaming stores, which the lock does not order.
    _mm_sfence();
#endif
    std::unique_lock<std::mutex> lock(mutex_);
    slot.sequence = next_sequence_++;
    slot.encoded = false;
    filled_.push_back(current_);
    work_.notify_one();
    freed_.wait(lock, [this] { return !free_.empty(); });
    current_ = free_.back();
    free_.pop_back();
  }

  void encode_batches(int worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stopping_ || !filled_.empty(); });
      if (filled_.empty()) return;
      Slot& slot = slots_[static_cast<std::size_t>(filled_.front())];
      filled_.pop_front();
      lock.unlock();
      slot.bytes.clear();
      encode_(slot.records.data(), slot.count, slot.bytes, worker);
      lock.lock();
      slot.encoded = true;
      encoded_.notify_all();
    }
  }

  void write_batches() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Slot* next = nullptr;
      encoded_.wait(lock, [&] {
        for (Slot& s : slots_)
          if (s.encoded && s.sequence == write_sequence_) next = &s;
        return next || (stopping_ && write_sequence_ == next_sequence_);
      });
      if (!next) return;
      lock.unlock();
      write_bytes(next->bytes);
      lock.lock();
      next->encoded = false;
      next->count = 0;
      ++write_sequence_;
      free_.push_back(static_cast<int>(next - slots_.data()));
      freed_.notify_one();
    }
  }

  void stop_threads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    encoded_.notify_all();
    if (writer_.joinable()) writer_.join();
  }

  std::size_t batch_records_;
  int encoders_;
  Encode encode_;
  std::vector<Slot> slots_;
  int current_ = 0;
  std::deque<int> filled_;
  std::vector<int> free_;
  long long next_sequence_ = 0, write_sequence_ = 0;
  std::FILE* file_ = nullptr;
  long long written_ = 0;
  std::size_t unsynced_ = 0;
  bool preallocated_ = false;
  static constexpr std::size_t kSyncBytes = std::size_t{256} << 10;
  std::mutex mutex_;
  std::condition_variable work_, encoded_, freed_;
  bool stopping_ = false;
  std::thread writer_;
  std::vector<std::thread> workers_;
};
