// Colours, folders, the prompt service and prefaulting memory.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/color.h"
#include "platform/exception_text.h"
#include "platform/folders.h"
#include "platform/named_mutex.h"
#include "platform/prefault.h"
#include "platform/prompt.h"
#include "support/sanitizers.h"
#include "support/test_support.h"

TEST(Color, RedIsTheLowByteAndSystemColoursResolve) {
  EXPECT_EQ(TColor::fromRGB(255, 0, 0).value, 0x0000FF);
  EXPECT_EQ(toQRgb(TColor(0x0000FF)), qRgb(255, 0, 0));
  EXPECT_EQ(ColorToRGB(syscolor::BtnFace), TColor::fromRGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(syscolor::BtnHighlight), clr::White);
  EXPECT_EQ(fromQRgb(qRgb(1, 2, 3)), TColor::fromRGB(1, 2, 3));
}

TEST(Folders, TempDirectoryIsPrivateAndEndsWithSeparator) {
  const QString t = TempDirectory();
  ASSERT_TRUE(t.endsWith('/'));
  QFileInfo info(t);
  EXPECT_TRUE(info.isDir());
  EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
            QFileDevice::Permissions());
  EXPECT_TRUE(ProgramDirectory().endsWith('/'));
  EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
}

TEST(NamedMutex, TwoHoldersCoexistAndTheLastOneRemovesTheName) {
  const std::string name = "QuorvexTest9-" + std::to_string(QCoreApplication::applicationPid());
  const QString path = QStringLiteral("/dev/shm/") + QString::fromStdString(name);
  {
    TNamedMutex a(name);
    {
      TNamedMutex b(name);
      EXPECT_TRUE(a.valid());
      EXPECT_TRUE(b.valid());
      EXPECT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_TRUE(QFileInfo::exists(path)) << "the first to leave must not take the name away";
  }
  EXPECT_FALSE(QFileInfo::exists(path)) << "nothing may stay behind in /dev/shm";
}

TEST(Prompt, QuestionsReachTheAnswererAsPlainText) {
  testsupport::clearPrompts();
  testsupport::queuedAnswers().push_back({mrNo, {}});
  EXPECT_EQ(prompt::MessageBox("Quorvex", "<b>Save?</b>", mbYesNoCancel), mrNo);
  ASSERT_EQ(testsupport::prompts().size(), 1u);
  EXPECT_EQ(testsupport::prompts()[0].text, "<b>Save?</b>");
  EXPECT_EQ(testsupport::prompts()[0].buttons, mbYesNoCancel);
  prompt::ShowMessage("done");
  EXPECT_EQ(testsupport::prompts().back().text, "done");
}

TEST(ExceptionText, RunningOutOfMemoryIsToldInWordsAndOtherMessagesStandAsTheyAre) {
  const std::bad_alloc noMemory;
  const std::length_error tooLong("vector::_M_default_append");
  for (const std::exception* e : {static_cast<const std::exception*>(&noMemory),
                                  static_cast<const std::exception*>(&tooLong)}) {
    const QString text = ExceptionText(*e);
    EXPECT_TRUE(text.startsWith("There was not enough memory")) << text.toStdString();
    EXPECT_FALSE(text.contains("std::") || text.contains("_M_")) << text.toStdString();
  }
  EXPECT_EQ(ExceptionText(std::runtime_error("Cannot create file \"a.gif\"")),
            "Cannot create file \"a.gif\"");
}

namespace {
long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}
}  // namespace

TEST(Prefault, MapsTheWholePagesOfABlockAndKeepsWhatItHolds) {
  const std::size_t n = std::size_t(1) << 20;
  // What a block holds stays, whatever the range: unaligned, too small, empty, none.
  std::vector<std::uint8_t> held(n);
  for (std::size_t i = 0; i < n; ++i) held[i] = std::uint8_t(i * 7 + 1);
  const std::vector<std::uint8_t> before = held;
  PrefaultForWrite(held.data() + 3, n - 5);
  PrefaultForWrite(held.data() + 1, 100);
  PrefaultForWrite(held.data(), 0);
  PrefaultForWrite(nullptr, n);
  EXPECT_EQ(held, before);

  // A block the process never touched is written afterwards without a fault (where the kernel
  // has the call).
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  auto* bytes = static_cast<std::uint8_t*>(p);
  const bool kernelHasIt = madvise(p, 4096, MADV_POPULATE_WRITE) == 0;
  PrefaultForWrite(bytes + 1, n - 1);  // the first page's rest is left to its own fault
  testsupport::TouchSanitizerShadow(bytes, n);
  const long faults = minorFaults();
  for (std::size_t i = 4096; i < n; i += 4096) bytes[i] = 1;
  if (kernelHasIt) {
    EXPECT_EQ(minorFaults() - faults, 0);
  }
  munmap(p, n);

  // A vector is given a new block only when it needs a larger one.
  std::vector<std::uint8_t> v;
  ReserveMapped(v, n);
  EXPECT_GE(v.capacity(), n);
  const std::uint8_t* block = v.data();
  ReserveMapped(v, n / 2);
  EXPECT_EQ(v.data(), block);
}

TEST(TransientBlock, SmallAndLargeBlocksHoldWhatIsWrittenAndMoveWithoutCopying) {
  // Below the size mapped on its own, just above it, and several huge pages and a bit.
  for (const std::size_t n : {std::size_t(1000), std::size_t(600) << 10, std::size_t(5) << 20}) {
    SCOPED_TRACE(n);
    TTransientBlock block(n);
    std::uint8_t* p = block.data();
    ASSERT_NE(p, nullptr);
    // The large ones start on a huge page's boundary, or none of their pages could be one.
    if (n >= std::size_t(512) << 10) {
      EXPECT_EQ(std::uintptr_t(p) % (std::size_t(2) << 20), 0u);
    }
    testsupport::TouchSanitizerShadow(p, n);
    const long faults = minorFaults();
    for (std::size_t i = 0; i < n; ++i) p[i] = std::uint8_t(i * 13 + 5);
    if (n >= std::size_t(600) << 10 && madvise(p, 4096, MADV_POPULATE_WRITE) == 0) {
      EXPECT_EQ(minorFaults() - faults, 0);  // mapped before it was handed out
    }
    TTransientBlock moved(std::move(block));
    EXPECT_EQ(moved.data(), p);
    EXPECT_EQ(block.data(), nullptr);
    TTransientBlock other(64);
    other = std::move(moved);
    ASSERT_EQ(other.data(), p);
    bool same = true;
    for (std::size_t i = 0; i < n; ++i) same = same && p[i] == std::uint8_t(i * 13 + 5);
    EXPECT_TRUE(same);
  }
}
