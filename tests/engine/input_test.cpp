// The input reader: the same octets and positions from a file as from
// memory, across its buffer's refills, at the end of the input and after
// look-aheads.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/input.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes pattern(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return b;
}

// One input over `bytes`, from a temporary file or from memory.
struct Source {
    explicit Source(const Bytes &bytes, bool from_file) : bytes_(bytes) {
        in = std::make_unique<quodex::Input>();
        if (!from_file) {
            in->attach_memory(bytes_.data(), bytes_.size());
            return;
        }
        file_ = std::tmpfile();
        std::fwrite(bytes_.data(), 1, bytes_.size(), file_);
        std::rewind(file_);
        in->attach_file(file_);
    }
    ~Source() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Bytes bytes_;
    std::FILE *file_ = nullptr;
    std::unique_ptr<quodex::Input> in;
};

class InputReader : public testing::TestWithParam<bool> {};

// Every octet in order through get, read, peek and short rewinds, over
// several buffer refills.
TEST_P(InputReader, ReadsEveryOctetOnceInOrder) {
    const Bytes bytes = pattern(200'003);
    Source s(bytes, GetParam());
    quodex::Input &in = *s.in;
    std::size_t at = 0;
    unsigned char block[1000];
    while (at < bytes.size()) {
        ASSERT_EQ(in.position(), static_cast<long>(at));
        // A look-ahead of a header's size, then back: nothing moves.
        unsigned char ahead[24];
        const std::size_t seen = in.peek(ahead, sizeof ahead);
        ASSERT_EQ(seen, std::min<std::size_t>(24, bytes.size() - at));
        for (std::size_t i = 0; i < seen; ++i) ASSERT_EQ(ahead[i], bytes[at + i]);
        const int first = in.get();
        ASSERT_EQ(first, bytes[at]);
        in.get();
        in.rewind_to(static_cast<long>(at));  // two octets back, maybe across a refill
        ASSERT_EQ(in.get(), bytes[at]);
        const std::size_t want = (at % 3 == 0) ? 999 : 1;
        const std::size_t got = in.read(block, want);
        ASSERT_EQ(got, std::min(want, bytes.size() - at - 1));
        for (std::size_t i = 0; i < got; ++i) ASSERT_EQ(block[i], bytes[at + 1 + i]);
        at += 1 + got;
    }
    EXPECT_EQ(in.get(), EOF);
    EXPECT_EQ(in.peek(block, 4), 0u);
    EXPECT_EQ(in.position(), static_cast<long>(bytes.size()));
}

// Passing over octets: the count that was there and the last of them, at the
// end of the input too.
TEST_P(InputReader, SkipCountsWhatIsThere) {
    const Bytes bytes = pattern(150'000);
    Source s(bytes, GetParam());
    quodex::Input &in = *s.in;
    int last = -1;
    EXPECT_EQ(in.skip(10, &last), 10);
    EXPECT_EQ(last, bytes[9]);
    EXPECT_EQ(in.skip(100'000, &last), 100'000);  // beyond the buffer
    EXPECT_EQ(last, bytes[100'009]);
    EXPECT_EQ(in.get(), bytes[100'010]);
    EXPECT_EQ(in.skip(60'000, &last), 150'000 - 100'011);  // cut short by the end
    EXPECT_EQ(last, bytes.back());
    EXPECT_EQ(in.position(), 150'000);
    EXPECT_EQ(in.skip(5, &last), 0);
    EXPECT_EQ(in.get(), EOF);
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, InputReader, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &p) {
                             return p.param ? "File" : "Memory";
                         });

// A stream read octet by octet (standard input) keeps what was not asked
// for, and is not seekable.
TEST(InputReaderStream, OctetByOctetLeavesTheRestInTheStream) {
    std::FILE *file = std::tmpfile();
    const Bytes bytes = pattern(100);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    auto in = std::make_unique<quodex::Input>();
    in->attach_file(file, true);
    EXPECT_FALSE(in->can_seek());
    EXPECT_EQ(in->get(), bytes[0]);
    EXPECT_EQ(in->skip(3), 3);
    EXPECT_EQ(std::getc(file), bytes[4]);
    std::fclose(file);
}

}  // namespace
