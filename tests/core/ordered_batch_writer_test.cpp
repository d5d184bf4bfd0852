// The ordered batch writer: whatever the encoders' timing, the file holds every batch's bytes in
// the order the records were handed in, and a writer can be used for one file after another.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/ordered_batch_writer.h"
#include "../file_text.h"

namespace {

TEST(OrderedBatchWriter, BatchesReachTheFileInOrder) {
  const std::string path = (std::filesystem::temp_directory_path() / "skeinora_ordered_batches.txt").string();
  std::atomic<int> bad_worker{0};
  OrderedBatchWriter<int> writer(7, 3, [&](const int* records, std::size_t count, std::vector<char>& bytes, int worker) {
    if (worker < 0 || worker >= 3) ++bad_worker;
    // Uneven work, so that later batches often finish first.
    if (records[0] % 3 == 0) std::this_thread::yield();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string line = std::to_string(records[i]) + "\n";
      bytes.insert(bytes.end(), line.begin(), line.end());
    }
  });
  for (int file = 0; file < 2; ++file) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("head\n", f);
    writer.start(f);
    std::string want = "head\n";
    // Not a whole number of batches: the last one is short.
    for (int k = 0; k < 5000 + file; ++k) {
      writer.next_record() = k;
      want += std::to_string(k) + "\n";
    }
    writer.finish();
    std::fputs("tail\n", f);
    want += "tail\n";
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(file_text(path), want) << "file " << file;
  }
  EXPECT_EQ(bad_worker.load(), 0);
  std::filesystem::remove(path);
}

// Room taken for the expected bytes: the file holds exactly what was written, whether the
// guess was right, too large, or too small.
TEST(OrderedBatchWriter, ExpectedSizeLeavesOnlyTheBytesWritten) {
  const std::string path = (std::filesystem::temp_directory_path() / "skeinora_ordered_room.bin").string();
  OrderedBatchWriter<int> writer(100, 2, [](const int* records, std::size_t count, std::vector<char>& bytes, int) {
    for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<char>('a' + records[i] % 26));
  });
  const int records = 3000;
  for (const long long expected : {0LL, 3000LL, 1LL << 22, 1000LL}) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("head", f);
    writer.start(f, expected);
    std::string want = "head";
    for (int k = 0; k < records; ++k) {
      writer.next_record() = k;
      want += static_cast<char>('a' + k % 26);
    }
    EXPECT_TRUE(writer.finish());
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(file_text(path), want) << "expected " << expected;
  }
  std::filesystem::remove(path);
}
}  // namespace
